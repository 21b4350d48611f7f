// The company's details token: tokens made by the openssl command line (keys and DER
// signatures) and by a signer of the tests' own are verified; every fault of envelope, claims,
// product, team and body is refused with its own failure.
#include <gtest/gtest.h>

#include <openssl/ecdsa.h>
#include <openssl/evp.h>
#include <openssl/pem.h>

#include <nlohmann/json.hpp>

#include "Fill/CompanyDetailsToken.h"
#include "Library/SignedFile.h"
#include "Security/SignedToken.h"
#include "models/FeedKeys.h"

using namespace moxel;
using Failure = CompanyDetailsToken::Failure;

namespace {

// Builds signed tokens and checks what CompanyDetailsToken::verify accepts and which Failure it
// throws. A token is a prefix, the claims and a signature, joined by dots, with the last two in
// URL-safe base64 without padding, which this function produces. Claims go through the fixture's
// token methods, which sign prefix and claims together with the "company" key. OpenSSL gives ECDSA
// signatures as DER while the token carries 64 raw bytes, so two helpers convert between the
// forms.
std::string base64url(std::string_view bytes) {
    std::string text = SignedFile::base64(bytes);
    for (char& c : text) {
        if (c == '+') c = '-';
        else if (c == '/') c = '_';
    }
    text.erase(std::remove(text.begin(), text.end(), '='), text.end());
    return text;
}

// A DER ECDSA signature as r then s, 32 bytes each.
std::string rawSignature(const std::string& der) {
    // d2i_ECDSA_SIG moves the pointer it is given past the bytes it reads, so it gets a local
    // copy.
    const unsigned char* at = reinterpret_cast<const unsigned char*>(der.data());
    ECDSA_SIG* sig = d2i_ECDSA_SIG(nullptr, &at, static_cast<long>(der.size()));
    if (!sig) throw std::runtime_error("unreadable DER signature");
    std::string raw(64, '\0');
    // DER leaves out leading zero bytes, so r or s can be shorter than 32 bytes. Padding each to
    // 32 keeps s at offset 32 and the whole at 64.
    BN_bn2binpad(ECDSA_SIG_get0_r(sig), reinterpret_cast<unsigned char*>(raw.data()), 32);
    BN_bn2binpad(ECDSA_SIG_get0_s(sig), reinterpret_cast<unsigned char*>(raw.data()) + 32, 32);
    ECDSA_SIG_free(sig);
    return raw;
}

std::string derSignature(const std::string& raw) {
    ECDSA_SIG* sig = ECDSA_SIG_new();
    // ECDSA_SIG_set0 takes ownership of both numbers, so freeing sig frees them as well. The input
    // must hold 64 bytes, as both halves are read without a length check.
    ECDSA_SIG_set0(sig, BN_bin2bn(reinterpret_cast<const unsigned char*>(raw.data()), 32, nullptr),
                   BN_bin2bn(reinterpret_cast<const unsigned char*>(raw.data()) + 32, 32, nullptr));
    // Called with null, this only reports the encoded length. The second call writes the bytes and
    // advances the pointer, hence the separate out.
    int length = i2d_ECDSA_SIG(sig, nullptr);
    std::string der(static_cast<std::size_t>(length), '\0');
    unsigned char* out = reinterpret_cast<unsigned char*>(der.data());
    i2d_ECDSA_SIG(sig, &out);
    ECDSA_SIG_free(sig);
    return der;
}

struct DetailsTokenRig : ::testing::Test {
    // Declared before the keys, because both are made inside this folder.
    test::TemporaryFolder folder;
    test::FeedKey key = test::FeedKey::make(folder.path(), "company");
    test::FeedKey other = test::FeedKey::make(folder.path(), "other");

    // The body is itself JSON kept as text: the details are dumped to a string, and that string is
    // one claim among the others.
    static nlohmann::json claims(const std::map<std::string, std::string>& values, int64_t version = 7) {
        return {{"aud", "ambermoxel"}, {"lid", "team-1"}, {"v", version}, {"saved", "2026-10-19T09:00:00.000Z"},
                {"body", nlohmann::json(values).dump()}, {"kid", "test"}};
    }

    // Signed by the openssl command line over "amc1.<claims>".
    std::string token(const nlohmann::json& claims, const std::string& prefix = "amc1") const {
        return tokenOfPayload(claims.dump(), prefix);
    }
    std::string tokenOfPayload(const std::string& payload, const std::string& prefix = "amc1") const {
        // The signature covers the prefix and the encoded claims, not the bare JSON. A token with
        // another prefix is therefore still correctly signed and can only be refused for the
        // prefix itself.
        std::string signedPart = prefix + "." + base64url(payload);
        return signedPart + "." + base64url(rawSignature(key.signDER(folder.path(), signedPart)));
    }
    // Signed in this process, as a tool would, with the fixed saving time and key id of tests.
    std::string signedHere(const std::map<std::string, std::string>& values, int64_t version) const {
        std::string signedPart = "amc1." + base64url(claims(values, version).dump());
        // The BIO reads straight from the PEM string without copying it; it can be freed once the
        // key has been parsed.
        BIO* bio = BIO_new_mem_buf(key.privatePEM.data(), static_cast<int>(key.privatePEM.size()));
        EVP_PKEY* pkey = PEM_read_bio_PrivateKey(bio, nullptr, nullptr, nullptr);
        BIO_free(bio);
        if (!pkey) throw std::runtime_error("unreadable private key");
        EVP_MD_CTX* context = EVP_MD_CTX_new();
        std::size_t length = 0;
        EVP_DigestSignInit(context, nullptr, EVP_sha256(), nullptr, pkey);
        // With no output buffer this call gives the largest possible length. The real DER
        // signature can be shorter, so the string is cut to the length the second call reports;
        // left-over bytes would otherwise remain at its end.
        EVP_DigestSign(context, nullptr, &length, reinterpret_cast<const unsigned char*>(signedPart.data()),
                       signedPart.size());
        std::string der(length, '\0');
        EVP_DigestSign(context, reinterpret_cast<unsigned char*>(der.data()), &length,
                       reinterpret_cast<const unsigned char*>(signedPart.data()), signedPart.size());
        der.resize(length);
        EVP_MD_CTX_free(context);
        EVP_PKEY_free(pkey);
        return signedPart + "." + base64url(rawSignature(der));
    }

    // Returns nothing when the token verifies. Only a Failure is caught, so an exception of
    // another type escapes and fails the test.
    std::optional<Failure> failure(const std::string& text, const std::string& lid = "team-1") const {
        try {
            CompanyDetailsToken::verify(text, key.publicKey, lid);
            return std::nullopt;
        } catch (Failure f) {
            return f;
        }
    }
};

}  // namespace

TEST_F(DetailsTokenRig, OpensslTokenGivesTheDetails) {
    auto details = CompanyDetailsToken::verify(
        token(claims({{"name", "  Harbour Tiles Ltd "}, {"fax", " "}, {"Name", "x"}, {"1st", "x"}, {"vat_id", "x"},
                      {std::string(32, 'k'), "x"}, {"vat-id", "GB1"}, {"a", "b"}})),
        key.publicKey, "team-1");
    EXPECT_EQ(details.values, (std::map<std::string, std::string>{
                                  {"name", "  Harbour Tiles Ltd "}, {"fax", " "}, {"vat-id", "GB1"}, {"a", "b"}}));
    EXPECT_EQ(details.version, 7);
    ASSERT_TRUE(details.saved);
    EXPECT_EQ(secondsSince1970(*details.saved), 1792400400.0);  // 19 October 2026, 09:00 UTC
    // The stored values keep their spaces, and trimming happens on reading through value(), where
    // a detail of nothing but spaces counts as absent.
    EXPECT_EQ(details.value("name"), "Harbour Tiles Ltd");
    EXPECT_FALSE(details.value("fax"));
    EXPECT_FALSE(details.isEmpty());
}

TEST_F(DetailsTokenRig, TokenSignedHereVerifiesWithTheOpensslCommandLine) {
    std::string text = signedHere({{"name", "Fernhill"}}, 3);
    auto details = CompanyDetailsToken::verify(text, key.publicKey, "team-1");
    EXPECT_EQ(details.value("name"), "Fernhill");
    EXPECT_EQ(details.version, 3);

    // The last dot separates the signature from what was signed, so the signed file must end just
    // before it.
    std::size_t dot = text.rfind('.');
    auto raw = SignedToken::base64URL(text.substr(dot + 1));
    ASSERT_TRUE(raw);
    test::writeWhole(folder.path() / "signed.bin", text.substr(0, dot));
    test::writeWhole(folder.path() / "signed.der", derSignature(std::string(raw->begin(), raw->end())));
    test::writeWhole(folder.path() / "company.pub.pem", key.publicPEM);
    // The command line expects a DER signature, hence the conversion above. A mismatch makes
    // openssl fail, which is expected to show up here as an exception.
    EXPECT_NO_THROW(test::runOpenSSL("dgst -sha256 -verify '" + (folder.path() / "company.pub.pem").string() +
                                     "' -signature '" + (folder.path() / "signed.der").string() + "' '" +
                                     (folder.path() / "signed.bin").string() + "'"));
}

TEST_F(DetailsTokenRig, RefusedTokens) {
    std::string good = token(claims({{"name", "Fernhill"}}));
    std::size_t first = good.find('.'), last = good.rfind('.');
    std::string middle = good;
    std::size_t at = first + (last - first) / 2;
    // Changes one letter halfway through the claims. Swapping A and B gives a letter that is both
    // different and valid base64, so the envelope still decodes and the signature is what fails.
    middle[at] = middle[at] == 'A' ? 'B' : 'A';
    // This and the next helper sign again after altering a claim, so the signature is good and the
    // refusal must come from the claim.
    auto without = [&](const char* key) {
        auto c = claims({{"name", "x"}});
        c.erase(key);
        return token(c);
    };
    auto with = [&](const char* key, nlohmann::json value) {
        auto c = claims({{"name", "x"}});
        c[key] = std::move(value);
        return token(c);
    };
    // Keeps the signed part and replaces the signature with filler of the given size. At 63 or 65
    // bytes the length alone makes the token malformed, before any badSignature.
    auto signature = [&](std::size_t bytes) {
        std::string signedPart = good.substr(0, last);
        return signedPart + "." + base64url(std::string(bytes, '\x01'));
    };
    // The size case pads the good token to exactly 64001 characters, whatever its own length.
    struct Case {
        const char* name;
        std::string token;
        Failure failure;
    } cases[] = {
        {"over the size limit", good + std::string(64001 - good.size(), 'A'), Failure::malformed},
        {"team pack prefix", token(claims({{"name", "x"}}), "amt1"), Failure::malformed},
        {"two parts", good.substr(0, last), Failure::malformed},
        {"four parts", good + ".AAAA", Failure::malformed},
        {"63-byte signature", signature(63), Failure::malformed},
        {"65-byte signature", signature(65), Failure::malformed},
        {"a letter changed", middle, Failure::badSignature},
        {"another product and team", [&] {
             // Both product and team are wrong here, and otherProduct is expected, which fixes the
             // order: the product is checked before the team.
             auto c = claims({{"name", "x"}});
             c["aud"] = "other";
             c["lid"] = "team-2";
             return token(c);
         }(), Failure::otherProduct},
        {"another team", with("lid", "team-2"), Failure::otherTeam},
        {"no key id", without("kid"), Failure::malformed},
        {"no version", without("v"), Failure::malformed},
        {"version as text", with("v", "7"), Failure::malformed},
        {"body value not text", with("body", "{\"name\": 3}"), Failure::malformed},
        {"body not an object", with("body", "[1, 2]"), Failure::malformed},
        {"claims not an object", tokenOfPayload("[1]"), Failure::malformed},
    };
    for (const auto& c : cases) EXPECT_EQ(failure(c.token), c.failure) << c.name;

    // The failure helper uses the fixture's own key, so a different key needs its own try block,
    // and reaching the line after verify counts as a failure.
    try {
        CompanyDetailsToken::verify(good, other.publicKey, "team-1");
        ADD_FAILURE() << "another key verified";
    } catch (Failure f) {
        EXPECT_EQ(f, Failure::badSignature);
    }
}

TEST_F(DetailsTokenRig, LenientClaims) {
    auto extra = claims({{"name", "x"}});
    // An unknown claim is ignored, so tokens may carry additional ones.
    extra["more"] = 1;
    EXPECT_FALSE(failure(token(extra)));
    auto blank = claims({});
    // A body of only spaces is not valid JSON, yet it means no details, unlike "[1, 2]", which is
    // refused as malformed.
    blank["body"] = "   ";
    EXPECT_TRUE(CompanyDetailsToken::verify(token(blank), key.publicKey, "team-1").isEmpty());
    auto yesterday = claims({{"name", "x"}});
    // An unreadable saving time leaves saved empty and the token is still accepted, whereas a
    // missing version or key id refuses it.
    yesterday["saved"] = "yesterday";
    EXPECT_FALSE(CompanyDetailsToken::verify(token(yesterday), key.publicKey, "team-1").saved);
}

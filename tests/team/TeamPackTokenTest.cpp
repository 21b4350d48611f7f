// Team pack tokens: made by the openssl command line and by Node's crypto as independent
// signers, and by the test signer; every refusal reason; the size limit; base64url vectors.
#include <gtest/gtest.h>

#include <cstdio>

#include <openssl/bn.h>
#include <openssl/ecdsa.h>

#include <nlohmann/json.hpp>

#include "Platform/Base64.h"
#include "Team/TeamPackToken.h"
#include "models/FeedKeys.h"
#include "support/TeamTokens.h"
#include "templates/TemplateTestSupport.h"

using namespace moxel;
using namespace moxel::test;
using nlohmann::json;
using FailureKind = TeamPackToken::Failure::Kind;

namespace {

// Gives what a command printed, without the line ends after it. A command that cannot be started
// gives an empty text, and the exit status is not looked at, so a failure shows in the caller's
// comparison.
std::string shellOutput(const std::string& command) {
    std::string out;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return out;
    char buffer[4096];
    while (size_t n = fread(buffer, 1, sizeof buffer, pipe)) out.append(buffer, n);
    pclose(pipe);
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
    return out;
}

TemplatePack pack(const std::string& id) {
    return makePack(id, "Team pack", {makeTemplate("hello", "Hello from the team, see https://example.com/a", "3f2504e0-4f89-41d3-9a0c-0305e82c3301")});
}

// Claims that would be accepted, with extra laid over them: a value replaces or adds a claim, and
// null takes it out, as {"kid", nullptr} does. The pack goes in as a text holding JSON, not as a
// nested object.
std::string claims(const TemplatePack& p, const std::string& lid, json extra = json::object()) {
    json c = {{"aud", "ambermoxel"}, {"lid", lid}, {"pack", p.id}, {"v", 7},
              {"saved", "2026-10-14T09:00:00Z"}, {"body", p.encoded()}, {"kid", "k1"}};
    for (auto& [k, v] : extra.items()) {
        if (v.is_null()) c.erase(k);
        else c[k] = v;
    }
    return c.dump();
}

// The folder stands first, so it exists when the keys are made in it and is removed after them.
struct Keys {
    TemporaryFolder folder;
    FeedKey company = FeedKey::make(folder.path(), "company");
    FeedKey other = FeedKey::make(folder.path(), "other");
};

// Made at the first call and kept until the program ends, so the tests share one pair of keys and
// the references they take stay valid.
Keys& signingKeys() {
    static Keys k;
    return k;
}

// Gives the reason for a refusal. If the token is accepted, the test has already been marked as
// failed when malformed is returned, so a case that expects malformed cannot pass by accident.
FailureKind refusal(const std::string& token, const P256PublicKey& key, const std::string& lid = "lid-1") {
    try {
        TeamPackToken::verify(token, key, lid);
    } catch (const TeamPackToken::Failure& f) {
        return f.kind();
    }
    // Just the start is printed, as a token can be a million bytes long.
    ADD_FAILURE() << "accepted: " << token.substr(0, 80);
    return FailureKind::malformed;
}

}  // namespace

TEST(TeamPackTokens, TokensOfTheOpensslCommandLineAndOfNodeVerify) {
    const FeedKey& key = signingKeys().company;
    TemplatePack p = pack("team.welcome");
    // The signature covers the prefix and the full stop as well as the encoded claims. Both
    // outside signers sign this same text.
    std::string message = "amt1." + base64url(claims(p, "lid-1"));
    // openssl: a DER signature turned into r ‖ s.
    std::string der = key.signDER(signingKeys().folder.path(), message);
    // d2i_ECDSA_SIG moves the pointer it is given past what it read, so it gets a pointer of its
    // own.
    const unsigned char* at = reinterpret_cast<const unsigned char*>(der.data());
    ECDSA_SIG* signature = d2i_ECDSA_SIG(nullptr, &at, static_cast<long>(der.size()));
    ASSERT_NE(signature, nullptr);
    std::string raw(64, '\0');
    // Each number fills 32 bytes, with zeros in front when it is shorter. Without that a small r
    // would take 31 bytes, and s would not start at byte 32.
    BN_bn2binpad(ECDSA_SIG_get0_r(signature), reinterpret_cast<unsigned char*>(raw.data()), 32);
    BN_bn2binpad(ECDSA_SIG_get0_s(signature), reinterpret_cast<unsigned char*>(raw.data()) + 32, 32);
    // r and s belong to the signature object, so it is freed after both have been copied out.
    ECDSA_SIG_free(signature);
    std::string fromOpenssl = message + "." + base64url(raw);
    // Node: IEEE P1363 (r ‖ s) straight away, in base64url.
    writeWhole(signingKeys().folder.path() / "message.txt", message);
    std::string fromNode = message + "." +
                           shellOutput("node -e \"const c=require('crypto'),f=require('fs');"
                               "const k=f.readFileSync(process.argv[1]);const m=f.readFileSync(process.argv[2]);"
                               "process.stdout.write(c.sign('sha256',m,{key:k,dsaEncoding:'ieee-p1363'}).toString('base64url'))\" '" +
                               key.privateFile.string() + "' '" + (signingKeys().folder.path() / "message.txt").string() + "'");
    for (const auto& token : {fromOpenssl, fromNode}) {
        auto verified = TeamPackToken::verify(token, key.publicKey, "lid-1");
        EXPECT_EQ(verified.pack, p);
        EXPECT_EQ(verified.version, 7);
        ASSERT_TRUE(verified.saved.has_value());
        EXPECT_EQ(secondsSince1970(*verified.saved), 1791968400.0);
    }
    // And Node verifies what the test signer makes, so the signer is what the service writes.
    std::string signed_ = TeamPackSigning::sign(p, "lid-1", 3, key.privatePEM);
    // The last full stop parts the signature from the text it signs. That text still has a full
    // stop in it, after the prefix.
    std::string signature64 = signed_.substr(signed_.rfind('.') + 1);
    writeWhole(signingKeys().folder.path() / "signed.txt", signed_.substr(0, signed_.rfind('.')));
    // Node takes the public key from the private one in the file. The answer must be the word
    // true, so a script that fails to run does not pass.
    EXPECT_EQ(shellOutput("node -e \"const c=require('crypto'),f=require('fs');"
                  "const k=f.readFileSync(process.argv[1]);const m=f.readFileSync(process.argv[2]);"
                  "process.stdout.write(String(c.verify('sha256',m,{key:c.createPublicKey(k),dsaEncoding:'ieee-p1363'},"
                  "Buffer.from(process.argv[3],'base64url'))))\" '" +
                  key.privateFile.string() + "' '" + (signingKeys().folder.path() / "signed.txt").string() + "' '" + signature64 + "'"),
              "true");
}

TEST(TeamPackTokens, SignedAndVerifiedGivesThePackVersionAndFixedDate) {
    TemplatePack p = pack("team.round");
    // No date is handed to the signer, so the one expected below is the one it writes itself.
    auto verified = TeamPackToken::verify(TeamPackSigning::sign(p, "lid-1", 12, signingKeys().company.privatePEM),
                                          signingKeys().company.publicKey, "lid-1");
    EXPECT_EQ(verified.pack, p);
    EXPECT_EQ(verified.version, 12);
    ASSERT_TRUE(verified.saved.has_value());
    EXPECT_EQ(secondsSince1970(*verified.saved), 1791968400.0);  // 14 October 2026 09:00 UTC
}

TEST(TeamPackTokens, EachRefusalHasItsReason) {
    const std::string& pem = signingKeys().company.privatePEM;
    const P256PublicKey& pub = signingKeys().company.publicKey;
    TemplatePack p = pack("team.welcome");
    std::string good = signToken("amt1", claims(p, "lid-1"), pem);
    // "amt1." is five characters, so the claims start at position 5 and run up to the last full
    // stop.
    std::string payload = good.substr(5, good.rfind('.') - 5);
    std::string signature = good.substr(good.rfind('.') + 1);
    // A true signature over the same text, kept as bytes. The cases that cut it to 63 bytes or add
    // a 65th are therefore wrong in length alone.
    std::string rawSignature = signRaw("amt1." + payload, pem);
    std::string tampered = signToken("amt1", claims(p, "lid-1", {{"v", 8}}), pem);
    // Claims with version 8 under the signature made for version 7: both parts are well formed,
    // but they do not belong together.
    tampered = tampered.substr(0, tampered.rfind('.')) + "." + signature;

    // Form is checked before the signature: padded claims no longer match theirs, yet the answer
    // is malformed. The cases with changed claims are signed again with the right key, so it is
    // the claim that is refused and not the signature. 18446744073709551615 is the largest
    // unsigned 64-bit number and does not fit a signed one.
    struct Case {
        const char* what;
        std::string token;
        const P256PublicKey* key;
        const char* lid;
        FailureKind kind;
    } cases[] = {
        {"a fourth part", good + ".x", &pub, "lid-1", FailureKind::malformed},
        {"two full stops after the prefix", "amt1..", &pub, "lid-1", FailureKind::malformed},
        {"padding in the claims", "amt1." + payload + "==." + signature, &pub, "lid-1", FailureKind::malformed},
        {"padding in the signature", good + "=", &pub, "lid-1", FailureKind::malformed},
        {"another prefix", "amc1." + payload + "." + signature, &pub, "lid-1", FailureKind::malformed},
        {"63-byte signature", "amt1." + payload + "." + base64url(rawSignature.substr(0, 63)), &pub, "lid-1", FailureKind::malformed},
        {"65-byte signature", "amt1." + payload + "." + base64url(rawSignature + "x"), &pub, "lid-1", FailureKind::malformed},
        {"64 bytes that do not verify", "amt1." + payload + "." + base64url(std::string(64, '\x01')), &pub, "lid-1", FailureKind::badSignature},
        {"claims changed after signing", tampered, &pub, "lid-1", FailureKind::badSignature},
        {"another key", good, &signingKeys().other.publicKey, "lid-1", FailureKind::badSignature},
        {"another product", signToken("amt1", claims(p, "lid-1", {{"aud", "otherapp"}}), pem), &pub, "lid-1", FailureKind::malformed},
        {"no kid", signToken("amt1", claims(p, "lid-1", {{"kid", nullptr}}), pem), &pub, "lid-1", FailureKind::malformed},
        {"version as text", signToken("amt1", claims(p, "lid-1", {{"v", "7"}}), pem), &pub, "lid-1", FailureKind::malformed},
        {"version beyond 64 bits", signToken("amt1", claims(p, "lid-1", {{"v", 18446744073709551615ull}}), pem), &pub, "lid-1", FailureKind::malformed},
        {"claims not an object", signToken("amt1", "[1]", pem), &pub, "lid-1", FailureKind::malformed},
        {"another team", good, &pub, "lid-2", FailureKind::otherTeam},
        {"pack differs from the body's id", signToken("amt1", claims(p, "lid-1", {{"pack", "team.other"}}), pem), &pub, "lid-1", FailureKind::notATeamPack},
        {"no team. prefix", signToken("amt1", claims(pack("shared.welcome"), "lid-1"), pem), &pub, "lid-1", FailureKind::notATeamPack},
        {"body breaks a pack rule", signToken("amt1", claims(p, "lid-1", {{"body", "{\"schemaVersion\":2}"}}), pem), &pub, "lid-1", FailureKind::notATeamPack},
        {"body not JSON", signToken("amt1", claims(p, "lid-1", {{"body", "nope"}}), pem), &pub, "lid-1", FailureKind::notATeamPack},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(refusal(c.token, *c.key, c.lid), c.kind);
    }
}

// A date that cannot be read does not cost the team its pack: the token is accepted and the date
// is left empty. With an offset, 11:00 at +02:00 is 09:00 UTC, the same 1791968400.
TEST(TeamPackTokens, SavedDatesWithAndWithoutFractionsAndUnreadableOnes) {
    struct Case {
        const char* saved;
        std::optional<double> seconds;
    } cases[] = {{"2026-10-14T09:00:00Z", 1791968400.0},
                 {"2026-10-14T09:00:00.250Z", 1791968400.25},
                 {"2026-10-14T11:00:00+02:00", 1791968400.0},
                 {"last Tuesday", std::nullopt}};
    for (const Case& c : cases) {
        std::string token = signToken("amt1", claims(pack("team.dated"), "lid-1", {{"saved", c.saved}}), signingKeys().company.privatePEM);
        auto verified = TeamPackToken::verify(token, signingKeys().company.publicKey, "lid-1");
        // An ASSERT, so that a missing date ends the test before the next lines read it.
        ASSERT_EQ(verified.saved.has_value(), c.seconds.has_value()) << c.saved;
        if (c.seconds) {
            EXPECT_DOUBLE_EQ(secondsSince1970(*verified.saved), *c.seconds) << c.saved;
        }
    }
}

// The limit counts the whole token: padding with claims nobody reads brings it to exactly
// 1,000,000 bytes (examined, and accepted) or to the next size a token can have, 1,000,002
// (1,000,001 bytes cannot be three well-formed parts: refused before anything is decoded).
TEST(TeamPackTokens, AMillionBytesAreExaminedAndMoreIsMalformed) {
    TemplatePack p = pack("team.large");
    // The filler goes into a claim of its own and is signed with the rest, so a large token is as
    // genuine as a small one.
    auto tokenOf = [&](std::size_t filler) {
        return signToken("amt1", claims(p, "lid-1", {{"filler", std::string(filler, 'a')}}), signingKeys().company.privatePEM);
    };
    std::size_t base = tokenOf(0).size();
    std::string exact, over;
    // Three bytes of claims become four characters, hence the 3 / 4; trying eight fillers to
    // either side makes up for rounding. Prefix, full stops and signature take 92 characters, so
    // 1,000,000 leaves 999,908 for the claims, which is 749,931 bytes. One byte more needs two
    // more characters, giving 1,000,002, and the search stops there.
    for (std::size_t f = (1000000 - base) * 3 / 4 - 8; f < (1000000 - base) * 3 / 4 + 8 && over.empty(); ++f) {
        std::string t = tokenOf(f);
        if (t.size() == 1000000) exact = t;
        if (t.size() > 1000000) over = t;
    }
    ASSERT_FALSE(exact.empty());
    ASSERT_EQ(over.size(), 1000002u);
    EXPECT_EQ(TeamPackToken::verify(exact, signingKeys().company.publicKey, "lid-1").pack, p);
    EXPECT_EQ(refusal(over, signingKeys().company.publicKey), FailureKind::malformed);
    EXPECT_EQ(refusal(exact + "A", signingKeys().company.publicKey), FailureKind::malformed);
}

// The last pair has bytes that give 62, 63, 62, 63 in groups of six bits, so it shows both
// characters in which base64url differs from plain base64.
TEST(TeamPackTokens, Base64urlFollowsTheRfcVectors) {
    struct Case {
        const char* bytes;
        const char* text;
    } cases[] = {{"", ""}, {"f", "Zg"}, {"fo", "Zm8"}, {"foo", "Zm9v"}, {"foob", "Zm9vYg"},
                 {"fooba", "Zm9vYmE"}, {"foobar", "Zm9vYmFy"}, {"\xfb\xff\xbf", "-_-_"}};
    for (const Case& c : cases) {
        EXPECT_EQ(base64url(c.bytes), c.text);
        auto back = SignedToken::base64URL(c.text);
        // An empty text is a valid encoding of no bytes: it gives a value that is empty, not the
        // missing value that stands for a refusal.
        ASSERT_TRUE(back.has_value()) << c.text;
        EXPECT_EQ(std::string(back->begin(), back->end()), c.bytes);
    }
    // Padding and the plain alphabet's + and / are refused. So is "Zh": it would give the same
    // byte as "Zg", but its four unused bits are not zero. A single character has six bits, too
    // few for a byte.
    for (const char* refused : {"Zg==", "Zm9v+", "Zm9v/", "Zh", "Z"}) EXPECT_FALSE(SignedToken::base64URL(refused).has_value()) << refused;
}

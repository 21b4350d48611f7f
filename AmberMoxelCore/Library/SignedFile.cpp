#include "Library/SignedFile.h"

#include "Platform/Base64.h"

#include <openssl/bio.h>
#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/ec.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utf8.h>

#include <array>
#include <nlohmann/json.hpp>
#include <stdexcept>

namespace moxel {

struct P256PrivateKey::Handle {
    EVP_PKEY* key = nullptr;
    ~Handle() { EVP_PKEY_free(key); }
};

namespace {


bool isP256(EVP_PKEY* key) {
    if (!key || !EVP_PKEY_is_a(key, "EC")) return false;
    char group[64] = {};
    size_t length = 0;
    if (EVP_PKEY_get_utf8_string_param(key, OSSL_PKEY_PARAM_GROUP_NAME, group, sizeof group, &length) != 1) {
        return false;
    }
    return std::string_view(group, length) == "prime256v1";
}

// White space and line ends dropped at both ends of the text.
std::string_view trimmed(std::string_view text) {
    const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
    const int32_t n = static_cast<int32_t>(text.size());
    int32_t start = 0;
    while (start < n) {
        int32_t next = start;
        UChar32 c;
        U8_NEXT(bytes, next, n, c);
        if (c < 0 || !u_isUWhiteSpace(c)) break;
        start = next;
    }
    int32_t end = n;
    while (end > start) {
        int32_t previous = end;
        UChar32 c;
        U8_PREV(bytes, 0, previous, c);
        if (c < 0 || !u_isUWhiteSpace(c)) break;
        end = previous;
    }
    return text.substr(static_cast<size_t>(start), static_cast<size_t>(end - start));
}

// An ECDSA signature in DER from its raw form, or nothing.
std::optional<std::string> derFromRaw(std::string_view raw) {
    if (raw.size() != 64) return std::nullopt;
    ECDSA_SIG* signature = ECDSA_SIG_new();
    const auto* bytes = reinterpret_cast<const unsigned char*>(raw.data());
    BIGNUM* r = BN_bin2bn(bytes, 32, nullptr);
    BIGNUM* s = BN_bin2bn(bytes + 32, 32, nullptr);
    if (!signature || !r || !s || ECDSA_SIG_set0(signature, r, s) != 1) {
        ECDSA_SIG_free(signature);
        BN_free(r);
        BN_free(s);
        return std::nullopt;
    }
    unsigned char* der = nullptr;
    int length = i2d_ECDSA_SIG(signature, &der);
    ECDSA_SIG_free(signature);
    if (length <= 0) return std::nullopt;
    std::string result(reinterpret_cast<const char*>(der), static_cast<size_t>(length));
    OPENSSL_free(der);
    return result;
}

// The raw form (r ‖ s, 32 bytes each) of a strict DER ECDSA signature, or nothing.
std::optional<std::string> rawFromDER(std::string_view der) {
    const auto* start = reinterpret_cast<const unsigned char*>(der.data());
    const unsigned char* cursor = start;
    ECDSA_SIG* signature = d2i_ECDSA_SIG(nullptr, &cursor, static_cast<long>(der.size()));
    if (!signature) {
        ERR_clear_error();
        return std::nullopt;
    }
    std::optional<std::string> result;
    const BIGNUM* r = nullptr;
    const BIGNUM* s = nullptr;
    ECDSA_SIG_get0(signature, &r, &s);
    bool whole = static_cast<size_t>(cursor - start) == der.size();
    if (whole && r && s && BN_num_bytes(r) <= 32 && BN_num_bytes(s) <= 32 && !BN_is_negative(r) &&
        !BN_is_negative(s)) {
        std::string raw(64, '\0');
        auto* out = reinterpret_cast<unsigned char*>(raw.data());
        if (BN_bn2binpad(r, out, 32) == 32 && BN_bn2binpad(s, out + 32, 32) == 32) result = std::move(raw);
    }
    ECDSA_SIG_free(signature);
    return result;
}

bool verifies(const P256PublicKey& key, std::string_view raw, std::string_view message) {
    std::optional<std::string> der = derFromRaw(raw);
    if (!der) return false;
    const std::vector<uint8_t>& keyDER = key.derRepresentation();
    const unsigned char* cursor = keyDER.data();
    EVP_PKEY* publicKey = d2i_PUBKEY(nullptr, &cursor, static_cast<long>(keyDER.size()));
    bool valid = false;
    if (publicKey && isP256(publicKey)) {
        if (EVP_MD_CTX* context = EVP_MD_CTX_new()) {
            if (EVP_DigestVerifyInit(context, nullptr, EVP_sha256(), nullptr, publicKey) == 1) {
                valid = EVP_DigestVerify(context, reinterpret_cast<const unsigned char*>(der->data()), der->size(),
                                         reinterpret_cast<const unsigned char*>(message.data()),
                                         message.size()) == 1;
            }
            EVP_MD_CTX_free(context);
        }
    }
    EVP_PKEY_free(publicKey);
    ERR_clear_error();
    return valid;
}

std::string nfc(const std::string& text) {
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* normalizer = icu::Normalizer2::getNFCInstance(status);
    if (U_FAILURE(status)) return text;
    icu::UnicodeString normalized = normalizer->normalize(icu::UnicodeString::fromUTF8(text), status);
    if (U_FAILURE(status)) return text;
    std::string out;
    normalized.toUTF8String(out);
    return out;
}

}  // namespace

std::optional<P256PrivateKey> P256PrivateKey::fromPEM(std::string_view pem) {
    BIO* bio = BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size()));
    if (!bio) return std::nullopt;
    EVP_PKEY* key = PEM_read_bio_PrivateKey(bio, nullptr, nullptr, nullptr);
    BIO_free(bio);
    ERR_clear_error();
    auto handle = std::make_shared<Handle>();
    handle->key = key;  // owned from here on
    if (!isP256(key)) return std::nullopt;
    P256PrivateKey result;
    result.handle_ = std::move(handle);
    return result;
}

P256PublicKey P256PrivateKey::publicKey() const {
    if (!handle_ || !handle_->key) throw std::runtime_error("The key has no public part.");
    int length = i2d_PUBKEY(handle_->key, nullptr);
    std::string der(static_cast<size_t>(std::max(length, 0)), '\0');
    auto* out = reinterpret_cast<unsigned char*>(der.data());
    if (length <= 0 || i2d_PUBKEY(handle_->key, &out) != length) throw std::runtime_error("The key has no public part.");
    std::optional<P256PublicKey> key = SignedToken::publicKey(SignedFile::base64(der));
    if (!key) throw std::runtime_error("The key has no public part.");
    return *key;
}

const char* SignedFile::Problem::what() const noexcept {
    return kind_ == Kind::noKey ? "There is no key for this signed file." : "The file is not signed with the key.";
}

std::string SignedFile::base64(std::string_view bytes) { return base64::encode(bytes); }

std::optional<std::string> SignedFile::strictBase64(std::string_view text) { return base64::decode(text); }

std::string SignedFile::open(std::string_view data, const std::optional<P256PublicKey>& key) {
    if (!key) throw Problem::noKey();
    nlohmann::json json = nlohmann::json::parse(data.begin(), data.end(), nullptr, false);
    if (json.is_discarded() || !json.is_object()) throw Problem::notSigned();
    auto version = json.find("schemaVersion");
    auto name = json.find("key");
    auto index = json.find("index");
    auto signatureText = json.find("signature");
    if (version == json.end() || !version->is_number_integer()) throw Problem::notSigned();
    if (name == json.end() || !name->is_string()) throw Problem::notSigned();
    if (index == json.end() || !index->is_string()) throw Problem::notSigned();
    if (signatureText == json.end() || !signatureText->is_string()) throw Problem::notSigned();
    if (version->get<int64_t>() != schema) throw Problem::notSigned();
    std::optional<std::string> document = strictBase64(index->get_ref<const std::string&>());
    if (!document) throw Problem::notSigned();
    std::optional<std::string> raw = signature(signatureText->get_ref<const std::string&>());
    if (!raw) throw Problem::notSigned();
    if (!verifies(*key, *raw, *document)) throw Problem::notSigned();
    return std::move(*document);
}

std::optional<std::string> SignedFile::signature(std::string_view text) {
    std::string standard(trimmed(text));
    for (char& c : standard) {
        if (c == '-') c = '+';
        else if (c == '_') c = '/';
    }
    while (standard.size() % 4 != 0) standard.push_back('=');
    std::optional<std::string> bytes = strictBase64(standard);
    if (!bytes) return std::nullopt;
    if (bytes->size() == 64) return bytes;
    return rawFromDER(*bytes);
}

std::string SignedFile::seal(std::string_view document, const std::string& name, const P256PrivateKey& key) {
    if (!key.handle() || !key.handle()->key) throw std::runtime_error("The signing key is missing.");
    std::string der;
    EVP_MD_CTX* context = EVP_MD_CTX_new();
    size_t length = 0;
    bool signedOK = false;
    if (context && EVP_DigestSignInit(context, nullptr, EVP_sha256(), nullptr, key.handle()->key) == 1) {
        const auto* message = reinterpret_cast<const unsigned char*>(document.data());
        if (EVP_DigestSign(context, nullptr, &length, message, document.size()) == 1) {
            der.resize(length);
            signedOK = EVP_DigestSign(context, reinterpret_cast<unsigned char*>(der.data()), &length, message,
                                      document.size()) == 1;
            der.resize(length);
        }
    }
    EVP_MD_CTX_free(context);
    ERR_clear_error();
    std::optional<std::string> raw = signedOK ? rawFromDER(der) : std::nullopt;
    if (!raw) throw std::runtime_error("The document could not be signed.");
    std::string signatureText;
    for (char c : base64(*raw)) {
        if (c == '+') signatureText.push_back('-');
        else if (c == '/') signatureText.push_back('_');
        else if (c != '=') signatureText.push_back(c);
    }
    nlohmann::json envelope = {{"schemaVersion", schema},
                               {"key", name},
                               {"index", base64(document)},
                               {"signature", signatureText}};
    return envelope.dump(2);
}

bool SignedFile::accepts(const std::string& published, const std::string& feed, Preferences& preferences) {
    std::map<std::string, std::string> record;
    if (std::optional<PreferenceTable> table = preferences.dictionary(publishedKey)) {
        for (const auto& [path, value] : *table) {
            const std::string* text = value.text();
            if (!text) {
                record.clear();
                break;
            }
            record[path] = *text;
        }
    }
    auto entry = record.find(feed);
    if (entry != record.end() && nfc(published) < nfc(entry->second)) return false;
    record[feed] = published;
    PreferenceTable stored;
    for (const auto& [path, text] : record) stored[path] = PreferenceValue(text);
    preferences.set(PreferenceValue(std::move(stored)), publishedKey);
    return true;
}

}  // namespace moxel

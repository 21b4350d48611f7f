/*
 * Checks three-part signed tokens against a P-256 key, and parses the keys and dates that go with
 * them. signedPayload() splits the text at its dots, decodes both encoded parts and returns the
 * payload only after verifies() has accepted the signature. The key it needs comes from
 * publicKey(), which refuses other key types and curves before building a P256PublicKey. A refused
 * token throws Failure, while the parsers return nothing for text they do not accept. No state is
 * kept between calls.
 */
#include "Security/SignedToken.h"

#include "Platform/Base64.h"

#include <openssl/bio.h>
#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/ec.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <array>

namespace moxel {

// Sole owner of the OpenSSL key. Copies of a P256PublicKey share one Handle, so the key is freed
// when the last copy goes.
struct P256PublicKey::Handle {
    EVP_PKEY* key = nullptr;
    ~Handle() { EVP_PKEY_free(key); }
};

namespace {

// Standard base64 (RFC 4648 section 4) with its padding; nothing for any other text.
std::optional<SignedToken::Bytes> base64Standard(std::string_view text) {
    std::optional<std::string> bytes = base64::decode(text);
    if (!bytes) return std::nullopt;
    return SignedToken::Bytes(bytes->begin(), bytes->end());
}

bool isWhiteSpaceOrLineEnd(UChar32 c) { return u_isUWhiteSpace(c) || (c >= 0x0A && c <= 0x0D) || c == 0x85; }

// Drops white space and line ends at both ends (`everywhere` false) or everywhere (true).
std::string withoutWhiteSpace(std::string_view text, bool everywhere) {
    std::string kept;
    const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
    const int32_t n = static_cast<int32_t>(text.size());
    int32_t i = 0;
    // Length of `kept` just after the last non-blank character. Blanks inside the text are
    // appended as they come, and the final resize cuts those that turned out to be trailing: " a b
    // " grows to "a b " with lastKept 3, and ends as "a b".
    int32_t lastKept = -1;
    bool seen = false;
    while (i < n) {
        int32_t start = i;
        UChar32 c;
        U8_NEXT(bytes, i, n, c);
        // U8_NEXT yields a negative value for ill-formed UTF-8; such bytes count as non-blank and
        // are kept.
        bool blank = c >= 0 && isWhiteSpaceOrLineEnd(c);
        if (blank && (everywhere || !seen)) continue;
        kept.append(text.substr(static_cast<size_t>(start), static_cast<size_t>(i - start)));
        if (!blank) {
            seen = true;
            lastKept = static_cast<int32_t>(kept.size());
        }
    }
    if (lastKept >= 0) kept.resize(static_cast<size_t>(lastKept));
    else kept.clear();
    return kept;
}

// An EC key may lie on any curve, so the group name is compared too; "prime256v1" is OpenSSL's
// name for P-256.
bool isP256(EVP_PKEY* key) {
    if (!key || !EVP_PKEY_is_a(key, "EC")) return false;
    char group[64] = {};
    size_t length = 0;
    if (EVP_PKEY_get_utf8_string_param(key, OSSL_PKEY_PARAM_GROUP_NAME, group, sizeof group, &length) != 1) {
        return false;
    }
    return std::string_view(group, length) == "prime256v1";
}

// Checks a raw (r ‖ s) signature over `message`.
bool verifies(EVP_PKEY* key, const SignedToken::Bytes& raw, std::string_view message) {
    // Reads 64 bytes from `raw` without checking its size; signedPayload() has made sure of that
    // length. OpenSSL verifies ECDSA signatures in DER form, so r and s are wrapped in an
    // ECDSA_SIG and encoded first.
    ECDSA_SIG* signature = ECDSA_SIG_new();
    BIGNUM* r = BN_bin2bn(raw.data(), 32, nullptr);
    BIGNUM* s = BN_bin2bn(raw.data() + 32, 32, nullptr);
    // ECDSA_SIG_set0 takes over r and s only when it succeeds. On this path they are still ours
    // and are freed one by one; the free functions accept null.
    if (!signature || !r || !s || ECDSA_SIG_set0(signature, r, s) != 1) {
        ECDSA_SIG_free(signature);
        BN_free(r);
        BN_free(s);
        return false;
    }
    unsigned char* der = nullptr;
    int derLength = i2d_ECDSA_SIG(signature, &der);
    ECDSA_SIG_free(signature);
    if (derLength <= 0) return false;
    bool valid = false;
    if (EVP_MD_CTX* context = EVP_MD_CTX_new()) {
        if (EVP_DigestVerifyInit(context, nullptr, EVP_sha256(), nullptr, key) == 1) {
            valid = EVP_DigestVerify(context, der, static_cast<size_t>(derLength),
                                     reinterpret_cast<const unsigned char*>(message.data()), message.size()) == 1;
        }
        EVP_MD_CTX_free(context);
    }
    OPENSSL_free(der);
    // A failed check leaves entries in the thread's OpenSSL error queue, where a later, unrelated
    // call could mistake them for its own.
    ERR_clear_error();
    return valid;
}

// Reads exactly `count` decimal digits at `at`.
bool digits(std::string_view text, size_t& at, size_t count, int& value) {
    // `at` moves only when all the digits are there; `value` may hold a partial number after a
    // failure.
    if (at + count > text.size()) return false;
    value = 0;
    for (size_t i = 0; i < count; ++i) {
        char c = text[at + i];
        if (c < '0' || c > '9') return false;
        value = value * 10 + (c - '0');
    }
    at += count;
    return true;
}

bool literal(std::string_view text, size_t& at, char c) {
    if (at >= text.size() || text[at] != c) return false;
    ++at;
    return true;
}

}  // namespace

const char* SignedToken::Failure::what() const noexcept {
    return kind_ == Kind::malformed ? "The token is malformed." : "The token's signature does not verify.";
}

SignedToken::Bytes SignedToken::signedPayload(std::string_view token, std::string_view prefix,
                                              const P256PublicKey& key, std::size_t limit) {
    // The size is checked first, so an oversized token costs no searching or decoding.
    if (token.size() > limit) throw Failure::malformed();
    size_t first = token.find('.');
    if (first == std::string_view::npos) throw Failure::malformed();
    size_t second = token.find('.', first + 1);
    // Exactly two dots are allowed; a third makes the token malformed.
    if (second == std::string_view::npos || token.find('.', second + 1) != std::string_view::npos) {
        throw Failure::malformed();
    }
    std::string_view kind = token.substr(0, first);
    std::string_view payloadText = token.substr(first + 1, second - first - 1);
    std::string_view signatureText = token.substr(second + 1);
    if (kind != prefix) throw Failure::malformed();
    std::optional<Bytes> payload = base64URL(payloadText);
    std::optional<Bytes> signature = base64URL(signatureText);
    if (!payload || !signature) throw Failure::malformed();
    // verifies() takes bytes 0 to 31 as r and 32 to 63 as s, so any other length has to stop here.
    if (signature->size() != 64) throw Failure::malformed();
    // A default-constructed P256PublicKey has no handle; it verifies nothing.
    if (!key.handle_ || !key.handle_->key) throw Failure::badSignature();
    // The signed text runs up to the second dot, with the first dot included and the payload still
    // encoded: for "p.AAAA.sig" it is "p.AAAA".
    if (!verifies(key.handle_->key, *signature, token.substr(0, second))) throw Failure::badSignature();
    return std::move(*payload);
}

std::optional<SignedToken::Bytes> SignedToken::base64URL(std::string_view text) {
    std::string standard;
    standard.reserve(text.size() + 3);
    for (char c : text) {
        bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
        bool digit = c >= '0' && c <= '9';
        // Maps the two URL characters to their standard forms. A '+', '/', '=' or white space in
        // the input reaches the last branch and is refused.
        if (c == '-') standard.push_back('+');
        else if (c == '_') standard.push_back('/');
        else if (letter || digit) standard.push_back(c);
        else return std::nullopt;
    }
    // One character left over carries 6 bits, less than a byte, so no input encodes to that
    // length. Otherwise padding is restored: a 64-byte signature has 86 characters, 86 % 4 is 2,
    // and two '=' are added.
    if (standard.size() % 4 == 1) return std::nullopt;
    while (standard.size() % 4 != 0) standard.push_back('=');
    std::optional<std::string> bytes = base64::decodeCanonical(standard);
    if (!bytes) return std::nullopt;
    return Bytes(bytes->begin(), bytes->end());
}

std::optional<P256PublicKey> SignedToken::publicKey(std::string_view text) {
    // Takes ownership of `key` at once, so each early return below frees it through the handle.
    auto keyFrom = [](EVP_PKEY* key) -> std::optional<P256PublicKey> {
        auto handle = std::make_shared<P256PublicKey::Handle>();
        handle->key = key;  // owned from here on
        if (!isP256(key)) return std::nullopt;
        // The first call only measures; the second writes and advances `out`, which is why a
        // separate pointer is used. Encoding the parsed key again, instead of keeping the input,
        // makes the PEM and base64 forms of the same DER compare equal.
        int length = i2d_PUBKEY(key, nullptr);
        if (length <= 0) return std::nullopt;
        std::vector<uint8_t> der(static_cast<size_t>(length));
        unsigned char* out = der.data();
        if (i2d_PUBKEY(key, &out) != length) return std::nullopt;
        P256PublicKey result;
        result.handle_ = std::move(handle);
        result.der_ = std::move(der);
        return result;
    };
    std::string trimmed = withoutWhiteSpace(text, false);
    // Only the ends are trimmed before this branch, because the PEM reader needs the line breaks
    // inside the block. The base64 branch removes them afterwards.
    if (trimmed.find("-----BEGIN") != std::string::npos) {
        BIO* bio = BIO_new_mem_buf(trimmed.data(), static_cast<int>(trimmed.size()));
        if (!bio) return std::nullopt;
        EVP_PKEY* key = PEM_read_bio_PUBKEY(bio, nullptr, nullptr, nullptr);
        BIO_free(bio);
        if (!key) {
            ERR_clear_error();
            return std::nullopt;
        }
        return keyFrom(key);
    }
    std::optional<Bytes> der = base64Standard(withoutWhiteSpace(trimmed, true));
    if (!der || der->empty()) return std::nullopt;
    // d2i_PUBKEY advances `in` past the bytes it used, so comparing it with the end of the buffer
    // shows whether anything follows the key.
    const unsigned char* in = der->data();
    EVP_PKEY* key = d2i_PUBKEY(nullptr, &in, static_cast<long>(der->size()));
    if (!key) {
        ERR_clear_error();
        return std::nullopt;
    }
    if (in != der->data() + der->size()) {  // bytes after the key
        EVP_PKEY_free(key);
        return std::nullopt;
    }
    return keyFrom(key);
}

// Reads from left to right with `at` as the shared position; each helper advances it, and the
// first mismatch ends the parse.
std::optional<SignedToken::Time> SignedToken::date(std::string_view text) {
    size_t at = 0;
    int year, month, day, hour, minute, second;
    if (!digits(text, at, 4, year) || !literal(text, at, '-') || !digits(text, at, 2, month) ||
        !literal(text, at, '-') || !digits(text, at, 2, day) || !literal(text, at, 'T') ||
        !digits(text, at, 2, hour) || !literal(text, at, ':') || !digits(text, at, 2, minute) ||
        !literal(text, at, ':') || !digits(text, at, 2, second)) {
        return std::nullopt;
    }
    std::chrono::nanoseconds fraction{0};
    if (at < text.size() && text[at] == '.') {
        ++at;
        size_t start = at;
        int64_t nanos = 0;
        // Value in nanoseconds of the next fraction digit: ".25" gives 200,000,000 + 50,000,000.
        // After nine digits the scale is 0, so further digits are accepted but add nothing and
        // cannot overflow.
        int64_t scale = 100'000'000;
        while (at < text.size() && text[at] >= '0' && text[at] <= '9') {
            nanos += (text[at] - '0') * scale;
            scale /= 10;
            ++at;
        }
        // A dot needs at least one digit after it.
        if (at == start) return std::nullopt;
        fraction = std::chrono::nanoseconds(nanos);
    }
    int offsetMinutes = 0;
    if (at < text.size() && (text[at] == '+' || text[at] == '-')) {
        int sign = text[at] == '-' ? -1 : 1;
        ++at;
        int offsetHours, offsetMins;
        if (!digits(text, at, 2, offsetHours) || !literal(text, at, ':') || !digits(text, at, 2, offsetMins) ||
            offsetHours > 23 || offsetMins > 59) {
            return std::nullopt;
        }
        // The sign applies to hours and minutes together: "-05:30" is -330.
        offsetMinutes = sign * (offsetHours * 60 + offsetMins);
    } else if (!literal(text, at, 'Z')) {
        return std::nullopt;
    }
    // Text after the time zone makes the whole date invalid.
    if (at != text.size()) return std::nullopt;

    std::chrono::year_month_day ymd{std::chrono::year(year), std::chrono::month(static_cast<unsigned>(month)),
                                    std::chrono::day(static_cast<unsigned>(day))};
    // ok() knows month lengths and leap years, so 30 February is refused. A leap second written as
    // 60 is refused too.
    if (!ymd.ok() || hour > 23 || minute > 59 || second > 59) return std::nullopt;
    // Whole seconds in 64 bits cover every four-digit year; the sum is exact in a double.
    const int64_t days = std::chrono::sys_days(ymd).time_since_epoch().count();
    // Local time is UTC plus the offset, so the offset is subtracted: 12:00:00+02:00 is 43200 -
    // 7200 = 36000 seconds into the day, or 10:00 UTC.
    const int64_t seconds = days * 86400 + hour * 3600 + minute * 60 + second - int64_t(offsetMinutes) * 60;
    return Time(std::chrono::duration<double>(static_cast<double>(seconds) +
                                              std::chrono::duration<double>(fraction).count()));
}

}  // namespace moxel

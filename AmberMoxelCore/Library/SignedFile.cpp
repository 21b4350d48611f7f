/*
 * Signs documents and checks them again with OpenSSL, moving signatures between two shapes: raw r
 * and s in the envelope, DER for OpenSSL's own calls. seal signs, turns the DER into raw form and
 * prints the JSON; open goes the other way through signature, verifies and derFromRaw, and returns
 * the document only once the signature holds. Dates take a separate path: accepts has
 * publishedMoment turn the text into a Moment, compares it with the recorded one and writes the
 * record back through CoreSettings, all under one lock for the process. open and accepts do not
 * call each other, so passing one says nothing about the other.
 */
#include "Library/SignedFile.h"

#include "Platform/Base64.h"
#include "Platform/JSONText.h"
#include "Settings/CoreSettings.h"

#include <openssl/bio.h>
#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/ec.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utf8.h>

#include <array>
#include <mutex>
#include <nlohmann/json.hpp>
#include <stdexcept>

namespace moxel {

// Owns the OpenSSL key. P256PrivateKey holds it through a shared_ptr, so copies share one key and
// the last of them frees it. A Handle itself must not be copied, as both would free the same key.
struct P256PrivateKey::Handle {
    EVP_PKEY* key = nullptr;
    ~Handle() { EVP_PKEY_free(key); }
};

namespace {

// OpenSSL's name for the P-256 curve is "prime256v1". A null key answers false, so callers can
// pass on the result of a failed parse.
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
        // ICU gives a negative code point for malformed UTF-8; trimming stops there and leaves the
        // bytes for the decoder to refuse.
        if (c < 0 || !u_isUWhiteSpace(c)) break;
        start = next;
    }
    int32_t end = n;
    // Text that is all blank has start equal to n by now, so this loop is skipped and the result
    // is empty. For two blanks, "ab" and a line end, start is 2 and end becomes 4.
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
    // Both 32-byte reads below rely on this length.
    if (raw.size() != 64) return std::nullopt;
    ECDSA_SIG* signature = ECDSA_SIG_new();
    const auto* bytes = reinterpret_cast<const unsigned char*>(raw.data());
    BIGNUM* r = BN_bin2bn(bytes, 32, nullptr);
    BIGNUM* s = BN_bin2bn(bytes + 32, 32, nullptr);
    // ECDSA_SIG_set0 takes over r and s only when it succeeds. Up to then all three objects are
    // freed one by one; afterwards freeing the signature frees the numbers too.
    if (!signature || !r || !s || ECDSA_SIG_set0(signature, r, s) != 1) {
        ECDSA_SIG_free(signature);
        BN_free(r);
        BN_free(s);
        return std::nullopt;
    }
    // A null pointer makes i2d_ECDSA_SIG allocate the buffer, which has to go back through
    // OPENSSL_free. The length varies: r and s that both have their top bit set need a zero byte
    // in front, giving 2 + 35 + 35 = 72 bytes.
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
    // r and s are only lent by the signature, so it is freed after their bytes are copied.
    ECDSA_SIG_get0(signature, &r, &s);
    // The parser moves cursor past what it read and does not mind bytes left over, so they are
    // looked for here.
    bool whole = static_cast<size_t>(cursor - start) == der.size();
    // Negative numbers are refused because the raw form holds only the magnitude and would lose
    // the sign.
    if (whole && r && s && BN_num_bytes(r) <= 32 && BN_num_bytes(s) <= 32 && !BN_is_negative(r) &&
        !BN_is_negative(s)) {
        std::string raw(64, '\0');
        auto* out = reinterpret_cast<unsigned char*>(raw.data());
        // Short numbers are padded with zeros on the left, so a 31-byte r still fills 32 bytes and
        // s starts at offset 32.
        if (BN_bn2binpad(r, out, 32) == 32 && BN_bn2binpad(s, out + 32, 32) == 32) result = std::move(raw);
    }
    ECDSA_SIG_free(signature);
    return result;
}

// Each failure on the way, from a wrong length to an unreadable key, leaves the answer false.
// EVP_DigestVerify can also return a negative number on errors, so only exactly 1 counts as a
// match.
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
    // Failed calls leave entries in the thread's OpenSSL error queue, where later code could take
    // them for its own.
    ERR_clear_error();
    return valid;
}

// Days from 1970-01-01 to a civil date (proleptic Gregorian).
int64_t daysFromCivil(int64_t year, int64_t month, int64_t day) {
    // January and February count with the year before, which puts the leap day at the very end of
    // a counted year.
    year -= month <= 2;
    // Division rounds toward zero, so negative years are shifted first to round down: January of
    // year 0 becomes year -1 and falls in era -1.
    const int64_t era = (year >= 0 ? year : year - 399) / 400;
    const int64_t yearOfEra = year - era * 400;
    const int64_t dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    // An era of 400 years has 146097 days, and 719468 days lie between 0000-03-01 and 1970-01-01.
    // For 1970-01-01 the era is 4 and dayOfEra 135080, so 584388 + 135080 - 719468 = 0.
    return era * 146097 + dayOfEra - 719468;
}

// The month must be 1 to 12, as it indexes the table; publishedMoment checks that first.
int daysInMonth(int64_t year, int64_t month) {
    static constexpr int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return month == 2 && leap ? 29 : days[month - 1];
}

// Reads exactly `count` ASCII digits at `at`.
std::optional<int64_t> digits(std::string_view text, size_t& at, size_t count) {
    // The position moves only when all digits were read; a sign or blank among them fails the
    // read.
    if (at + count > text.size()) return std::nullopt;
    int64_t value = 0;
    for (size_t i = 0; i < count; ++i) {
        char c = text[at + i];
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + (c - '0');
    }
    at += count;
    return value;
}

// A mismatch leaves the position alone, so callers can try several characters in turn.
bool take(std::string_view text, size_t& at, char c) {
    if (at >= text.size() || text[at] != c) return false;
    ++at;
    return true;
}

// One serialises every read and write of the rollback record in this process.
std::mutex& rollbackLock() {
    static std::mutex lock;
    return lock;
}

}  // namespace

// Reads left to right with one position that digits and take move on. Each part is checked for
// range as soon as it is read, so the day can be measured against a known month.
std::optional<SignedFile::Moment> SignedFile::publishedMoment(std::string_view text) {
    size_t at = 0;
    auto year = digits(text, at, 4);
    if (!year || !take(text, at, '-')) return std::nullopt;
    auto month = digits(text, at, 2);
    if (!month || *month < 1 || *month > 12 || !take(text, at, '-')) return std::nullopt;
    auto day = digits(text, at, 2);
    if (!day || *day < 1 || *day > daysInMonth(*year, *month)) return std::nullopt;
    Moment moment;
    moment.seconds = daysFromCivil(*year, *month, *day) * 86400;
    // A bare date means midnight UTC: "2026-10-26" gives 20752 days, or 1792972800 seconds, the
    // same moment as "2026-10-26T00:00:00Z".
    if (at == text.size()) return moment;

    if (!take(text, at, 'T') && !take(text, at, 't') && !take(text, at, ' ')) return std::nullopt;
    auto hour = digits(text, at, 2);
    if (!hour || *hour > 23 || !take(text, at, ':')) return std::nullopt;
    auto minute = digits(text, at, 2);
    if (!minute || *minute > 59) return std::nullopt;
    int64_t second = 0;
    if (take(text, at, ':')) {
        auto read = digits(text, at, 2);
        if (!read || *read > 60) return std::nullopt;  // 60: a leap second
        second = *read;
        if (take(text, at, '.')) {
            size_t start = at;
            // The first decimal is worth 100000000 nanoseconds, so ".25" adds 200000000 and
            // 50000000. After nine digits the scale is 0 and further digits are read but add
            // nothing.
            int64_t scale = 100000000;
            while (at < text.size() && text[at] >= '0' && text[at] <= '9') {
                moment.nanoseconds += (text[at] - '0') * scale;
                scale /= 10;
                ++at;
            }
            if (at == start) return std::nullopt;
        }
    }
    int64_t offset = 0;
    if (take(text, at, 'Z') || take(text, at, 'z')) {
    } else if (at < text.size() && (text[at] == '+' || text[at] == '-')) {
        int64_t sign = text[at] == '-' ? -1 : 1;
        ++at;
        auto hours = digits(text, at, 2);
        if (!hours || *hours > 23) return std::nullopt;
        // The colon is optional, so "+0200" and "+02:00" read alike.
        take(text, at, ':');
        auto minutes = digits(text, at, 2);
        if (!minutes || *minutes > 59) return std::nullopt;
        offset = sign * (*hours * 3600 + *minutes * 60);
    } else {
        return std::nullopt;  // a time without its zone names no one moment
    }
    if (at != text.size()) return std::nullopt;
    // The offset is taken away to reach UTC: 12:00+02:00 is 43200 - 7200 = 36000 seconds, which is
    // 10:00.
    moment.seconds += *hour * 3600 + *minute * 60 + second - offset;
    return moment;
}

std::optional<P256PrivateKey> P256PrivateKey::fromPEM(std::string_view pem) {
    BIO* bio = BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size()));
    if (!bio) return std::nullopt;
    EVP_PKEY* key = PEM_read_bio_PrivateKey(bio, nullptr, nullptr, nullptr);
    BIO_free(bio);
    ERR_clear_error();
    // The handle takes the key before the curve is checked, so the early return below frees a key
    // of another kind.
    auto handle = std::make_shared<Handle>();
    handle->key = key;  // owned from here on
    if (!isP256(key)) return std::nullopt;
    P256PrivateKey result;
    result.handle_ = std::move(handle);
    return result;
}

P256PublicKey P256PrivateKey::publicKey() const {
    if (!handle_ || !handle_->key) throw std::runtime_error("The key has no public part.");
    // With no buffer the call only reports the length. The second call moves out forward as it
    // writes, which is why it gets a pointer of its own.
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

// The name before "::" is looked up among namespaces and types only, so this member does not hide
// the base64 namespace.
std::string SignedFile::base64(std::string_view bytes) { return base64::encode(bytes); }

std::optional<std::string> SignedFile::strictBase64(std::string_view text) { return base64::decode(text); }

std::string SignedFile::open(std::string_view data, const std::optional<P256PublicKey>& key) {
    // Comes before parsing, so a missing key is reported as noKey whatever the data holds.
    if (!key) throw Problem::noKey();
    nlohmann::json json = JSONText::parseOrDiscarded(data);
    if (json.is_discarded() || !json.is_object()) throw Problem::notSigned();
    auto version = json.find("schemaVersion");
    auto name = json.find("key");
    auto index = json.find("index");
    auto signatureText = json.find("signature");
    // Types are tested before any value is fetched, because the JSON library throws its own
    // exceptions on a mismatch and callers expect Problem. A version written 2.0 is no integer and
    // is refused.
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
    // 64 bytes are taken as the raw form; any other length has to parse as DER.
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
        // The first call gives only the largest possible length. The second sets the real one, and
        // der is cut to it because rawFromDER refuses trailing bytes.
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
    // Written as base64url without padding: 64 bytes make 88 characters, of which the two "=" are
    // dropped. signature puts them back on reading.
    for (char c : base64(*raw)) {
        if (c == '+') signatureText.push_back('-');
        else if (c == '/') signatureText.push_back('_');
        else if (c != '=') signatureText.push_back(c);
    }
    nlohmann::json envelope = {{"schemaVersion", schema},
                               {"key", name},
                               {"index", base64(document)},
                               {"signature", signatureText}};
    return JSONText::print(envelope, 2);
}

bool SignedFile::accepts(const std::string& published, const std::string& feed, Preferences& preferences) {
    std::optional<Moment> moment = publishedMoment(published);
    if (!moment) return false;
    std::lock_guard lock(rollbackLock());
    std::map<std::string, std::string> record;
    if (std::optional<PreferenceTable> table = CoreSettings::shelfPublished(preferences)) {
        for (const auto& [path, value] : *table) {
            const std::string* text = value.text();
            // One value that is not text drops the whole record, not just its own entry.
            if (!text) {
                record.clear();
                break;
            }
            record[path] = *text;
        }
    }
    auto entry = record.find(feed);
    if (entry != record.end()) {
        std::optional<Moment> recorded = publishedMoment(entry->second);
        // Only an earlier date is refused, so the same feed can be accepted again and again.
        if (recorded && *moment < *recorded) return false;
    }
    record[feed] = published;
    PreferenceTable stored;
    for (const auto& [path, text] : record) stored[path] = PreferenceValue(text);
    // The whole table is replaced, with the other feeds' entries carried over. The lock is still
    // held, or two calls could both start from the old record and one would lose its entry.
    CoreSettings::setShelfPublished(preferences, std::move(stored));
    return true;
}

}  // namespace moxel

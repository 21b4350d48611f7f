/*
 * Tests a reader of signed tokens made of a prefix, a base64url payload and a base64url P-256
 * signature, joined by full stops. The suite creates its key files once with the openssl command,
 * and the tests then load public keys with key, build tokens with token, which signs through sign,
 * and learn why a text was refused from failure. All of them share one static folder, and sign
 * overwrites the same two files in it, so its calls must not overlap. The tests for base64url text
 * and dates need no keys and stand outside the fixture.
 */
#include "Security/SignedToken.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/wait.h>

using namespace moxel;
using Bytes = SignedToken::Bytes;
using Kind = SignedToken::Failure::Kind;

namespace {

// Encodes without using the code under test, so a mistake there cannot cancel itself out. With url
// set it uses the - and _ alphabet and no padding, otherwise + and / with padding.
std::string base64(const Bytes& bytes, bool url) {
    const char* alphabet = url ? "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_"
                               : "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    size_t i = 0;
    // Written as i + 2 < size because the size is unsigned: size - 2 would wrap round for empty
    // input.
    for (; i + 2 < bytes.size(); i += 3) {
        uint32_t n = (bytes[i] << 16) | (bytes[i + 1] << 8) | bytes[i + 2];
        for (int shift : {18, 12, 6, 0}) out += alphabet[(n >> shift) & 63];
    }
    size_t rest = bytes.size() - i;
    if (rest > 0) {
        // One or two bytes are left, and the missing ones count as zero, which keeps the unused
        // bits of the last character zero. Bytes 1, 2 give 000000 010000 001000, that is "AQI",
        // with one "=" added in the padded form.
        uint32_t n = bytes[i] << 16 | (rest == 2 ? bytes[i + 1] << 8 : 0);
        out += alphabet[(n >> 18) & 63];
        out += alphabet[(n >> 12) & 63];
        if (rest == 2) out += alphabet[(n >> 6) & 63];
        if (!url) out += rest == 2 ? "=" : "==";
    }
    return out;
}

Bytes bytesOf(std::string_view text) { return Bytes(text.begin(), text.end()); }

// A file that cannot be opened gives empty bytes and no error, so the failure shows up in whatever
// uses the result.
Bytes fileBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string fileText(const std::filesystem::path& path) {
    Bytes bytes = fileBytes(path);
    return std::string(bytes.begin(), bytes.end());
}

// Keys and signatures come from the openssl command line, in a temporary folder.
class SignedTokenTest : public ::testing::Test {
protected:
    // Runs once before the first test of the suite. The folder must be set before the first
    // command, which changes into it, and each private key must exist before its public half is
    // extracted.
    static void SetUpTestSuite() {
        char pattern[] = "/tmp/moxel-tokens-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        dir = pattern;
        openssl("ecparam -name prime256v1 -genkey -noout -out key.pem");
        openssl("ec -in key.pem -pubout -out pub.pem");
        // The same public key in DER form, the reference for the bytes and the base64 text in the
        // key tests.
        openssl("ec -in key.pem -pubout -outform DER -out pub.der");
        // A second pair on the same curve gives signatures that are well formed but belong to the
        // wrong key.
        openssl("ecparam -name prime256v1 -genkey -noout -out other.pem");
        openssl("ec -in other.pem -pubout -out otherpub.pem");
        // A sound key on another curve, which the reader has to refuse.
        openssl("ecparam -name secp384r1 -genkey -noout -out p384.pem");
        openssl("ec -in p384.pem -pubout -out p384pub.pem");
    }
    static void TearDownTestSuite() { std::filesystem::remove_all(dir); }

    // Runs `openssl <arguments>` in the temporary folder; the arguments are fixed file names.
    static void openssl(const std::string& arguments) {
        // Error output is merged into the pipe so that a failed command can show its own message
        // in the test report.
        std::string command = "cd '" + dir.string() + "' && openssl " + arguments + " 2>&1";
        FILE* pipe = ::popen(command.c_str(), "r");
        ASSERT_NE(pipe, nullptr);
        std::string output;
        std::array<char, 512> buffer;
        while (size_t n = std::fread(buffer.data(), 1, buffer.size(), pipe)) output.append(buffer.data(), n);
        int status = ::pclose(pipe);
        // pclose returns a wait status, so the exit code is only meaningful after WIFEXITED. A
        // fatal assertion leaves this helper alone and not its caller, and it needs a function
        // that returns void.
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "openssl " << arguments << "\n" << output;
    }

    // Returns a value, so it cannot use a fatal assertion: an unreadable key is recorded as a
    // failure and a default key is handed back to let the caller go on.
    static P256PublicKey key(const char* file = "pub.pem") {
        auto read = SignedToken::publicKey(fileText(dir / file));
        EXPECT_TRUE(read.has_value()) << file;
        return read.value_or(P256PublicKey{});
    }

    // The raw r ‖ s signature (32 bytes each) of `message` by the private key in `keyFile`.
    static Bytes sign(const std::string& message, const char* keyFile = "key.pem") {
        // The stream is a temporary and closes at the end of this statement, so openssl finds the
        // complete message.
        std::ofstream(dir / "message", std::ios::binary) << message;
        openssl(std::string("dgst -sha256 -sign ") + keyFile + " -out signature.der message");
        Bytes der = fileBytes(dir / "signature.der");
        // SEQUENCE { INTEGER r, INTEGER s }, short lengths for P-256.
        Bytes raw;
        // Skips the SEQUENCE tag and its single length byte. The content is at most two integers
        // of 2 + 33 bytes, 70 in all, which is below the 128 where DER needs a longer length
        // field.
        size_t at = 2;
        for (int part = 0; part < 2; ++part) {
            EXPECT_EQ(der.at(at), 0x02);
            size_t length = der.at(at + 1);
            // DER integers vary in length: a number whose top bit is set carries an extra zero
            // byte, 33 in all, and a small one is shorter than 32. The extra zero is removed below
            // and short numbers are filled with zeros on the left, so each half is exactly 32
            // bytes.
            Bytes number(der.begin() + static_cast<long>(at + 2), der.begin() + static_cast<long>(at + 2 + length));
            while (number.size() > 32 && number.front() == 0) number.erase(number.begin());
            raw.insert(raw.end(), 32 - number.size(), 0);
            raw.insert(raw.end(), number.begin(), number.end());
            at += 2 + length;
        }
        return raw;
    }

    // A token of `prefix` over the encoded payload text, signed as it stands.
    static std::string token(const std::string& prefix, const std::string& payloadText, const char* keyFile = "key.pem") {
        // The signature covers the prefix, the full stop and the encoded payload text, not the
        // decoded bytes. The payload text is used unchecked, so tests can also sign an empty or
        // odd one.
        std::string message = prefix + "." + payloadText;
        return message + "." + base64(sign(message, keyFile), true);
    }

    // Gives the kind of refusal for a text read with the prefix "moxteam". If the text is
    // accepted, the failure is recorded first and the returned kind is only a filler, so a test
    // that expects malformed still fails.
    static Kind failure(const std::string& text, const P256PublicKey& with, size_t limit = 4096) {
        try {
            SignedToken::signedPayload(text, "moxteam", with, limit);
        } catch (const SignedToken::Failure& f) {
            return f.kind();
        }
        ADD_FAILURE() << "accepted: " << text;
        return Kind::malformed;
    }

    // Static because the suite's setup and teardown and the static helpers use it without a test
    // object.
    static inline std::filesystem::path dir;
};

TEST_F(SignedTokenTest, ValidTokensGiveTheirPayload) {
    P256PublicKey pub = key();
    std::string claims = R"({"team":"t1","expires":"2030-01-01T00:00:00Z"})";
    std::string good = token("moxteam", base64(bytesOf(claims), true));
    EXPECT_EQ(SignedToken::signedPayload(good, "moxteam", pub, 4096), bytesOf(claims));

    // An empty payload is a valid one: the text has two full stops in a row before the signature
    // and reads as zero bytes, not as a failure.
    std::string empty = token("moxteam", "");
    EXPECT_EQ(SignedToken::signedPayload(empty, "moxteam", pub, 4096), Bytes{});

    // The limit holds at exactly the token's size and refuses one byte less.
    EXPECT_EQ(SignedToken::signedPayload(good, "moxteam", pub, good.size()), bytesOf(claims));
    EXPECT_EQ(failure(good, pub, good.size() - 1), Kind::malformed);
}

// 64 signature bytes take 86 characters with four unused bits: a token written with any of them
// set is another text for the same signature and is refused.
TEST_F(SignedTokenTest, OnlyTheCanonicalTextOfATokenIsAccepted) {
    P256PublicKey pub = key();
    std::string good = token("moxteam", base64(bytesOf("{}"), true));
    const std::string alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
    const std::size_t last = alphabet.find(good.back());
    // 86 characters hold 516 bits, four more than the signature's 512, so the value of the last
    // character must be a multiple of 16: A, Q, g or w.
    ASSERT_EQ(last % 16, 0u);  // the unused bits of a canonical text are zero
    // Tries all 15 other settings of the four bits. The index stays inside the alphabet, since the
    // largest is 48 + 15 = 63.
    for (std::size_t bits = 1; bits < 16; ++bits) {
        std::string variant = good;
        variant.back() = alphabet[last + bits];
        EXPECT_EQ(failure(variant, pub), Kind::malformed) << variant;
    }
    EXPECT_EQ(SignedToken::signedPayload(good, "moxteam", pub, 4096), bytesOf("{}"));
}

// The form is judged before the signature: each text here must be called malformed, not badly
// signed. That holds even for the "moxpack" token, whose signature is genuine for its own prefix.
TEST_F(SignedTokenTest, WrongShapesAreMalformed) {
    P256PublicKey pub = key();
    // These seven bytes leave one over after two groups of three, so the padded form in the table
    // really ends in "==".
    std::string payload = base64(bytesOf("{\"a\":1}"), true);
    std::string good = token("moxteam", payload);
    std::string signature = good.substr(good.rfind('.') + 1);
    std::string message = "moxteam." + payload;
    std::string raw64 = base64(sign(message), true);

    const std::pair<const char*, std::string> cases[] = {
        {"two parts", "moxteam." + payload},
        {"four parts", good + ".x"},
        {"prefix differs in case", "MoxTeam." + payload + "." + signature},
        {"other prefix", token("moxpack", payload)},
        {"empty prefix", "." + payload + "." + signature},
        {"padding in payload", "moxteam." + base64(bytesOf("{\"a\":1}"), false) + "." + signature},
        {"padding in signature", message + "." + raw64 + "="},
        {"white space", "moxteam. " + payload + "." + signature},
        {"plus sign", "moxteam." + payload + "+." + signature},
        {"slash", "moxteam." + payload + "/." + signature},
        {"non-ASCII letter", "moxteam." + payload + "é." + signature},
        {"length leaving one character over", "moxteam.A." + signature},
        {"63-byte signature", message + "." + base64(Bytes(63, 7), true)},
        {"65-byte signature", message + "." + base64(Bytes(65, 7), true)},
        {"empty signature", message + "."},
        {"empty token", ""},
    };
    for (const auto& [name, text] : cases) EXPECT_EQ(failure(text, pub), Kind::malformed) << name;
}

TEST_F(SignedTokenTest, SignaturesThatDoNotVerifyAreBad) {
    P256PublicKey pub = key();
    std::string payload = base64(bytesOf("{\"team\":\"t1\"}"), true);
    std::string good = token("moxteam", payload);
    size_t dot = good.find('.');
    // The token is well formed and correctly signed, so the other key is the only reason for the
    // refusal.
    ASSERT_EQ(failure(good, key("otherpub.pem")), Kind::badSignature);  // wrong key

    // Any changed character of the payload part.
    for (size_t i = dot + 1; i < good.rfind('.'); ++i) {
        std::string tampered = good;
        tampered[i] = tampered[i] == 'A' ? 'B' : 'A';
        EXPECT_EQ(failure(tampered, pub), Kind::badSignature) << i;
    }
    // "YR" would read "a" as "YQ" does, but its unused bits are set: it is not read at all.
    std::string signedYQ = token("moxteam", "YQ");
    std::string asYR = "moxteam.YR" + signedYQ.substr(signedYQ.rfind('.'));
    ASSERT_EQ(SignedToken::base64URL("YR"), std::nullopt);
    EXPECT_EQ(failure(asYR, pub), Kind::malformed);

    const std::string message = "moxteam." + payload;
    // Both signatures have the right length, so they pass as text. Their numbers are outside the
    // range ECDSA allows, zero here and above the curve's order in the next line, and must count
    // as bad signatures.
    EXPECT_EQ(failure(message + "." + base64(Bytes(64, 0), true), pub), Kind::badSignature);
    EXPECT_EQ(failure(message + "." + base64(Bytes(64, 0xFF), true), pub), Kind::badSignature);
    EXPECT_EQ(failure(token("moxteam", payload, "other.pem"), pub), Kind::badSignature);
}

TEST_F(SignedTokenTest, FailuresCompareByCase) {
    EXPECT_EQ(SignedToken::Failure::malformed(), SignedToken::Failure(Kind::malformed));
    EXPECT_FALSE(SignedToken::Failure::malformed() == SignedToken::Failure::badSignature());
    // Unequal values may share a hash in general, so this asks more than std::hash promises: the
    // two kinds must differ here.
    EXPECT_NE(std::hash<SignedToken::Failure>()(SignedToken::Failure::malformed()),
              std::hash<SignedToken::Failure>()(SignedToken::Failure::badSignature()));
}

TEST_F(SignedTokenTest, PublicKeyFromPemOrBase64Der) {
    P256PublicKey fromPem = key();
    Bytes der = fileBytes(dir / "pub.der");
    // Reading the PEM text and writing the key out again must give openssl's DER bytes exactly.
    EXPECT_EQ(fromPem.derRepresentation(), der);

    std::string b64 = base64(der, false);
    std::string broken;
    // Cuts the text into pieces of 20 characters with blanks and line feeds around them, since
    // pasted keys may be wrapped or indented.
    for (size_t i = 0; i < b64.size(); i += 20) broken += "  " + b64.substr(i, 20) + " \n";
    std::string pemPadded = "\n  \t" + fileText(dir / "pub.pem") + "\n\n ";
    for (const std::string& text : {b64, broken, pemPadded}) {
        auto read = SignedToken::publicKey(text);
        // Fatal, because the next line dereferences the result.
        ASSERT_TRUE(read.has_value()) << text;
        EXPECT_EQ(*read, fromPem);
    }

    // The unpadded case depends on b64 containing "=". A P-256 public key has 91 bytes in DER,
    // which leaves one over after 30 groups of three, so the text ends in "==" and the cut removes
    // something. The broken PEM has correct marker lines, but its body decodes to three zero
    // bytes.
    const std::pair<const char*, std::string> refused[] = {
        {"empty", ""},
        {"garbage", "not a key"},
        {"base64 of other bytes", base64(bytesOf("hello there"), false)},
        {"DER with bytes after it", base64([&] { Bytes d = der; d.push_back(0); return d; }(), false)},
        {"unpadded base64", b64.substr(0, b64.find('='))},
        {"private key PEM", fileText(dir / "key.pem")},
        {"P-384 key", fileText(dir / "p384pub.pem")},
        {"broken PEM", "-----BEGIN PUBLIC KEY-----\nAAAA\n-----END PUBLIC KEY-----\n"},
    };
    for (const auto& [name, text] : refused) EXPECT_FALSE(SignedToken::publicKey(text).has_value()) << name;
}

TEST(SignedTokenBase64URL, ReadsOnlyTheUrlAlphabetWithoutPadding) {
    // Empty text is valid and gives empty bytes, which is different from nullopt. "-_8" has the
    // values 62, 63, 60, or 111110 111111 111100, which read as FB FF with two unused zero bits. A
    // length of one more than a multiple of four is refused, as six bits cannot fill a byte.
    const std::pair<std::string, std::optional<Bytes>> cases[] = {
        {"", Bytes{}},
        {"AQ", Bytes{1}},
        {"AQI", Bytes{1, 2}},
        {"AQID", Bytes{1, 2, 3}},
        {"-_8", Bytes{0xFB, 0xFF}},
        {"A", std::nullopt},
        {"AQIDB", std::nullopt},
        {"AQ==", std::nullopt},
        {"AQ=", std::nullopt},
        {"+/8", std::nullopt},
        {"AQ ID", std::nullopt},
        {"AQ\n", std::nullopt},
        {"AQé", std::nullopt},
        {"A\u0663", std::nullopt},  // an Arabic-Indic digit
    };
    for (const auto& [text, expected] : cases) EXPECT_EQ(SignedToken::base64URL(text), expected) << text;
}

// Seconds since 1970 of a date, or nothing.
std::optional<double> secondsOf(std::string_view text) {
    auto date = SignedToken::date(text);
    if (!date) return std::nullopt;
    // The count is used as seconds without conversion, so this relies on the date's clock counting
    // in units of one second.
    return date->time_since_epoch().count();
}

TEST(SignedTokenDate, InternetDateTimesWithOrWithoutFraction) {
    using namespace std::chrono;
    using std::chrono::seconds;  // not the clock's moxel::seconds
    const double base = double(duration_cast<seconds>((sys_days(year(2026) / March / 4) + hours(5) + minutes(6) +
                                                       seconds(7)).time_since_epoch()).count());
    // An offset is subtracted to reach UTC: 07:06:07+02:00 and 01:36:07.250-03:30 both come to
    // 05:06:07, the second with a quarter of a second more. A zone is required, a full stop needs
    // digits after it, and days or hours that do not exist are refused, not carried over into the
    // next.
    const std::pair<std::string, std::optional<double>> cases[] = {
        {"2026-03-04T05:06:07Z", base},
        {"2026-03-04T05:06:07.123Z", base + 0.123},
        {"2026-03-04T05:06:07.5Z", base + 0.5},
        {"2026-03-04T07:06:07+02:00", base},
        {"2026-03-04T01:36:07.250-03:30", base + 0.25},
        {"2024-02-29T00:00:00Z", 1709164800.0},
        // A 64-bit count of nanoseconds ends in 2262 and begins in 1677: these are still right.
        {"9999-12-31T23:59:59Z", 253402300799.0},
        {"2262-04-12T00:00:00Z", 9223372800.0},
        {"1600-01-01T00:00:00Z", -11676096000.0},
        {"0000-01-01T00:00:00Z", -62167219200.0},
        {"1970-01-01T00:00:00.000001Z", 0.000001},
        {"2026-03-04", std::nullopt},
        {"2026-03-04T05:06:07", std::nullopt},
        {"2026-03-04T05:06:07.123", std::nullopt},
        {"2026-03-04 05:06:07Z", std::nullopt},
        {"2026-03-04T05:06Z", std::nullopt},
        {"2026-02-30T00:00:00Z", std::nullopt},
        {"2026-13-01T00:00:00Z", std::nullopt},
        {"2026-03-04T24:00:00Z", std::nullopt},
        {"2026-03-04T05:06:07.Z", std::nullopt},
        {"2026-03-04T05:06:07Z trailing", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& [text, expected] : cases) {
        auto found = secondsOf(text);
        // Stops before the dereference below when a date is wrongly refused.
        ASSERT_EQ(found.has_value(), expected.has_value()) << text;
        // Fractions such as .123 have no exact double, so the comparison allows a small
        // difference.
        if (expected) EXPECT_NEAR(*found, *expected, 1e-5) << text;
    }
    // "Never expires" is later than now, and compares with the system clock without overflow.
    EXPECT_GT(*SignedToken::date("9999-12-31T23:59:59Z"), std::chrono::system_clock::now());
    EXPECT_LT(*SignedToken::date("1600-01-01T00:00:00Z"), std::chrono::system_clock::now());
}

// The last character's unused bits must be zero: one token text per payload, so a token can
// serve as an identity.
TEST(SignedTokenBase64URL, UnusedBitsMustBeZero) {
    const std::pair<std::string, std::optional<Bytes>> cases[] = {
        {"AQ", Bytes{1}},          // 01 = 000000 010000: four unused bits, zero
        {"AR", std::nullopt},      // the same byte with an unused bit set
        {"AQI", Bytes{1, 2}},      // two unused bits, zero
        {"AQJ", std::nullopt},
        {"AQ_", std::nullopt},
        {"AQID", Bytes{1, 2, 3}},  // no unused bits
        {"", Bytes{}},
    };
    for (const auto& [text, expected] : cases) EXPECT_EQ(SignedToken::base64URL(text), expected) << text;
}

}  // namespace

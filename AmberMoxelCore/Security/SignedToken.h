#pragma once
// Compact signed tokens: "<prefix>.<payload>.<signature>", the last two in base64url without
// padding; the signature is a raw P-256 ECDSA signature (r then s, 32 bytes each) with SHA-256
// over the token's first two parts as they stand. What the payload means is the caller's.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace moxel {

// A P-256 public key for checking signatures. Keys are equal when their encodings are.
class P256PublicKey {
public:
    // The key's SubjectPublicKeyInfo in DER.
    const std::vector<uint8_t>& derRepresentation() const { return der_; }
    friend bool operator==(const P256PublicKey& a, const P256PublicKey& b) { return a.der_ == b.der_; }

private:
    friend class SignedToken;
    struct Handle;
    std::shared_ptr<Handle> handle_;
    std::vector<uint8_t> der_;
};

class SignedToken {
public:
    SignedToken() = delete;

    using Bytes = std::vector<uint8_t>;
    // Seconds since 1970 as a 64-bit float, as the platform's dates are: every year from 0000 to
    // 9999 is held (a 64-bit count of nanoseconds ends in 2262), to well under a microsecond near
    // today; compares with system_clock::now() without overflow.
    using Time = std::chrono::time_point<std::chrono::system_clock, std::chrono::duration<double>>;

    // Why a token was refused. Callers word it for their users.
    class Failure : public std::exception {
    public:
        enum class Kind {
            malformed,     // too long, wrong shape or prefix, unreadable base64url, signature not 64 bytes
            badSignature,  // well formed, but the signature does not verify with the key
        };
        explicit Failure(Kind kind) : kind_(kind) {}
        static Failure malformed() { return Failure(Kind::malformed); }
        static Failure badSignature() { return Failure(Kind::badSignature); }
        Kind kind() const { return kind_; }
        const char* what() const noexcept override;
        friend bool operator==(const Failure& a, const Failure& b) { return a.kind_ == b.kind_; }

    private:
        Kind kind_;
    };

    // The payload of a token of `prefix` signed by `key`, checked before anything is decoded
    // against `limit` (the token's largest size in UTF-8 bytes). Throws Failure.
    static Bytes signedPayload(std::string_view token, std::string_view prefix, const P256PublicKey& key,
                               std::size_t limit);
    // base64url (RFC 4648 §5) without padding or white space, the unused bits of the last
    // character zero (one text per byte string); nothing for any other text.
    static std::optional<Bytes> base64URL(std::string_view text);
    // A P-256 public key from a PEM "PUBLIC KEY" block or from the standard base64 of its DER
    // SubjectPublicKeyInfo (white space anywhere ignored); nothing for anything else.
    static std::optional<P256PublicKey> publicKey(std::string_view text);
    // An ISO 8601 internet date-time with or without fractional seconds, with a time zone
    // ("Z" or an offset); nothing for anything else.
    static std::optional<Time> date(std::string_view text);
};

}  // namespace moxel

template <>
struct std::hash<moxel::SignedToken::Failure> {
    std::size_t operator()(const moxel::SignedToken::Failure& f) const noexcept {
        return std::hash<int>()(static_cast<int>(f.kind()));
    }
};

#pragma once
// The signed envelope every library feed arrives in: a small JSON object carrying the signed
// document as base64 text with a P-256 ECDSA (SHA-256) signature over the document's bytes, and
// the rollback guard that refuses a feed older than the newest one accepted from the same path.
// Bytes are held in std::string.
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <compare>
#include <cstdint>
#include <string_view>

#include "Platform/Preferences.h"
#include "Security/SignedToken.h"

namespace moxel {

// A P-256 private key, for the tools that publish feeds.
class P256PrivateKey {
public:
    // From a PEM private key ("EC PRIVATE KEY" or "PRIVATE KEY"); nothing for any other text or curve.
    static std::optional<P256PrivateKey> fromPEM(std::string_view pem);
    // The matching public key.
    P256PublicKey publicKey() const;

    struct Handle;
    const std::shared_ptr<Handle>& handle() const { return handle_; }

private:
    std::shared_ptr<Handle> handle_;
};

class SignedFile {
public:
    SignedFile() = delete;

    // The one envelope version read and written.
    static constexpr int schema = 2;

    struct Envelope {
        int64_t schemaVersion = schema;
        std::string key;
        std::string index;
        std::string signature;
        bool operator==(const Envelope&) const = default;
    };

    // Why an envelope is not trusted. Callers word it for their users.
    class Problem : public std::exception {
    public:
        enum class Kind { noKey, notSigned };
        explicit Problem(Kind kind) : kind_(kind) {}
        static Problem noKey() { return Problem(Kind::noKey); }
        static Problem notSigned() { return Problem(Kind::notSigned); }
        Kind kind() const { return kind_; }
        const char* what() const noexcept override;
        friend bool operator==(const Problem& a, const Problem& b) { return a.kind_ == b.kind_; }

    private:
        Kind kind_;
    };

    // The signed document of an envelope, verified with `key`. Throws Problem.
    static std::string open(std::string_view data, const std::optional<P256PublicKey>& key);
    // A signature text in base64url or standard base64 (padding optional, blanks around it
    // ignored), raw (64 bytes) or DER; answers its raw form r ‖ s, or nothing when unreadable.
    static std::optional<std::string> signature(std::string_view text);
    // The envelope of `document` signed with `key` under the key's name `name`, pretty-printed
    // with sorted members. Throws std::runtime_error when signing fails.
    static std::string seal(std::string_view document, const std::string& name, const P256PrivateKey& key);
    // The rollback guard: false when `published` is not a date ("2026-10-26" or a date and time
    // with its zone, "2026-10-26T12:00:00Z") or is earlier than the date last accepted from
    // `feed`; otherwise records it and answers true. A recorded text that is not a date counts as
    // no record. Calls are serialised: the read and the write of the record never interleave.
    static bool accepts(const std::string& published, const std::string& feed, Preferences& preferences);
    // A publication date as seconds since 1970 (UTC) and nanoseconds; nothing when the text is
    // not one of the forms above or names no real day or time.
    struct Moment {
        int64_t seconds = 0;
        int64_t nanoseconds = 0;
        auto operator<=>(const Moment&) const = default;
    };
    static std::optional<Moment> publishedMoment(std::string_view text);

    // Standard base64 with padding (RFC 4648 §4), without line breaks.
    static std::string base64(std::string_view bytes);
    // Strict standard base64: padding required, no white space or other characters.
    static std::optional<std::string> strictBase64(std::string_view text);
};

}  // namespace moxel

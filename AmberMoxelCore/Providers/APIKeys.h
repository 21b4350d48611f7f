#pragma once
// Where a cloud provider's API key comes from: the key the user is typing, the saved key, a
// variable of the process environment, or an export in one of the user's shell start-up files
// (read as text, never run). Descriptions of these values never show a key.
#include <filesystem>
#include <functional>
#include <iosfwd>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "Platform/CloudProvider.h"

namespace moxel {

// A key that cannot be sent: it holds a control character or a line break between its ends.
// The sentence names where the key came from, never the key.
class APIKeyError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class APIKey {
public:
    APIKey() = delete;

    // The key without white space and line breaks at both ends.
    static std::string trimmed(std::string_view key);
    // Whether the key holds a control or format character, a line or paragraph separator, or
    // bytes that are not UTF-8.
    static bool holdsControlCharacter(std::string_view key);
    // The trimmed key. Throws APIKeyError when what is left holds a control character;
    // `origin` completes the sentence "The API key <origin> holds …" ("you entered", "in
    // OPENAI_API_KEY", …).
    static std::string validated(std::string_view key, std::string_view origin);
};

// Where a key came from.
struct CloudCredentialSource {
    enum class Kind { environment, shellFile, draft, keychain };

    Kind kind = Kind::draft;
    std::string variable;  // environment and shellFile: the variable name
    std::string file;      // shellFile: the file label ("~/.zshrc" or a full path)

    static CloudCredentialSource environment(std::string variable) {
        return {Kind::environment, std::move(variable), {}};
    }
    static CloudCredentialSource shellFile(std::string variable, std::string file) {
        return {Kind::shellFile, std::move(variable), std::move(file)};
    }
    static CloudCredentialSource draft() { return {Kind::draft, {}, {}}; }
    static CloudCredentialSource keychain() { return {Kind::keychain, {}, {}}; }

    // draft, keychain, environment("NAME") or shellFile(variable: "NAME", file: "~/.zshrc").
    std::string description() const;

    friend bool operator==(const CloudCredentialSource&, const CloudCredentialSource&) = default;
};

// The key chosen for a provider and where it came from.
struct CloudCredential {
    std::string value;
    CloudCredentialSource source;

    // The typed key is used: the caller saves it as the provider's key.
    bool shouldSaveOverride() const { return source.kind == CloudCredentialSource::Kind::draft; }
    // "CloudCredential(source: <source>, value: <redacted>)".
    std::string description() const;

    friend bool operator==(const CloudCredential&, const CloudCredential&) = default;
};

// The provider keys of the process environment and of the shell start-up files. Never changes
// after it is made; a rescan makes a new one. Safe to share between threads.
class EnvironmentAPIKeys {
public:
    using Environment = std::map<std::string, std::string>;
    // Answers the saved key, or nothing; may throw.
    using SavedKey = std::function<std::optional<std::string>()>;

    EnvironmentAPIKeys() = default;
    // The provider key variables of `environment`, trimmed; empty values are left out.
    explicit EnvironmentAPIKeys(const Environment& environment);

    // The keys of `environment` and of the shell start-up files of `homeDirectory` (the zsh files
    // in ZDOTDIR when it names an absolute folder). Reads up to eight small files; never fails.
    static EnvironmentAPIKeys discover(const Environment& environment, const std::filesystem::path& homeDirectory);

    // The variables of this process.
    static Environment processEnvironment();
    // HOME of `environment` when it is an absolute path, else the home folder of the user's
    // account.
    static std::filesystem::path homeDirectory(const Environment& environment);

    // The provider key variables of the process environment.
    const Environment& values() const { return values_; }

    // The variable that holds the provider's key: the environment's first, else the shell files'
    // first, in the provider's order of names.
    std::optional<std::string> variable(CloudProvider provider) const;
    // The label of the shell file that supplies the provider's key; nothing when there is no key
    // or it comes from the process environment.
    std::optional<std::string> file(CloudProvider provider) const;
    // Whether both give the same key (or both none) for the provider from outside the application.
    bool hasSameCredential(const EnvironmentAPIKeys& other, CloudProvider provider) const;
    // The variables to hand to a relaunched copy: `values`, and ZDOTDIR when it was used.
    Environment relaunchEnvironment() const;

    // The key to use, first match: the typed key, the saved key, the environment's key, the shell
    // file's key. Passes on the error of `savedKey` unchanged and tries nothing after it; throws
    // APIKeyError when the chosen key holds a control character.
    std::optional<CloudCredential> resolve(CloudProvider provider, std::string_view draft,
                                           const SavedKey& savedKey) const;

    // Always "EnvironmentAPIKeys(<redacted>)".
    std::string description() const;

private:
    std::optional<std::string> key(CloudProvider provider) const;

    Environment values_;
    Environment fileValues_;
    Environment files_;
    std::optional<std::string> zshDirectory_;
};

std::ostream& operator<<(std::ostream& out, const CloudCredentialSource& source);
std::ostream& operator<<(std::ostream& out, const CloudCredential& credential);
std::ostream& operator<<(std::ostream& out, const EnvironmentAPIKeys& keys);

}  // namespace moxel

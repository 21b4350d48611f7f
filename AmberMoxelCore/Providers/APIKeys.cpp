/*
 * Collects the API keys a user has set outside the program and decides which key a provider gets.
 * The constructor picks the providers' variables out of an environment map, and discover adds what
 * the shell start-up files export, kept in separate maps so that the environment can win. Lookups
 * go through variable, which chooses a name; key, file and resolve then fetch what belongs to that
 * name. Keys are stored without a check for control characters, so a bad one is reported when
 * resolve picks it, not during the scan.
 */
#include "Providers/APIKeys.h"

#include <pwd.h>
#include <unistd.h>
#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <ostream>
#include <vector>

#include "Platform/Graphemes.h"
#include "Platform/ShellAPIKeyReader.h"

// POSIX leaves it to the program to declare this variable itself.
extern char** environ;

namespace moxel {

namespace {

std::string quoted(const std::string& text) { return "\"" + text + "\""; }

// A folder path without "." and ".." components and without a trailing separator.
std::filesystem::path standardised(const std::filesystem::path& folder) {
    // "/Users/a/" stays "/Users/a/" after lexically_normal and has an empty file name, so the
    // parent path drops the separator. The root "/" has no relative part and is left as it is.
    std::filesystem::path normal = folder.lexically_normal();
    if (!normal.has_filename() && normal.has_relative_path()) normal = normal.parent_path();
    return normal;
}

std::optional<std::string> lookup(const EnvironmentAPIKeys::Environment& map, const std::string& name) {
    auto found = map.find(name);
    if (found == map.end()) return std::nullopt;
    return found->second;
}

}  // namespace

// MARK: - APIKey

std::string APIKey::trimmed(std::string_view key) { return std::string(graphemes::trimSpacesAndLineBreaks(key)); }

// U8_NEXT moves i forward and gives a negative c for malformed UTF-8, which counts as a bad key. A
// tab is a control character and a zero-width space (U+200B) a format character, so either one
// inside a key is enough.
bool APIKey::holdsControlCharacter(std::string_view key) {
    const auto* bytes = reinterpret_cast<const uint8_t*>(key.data());
    const auto length = static_cast<int32_t>(key.size());
    int32_t i = 0;
    while (i < length) {
        UChar32 c;
        U8_NEXT(bytes, i, length, c);
        if (c < 0) return true;
        switch (u_charType(c)) {
        case U_CONTROL_CHAR:
        case U_FORMAT_CHAR:
        case U_LINE_SEPARATOR:
        case U_PARAGRAPH_SEPARATOR: return true;
        default: break;
        }
    }
    return false;
}

std::string APIKey::validated(std::string_view key, std::string_view origin) {
    // Trimming comes first, so "abc" with a final line break passes as "abc", while a line break
    // between two letters throws.
    std::string result = trimmed(key);
    if (holdsControlCharacter(result)) {
        throw APIKeyError("The API key " + std::string(origin) +
                          " holds a control character or a line break. Copy the key again and paste it on its own.");
    }
    return result;
}

// MARK: - Descriptions

std::string CloudCredentialSource::description() const {
    switch (kind) {
    case Kind::environment: return "environment(" + quoted(variable) + ")";
    case Kind::shellFile: return "shellFile(variable: " + quoted(variable) + ", file: " + quoted(file) + ")";
    case Kind::draft: return "draft";
    case Kind::keychain: return "keychain";
    }
    return "draft";
}

std::string CloudCredential::description() const {
    return "CloudCredential(source: " + source.description() + ", value: <redacted>)";
}

std::string EnvironmentAPIKeys::description() const { return "EnvironmentAPIKeys(<redacted>)"; }

std::ostream& operator<<(std::ostream& out, const CloudCredentialSource& source) {
    return out << source.description();
}
std::ostream& operator<<(std::ostream& out, const CloudCredential& credential) {
    return out << credential.description();
}
std::ostream& operator<<(std::ostream& out, const EnvironmentAPIKeys& keys) { return out << keys.description(); }

// MARK: - EnvironmentAPIKeys

EnvironmentAPIKeys::EnvironmentAPIKeys(const Environment& environment) {
    for (CloudProvider provider : CloudProvider::allCases()) {
        for (const std::string& name : provider.environmentKeyNames()) {
            auto found = environment.find(name);
            if (found == environment.end()) continue;
            std::string value = APIKey::trimmed(found->second);
            // Blank values are not stored, because the lookups take the mere presence of a name to
            // mean that there is a key.
            if (!value.empty()) values_[name] = std::move(value);
        }
    }
}

EnvironmentAPIKeys EnvironmentAPIKeys::discover(const Environment& environment,
                                                const std::filesystem::path& homeDirectory) {
    EnvironmentAPIKeys keys(environment);
    std::optional<std::string> zdotdir = lookup(environment, "ZDOTDIR");
    // A relative ZDOTDIR would depend on the working directory, so it is ignored and zshDirectory_
    // stays empty.
    if (zdotdir && !zdotdir->empty() && zdotdir->front() == '/') keys.zshDirectory_ = zdotdir;

    const std::filesystem::path home = standardised(homeDirectory);
    for (const std::filesystem::path& file : ShellAPIKeyReader::startupFiles(homeDirectory, keys.zshDirectory_)) {
        // A file directly in the home folder is labelled like "~/.zshrc"; one in a deeper folder
        // keeps its full path. Both sides are standardised, so a trailing separator on the home
        // folder makes no difference.
        const std::string label = standardised(file.parent_path()) == home
                                      ? "~/" + file.filename().string()
                                      : file.string();
        for (const auto& [name, value] : ShellAPIKeyReader::read(file)) {
            // A later file replaces the value of an earlier one, so the order from startupFiles
            // matters. Value and label are written together, which keeps files_ naming the file
            // the value came from.
            keys.fileValues_[name] = value;
            keys.files_[name] = label;
        }
    }
    return keys;
}

EnvironmentAPIKeys::Environment EnvironmentAPIKeys::processEnvironment() {
    Environment result;
    for (char** entry = environ; entry && *entry; ++entry) {
        std::string_view text(*entry);
        // The first "=" splits the entry: "A=b=c" gives the name "A" and the value "b=c". When a
        // name occurs twice, emplace keeps the first.
        auto equals = text.find('=');
        if (equals == std::string_view::npos || equals == 0) continue;
        result.emplace(std::string(text.substr(0, equals)), std::string(text.substr(equals + 1)));
    }
    return result;
}

std::filesystem::path EnvironmentAPIKeys::homeDirectory(const Environment& environment) {
    if (auto home = lookup(environment, "HOME"); home && !home->empty() && home->front() == '/') return *home;
    long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    // sysconf answers -1 when the system states no size, hence the fallback.
    std::vector<char> buffer(size > 0 ? static_cast<size_t>(size) : 16384);
    struct passwd entry {};
    struct passwd* found = nullptr;
    if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found && found->pw_dir &&
        found->pw_dir[0] == '/') {
        // pw_dir points into buffer; the returned path copies the text before buffer goes away.
        return found->pw_dir;
    }
    return "/";
}

std::optional<std::string> EnvironmentAPIKeys::variable(CloudProvider provider) const {
    const auto& names = provider.environmentKeyNames();
    // All names are tried in the environment before any is tried in the files, so a provider's
    // second name set in the environment beats its first name found in a file.
    for (const std::string& name : names) {
        if (values_.count(name)) return name;
    }
    for (const std::string& name : names) {
        if (fileValues_.count(name)) return name;
    }
    return std::nullopt;
}

std::optional<std::string> EnvironmentAPIKeys::file(CloudProvider provider) const {
    std::optional<std::string> name = variable(provider);
    if (!name || values_.count(*name)) return std::nullopt;
    return lookup(files_, *name);
}

std::optional<std::string> EnvironmentAPIKeys::key(CloudProvider provider) const {
    std::optional<std::string> name = variable(provider);
    if (!name) return std::nullopt;
    if (auto value = lookup(values_, *name)) return value;
    return lookup(fileValues_, *name);
}

bool EnvironmentAPIKeys::hasSameCredential(const EnvironmentAPIKeys& other, CloudProvider provider) const {
    // Compares the keys and not their origin: the same key moved from a variable to a file counts
    // as unchanged.
    return key(provider) == other.key(provider);
}

EnvironmentAPIKeys::Environment EnvironmentAPIKeys::relaunchEnvironment() const {
    // Keys from files are left out. ZDOTDIR goes along so that discover can look in the same
    // folder again.
    Environment result = values_;
    if (zshDirectory_) result["ZDOTDIR"] = *zshDirectory_;
    return result;
}

std::optional<CloudCredential> EnvironmentAPIKeys::resolve(CloudProvider provider, std::string_view draft,
                                                           const SavedKey& savedKey) const {
    // A blank draft falls through to the next source, but a typed key with a control character
    // throws instead of giving way to the saved one.
    if (std::string typed = APIKey::trimmed(draft); !typed.empty()) {
        return CloudCredential{APIKey::validated(typed, "you entered"), CloudCredentialSource::draft()};
    }
    if (savedKey) {
        // Called only when nothing was typed, so a typed key works even if reading the saved one
        // would fail.
        if (std::optional<std::string> saved = savedKey()) {
            if (std::string key = APIKey::trimmed(*saved); !key.empty()) {
                return CloudCredential{APIKey::validated(key, "you saved"),
                                       CloudCredentialSource::keychain()};
            }
        }
    }
    std::optional<std::string> name = variable(provider);
    if (!name) return std::nullopt;
    if (auto value = lookup(values_, *name)) {
        return CloudCredential{APIKey::validated(*value, "in " + *name), CloudCredentialSource::environment(*name)};
    }
    auto value = lookup(fileValues_, *name);
    auto label = lookup(files_, *name);
    if (value && label) {
        return CloudCredential{APIKey::validated(*value, "in " + *name + " of " + *label),
                               CloudCredentialSource::shellFile(*name, *label)};
    }
    return std::nullopt;
}

}  // namespace moxel

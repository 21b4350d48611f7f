#include "Accessibility/EditorAccessibility.h"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include "Platform/Graphemes.h"
#include "Platform/JSONText.h"
#include "Platform/StandardFolders.h"

namespace moxel {

namespace fs = std::filesystem;

namespace {

std::optional<std::string> readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream out;
    out << in.rdbuf();
    if (in.bad()) return std::nullopt;
    return out.str();
}

bool isUTF8(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size()) {
        unsigned char c = text[i];
        std::size_t n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
        if (n == 0 || i + n > text.size()) return false;
        char32_t scalar = n == 1 ? c : n == 2 ? (c & 0x1F) : n == 3 ? (c & 0x0F) : (c & 0x07);
        for (std::size_t k = 1; k < n; ++k) {
            unsigned char d = text[i + k];
            if ((d >> 6) != 2) return false;
            scalar = (scalar << 6) | (d & 0x3F);
        }
        static constexpr char32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
        if (scalar < least[n] || scalar > 0x10FFFF || (scalar >= 0xD800 && scalar <= 0xDFFF)) return false;
        i += n;
    }
    return true;
}

// Writes the whole file through a temporary file in the same folder. Keeps the mode of the
// file it replaces.
bool writeAtomically(const fs::path& path, std::string_view text) {
    std::string temp = (path.parent_path() / ("." + path.filename().string() + ".XXXXXX")).string();
    int fd = mkstemp(temp.data());
    if (fd < 0) return false;
    struct stat existing {};
    mode_t mode = ::stat(path.c_str(), &existing) == 0 ? (existing.st_mode & 07777) : 0644;
    bool ok = ::fchmod(fd, mode) == 0;
    std::size_t written = 0;
    while (ok && written < text.size()) {
        ssize_t n = ::write(fd, text.data() + written, text.size() - written);
        if (n < 0) {
            if (errno == EINTR) continue;
            ok = false;
        } else {
            written += std::size_t(n);
        }
    }
    ok = ok && ::fsync(fd) == 0;
    ok = ::close(fd) == 0 && ok;
    ok = ok && std::rename(temp.c_str(), path.c_str()) == 0;
    if (!ok) ::unlink(temp.c_str());
    return ok;
}

// A single folder name: nothing that leaves the configuration folder.
bool isPlainFolderName(const std::string& name) {
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
           name.find('\0') == std::string::npos;
}

// JSON with comments: a tolerant reader that keeps byte offsets.
class SettingsScanner {
public:
    explicit SettingsScanner(std::string_view text) : text_(text) {}

    EditorAccessibility::Scan run() {
        EditorAccessibility::Scan scan;
        skipTrivia();
        if (!at('{')) return scan;
        scan.objectStart = pos_;
        if (!object(0, &scan)) return {};
        skipTrivia();
        if (pos_ != text_.size()) return {};
        scan.parsed = true;
        return scan;
    }

private:
    bool at(char c) const { return pos_ < text_.size() && text_[pos_] == c; }

    void skipTrivia() {
        while (pos_ < text_.size()) {
            char c = text_[pos_];
            if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v') {
                ++pos_;
            } else if (text_.substr(pos_, 2) == "//") {
                auto end = text_.find('\n', pos_);
                pos_ = end == std::string_view::npos ? text_.size() : end + 1;
            } else if (text_.substr(pos_, 2) == "/*") {
                auto end = text_.find("*/", pos_ + 2);
                if (end == std::string_view::npos) {
                    broken_ = true;
                    pos_ = text_.size();
                } else {
                    pos_ = end + 2;
                }
            } else if (text_.substr(pos_, 3) == "\xEF\xBB\xBF" && pos_ == 0) {
                pos_ += 3;
            } else {
                return;
            }
        }
    }

    std::optional<std::string> string() {
        if (!at('"')) return std::nullopt;
        ++pos_;
        std::string out;
        while (pos_ < text_.size()) {
            char c = text_[pos_++];
            if (c == '"') return out;
            if (c == '\n' || c == '\r') return std::nullopt;
            if (c != '\\') {
                out.push_back(c);
                continue;
            }
            if (pos_ >= text_.size()) return std::nullopt;
            char e = text_[pos_++];
            switch (e) {
            case '"': case '\\': case '/': out.push_back(e); break;
            case 'b': out.push_back('\b'); break;
            case 'f': out.push_back('\f'); break;
            case 'n': out.push_back('\n'); break;
            case 'r': out.push_back('\r'); break;
            case 't': out.push_back('\t'); break;
            case 'u': {
                if (pos_ + 4 > text_.size()) return std::nullopt;
                char32_t unit = 0;
                for (int k = 0; k < 4; ++k) {
                    char h = text_[pos_++];
                    unit <<= 4;
                    if (h >= '0' && h <= '9') unit |= char32_t(h - '0');
                    else if (h >= 'a' && h <= 'f') unit |= char32_t(h - 'a' + 10);
                    else if (h >= 'A' && h <= 'F') unit |= char32_t(h - 'A' + 10);
                    else return std::nullopt;
                }
                graphemes::appendScalar(out, unit >= 0xD800 && unit <= 0xDFFF ? 0xFFFD : unit);
                break;
            }
            default: return std::nullopt;
            }
        }
        return std::nullopt;
    }

    bool literal() {
        std::size_t start = pos_;
        while (pos_ < text_.size()) {
            char c = text_[pos_];
            if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '+' || c == '-' || c == '.')) break;
            ++pos_;
        }
        std::string_view word = text_.substr(start, pos_ - start);
        if (word.empty()) return false;
        if (word == "true" || word == "false" || word == "null") return true;
        return !JSONText::parseOrDiscarded(word).is_discarded();
    }

    bool value(int depth) {
        if (depth > 256) return false;
        if (at('{')) return object(depth + 1, nullptr);
        if (at('[')) return array(depth + 1);
        if (at('"')) return string().has_value();
        return literal();
    }

    bool object(int depth, EditorAccessibility::Scan* top) {
        ++pos_;  // {
        for (;;) {
            skipTrivia();
            if (broken_) return false;
            if (at('}')) {
                ++pos_;
                return true;
            }
            auto key = string();
            if (!key) return false;
            skipTrivia();
            if (!at(':')) return false;
            ++pos_;
            skipTrivia();
            std::size_t start = pos_;
            bool isString = at('"');
            if (!value(depth)) return false;
            if (top && *key == EditorAccessibility::settingKey) {
                EditorAccessibility::Scan::Found found{start, pos_, std::nullopt};
                if (isString) {
                    std::size_t save = pos_;
                    pos_ = start;
                    found.text = string();
                    pos_ = save;
                }
                top->values.push_back(found);
            }
            skipTrivia();
            if (broken_) return false;
            if (at(',')) {
                ++pos_;
                continue;
            }
            if (at('}')) {
                ++pos_;
                return true;
            }
            return false;
        }
    }

    bool array(int depth) {
        ++pos_;  // [
        for (;;) {
            skipTrivia();
            if (broken_) return false;
            if (at(']')) {
                ++pos_;
                return true;
            }
            if (!value(depth)) return false;
            skipTrivia();
            if (at(',')) {
                ++pos_;
                continue;
            }
            if (at(']')) {
                ++pos_;
                return true;
            }
            return false;
        }
    }

    std::string_view text_;
    std::size_t pos_ = 0;
    bool broken_ = false;
};

// The first token of a desktop entry's Exec line (quotes removed).
std::string execProgram(std::string_view exec) {
    std::size_t i = 0;
    while (i < exec.size() && exec[i] == ' ') ++i;
    std::string out;
    if (i < exec.size() && exec[i] == '"') {
        for (++i; i < exec.size() && exec[i] != '"'; ++i) {
            if (exec[i] == '\\' && i + 1 < exec.size()) ++i;
            out.push_back(exec[i]);
        }
        return out;
    }
    while (i < exec.size() && exec[i] != ' ') out.push_back(exec[i++]);
    return out;
}

std::optional<std::string> desktopEntryExec(const fs::path& file) {
    std::ifstream in(file);
    std::string line;
    bool inMain = false;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (!line.empty() && line.front() == '[') {
            inMain = line == "[Desktop Entry]";
            continue;
        }
        if (inMain && line.rfind("Exec=", 0) == 0) return line.substr(5);
    }
    return std::nullopt;
}

}  // namespace

EditorAccessibility::EditorAccessibility(fs::path supportRoot, Locator locator)
    : supportRoot_(std::move(supportRoot)), locator_(std::move(locator)) {}

EditorAccessibility& EditorAccessibility::shared() {
    static EditorAccessibility instance = [] {
        fs::path root;
        if (const char* config = std::getenv("XDG_CONFIG_HOME"); config && *config == '/') root = config;
        else if (const char* home = std::getenv("HOME"); home && *home) root = fs::path(home) / ".config";
        return EditorAccessibility(root, [](const std::string& appID) {
            return installFolder(appID, standard_folders::dataDirectories());
        });
    }();
    return instance;
}

std::optional<fs::path> EditorAccessibility::installFolder(const std::string& appID,
                                                           const std::vector<fs::path>& dataDirectories) {
    std::string id = appID;
    if (id.size() < 8 || id.compare(id.size() - 8, 8, ".desktop") != 0) id += ".desktop";
    if (!isPlainFolderName(id)) return std::nullopt;
    std::optional<std::string> exec;
    for (const auto& dir : dataDirectories) {
        fs::path file = dir / "applications" / id;
        std::error_code ec;
        if (fs::is_regular_file(file, ec)) {
            exec = desktopEntryExec(file);
            break;
        }
    }
    if (!exec) return std::nullopt;
    std::string program = execProgram(*exec);
    if (program.empty()) return std::nullopt;
    fs::path path = program;
    if (!path.is_absolute()) {
        if (program.find('/') != std::string::npos) return std::nullopt;
        std::optional<fs::path> found;
        const char* pathVar = std::getenv("PATH");
        std::stringstream dirs(pathVar ? pathVar : "/usr/local/bin:/usr/bin:/bin");
        std::string dir;
        while (!found && std::getline(dirs, dir, ':')) {
            if (dir.empty()) continue;
            fs::path candidate = fs::path(dir) / program;
            if (::access(candidate.c_str(), X_OK) == 0) found = candidate;
        }
        if (!found) return std::nullopt;
        path = *found;
    }
    std::error_code ec;
    fs::path real = fs::canonical(path, ec);
    if (ec) return std::nullopt;
    fs::path folder = real.parent_path();
    for (int up = 0; up < 4 && !folder.empty(); ++up) {
        if (fs::is_regular_file(folder / "resources" / "app" / "product.json", ec)) return folder;
        if (folder == folder.parent_path()) break;
        folder = folder.parent_path();
    }
    return std::nullopt;
}

std::optional<fs::path> EditorAccessibility::settingsFile(const std::string& appID) {
    std::optional<std::string> name;
    {
        std::lock_guard lock(mutex_);
        if (auto it = folders_.find(appID); it != folders_.end()) {
            name = it->second;
        } else {
            if (auto folder = locator_ ? locator_(appID) : std::nullopt) {
                if (auto text = readFile(*folder / "resources" / "app" / "product.json")) {
                    auto product = JSONText::parseOrDiscarded(*text);
                    if (product.is_object() && product.contains("dataFolderName")) {
                        auto shortName = product.find("nameShort");
                        if (shortName != product.end() && shortName->is_string() &&
                            isPlainFolderName(shortName->get<std::string>()))
                            name = shortName->get<std::string>();
                    }
                }
            }
            folders_[appID] = name;
        }
    }
    if (!name || supportRoot_.empty()) return std::nullopt;
    return supportRoot_ / *name / "User" / "settings.json";
}

EditorAccessibility::Scan EditorAccessibility::scan(std::string_view text) { return SettingsScanner(text).run(); }

std::optional<std::string> EditorAccessibility::enabled(std::string_view text) {
    Scan found = scan(text);
    if (!found.parsed) return std::nullopt;
    std::string out(text);
    if (found.values.empty()) {
        out.insert(found.objectStart + 1, std::string("\n    \"") + settingKey + "\": \"on\",");
        return out;
    }
    // Every occurrence: the last one is the one an editor obeys, the others must not disagree.
    for (auto it = found.values.rbegin(); it != found.values.rend(); ++it)
        out.replace(it->start, it->end - it->start, "\"on\"");
    return out;
}

bool EditorAccessibility::isDisabled(const std::string& appID) {
    auto file = settingsFile(appID);
    if (!file) return false;
    auto text = readFile(*file);
    if (!text || !isUTF8(*text)) return false;
    Scan found = scan(*text);
    if (!found.parsed) return false;
    if (found.values.empty()) return true;
    return found.values.back().text != std::optional<std::string>("on");
}

bool EditorAccessibility::enable(const std::string& appID) {
    auto file = settingsFile(appID);
    if (!file) return false;
    std::error_code ec;
    fs::create_directories(file->parent_path(), ec);
    // A settings file that is a link (kept in a dotfiles folder, say) is written where it points.
    fs::path target = *file;
    if (fs::is_symlink(target, ec)) {
        auto resolved = fs::canonical(target, ec);
        if (ec) return false;
        target = resolved;
    }
    std::string text;
    if (fs::exists(target, ec)) {
        auto read = readFile(target);
        // An existing file that cannot be read as UTF-8 text is left as it is.
        if (!read || !isUTF8(*read)) return false;
        text = std::move(*read);
    } else if (ec) {
        return false;
    } else {
        text = "{\n}\n";
    }
    auto changed = enabled(text);
    if (!changed) return false;  // no settings document: never replaced
    fs::path backup = *file;
    backup += backupExtension;
    if (!fs::exists(backup, ec) && !ec) writeAtomically(backup, text);
    return writeAtomically(target, *changed);
}

}  // namespace moxel

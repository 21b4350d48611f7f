/*
 * Turns an application's id, or the name of a program, into the name to show for it, using the
 * desktop entries in the "applications" folders. name() checks the id, looks for the entry file
 * with find() and, for an id without a dot, falls back to startingProgram(), which searches by the
 * command an entry starts. The file found is parsed by desktopEntry(), and localisedKeys() gives
 * the order in which its names are tried. Folder order is precedence throughout: the user's folder
 * comes first. Program searches read many files, so their results are kept in programs_ under
 * programsLock_.
 */
#include "Linux/DesktopAppDirectory.h"

#include <cstdlib>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <system_error>

namespace moxel {
namespace fs = std::filesystem;

namespace {

std::string trimmed(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
    return std::string(s);
}

// An unknown escape keeps its backslash, and so does a lone one at the end: "a\sb" becomes "a b",
// while "\;" stays as it is.
std::string unescaped(std::string_view value) {
    std::string out;
    for (size_t i = 0; i < value.size(); ++i) {
        if (value[i] != '\\' || i + 1 == value.size()) {
            out += value[i];
            continue;
        }
        switch (value[++i]) {
        case 's': out += ' '; break;
        case 'n': out += '\n'; break;
        case 't': out += '\t'; break;
        case 'r': out += '\r'; break;
        case '\\': out += '\\'; break;
        default: out += '\\'; out += value[i]; break;
        }
    }
    return out;
}

// The keys of the [Desktop Entry] group.
std::map<std::string, std::string> desktopEntry(const fs::path& file) {
    // A file that cannot be opened gives an empty map, which callers see as an entry without keys.
    std::map<std::string, std::string> keys;
    std::ifstream in(file);
    std::string line;
    bool inEntry = false;
    while (std::getline(in, line)) {
        std::string text = trimmed(line);
        if (text.empty() || text.front() == '#') continue;
        if (text.front() == '[') {
            // The next group ends the reading, so the Name or Exec of an action group cannot mix
            // with the entry's own.
            if (inEntry) break;
            inEntry = text == "[Desktop Entry]";
            continue;
        }
        if (!inEntry) continue;
        size_t equals = text.find('=');
        if (equals == std::string::npos) continue;
        std::string key = trimmed(std::string_view(text).substr(0, equals));
        // The first occurrence of a key wins. The split is at the first equals sign, so "Exec=env
        // A=1 run" keeps "env A=1 run" whole. Trimming comes before unescaping, so that a space
        // written as "\s" at either end survives.
        if (!keys.contains(key)) keys.emplace(key, unescaped(trimmed(std::string_view(text).substr(equals + 1))));
    }
    return keys;
}

// Keys to try for a localised value, most specific first: lang_COUNTRY@MODIFIER, lang_COUNTRY,
// lang@MODIFIER, lang, then the plain key.
std::vector<std::string> localisedKeys(const std::string& key, const std::string& locale) {
    // The parts are cut from the end of the locale forwards. "de_DE.UTF-8@euro" gives
    // Name[de_DE@euro], Name[de_DE], Name[de@euro], Name[de] and Name for the key "Name".
    std::string lang = locale, country, modifier;
    if (size_t at = lang.find('@'); at != std::string::npos) {
        modifier = lang.substr(at + 1);
        lang.erase(at);
    }
    if (size_t dot = lang.find('.'); dot != std::string::npos) lang.erase(dot);
    if (size_t underscore = lang.find('_'); underscore != std::string::npos) {
        country = lang.substr(underscore + 1);
        lang.erase(underscore);
    }
    std::vector<std::string> keys;
    // The encoding is already gone here, so "C.UTF-8" also counts as "C" and yields just the plain
    // key.
    if (!lang.empty() && lang != "C" && lang != "POSIX") {
        auto localised = [&](const std::string& tag) { keys.push_back(key + "[" + tag + "]"); };
        if (!country.empty() && !modifier.empty()) localised(lang + "_" + country + "@" + modifier);
        if (!country.empty()) localised(lang + "_" + country);
        if (!modifier.empty()) localised(lang + "@" + modifier);
        localised(lang);
    }
    keys.push_back(key);
    return keys;
}

// Relative and empty parts are dropped: "/a:b::/c" gives /a and /c. `value` must not be null.
std::vector<fs::path> splitPaths(const char* value) {
    std::vector<fs::path> paths;
    std::string_view rest(value);
    while (!rest.empty()) {
        size_t colon = rest.find(':');
        fs::path part(std::string(rest.substr(0, colon)));
        if (part.is_absolute()) paths.push_back(part);
        if (colon == std::string_view::npos) break;
        rest.remove_prefix(colon + 1);
    }
    return paths;
}

// The program an entry's Exec line starts: its first word, past `env` and its assignments,
// without its folder.
std::string startedProgram(const std::string& exec) {
    // Quotes group words and are themselves removed: `env LANG=C "/opt/My App/run" %U` gives env,
    // LANG=C, /opt/My App/run and %U, and the result is "run".
    std::vector<std::string> words;
    std::string word;
    bool quoted = false;
    for (char c : exec) {
        if (c == '"') quoted = !quoted;
        else if ((c == ' ' || c == '\t') && !quoted) {
            if (!word.empty()) words.push_back(std::move(word));
            // A moved-from string has no guaranteed content, so it is cleared before the next
            // word.
            word.clear();
        } else word += c;
    }
    if (!word.empty()) words.push_back(std::move(word));
    size_t at = 0;
    if (at < words.size() && fs::path(words[at]).filename() == "env") {
        ++at;
        while (at < words.size() && (words[at].find('=') != std::string::npos || words[at].front() == '-')) ++at;
    }
    return at < words.size() ? fs::path(words[at]).filename().string() : std::string();
}

}  // namespace

DesktopAppDirectory::DesktopAppDirectory() : DesktopAppDirectory(standardDataDirectories(), standardLocale()) {}

DesktopAppDirectory::DesktopAppDirectory(std::vector<fs::path> dataDirectories, std::string locale)
    : dataDirectories_(std::move(dataDirectories)), locale_(std::move(locale)) {}

// The order of the result decides which entry wins in find() and startingProgram(). A relative
// XDG_DATA_HOME is ignored in favour of HOME, and the two system defaults also apply when
// XDG_DATA_DIRS holds no absolute path.
std::vector<fs::path> DesktopAppDirectory::standardDataDirectories() {
    std::vector<fs::path> directories;
    const char* dataHome = std::getenv("XDG_DATA_HOME");
    if (dataHome && fs::path(dataHome).is_absolute()) {
        directories.emplace_back(dataHome);
    } else if (const char* home = std::getenv("HOME"); home && *home) {
        directories.push_back(fs::path(home) / ".local" / "share");
    }
    const char* dataDirs = std::getenv("XDG_DATA_DIRS");
    auto system = dataDirs && *dataDirs ? splitPaths(dataDirs) : std::vector<fs::path>{};
    if (system.empty()) system = {"/usr/local/share", "/usr/share"};
    directories.insert(directories.end(), system.begin(), system.end());
    return directories;
}

// The first variable that is set and not empty wins. An empty result makes localisedKeys() return
// the plain key alone.
std::string DesktopAppDirectory::standardLocale() {
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"})
        if (const char* value = std::getenv(name); value && *value) return value;
    return "";
}

std::optional<fs::path> DesktopAppDirectory::find(const std::string& fileId) const {
    for (const auto& data : dataDirectories_) {
        fs::path applications = data / "applications";
        std::error_code error;
        // The error-code overload returns false for a missing folder where the other would throw.
        if (fs::is_regular_file(applications / fileId, error)) return applications / fileId;
        // An entry in a subfolder has the subfolder's name and a hyphen in its id.
        if (fileId.find('-') == std::string::npos) continue;
        fs::recursive_directory_iterator it(applications, fs::directory_options::skip_permission_denied, error);
        for (; !error && it != fs::recursive_directory_iterator(); it.increment(error)) {
            std::error_code kind;
            // Files at depth 0 were covered by the direct test above.
            if (it.depth() == 0 || !it->is_regular_file(kind)) continue;
            fs::path relative = it->path().lexically_relative(applications);
            std::string id;
            // "kde/app.desktop" gets the id "kde-app.desktop". The tree is walked because an id
            // does not tell which of its hyphens stand for folders.
            for (const auto& part : relative) id += (id.empty() ? "" : "-") + part.string();
            if (id == fileId) return it->path();
        }
    }
    return std::nullopt;
}

std::optional<fs::path> DesktopAppDirectory::startingProgram(const std::string& program) const {
    {
        // The lock covers the lookup but not the walk over the disk below. Two threads may
        // therefore search for the same program at once; emplace then keeps the result stored
        // first.
        std::lock_guard lock(programsLock_);
        if (auto known = programs_.find(program); known != programs_.end()) return known->second;
    }
    // Entries in precedence order: an id met in an earlier folder hides the later ones.
    std::set<std::string> seen;
    // An entry shown in menus is preferred to one with NoDisplay, even if the latter lies in an
    // earlier folder.
    std::optional<fs::path> shown, hidden;
    for (const auto& data : dataDirectories_) {
        fs::path applications = data / "applications";
        std::error_code error;
        fs::recursive_directory_iterator it(applications, fs::directory_options::skip_permission_denied, error);
        for (; !error && it != fs::recursive_directory_iterator(); it.increment(error)) {
            std::error_code kind;
            if (!it->is_regular_file(kind) || it->path().extension() != ".desktop") continue;
            std::string id;
            for (const auto& part : it->path().lexically_relative(applications)) id += (id.empty() ? "" : "-") + part.string();
            // The id is recorded before the entry is judged, so a user's entry with Hidden=true
            // also masks the system's entry of the same id.
            if (!seen.insert(id).second) continue;
            auto keys = desktopEntry(it->path());
            if (auto type = keys.find("Type"); type != keys.end() && type->second != "Application") continue;
            if (auto gone = keys.find("Hidden"); gone != keys.end() && gone->second == "true") continue;
            auto exec = keys.find("Exec");
            auto tryExec = keys.find("TryExec");
            bool starts = (exec != keys.end() && startedProgram(exec->second) == program) ||
                          (tryExec != keys.end() && fs::path(tryExec->second).filename() == program);
            if (!starts) continue;
            auto noDisplay = keys.find("NoDisplay");
            bool inMenus = noDisplay == keys.end() || noDisplay->second != "true";
            if (inMenus && !shown) shown = it->path();
            if (!inMenus && !hidden) hidden = it->path();
        }
        if (shown) break;
    }
    std::optional<fs::path> found = shown ? shown : hidden;
    std::lock_guard lock(programsLock_);
    // A search without a result is stored too, which spares the next call the whole walk.
    programs_.emplace(program, found);
    return found;
}

std::optional<std::string> DesktopAppDirectory::name(const std::string& bundleIdentifier) const {
    const std::string& id = bundleIdentifier;
    // A slash could lead out of the applications folder, and a null character would cut the path
    // short in the system call.
    if (id.empty() || id.find('/') != std::string::npos || id.find('\0') != std::string::npos || id.front() == '.')
        return std::nullopt;
    std::string fileId = id.ends_with(".desktop") ? id : id + ".desktop";
    auto file = find(fileId);
    // "firefox" is tried as "firefox.desktop" first and then as a program; an id with a dot, such
    // as "org.example.App", is not taken for a program.
    if (!file && id.find('.') == std::string::npos) file = startingProgram(id);
    if (!file) return std::nullopt;
    auto keys = desktopEntry(*file);
    // find() does not look inside the file, so an entry marked as deleted is sorted out here,
    // without going on to later folders.
    if (auto hidden = keys.find("Hidden"); hidden != keys.end() && hidden->second == "true") return std::nullopt;
    std::optional<std::string> name;
    for (const auto& key : localisedKeys("Name", locale_)) {
        // An empty translation is passed over in favour of the next, less specific key.
        if (auto found = keys.find(key); found != keys.end() && !found->second.empty()) {
            name = found->second;
            break;
        }
    }
    if (!name) return std::nullopt;
    // After a cut the search goes on from the same position: "Notes.app" becomes "Notes".
    for (size_t at = 0; (at = name->find(".app", at)) != std::string::npos;) name->erase(at, 4);
    return name;
}

}  // namespace moxel

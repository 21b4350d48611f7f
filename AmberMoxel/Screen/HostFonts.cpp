#include "Screen/HostFonts.h"

#include <algorithm>
#include <dirent.h>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>

#include <QFontDatabase>
#include <QGuiApplication>
#include <QRawFont>

#include "Screen/FaceMatcher.h"
#include "Screen/Faces.h"

namespace moxel {

namespace HostFonts {

namespace {

std::mutex lock;
struct Loaded {
    double at = 0;
    std::vector<std::string> families;
};
std::map<pid_t, Loaded> loaded;

std::string lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return s;
}

bool endsWith(const std::string& s, const std::string& tail) {
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

// The children of one process, from the children lists of its threads.
std::vector<pid_t> children(pid_t pid) {
    std::vector<pid_t> out;
    const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
    DIR* dir = ::opendir(tasks.c_str());
    if (!dir) return out;
    while (dirent* e = ::readdir(dir)) {
        if (e->d_name[0] < '0' || e->d_name[0] > '9') continue;
        std::ifstream in(tasks + "/" + e->d_name + "/children");
        for (long child; out.size() < 128 && in >> child;)
            if (child > 0 && std::find(out.begin(), out.end(), pid_t(child)) == out.end()) out.push_back(pid_t(child));
    }
    ::closedir(dir);
    return out;
}

}  // namespace

std::vector<pid_t> descendants(pid_t pid, int depth) {
    std::vector<pid_t> kids = children(pid);
    if (depth <= 1) return kids;
    std::vector<pid_t> out = kids;
    for (pid_t child : kids) {
        auto more = descendants(child, depth - 1);
        out.insert(out.end(), more.begin(), more.end());
    }
    return out;
}

std::set<std::string> mappedFontFiles(pid_t pid) {
    std::set<std::string> out;
    std::ifstream maps("/proc/" + std::to_string(pid) + "/maps");
    for (std::string line; out.size() < 64 && std::getline(maps, line);) {
        // address perms offset device inode path
        std::istringstream fields(line);
        std::string address, perms, offset, device, inode;
        if (!(fields >> address >> perms >> offset >> device >> inode)) continue;
        std::string path;
        std::getline(fields >> std::ws, path);
        if (path.empty() || path[0] != '/') continue;
        const std::string low = lower(path);
        if (low.find("/fonts/") != std::string::npos && (endsWith(low, ".ttf") || endsWith(low, ".otf") || endsWith(low, ".ttc")))
            out.insert(path);
    }
    return out;
}

std::vector<std::string> families(const std::string& fontFile) {
    if (!QGuiApplication::instance()) return {};
    QRawFont raw(QString::fromStdString(fontFile), 12);
    if (!raw.isValid() || raw.familyName().isEmpty()) return {};
    return {raw.familyName().toStdString()};
}

std::vector<std::string> unique(const std::vector<std::string>& names) {
    std::vector<std::string> out;
    std::set<std::string> seen;
    for (const std::string& n : names)
        if (seen.insert(n).second) out.push_back(n);
    return out;
}

std::vector<std::string> loadedFamilies(pid_t pid, double now) {
    {
        std::lock_guard guard(lock);
        auto it = loaded.find(pid);
        if (it != loaded.end() && now - it->second.at < loadedFreshness && now >= it->second.at) return it->second.families;
    }
    std::vector<pid_t> processes{pid};
    auto more = descendants(pid, 2);
    processes.insert(processes.end(), more.begin(), more.end());
    std::set<std::string> files;
    for (pid_t p : processes) files.merge(mappedFontFiles(p));
    static const std::set<std::string> ignored = {"Helvetica", "Apple Color Emoji", "Keyboard", "Apple Symbols", "LastResort"};
    std::vector<std::string> names;
    for (const std::string& file : files)
        for (std::string& family : families(file))
            if (!family.empty() && family[0] != '.' && !ignored.count(family)) names.push_back(std::move(family));
    names = unique(names);
    std::lock_guard guard(lock);
    if (loaded.size() >= loadedLimit && !loaded.count(pid)) {
        auto oldest = std::min_element(loaded.begin(), loaded.end(), [](const auto& a, const auto& b) { return a.second.at < b.second.at; });
        loaded.erase(oldest);
    }
    loaded[pid] = Loaded{now, names};
    return names;
}

std::vector<QFont> evidence(const std::vector<QFont>& own, const std::vector<std::string>& loadedNames) {
    std::vector<std::string> names;
    if (loadedNames.size() <= 4) names = loadedNames;
    for (const QFont& f : own) {
        std::string family = Faces::familyName(f);
        if (!family.empty()) names.push_back(family);
    }
    names = unique(names);
    static const std::string letters = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";
    std::vector<QFont> out;
    int counted = 0;
    for (const std::string& name : names) {
        if (counted >= 10) break;
        std::vector<QFont> candidates;
        for (const QFont& f : own)
            if (Faces::familyName(f) == name) candidates.push_back(f);
        if (candidates.empty())
            for (const QFont& f : FaceMatcher::members(name))
                if (FaceMatcher::draws(letters, f)) candidates.push_back(f);
        if (candidates.empty()) continue;
        out.insert(out.end(), candidates.begin(), candidates.end());
        ++counted;
    }
    return out;
}

HostHints hints(const FieldSnapshot& field, double now) {
    if (field.typeface && (field.typeface->name || field.typeface->family)) return HostHints::none();
    HostHints h;
    if (field.pid > 0) h.faces = evidence({}, loadedFamilies(field.pid, now));
    return h;
}

}  // namespace HostFonts

namespace ApplicationFonts {

std::vector<std::string> registerFiles(const std::vector<std::string>& files) {
    static std::mutex guard;
    static std::map<std::string, std::vector<std::string>> registered;
    std::vector<std::string> added;
    if (!QGuiApplication::instance()) return added;
    {
        std::lock_guard hold(guard);
        for (const std::string& file : files) {
            auto it = registered.find(file);
            if (it == registered.end()) {
                std::vector<std::string> names;
                int id = QFontDatabase::addApplicationFont(QString::fromStdString(file));
                if (id >= 0)
                    for (const QString& f : QFontDatabase::applicationFontFamilies(id)) names.push_back(f.toStdString());
                it = registered.emplace(file, std::move(names)).first;
            }
            added.insert(added.end(), it->second.begin(), it->second.end());
        }
    }
    FaceMatcher::dropFaces();
    return HostFonts::unique(added);
}

}  // namespace ApplicationFonts

}  // namespace moxel

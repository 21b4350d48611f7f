/*
 * Gathers evidence of which faces a host process draws its text in. It reads the font files mapped
 * by the process and its descendants, scans the application's folder for shipped fonts and turns
 * web font file names into known families. hints() joins these for a field unless the host names
 * its typeface or a face is already settled. Folder scans are kept in memory and in a JSON store,
 * and a once_flag for each folder lets callers share one scan with the warming worker. Registering
 * fonts drops the FaceMatcher pool, so that new families can join it.
 */
#include "Screen/HostFonts.h"

#include <algorithm>
#include <dirent.h>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>

#include <nlohmann/json.hpp>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <QFontDatabase>
#include <QGuiApplication>
#include <QRawFont>

#include "Kit/BrandFonts.h"
#include "Platform/JSONText.h"
#include "Platform/StandardFolders.h"
#include "Screen/AppFaces.h"
#include "Screen/Asar.h"
#include "Screen/Bounded.h"
#include "Screen/FaceMatcher.h"
#include "Screen/WebFonts.h"
#include "Text/FontNames.h"
#include "Typeface/Faces.h"

namespace moxel {

namespace HostFonts {

namespace {

// Guards loaded, shippedFonts and lookups as well as reads and writes of the store file. It is not
// recursive, so a function that takes it must not be called while it is held.
std::mutex lock;
struct Loaded {
    // The caller's clock at the time of the scan, in the unit of loadedFreshness.
    double at = 0;
    std::vector<std::string> families;
};
std::map<pid_t, Loaded> loaded;

std::string lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return s;
}

bool endsWith(const std::string& s, const std::string& tail) {
    // The size test comes first, as the subtraction would wrap for a string shorter than the tail.
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

// The children of one process, from the children lists of its threads.
std::vector<pid_t> children(pid_t pid) {
    // Linux lists children under the thread that created them, so all threads of the process have
    // to be read. A process that has ended gives an empty list.
    std::vector<pid_t> out;
    const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
    DIR* dir = ::opendir(tasks.c_str());
    if (!dir) return out;
    while (dirent* e = ::readdir(dir)) {
        // Skips "." and "..", as thread folders are named by number.
        if (e->d_name[0] < '0' || e->d_name[0] > '9') continue;
        std::ifstream in(tasks + "/" + e->d_name + "/children");
        for (long child; out.size() < 128 && in >> child;)
            if (child > 0 && std::find(out.begin(), out.end(), pid_t(child)) == out.end()) out.push_back(pid_t(child));
    }
    ::closedir(dir);
    return out;
}

}  // namespace

// Depth 1 gives the children, depth 2 the children followed by the grandchildren.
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

// A file is usually mapped in several pieces, which the set joins into one entry. A map that
// cannot be read gives an empty set.
std::set<std::string> mappedFontFiles(pid_t pid) {
    std::set<std::string> out;
    std::ifstream maps("/proc/" + std::to_string(pid) + "/maps");
    for (std::string line; out.size() < 64 && std::getline(maps, line);) {
        // address perms offset device inode path
        std::istringstream fields(line);
        std::string address, perms, offset, device, inode;
        if (!(fields >> address >> perms >> offset >> device >> inode)) continue;
        std::string path;
        // Takes the rest of the line, so a path with spaces stays whole.
        std::getline(fields >> std::ws, path);
        // Anonymous mappings have no path, and special ones such as [heap] do not start with a
        // slash.
        if (path.empty() || path[0] != '/') continue;
        const std::string low = lower(path);
        if (low.find("/fonts/") != std::string::npos && (endsWith(low, ".ttf") || endsWith(low, ".otf") || endsWith(low, ".ttc")))
            out.insert(path);
    }
    return out;
}

// Gives at most one name. The size of 12 has no bearing on it. An empty result also tells
// Walk::consider that Qt could not open the file.
std::vector<std::string> families(const std::string& fontFile) {
    if (!QGuiApplication::instance()) return {};
    QRawFont raw(QString::fromStdString(fontFile), 12);
    if (!raw.isValid() || raw.familyName().isEmpty()) return {};
    return {raw.familyName().toStdString()};
}

// Keeps the first of each name in place; evidence() relies on that order when it stops after ten
// families.
std::vector<std::string> unique(const std::vector<std::string>& names) {
    std::vector<std::string> out;
    std::set<std::string> seen;
    for (const std::string& n : names)
        if (seen.insert(n).second) out.push_back(n);
    return out;
}

// The lock is released while /proc and the font files are read, so other callers are not held up.
// Two callers may therefore scan the same process at once, and the later result stays.
std::vector<std::string> loadedFamilies(pid_t pid, double now) {
    {
        std::lock_guard guard(lock);
        auto it = loaded.find(pid);
        // An entry from the future, left after the clock was set back, is not used.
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
    // Room is made just for a new process; refreshing a known one does not grow the table. The
    // entry scanned longest ago goes.
    if (loaded.size() >= loadedLimit && !loaded.count(pid)) {
        auto oldest = std::min_element(loaded.begin(), loaded.end(), [](const auto& a, const auto& b) { return a.second.at < b.second.at; });
        loaded.erase(oldest);
    }
    loaded[pid] = Loaded{now, names};
    return names;
}

// Names are taken in the order loaded, shipped, named, up to ten families that yield faces.
// Shipped faces of a family take precedence over installed ones, and those have to draw all the
// ASCII letters.
std::vector<QFont> evidence(const std::vector<QFont>& own, const std::vector<std::string>& loadedNames,
                            const std::vector<std::string>& named, std::stop_token stop) {
    std::vector<std::string> names;
    // Five or more loaded families say too little about the one in use, so none of them is taken.
    if (loadedNames.size() <= 4) names = loadedNames;
    for (const QFont& f : own) {
        std::string family = Faces::familyName(f);
        if (!family.empty()) names.push_back(family);
    }
    names.insert(names.end(), named.begin(), named.end());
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
            for (const QFont& f : facesOfFamilies({name}, stop))
                if (FaceMatcher::draws(letters, f)) candidates.push_back(f);
        if (candidates.empty()) continue;
        out.insert(out.end(), candidates.begin(), candidates.end());
        // Families without a usable face do not use up one of the ten places.
        ++counted;
    }
    return out;
}

namespace {

namespace fs = std::filesystem;

std::map<std::string, Shipped> shippedFonts;

// One folder's scan: run once, by whoever comes first (a caller or the warming worker); the
// others wait for it.
struct Lookup {
    std::once_flag once;
    ShippedFaces found;
    void run(const fs::path& folder, const fs::path& support) {
        // Reading found after run() has returned needs no lock, as call_once orders it after the
        // write. If the scan throws, the flag stays unset and the next caller tries again.
        std::call_once(once, [&] {
            Shipped s = scan(folder, support);
            found = {faces(s.files), s.webFiles};
        });
    }
};
std::map<std::string, std::shared_ptr<Lookup>> lookups;

// Holds the lock just to find or add the entry; the scan itself runs later without it. The shared
// pointer keeps an entry alive for its users after it has been evicted. Eviction takes the first
// folder in path order, not the oldest.
std::shared_ptr<Lookup> lookup(const fs::path& folder) {
    std::lock_guard guard(lock);
    auto it = lookups.find(folder.string());
    if (it == lookups.end()) {
        if (lookups.size() >= shippedLimit) lookups.erase(lookups.begin());
        it = lookups.emplace(folder.string(), std::make_shared<Lookup>()).first;
    }
    return it->second;
}

BoundedWork& warming() {
    static BoundedWork work(1);
    return work;
}

const std::string letters = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";

// Rounded to the nearest whole second, so 10.6 gives 11, and 0 for a missing file. Whole numbers
// of this size pass through JSON unchanged, which lets scan() compare stamps for equality.
double modified(const fs::path& p) {
    struct stat st{};
    if (::stat(p.c_str(), &st) != 0) return 0;
    return double(st.st_mtim.tv_sec) + (st.st_mtim.tv_nsec >= 500000000 ? 1 : 0);
}

double stamp(const fs::path& folder) {
    return modified(folder) + modified(folder / "resources") + modified(folder / "resources" / "app.asar");
}

nlohmann::json toJSON(const Shipped& s) { return {{"families", s.families}, {"webFiles", s.webFiles}, {"files", s.files}}; }

// An absent key, a value that is not an array or a single element that is not a string gives
// nothing, so a damaged entry is refused whole. An empty array is a valid, empty list.
std::optional<std::vector<std::string>> strings(const nlohmann::json& j, const char* key) {
    auto it = j.find(key);
    if (it == j.end() || !it->is_array()) return std::nullopt;
    std::vector<std::string> out;
    for (const auto& v : *it) {
        if (!v.is_string()) return std::nullopt;
        out.push_back(v.get<std::string>());
    }
    return out;
}

// The result is an object in all cases, so callers can search and index it. A missing or malformed
// store counts as empty.
nlohmann::json readStore(const fs::path& file) {
    std::ifstream in(file);
    if (!in) return nlohmann::json::object();
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    nlohmann::json j = JSONText::parseOrDiscarded(text);
    return j.is_object() ? j : nlohmann::json::object();
}

std::string extensionOf(const std::string& name) {
    auto dot = name.rfind('.');
    return dot == std::string::npos ? "" : lower(name.substr(dot + 1));
}

struct Walk {
    std::vector<std::string> files, families, webFiles;
    // The file is absent when there is nothing on disk to open for the name. A web font whose
    // family cannot be read is kept by file name for namedFamilies(), while other unreadable fonts
    // are dropped.
    void consider(const std::string& name, const std::optional<fs::path>& file) {
        const std::string ext = extensionOf(name);
        if (ext != "ttf" && ext != "otf" && ext != "ttc" && ext != "woff" && ext != "woff2") return;
        std::vector<std::string> found = file ? HostFonts::families(file->string()) : std::vector<std::string>{};
        if (!found.empty()) {
            // A non-empty result implies that file has a value, so it can be dereferenced.
            files.push_back(file->string());
            families.insert(families.end(), found.begin(), found.end());
        } else if (ext.rfind("woff", 0) == 0) {
            webFiles.push_back(fs::path(name).filename().string());
        }
    }
};

}  // namespace

std::optional<fs::path> applicationFolder(pid_t pid) {
    // The link cannot be read for a process that has ended or that belongs to another user, and
    // then there is no folder.
    std::error_code ec;
    fs::path exe = fs::read_symlink("/proc/" + std::to_string(pid) + "/exe", ec);
    if (ec || exe.empty()) return std::nullopt;
    // A program among the system's commands has no folder of its own.
    const std::string name = exe.parent_path().filename().string();
    // /usr/bin/editor gives nothing, while /opt/Editor/editor gives /opt/Editor. Without this test
    // the scan would walk the folder of all commands.
    if (name == "bin" || name == "sbin" || name == "libexec") return std::nullopt;
    return exe.parent_path();
}

// Tries the result in memory, then the stored one, and walks the folder last. Both the stored and
// the walked result register their files, because Qt keeps application fonts just for the running
// process.
Shipped scan(const fs::path& folder, const fs::path& support) {
    const std::string key = folder.string();
    {
        std::lock_guard guard(lock);
        if (auto it = shippedFonts.find(key); it != shippedFonts.end()) return it->second;
    }
    // Read before the walk, so a change made during it leaves an older stamp in the store and the
    // next run scans again.
    const double now = stamp(folder);
    const fs::path storeFile = support / "shipped-fonts.json";
    // Takes the lock itself, so it must be called without it.
    auto remember = [&](const Shipped& s) {
        std::lock_guard guard(lock);
        if (shippedFonts.size() >= shippedLimit) shippedFonts.erase(shippedFonts.begin());
        shippedFonts[key] = s;
    };
    {
        std::unique_lock guard(lock);
        nlohmann::json table = readStore(storeFile);
        auto entry = table.find(key);
        // A stored entry counts when its stamp matches, its three lists are well formed and its
        // files still exist. Fonts extracted from an archive can disappear without any change to
        // the application's folder, which the stamp would not show.
        if (entry != table.end() && entry->is_object() && entry->contains("stamp") && (*entry)["stamp"].is_number() &&
            (*entry)["stamp"].get<double>() == now && entry->contains("found") && (*entry)["found"].is_object()) {
            const auto& found = (*entry)["found"];
            auto families = strings(found, "families"), webFiles = strings(found, "webFiles"), files = strings(found, "files");
            std::error_code ec;
            if (families && webFiles && files &&
                std::all_of(files->begin(), files->end(), [&](const std::string& f) { return fs::exists(f, ec); })) {
                // Released before the fonts are registered and before remember(), which would
                // otherwise wait for a lock this thread holds.
                guard.unlock();
                Shipped s{*families, *webFiles, *files};
                ApplicationFonts::registerFiles(s.files);
                remember(s);
                return s;
            }
        }
    }

    Walk walk;
    const fs::path extraction = support / "Bundled" / folder.filename();
    std::error_code ec;
    size_t count = 0;
    // The error code keeps the iterator from throwing while it advances; an error ends the walk
    // with what was found so far.
    for (auto it = fs::recursive_directory_iterator(folder, fs::directory_options::skip_permission_denied, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        if (count >= 40000) break;
        ++count;
        const std::string name = it->path().filename().string();
        const bool folderItem = it->is_directory(ec);
        if (!name.empty() && name[0] == '.') {
            // Has to come before the increment, which would otherwise enter the folder.
            if (folderItem) it.disable_recursion_pending();
            continue;
        }
        // Items directly in the folder have depth 0, so eight levels are looked at. The DFonts and
        // Fonts folders at the top are registered by ApplicationFonts::prepare.
        if (it.depth() + 1 > 8 || name == "node_modules" || name == "DFonts" || name == "Fonts" || extensionOf(name) == "lproj") {
            if (folderItem) it.disable_recursion_pending();
            continue;
        }
        if (name == "app.asar") {
            // Fonts inside the archive are extracted under the support folder, since Qt opens them
            // by path.
            for (const Asar::Entry& e : Asar::fonts(it->path())) walk.consider(e.path, Asar::extract(e, it->path(), extraction));
            continue;
        }
        if (!folderItem) walk.consider(name, it->path());
    }
    // Must precede faces(), which finds the members of a family through Qt's font database.
    ApplicationFonts::registerFiles(walk.files);
    Shipped result;
    // Leaves icon fonts and hidden families out of the names, though their files stay in the list;
    // faces() applies the same test.
    for (const std::string& f : walk.families)
        if (!f.empty() && f[0] != '.' && lower(f).find("icon") == std::string::npos) result.families.push_back(f);
    result.families = unique(result.families);
    result.files = walk.files;
    result.webFiles = walk.webFiles;
    remember(result);
    {
        std::lock_guard guard(lock);
        // Read again under the lock, so that entries other scans have written since the first read
        // are kept.
        nlohmann::json table = readStore(storeFile);
        table[key] = {{"stamp", now}, {"found", toJSON(result)}};
        fs::create_directories(support, ec);
        Asar::writeWhole(storeFile, JSONText::print(table));
    }
    return result;
}

std::vector<QFont> faces(const std::vector<std::string>& files) {
    std::vector<QFont> out;
    std::set<std::string> seen;
    for (const std::string& file : files)
        for (const std::string& family : families(file)) {
            if (family.empty() || family[0] == '.' || lower(family).find("icon") != std::string::npos) continue;
            // members() returns the whole family for any of its files, so a regular and a bold
            // file would both list the same faces without the seen set.
            for (const QFont& f : FaceMatcher::members(family))
                if (FaceMatcher::draws(letters, f) && seen.insert(Faces::name(f)).second) out.push_back(f);
        }
    return out;
}

// Runs the scan or waits for one in progress. The copy stays valid when the lookup is evicted or
// forgotten.
ShippedFaces shippedFaces(const fs::path& folder, const fs::path& support) {
    auto l = lookup(folder);
    l->run(folder, support);
    return l->found;
}

void warm(pid_t pid, const fs::path& support) {
    auto folder = applicationFolder(pid);
    if (!folder) return;
    auto l = lookup(*folder);
    // Everything is captured by value, as the work can run after this call has returned.
    warming().post([l, folder = *folder, support] {
        // Background work: this worker gives way to the program's other threads.
        static thread_local bool lowered = (::setpriority(PRIO_PROCESS, pid_t(::syscall(SYS_gettid)), 10), true);
        (void)lowered;
        // Comes before the scan, which skips these folders, so that their families are known when
        // faces are looked up.
        ApplicationFonts::prepare(folder);
        l->run(folder, support);
    });
}

// True from the moment a lookup exists, so also while its scan is still waiting or running.
bool scanStarted(const fs::path& folder) {
    std::lock_guard guard(lock);
    return lookups.count(folder.string()) > 0;
}

// Clears memory only: the store file and the fonts registered with Qt remain. A running scan keeps
// its own lookup alive.
void forgetThisRun() {
    std::lock_guard guard(lock);
    lookups.clear();
    shippedFonts.clear();
}

// File names are matched against the Google families together with those Qt knows. Names without a
// match are dropped.
std::vector<std::string> namedFamilies(const std::vector<std::string>& webFiles) {
    if (webFiles.empty()) return {};
    std::set<std::string> known = FontNames::googleFamilies();
    for (const QString& f : QFontDatabase::families()) known.insert(f.toStdString());
    const std::vector<std::string> list(known.begin(), known.end());
    std::vector<std::string> out;
    for (const std::string& file : webFiles)
        if (auto family = FontNames::family(file, list)) out.push_back(*family);
    return unique(out);
}

std::vector<QFont> facesOfFamilies(const std::vector<std::string>& families, std::stop_token stop) {
    std::vector<QFont> out;
    for (const std::string& family : families) {
        std::vector<QFont> members = FaceMatcher::members(family);
        // A family without usable installed members is fetched if it is a Google one, and its
        // members are then asked for again.
        if (members.empty() && FontNames::googleFamilies().count(family) && WebFonts::ensure(family, stop))
            members = FaceMatcher::members(family);
        out.insert(out.end(), members.begin(), members.end());
    }
    return out;
}

HostHints hints(const FieldSnapshot& field, double now, std::stop_token stop) {
    // A typeface named by the host makes any search unnecessary.
    if (field.typeface && (field.typeface->name || field.typeface->family)) return HostHints::none();
    HostHints h;
    if (field.pid <= 0) return h;
    ShippedFaces own;
    if (auto folder = applicationFolder(field.pid)) {
        ApplicationFonts::prepare(*folder);
        own = shippedFaces(*folder, standard_folders::applicationSupport());
    }
    // Asked before the evidence is gathered, which reads /proc and may fetch fonts.
    if (auto face = AppFaces::settled(AppFaces::identity(field.bundleID, field.pid), field.webContent, own.faces)) {
        h.known = face;
        h.settled = true;
        return h;
    }
    h.faces = evidence(own.faces, loadedFamilies(field.pid, now), namedFamilies(own.webFiles), stop);
    return h;
}

}  // namespace HostFonts

namespace ApplicationFonts {

// True the first time a folder is seen, whether or not it holds fonts. At 256 folders the first in
// path order is forgotten and would be prepared again.
bool prepare(const std::filesystem::path& folder) {
    static std::mutex guard;
    static std::set<std::string> prepared;
    {
        std::lock_guard hold(guard);
        if (prepared.size() >= 256 && !prepared.count(folder.string())) prepared.erase(prepared.begin());
        if (!prepared.insert(folder.string()).second) return false;
    }
    if (!QGuiApplication::instance()) return true;
    // The pool is dropped only if a family was added, which avoids a needless rebuild.
    if (!registerFonts({folder / "DFonts", folder / "Fonts"}).isEmpty()) FaceMatcher::dropFaces();
    return true;
}

// Returns the families of all the given files, including those registered earlier.
std::vector<std::string> registerFiles(const std::vector<std::string>& files) {
    static std::mutex guard;
    static std::map<std::string, std::vector<std::string>> registered;
    std::vector<std::string> added;
    if (!QGuiApplication::instance() || files.empty()) return added;
    {
        // Held while Qt loads the fonts, so two callers cannot add the same file twice.
        std::lock_guard hold(guard);
        for (const std::string& file : files) {
            auto it = registered.find(file);
            if (it == registered.end()) {
                std::vector<std::string> names;
                int id = QFontDatabase::addApplicationFont(QString::fromStdString(file));
                if (id >= 0)
                    for (const QString& f : QFontDatabase::applicationFontFamilies(id)) names.push_back(f.toStdString());
                // A file Qt refuses is recorded with no names and is not tried again in this run.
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

#pragma once
// Evidence of the typefaces a host application draws in, gathered ahead of the face matcher:
// the face earlier matches in the application settled on, the font files its processes (and
// their children and grandchildren) have mapped into memory, read from /proc, the fonts its
// program folder ships, and the known web font families named by its web font files (fetched
// when missing). Any thread; the caches have their own lock and are bounded (`loadedLimit`
// processes, `shippedLimit` folders).
#include <filesystem>
#include <optional>
#include <set>
#include <stop_token>
#include <string>
#include <sys/types.h>
#include <vector>

#include <QFont>

#include "Accessibility/FieldSnapshot.h"
#include "Screen/HostHints.h"

namespace moxel::HostFonts {

constexpr double loadedFreshness = 30;  // seconds of uptime
constexpr size_t loadedLimit = 256;     // processes remembered

// The children of a process and, depth permitting, theirs (at most 128 children a process).
std::vector<pid_t> descendants(pid_t pid, int depth);
// Up to 64 font files (.ttf, .otf, .ttc under a folder named fonts, in any case) mapped in
// the process, as the kernel names them.
std::set<std::string> mappedFontFiles(pid_t pid);
// The family names inside a font file (empty when it cannot be read).
std::vector<std::string> families(const std::string& fontFile);
// The names without repeats, first occurrences kept.
std::vector<std::string> unique(const std::vector<std::string>& names);
// The fonts an application ships in its folder (the folder of its program; Electron programs
// keep theirs in "resources/app.asar").
struct Shipped {
    std::vector<std::string> families;  // readable families, in order of discovery
    std::vector<std::string> webFiles;  // names of web-font files that could not be read
    std::vector<std::string> files;     // font files read (extracted copies for archived ones)
    bool operator==(const Shipped&) const = default;
};
constexpr size_t shippedLimit = 64;  // application folders remembered in memory

// The folder of the program a process runs, or nothing.
std::optional<std::filesystem::path> applicationFolder(pid_t pid);
// Scans an application folder once per run and per change: at most 40,000 items, 8 levels,
// hidden items, "node_modules", "Fonts", "DFonts" and ".lproj" folders left out, fonts of
// "app.asar" archives extracted under `support`/"Bundled". The result is registered for this
// process and stored in `support`/"shipped-fonts.json", reused while the folder's stamp holds
// and its files exist.
Shipped scan(const std::filesystem::path& folder, const std::filesystem::path& support);
// The usable faces in font files: their families' installed members drawing every letter.
std::vector<QFont> faces(const std::vector<std::string>& files);
// The faces an application folder ships and the names of its unreadable web font files.
struct ShippedFaces {
    std::vector<QFont> faces;
    std::vector<std::string> webFiles;
};
// One scan per folder per run, shared by every caller (a running scan is awaited).
ShippedFaces shippedFaces(const std::filesystem::path& folder, const std::filesystem::path& support);
// Starts the scan of the folder of the application a process runs in the background, so that
// the first suggestion there finds it done or under way. Returns at once.
void warm(pid_t pid, const std::filesystem::path& support);
// Whether the folder's scan was started in this run.
bool scanStarted(const std::filesystem::path& folder);
// Forgets this run's scans (in memory only; the stored ones stay), as a new run starts without them.
void forgetThisRun();
// The known families (installed, or known web font families) that web font file names stand for,
// without repeats.
std::vector<std::string> namedFamilies(const std::vector<std::string>& webFiles);
// The installed faces of each family in turn; a known web family without installed faces is
// fetched first.
// A stop request ends a wait for a download.
std::vector<QFont> facesOfFamilies(const std::vector<std::string>& families, std::stop_token stop = {});
// The families of the fonts mapped by the process and its descendants; read again when the
// cached answer is older than 30 s of `now` (uptime seconds).
std::vector<std::string> loadedFamilies(pid_t pid, double now);
// Candidate faces in order of evidence: loaded families (only when there are at most 4), the
// families of the faces the host ships, then the named web families; at most ten families
// contribute, with the shipped faces of that family or else its installed faces that draw every
// ASCII letter.
std::vector<QFont> evidence(const std::vector<QFont>& own, const std::vector<std::string>& loaded,
                            const std::vector<std::string>& named = {}, std::stop_token stop = {});
// What is known of the face the field is drawn in: nothing when the field names its face or
// family; the settled face of the application when its tally has settled; otherwise the
// evidence of the application's folder and processes.
HostHints hints(const FieldSnapshot& field, double now, std::stop_token stop = {});

}  // namespace moxel::HostFonts

namespace moxel::ApplicationFonts {
// Registers the fonts an application keeps in the "DFonts" and "Fonts" folders of its program
// folder, the first time the folder is given (at most 256 folders are remembered); answers
// whether this call registered them.
bool prepare(const std::filesystem::path& folder);
// Makes font files usable by this process (each file once) and drops the face matcher's pool so
// that their families join it; answers the families the files added.
std::vector<std::string> registerFiles(const std::vector<std::string>& files);
}  // namespace moxel::ApplicationFonts

/*
 * Works out what model files on disk cost, what a download still needs and which files can go,
 * then deletes them. Files are told apart by folder and digest together, and each deletion path
 * first gathers or checks those keys. removeSuperseded deletes files of builds older than a kept
 * one, while leftovers only reports files, and remove deletes one reported entry with the links to
 * it. A listing that failed is kept distinct from an empty one, because emptiness is what permits
 * a folder's removal.
 */
#include "Models/ModelCleanup.h"

#include <algorithm>
#include <map>
#include <set>
#include <system_error>

#include "Models/ModelFiles.h"
#include "Platform/Platform.h"
#include "Platform/SmallSeams.h"

namespace moxel {

namespace fs = std::filesystem;

namespace {

// rfind from position 0 can match only at the start, so the rest of the text is not searched.
bool startsWith(const std::string& text, const std::string& prefix) { return text.rfind(prefix, 0) == 0; }

bool endsWith(const std::string& text, const std::string& suffix) {
    return text.size() >= suffix.size() && text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// The folder is part of the key because the same digest in two repositories is two files on disk.
std::string blobKey(const BuiltInModel& file) { return ModelFiles::folderName(file) + "/" + file.sha256; }

bool isOwnFolder(const std::string& folder) { return startsWith(folder, ModelFiles::ownFolderPrefix); }

// An item is at the path, a link whose target is missing included.
bool itemAt(const fs::path& path) {
    std::error_code ec;
    return fs::exists(fs::symlink_status(path, ec));
}

// Every file of every complete build.
bool complete(const BuiltInModel& build, const fs::path& hub) {
    // Parts count as well: a build whose own file is there but whose draft part is missing is not
    // complete.
    for (const BuiltInModel& file : build.files())
        if (!ModelFiles::isInstalled(file, hub)) return false;
    return true;
}

// The size of a known file: its blob, else its partial file, else nothing.
std::optional<int64_t> sizeOnDisk(const BuiltInModel& file, const fs::path& hub) {
    // A finished blob wins, so the two sizes are never added together.
    if (auto blob = ModelFiles::byteCount(ModelFiles::blobPath(file, hub))) return blob;
    return ModelFiles::byteCount(ModelFiles::partialPath(file, hub));
}

// Suits loops that merely skip what they cannot read. Code that deletes a folder must test the
// optional itself, since here a failed listing looks empty.
std::vector<std::string> orEmpty(const std::optional<std::vector<std::string>>& names) {
    return names ? *names : std::vector<std::string>{};
}

}  // namespace

// Leftover ----------------------------------------------------------------------------------

std::string ModelCleanup::Leftover::id() const { return folder + "/" + blob; }

bool ModelCleanup::Leftover::shared() const { return !isOwnFolder(folder); }

// Seams -------------------------------------------------------------------------------------

std::optional<int64_t> ModelCleanup::platformFreeSpace(const Path& folder) {
    // Every failure ends as "unknown", which room treats as enough space.
    std::shared_ptr<DiskSpace> disk = Platform::disk();
    if (!disk) return std::nullopt;
    try {
        return disk->available(folder);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

std::optional<std::vector<std::string>> ModelCleanup::directoryListing(const Path& folder) {
    std::error_code ec;
    fs::file_status status = fs::symlink_status(folder, ec);
    // A missing folder is an empty list, while one that exists but cannot be read is nothing.
    if (!fs::exists(status)) return std::vector<std::string>{};
    fs::directory_iterator entries(folder, ec);
    if (ec) return std::nullopt;
    std::vector<std::string> names;
    for (fs::directory_iterator end; entries != end; entries.increment(ec)) {
        if (ec) return std::nullopt;
        names.push_back(entries->path().filename().string());
    }
    // An iterator that fails while advancing becomes the end iterator, so the loop stops before
    // its own check. Without this line a partial listing would pass for a full one.
    if (ec) return std::nullopt;
    std::sort(names.begin(), names.end());
    return names;
}

// Capitals are refused, so a name with upper-case hexadecimal digits does not count as a digest.
bool ModelCleanup::isDigest(const std::string& text) {
    if (text.size() != 64) return false;
    return std::all_of(text.begin(), text.end(), [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

// Counting ----------------------------------------------------------------------------------

std::optional<BuiltInModel> ModelCleanup::newest(const BuiltInModel& model, const Path& hub) {
    std::optional<BuiltInModel> firstComplete;
    // builds() starts with the current build, so the first complete one that is not withdrawn is
    // the newest. If the current build is incomplete, the next is complete but withdrawn and the
    // third is complete, the third is returned. The withdrawn one is the answer only when nothing
    // better is complete.
    for (const BuiltInModel& build : model.builds()) {
        if (!complete(build, hub)) continue;
        if (!build.isWithdrawn()) return build;
        if (!firstComplete) firstComplete = build;
    }
    return firstComplete;
}

int64_t ModelCleanup::bytesToFetch(const BuiltInModel& model, const Path& hub) {
    int64_t sum = 0;
    for (const BuiltInModel& file : model.files()) {
        if (ModelFiles::isInstalled(file, hub)) continue;
        // A 1,000-byte file with 400 bytes fetched adds 600. The floor of zero keeps a partial
        // file longer than expected from reducing what the other files need.
        sum += std::max<int64_t>(0, file.bytes - ModelFiles::partialBytes(file, hub));
    }
    return sum;
}

std::vector<BuiltInModel> ModelCleanup::countedFiles(const BuiltInModel& model,
                                                     const std::optional<BuiltInModel>& besides) {
    std::set<std::string> had;
    // Files are matched by digest alone here, whatever their folder, so a part shared with
    // `besides` does not count towards the download.
    if (besides)
        for (const BuiltInModel& file : besides->files()) had.insert(file.sha256);
    std::vector<BuiltInModel> counted;
    for (const BuiltInModel& file : model.files())
        if (!had.count(file.sha256)) counted.push_back(file);
    return counted;
}

ModelCleanup::Count ModelCleanup::downloadCount(const BuiltInModel& model,
                                                const std::optional<BuiltInModel>& besides, const Path& hub) {
    Count count;
    for (const BuiltInModel& file : countedFiles(model, besides)) {
        count.have += ModelFiles::keptBytes(file, hub);
        count.whole += file.bytes;
    }
    return count;
}

ModelCleanup::Room ModelCleanup::room(const BuiltInModel& model, const Path& hub, const FreeSpace& free) {
    Room room;
    // The spare bytes are added even when nothing is left to fetch.
    room.needed = bytesToFetch(model, hub) + ModelFiles::spareBytes;
    // The hub folder may not exist yet: its nearest existing ancestor stands for its volume.
    Path probe = hub;
    auto exists = [](const Path& path) {
        std::error_code ec;
        return fs::exists(path, ec);
    };
    // For a hub at /a/b/c where only /a exists, the probe climbs to /a. The component count and
    // the parent test both end the climb at a root or a bare relative name.
    while (!exists(probe) && std::distance(probe.begin(), probe.end()) >= 2) {
        Path parent = probe.parent_path();
        if (parent == probe) break;
        probe = parent;
    }
    room.free = free ? free(probe) : std::nullopt;
    // Unknown free space counts as fitting, so a failed measurement does not stop a download.
    room.fits = !room.free || *room.free >= room.needed;
    return room;
}

// Superseded builds -------------------------------------------------------------------------

bool ModelCleanup::present(const BuiltInModel& file, const Path& hub) {
    return itemAt(ModelFiles::snapshotPath(file, hub)) || itemAt(ModelFiles::blobPath(file, hub)) ||
           itemAt(ModelFiles::partialPath(file, hub));
}

std::vector<BuiltInModel> ModelCleanup::removeSuperseded(const BuiltInModel& model, const BuiltInModel& keeping,
                                                         bool onlyWithdrawn, const Path& hub) {
    std::vector<BuiltInModel> builds = model.builds();
    const std::string kept = keeping.buildKey();
    auto found = std::find_if(builds.begin(), builds.end(), [&](const BuiltInModel& b) { return b.buildKey() == kept; });
    // Nothing is deleted when the kept build is not one of this model's builds, or when it is the
    // oldest.
    if (found == builds.end() || std::next(found) == builds.end()) return {};

    // Protects the files of the kept build and of every newer one. With builds C, B, A from newest
    // to oldest and B kept, a part that A shares with C or B stays, and only files peculiar to A
    // go.
    std::set<std::string> protectedKeys;
    for (auto build = builds.begin(); build != std::next(found); ++build)
        for (const BuiltInModel& file : build->files()) protectedKeys.insert(blobKey(file));

    std::vector<BuiltInModel> deleted;
    std::set<std::string> deletedKeys;
    for (auto build = std::next(found); build != builds.end(); ++build) {
        if (onlyWithdrawn && !build->isWithdrawn()) continue;
        for (const BuiltInModel& file : build->files()) {
            // Folders without the own prefix may serve other programs, so their files are left
            // alone.
            if (!isOwnFolder(ModelFiles::folderName(file))) continue;
            std::string key = blobKey(file);
            // Two old builds can share a part; the second set makes sure it is removed and
            // reported once.
            if (protectedKeys.count(key) || deletedKeys.count(key)) continue;
            if (!present(file, hub)) continue;
            ModelFiles::remove(file, hub);
            deletedKeys.insert(key);
            deleted.push_back(file);
        }
    }
    return deleted;
}

// Leftovers ---------------------------------------------------------------------------------

std::vector<ModelCleanup::Leftover> ModelCleanup::leftovers(const std::vector<BuiltInModel>& among,
                                                            const std::vector<BuiltInModel>& inUse, const Path& hub,
                                                            const Listing& list) {
    // Only current files of both lists are spared. A caller that still runs an earlier build has
    // to pass that build in `inUse`, or its files may be reported.
    std::set<std::string> used;
    for (const std::vector<BuiltInModel>* models : {&among, &inUse})
        for (const BuiltInModel& model : *models)
            for (const BuiltInModel& file : model.files()) used.insert(blobKey(file));

    std::vector<Leftover> answer;
    std::set<std::string> answered;
    // Adds a file at most once, and only if it is on disk and unused. The first call for a key
    // settles its name and kind.
    auto consider = [&](const BuiltInModel& file, Leftover::Kind kind) {
        std::string key = blobKey(file);
        if (used.count(key) || answered.count(key)) return;
        std::optional<int64_t> size = sizeOnDisk(file, hub);
        if (!size) return;
        answer.push_back(Leftover{file.name, kind, ModelFiles::folderName(file), file.sha256, *size});
        answered.insert(key);
    };

    // Known records go before the folder scan, so a retired or earlier file keeps its proper name
    // and kind, and the scan then skips its key.
    for (const BuiltInModel& record : BuiltInModel::retired()) consider(record, Leftover::Kind::retired);
    for (const BuiltInModel& model : among) {
        std::vector<BuiltInModel> builds = model.builds();
        // Index 0 is the model's current build, so the earlier ones start at 1.
        for (size_t i = 1; i < builds.size(); ++i)
            for (const BuiltInModel& file : builds[i].files()) consider(file, Leftover::Kind::earlierBuild);
    }

    std::map<std::string, std::string> names;
    // emplace keeps the first name when several models share a folder.
    for (const BuiltInModel& model : among) names.emplace(ModelFiles::folderName(model), model.name);

    Listing lister = list ? list : Listing(directoryListing);
    for (const std::string& folder : orEmpty(lister(hub))) {
        if (!isOwnFolder(folder)) continue;
        const Path blobs = hub / folder / "blobs";
        for (const std::string& entry : orEmpty(lister(blobs))) {
            // The suffix ".incomplete" has 11 characters. In a sorted listing the finished blob
            // precedes its partial file, so when both exist the blob's size is reported and the
            // partial is skipped.
            std::string digest = endsWith(entry, ".incomplete") ? entry.substr(0, entry.size() - 11) : entry;
            if (!isDigest(digest)) continue;
            std::string key = folder + "/" + digest;
            if (used.count(key) || answered.count(key)) continue;
            std::optional<int64_t> size = ModelFiles::byteCount(blobs / entry);
            if (!size) continue;
            auto name = names.find(folder);
            answer.push_back(Leftover{name != names.end() ? name->second : folder, Leftover::Kind::unrecognised,
                                      folder, digest, *size});
            answered.insert(key);
        }
    }

    // Largest first; equal sizes are ordered by id, which is unique here, so the order is the same
    // on each run.
    std::sort(answer.begin(), answer.end(), [](const Leftover& a, const Leftover& b) {
        if (a.bytes != b.bytes) return a.bytes > b.bytes;
        return a.id() > b.id();
    });
    return answer;
}

void ModelCleanup::remove(const Leftover& leftover, const Path& hub, const Listing& list) {
    const std::string& folder = leftover.folder;
    // Both names become part of paths that are deleted, so each must be a single plain component;
    // otherwise the call returns without touching anything.
    if (!startsWith(folder, "models--") || folder.find('/') != std::string::npos ||
        folder.find("..") != std::string::npos || !isDigest(leftover.blob))
        return;
    Listing lister = list ? list : Listing(directoryListing);

    const Path repository = hub / folder;
    const Path blobs = repository / "blobs";
    const Path blob = blobs / leftover.blob;
    const Path partial = blobs / (leftover.blob + ".incomplete");
    // itemAt also sees a link whose target is gone. These removals throw on failure, which leaves
    // the snapshot links in place.
    if (itemAt(blob)) fs::remove(blob);
    if (itemAt(partial)) fs::remove(partial);

    const Path snapshots = repository / "snapshots";
    // The leading slash makes the whole last component match, as in "../../blobs/<digest>".
    const std::string suffix = "/" + leftover.blob;
    for (const std::string& revision : orEmpty(lister(snapshots))) {
        const Path revisionFolder = snapshots / revision;
        for (const std::string& item : orEmpty(lister(revisionFolder))) {
            const Path path = revisionFolder / item;
            std::error_code ec;
            // The blob is already gone, so its links dangle and must be examined without following
            // them. Regular files in the folder are kept.
            if (!fs::is_symlink(fs::symlink_status(path, ec))) continue;
            Path target = fs::read_symlink(path, ec);
            if (ec) continue;
            if (endsWith(target.string(), suffix)) fs::remove(path);
        }
        std::error_code ec;
        // A revision entry that is itself a link is not treated as a folder to tidy.
        if (!fs::is_directory(fs::symlink_status(revisionFolder, ec))) continue;
        // Only a folder seen to be empty, or to hold nothing but the model's notice, goes.
        std::optional<std::vector<std::string>> left = lister(revisionFolder);
        if (!left) continue;
        if (left->empty()) {
            fs::remove(revisionFolder);
        } else if (*left == std::vector<std::string>{"NOTICE"}) {
            fs::remove(revisionFolder / "NOTICE");
            fs::remove(revisionFolder);
        }
    }

    // The repository goes only when its blobs folder is seen to be empty: a folder that cannot
    // be listed may still hold files other models use.
    std::optional<std::vector<std::string>> remaining = lister(blobs);
    std::error_code ec;
    // Another blob or partial file in the listing keeps the whole repository. The default listing
    // reports a missing blobs folder as empty, so such a repository goes too, but one that is a
    // link stays.
    if (remaining && remaining->empty() && fs::is_directory(fs::symlink_status(repository, ec)))
        fs::remove_all(repository);
}

}  // namespace moxel

#pragma once
// Counting, measuring and cleaning the model files in the hub cache: what a download still
// needs, whether the disk has room for it, which complete build on disk counts as a model's
// newest, the files of builds that a newer installed build has superseded, and model files
// that nothing uses any more (leftovers).
//
// Clean-up deletes only in the maker's own repository folders (ModelFiles::ownFolderPrefix);
// leftovers in other owners' folders are answered flagged `shared` and go only when the user
// removes them one by one.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "Models/BuiltInModel.h"

namespace moxel {

class ModelCleanup {
public:
    ModelCleanup() = delete;
    using Path = std::filesystem::path;

    // One model file in the cache that no model uses.
    struct Leftover {
        enum class Kind { retired, earlierBuild, unrecognised };

        // A model's display name, or the folder name when no model claims the folder.
        std::string name;
        Kind kind = Kind::unrecognised;
        // The repository folder directly under the hub folder (models--owner--name).
        std::string folder;
        // The file's digest, the name of its blob.
        std::string blob;
        // Size on disk of the blob or of its partial file.
        int64_t bytes = 0;

        // folder "/" blob.
        std::string id() const;
        // True in another owner's repository folder, where other programs may use the file too.
        bool shared() const;

        bool operator==(const Leftover&) const = default;
    };

    struct Count {
        int64_t have = 0;
        int64_t whole = 0;
        bool operator==(const Count&) const = default;
    };

    struct Room {
        int64_t needed = 0;
        std::optional<int64_t> free;
        bool fits = true;
        bool operator==(const Room&) const = default;
    };

    // Free bytes of the volume of a folder, or nothing when unknown.
    using FreeSpace = std::function<std::optional<int64_t>(const Path& folder)>;
    // The names in a folder, or nothing when it cannot be listed. A folder that does not exist
    // lists as empty.
    using Listing = std::function<std::optional<std::vector<std::string>>(const Path& folder)>;

    // Platform::disk(); nothing when it is absent or its lookup fails.
    static std::optional<int64_t> platformFreeSpace(const Path& folder);
    static std::optional<std::vector<std::string>> directoryListing(const Path& folder);

    // The first complete build that is not withdrawn, else the first complete build, else nothing.
    static std::optional<BuiltInModel> newest(const BuiltInModel& model, const Path& hub);
    // Bytes still to download for the model and its parts.
    static int64_t bytesToFetch(const BuiltInModel& model, const Path& hub);
    // The model's files less those whose digest one of `besides`' files has.
    static std::vector<BuiltInModel> countedFiles(const BuiltInModel& model,
                                                  const std::optional<BuiltInModel>& besides);
    // Bytes on disk and bytes in all over the counted files.
    static Count downloadCount(const BuiltInModel& model, const std::optional<BuiltInModel>& besides,
                               const Path& hub);
    // Bytes to fetch plus the headroom, against the free space of the volume the hub is (or
    // will be) on. An unknown free space fits.
    static Room room(const BuiltInModel& model, const Path& hub, const FreeSpace& free = platformFreeSpace);

    // Deletes the files of the builds after `keeping` (only withdrawn ones when `onlyWithdrawn`),
    // in the maker's own folders, sparing every file the kept and newer builds use. Answers the
    // files deleted, in order. Throws the first failing deletion's error.
    static std::vector<BuiltInModel> removeSuperseded(const BuiltInModel& model, const BuiltInModel& keeping,
                                                      bool onlyWithdrawn, const Path& hub);

    // Model files that neither the models of `among` nor the builds of `inUse` use: files of
    // retired models, of earlier builds, and unnamed digest blobs in the maker's own folders.
    // Largest first; equal sizes by id, descending.
    static std::vector<Leftover> leftovers(const std::vector<BuiltInModel>& among,
                                           const std::vector<BuiltInModel>& inUse, const Path& hub,
                                           const Listing& list = directoryListing);

    // Deletes a leftover's blob, partial file and links, the revision folders that empties, and
    // the repository folder when its blobs folder is then listed empty. A leftover naming a
    // place outside a repository folder is ignored. Throws the first failing deletion's error.
    static void remove(const Leftover& leftover, const Path& hub, const Listing& list = directoryListing);

    // Whether anything of the file (snapshot, blob, partial file; dangling links included) is in the cache.
    static bool present(const BuiltInModel& file, const Path& hub);
    // Exactly 64 lower-case hexadecimal digits.
    static bool isDigest(const std::string& text);
};

}  // namespace moxel

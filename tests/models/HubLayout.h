#pragma once
// Lays model files out in a test hub folder without their content: blobs and partial files are
// sparse files of the right size, snapshots are links into the blobs, as hub tools make them.
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "Models/BuiltInModel.h"
#include "Models/ModelFiles.h"

namespace moxel::test {

namespace layout {


// A digest made of one repeated hexadecimal digit.
inline std::string digest(char c) { return std::string(64, c); }

inline void sparse(const std::filesystem::path& path, int64_t size) {
    std::filesystem::create_directories(path.parent_path());
    { std::ofstream out(path, std::ios::binary | std::ios::trunc); }
    std::filesystem::resize_file(path, static_cast<uintmax_t>(size));
}

// A file record in `repository` with a digest of repeated `c`.
inline BuiltInModel file(const std::string& id, const std::string& repository, char c, int64_t bytes) {
    BuiltInModel model;
    model.id = id;
    model.name = id + " name";
    model.repository = repository;
    model.sha256 = digest(c);
    model.revision = std::string(40, c);
    model.file = id + ".gguf";
    model.bytes = bytes;
    return model;
}

inline ModelBuild buildOf(const BuiltInModel& file) {
    ModelBuild build;
    build.revision = file.revision;
    build.file = file.file;
    build.bytes = file.bytes;
    build.sha256 = file.sha256;
    build.source = file.source;
    return build;
}

// The whole blob (of `size`, the file's size unless given) and its snapshot link.
inline void install(const BuiltInModel& file, const std::filesystem::path& hub, std::optional<int64_t> size = std::nullopt) {
    sparse(ModelFiles::blobPath(file, hub), size.value_or(file.bytes));
    std::filesystem::path snapshot = ModelFiles::snapshotPath(file, hub);
    std::filesystem::create_directories(snapshot.parent_path());
    std::error_code ec;
    std::filesystem::remove(snapshot, ec);
    std::filesystem::create_symlink(std::filesystem::path("../../blobs") / file.sha256, snapshot);
}

inline void installAll(const BuiltInModel& model, const std::filesystem::path& hub) {
    for (const BuiltInModel& each : model.files()) install(each, hub);
}

inline void partial(const BuiltInModel& file, const std::filesystem::path& hub, int64_t size) {
    sparse(ModelFiles::partialPath(file, hub), size);
}

inline bool itemAt(const std::filesystem::path& path) {
    std::error_code ec;
    return std::filesystem::exists(std::filesystem::symlink_status(path, ec));
}

}  // namespace layout

}  // namespace moxel::test

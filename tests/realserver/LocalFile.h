#pragma once
// A catalogue record moved onto a model file of one's own: the file is used where it lies, and
// every server option of the record stays.
#include <filesystem>

#include "Models/BuiltInModel.h"
#include "Models/ExtensionModels.h"

namespace moxel::test::realserver {

inline BuiltInModel onLocalFile(BuiltInModel record, const std::filesystem::path& file) {
    const BuiltInModel local = ExtensionModels::trial(file);
    record.id = local.id;
    record.repository = local.repository;
    record.revision = local.revision;
    record.file = local.file;
    record.bytes = local.bytes;
    record.sha256 = local.sha256;
    return record;
}

}  // namespace moxel::test::realserver

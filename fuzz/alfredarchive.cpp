// Alfred snippet collections (hostile: zip archives the user picks), unpacked in memory: the JSON
// entries within their bounds, or a refusal.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "Errors/ExtensionError.h"
#include "Imports/TemplateImport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view archive(reinterpret_cast<const char*>(data), size);
    try {
        const auto files = moxel::TemplateImport::alfredCollection(archive);
        std::size_t unpacked = 0;
        for (const auto& file : files) {
            if (file.size() > 5'000'000) __builtin_trap();
            unpacked += file.size();
        }
        if (unpacked > 16 * 1024 * 1024) __builtin_trap();
    } catch (const moxel::ExtensionError&) {
    }
    return 0;
}

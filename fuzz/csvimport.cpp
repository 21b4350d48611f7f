// Spreadsheet exports (hostile: any file the user picks): rows and cells, then the snippets with
// their brace placeholders converted.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "Imports/TemplateImport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto rows = moxel::TemplateImport::parseCSV(text);
    std::size_t cells = 0;
    for (const auto& row : rows) {
        if (row.empty()) __builtin_trap();
        for (const auto& cell : row) cells += cell.size();
    }
    // A cell holds bytes of the input and no more.
    if (cells > size) __builtin_trap();
    const auto converted = moxel::TemplateImport::csv(text);
    if (converted.items.size() > rows.size()) __builtin_trap();
    return 0;
}

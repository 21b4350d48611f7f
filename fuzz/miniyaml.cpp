// Espanso match files (hostile: any file the user picks) through the small YAML reader: it never
// fails, and where it stopped is a line of the document.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "Imports/MiniYAML.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto reading = moxel::MiniYAML::read(text);
    if (reading.stoppedAt) {
        const auto lines = static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')) + 1;
        if (*reading.stoppedAt == 0 || *reading.stoppedAt > lines) __builtin_trap();
    }
    return 0;
}

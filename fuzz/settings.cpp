// Settings files (the user's and the administrator's): reading, and writing back what was read.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "Platform/FilePreferences.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using moxel::FilePreferences;
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    FilePreferences::Contents contents = FilePreferences::decode(bytes);
    // What was read is written back in the tagged form and reads again the same.
    const std::string text = FilePreferences::encode(contents.values);
    FilePreferences::Contents again = FilePreferences::decode(text);
    if (again.state == FilePreferences::Contents::State::damaged) __builtin_trap();
    for (const auto& [key, value] : again.values)
        if (!contents.values.contains(key)) __builtin_trap();
    return 0;
}

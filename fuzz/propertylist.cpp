// Property lists of an import (XML or binary, hostile: any file the user picks): read into a
// value, or refused. A binary list names objects by reference and may name one many times, so
// what it expands to must stay within the reader's bound.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "Imports/PropertyList.h"

namespace {

// The bytes of text in the value and the count of values, stopping once past the bound.
void weigh(const nlohmann::json& value, std::size_t& bytes, std::size_t& values) {
    ++values;
    if (value.is_string()) bytes += value.get_ref<const std::string&>().size();
    if (!value.is_structured()) return;
    for (auto it = value.begin(); it != value.end(); ++it) {
        if (value.is_object()) bytes += it.key().size();
        weigh(*it, bytes, values);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const auto value = moxel::PropertyListReader::parse(bytes);
    if (!value) return 0;
    std::size_t text = 0;
    std::size_t values = 0;
    weigh(*value, text, values);
    // Base64 of data may take 4 bytes for 3; nothing expands past the bound of 32 MB.
    if (text > 32'000'000 || values > 1'000'000) __builtin_trap();
    return 0;
}

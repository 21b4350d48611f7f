// vCard text of the user's contact card file: the first card read into details, and its photo.
#include <cstddef>
#include <cstdint>
#include <set>
#include <string>

#include "Linux/VCardContactCards.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using moxel::VCardContactCards;
    static const std::set<std::string> keys = {"name", "first", "email", "phone", "company", "role", "address", "website"};
    const std::string text(reinterpret_cast<const char*>(data), size);
    // A photo is never larger than the text it was decoded from.
    if (auto photo = VCardContactCards::photo(text); photo && (photo->empty() || photo->size() > size)) __builtin_trap();
    auto card = VCardContactCards::read(text);
    if (!card) return 0;
    // Only the known details, each non-empty and trimmed.
    for (const auto& [key, value] : *card) {
        if (!keys.count(key) || value.empty()) __builtin_trap();
        if (std::string(" \t\r\n").find(value.front()) != std::string::npos) __builtin_trap();
        if (std::string(" \t\r\n").find(value.back()) != std::string::npos) __builtin_trap();
    }
    return 0;
}

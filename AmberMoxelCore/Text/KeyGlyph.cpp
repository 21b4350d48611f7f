#include "Text/KeyGlyph.h"

namespace moxel {

std::string KeyGlyph::plain(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    std::size_t start = 0;
    for (auto at = text.find(globe); at != std::string_view::npos; at = text.find(globe, start)) {
        out.append(text.substr(start, at - start));
        out.append("the Globe key");
        start = at + globe.size();
    }
    out.append(text.substr(start));
    return out;
}

}  // namespace moxel

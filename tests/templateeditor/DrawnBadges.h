#pragma once
// A badged text written out for comparing in a test.
#include <string>

#include "TemplateEditing/BadgedText.h"

namespace moxel::editortest {

// The text with each badge drawn as [written].
inline std::string drawn(const BadgedText& text) {
    std::string out;
    for (int64_t i = 0; i < text.length(); ++i) {
        if (auto badge = text.badge(i)) out += "[" + writtenOf(*badge) + "]";
        else out += utf8(text.characters().substr(static_cast<std::size_t>(i), 1));
    }
    return out;
}

}  // namespace moxel::editortest

#pragma once
// The ids of a list of picker entries, for comparing in a test.
#include <string>
#include <vector>

#include "Templates/FieldPicker.h"

namespace moxel::editortest {

inline std::vector<std::string> ids(const std::vector<PickItem>& items) {
    std::vector<std::string> out;
    for (const auto& item : items) out.push_back(item.id());
    return out;
}

}  // namespace moxel::editortest

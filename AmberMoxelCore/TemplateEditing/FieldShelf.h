#pragma once
// The Fields shelf's list: the schema's groups with the fields a search finds, for the writer's
// own detail keys. The order of groups and fields never follows the match. Pure; any thread.
#include <string>
#include <string_view>
#include <vector>

#include "Templates/FieldPicker.h"

namespace moxel::FieldShelf {

// FieldPicker::groups(own), each keeping the fields FieldPicker::rank finds for `query`; groups
// left without fields are dropped.
std::vector<FieldPicker::Group> groups(const std::vector<std::string>& own, std::string_view query);
// What a chip's drag carries: "${" + name + "}".
std::string dragged(const TemplateField& field);

}  // namespace moxel::FieldShelf

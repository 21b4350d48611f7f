/*
 * Narrows the picker's groups to the fields that FieldPicker::rank finds, and writes a field as
 * snippet source for a drag.
 */
#include "TemplateEditing/FieldShelf.h"

#include "Templates/Snippet.h"

namespace moxel::FieldShelf {

std::vector<FieldPicker::Group> groups(const std::vector<std::string>& own, std::string_view query) {
    std::vector<FieldPicker::Group> out;
    for (auto& group : FieldPicker::groups(own)) {
        std::vector<TemplateField> kept;
        for (auto& field : group.fields)
            if (FieldPicker::rank(PickItem::field(field), query)) kept.push_back(std::move(field));
        if (kept.empty()) continue;
        // Matching fields were moved into kept, so the whole vector is replaced and no moved-from
        // field remains.
        group.fields = std::move(kept);
        out.push_back(std::move(group));
    }
    return out;
}

std::string dragged(const TemplateField& field) { return Snippet::Field(field.name).source(); }

}  // namespace moxel::FieldShelf

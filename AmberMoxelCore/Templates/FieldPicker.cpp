#include "Templates/FieldPicker.h"

#include "Templates/TemplateFields.h"
#include "Text/TemplateText.h"

namespace moxel {

std::string FieldPicker::shortened(std::string_view text) {
    std::string joined;
    for (const auto& line : templatetext::lines(text)) {
        if (!joined.empty()) joined += ' ';
        joined += line;
    }
    auto characters = templatetext::characters(joined);
    if (characters.size() <= 24) return joined;
    return templatetext::joined(characters, 0, 23) + "\u2026";
}

FieldPicker::Chip FieldPicker::chip(const Snippet::Field& field) {
    Chip chip;
    if (auto day = field.day()) {
        auto characters = templatetext::characters(*day);
        chip.words = characters.empty() ? *day
                                        : templatetext::uppercased(characters[0], "") +
                                              templatetext::joined(characters, 1, characters.size());
    } else if (auto known = TemplateFields::list().field(field.name)) {
        chip.words = known->label;
    } else {
        chip.words = field.name;
    }
    if (field.choices && !field.choices->empty()) chip.aside = "or " + shortened(field.choices->front());
    else if (field.fallback) chip.aside = field.fallback->empty() ? std::string("or nothing") : "or " + shortened(*field.fallback);
    return chip;
}

}  // namespace moxel

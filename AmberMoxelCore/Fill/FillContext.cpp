/*
 * Prepares the texts a model may read: bounded trims and shortens them, while sources lists them
 * as they stand.
 */
#include "Fill/FillContext.h"

#include "Text/TemplateText.h"

namespace moxel {

namespace {

std::string firstCharacters(const std::string& text, std::size_t limit) {
    auto characters = templatetext::characters(text);
    if (characters.size() <= limit) return text;
    return templatetext::joined(characters, 0, limit);
}

std::string lastCharacters(const std::string& text, std::size_t limit) {
    auto characters = templatetext::characters(text);
    if (characters.size() <= limit) return text;
    return templatetext::joined(characters, characters.size() - limit, characters.size());
}

}  // namespace

FillContext FillContext::bounded() const {
    auto trim = [](const std::string& text) { return templatetext::trimWhiteSpaceAndLineBreaks(text); };
    // Trimmed first, so outer white space uses up none of the limit. The note keeps its end, the
    // part next to the template. The values must follow the order in which the fields are
    // declared.
    return FillContext{lastCharacters(trim(note), noteLimit), firstCharacters(trim(after), afterLimit),
                       firstCharacters(trim(screen), screenLimit), firstCharacters(trim(clipboard), clipboardLimit)};
}

std::vector<std::string> FillContext::sources() const { return {note, after, screen, clipboard}; }

}  // namespace moxel

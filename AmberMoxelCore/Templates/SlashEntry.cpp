#include "Templates/SlashEntry.h"

#include "Platform/Graphemes.h"
#include "Templates/TemplateMarkup.h"
#include "Text/TemplateText.h"

namespace moxel::SlashMenu {

std::string searchable(std::string_view text) {
    std::string folded = templatetext::folded(templatetext::lowercased(text));
    std::string out;
    std::string word;
    auto flush = [&] {
        if (!word.empty()) out += " " + word;
        word.clear();
    };
    for (auto c : templatetext::characters(folded)) {
        if (templatetext::isLetterOrNumberScalar(templatetext::firstScalar(c))) word += c;
        else flush();
    }
    flush();
    return out.empty() ? " " : out;
}

bool isCodeApp(const std::optional<std::string>& app) {
    return app && (TemplateFormats::codeEditors().count(*app) > 0 || TemplateFormats::jetbrainsApps().count(*app) > 0);
}

}  // namespace moxel::SlashMenu

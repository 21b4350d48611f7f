/*
 * Supports the shortcut form with plain functions that filter typed text, word the reminder and
 * pass the shortcut on to the store for its verdict.
 */
#include "TemplateEditing/ShortcutForm.h"

#include "TemplateStore/TemplateStore.h"
#include "Text/TemplateText.h"

namespace moxel {

std::string ShortcutForm::allowed(const std::string& typed) {
    std::string out;
    std::size_t kept = 0;
    const auto lower = templatetext::lowercased(typed);
    for (auto character : templatetext::characters(lower)) {
        if (kept == 40) break;
        // The size is in bytes, so characters outside ASCII are dropped whole.
        if (character.size() != 1) continue;
        char c = character[0];
        bool fits = (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-';
        if (!fits) continue;
        out += c;
        // Only characters that are kept count towards the 40, so "My Sig!" gives "mysig" and uses
        // five.
        ++kept;
    }
    return out;
}

std::string ShortcutForm::reminder(const std::string& prefix, const std::string& trigger) {
    return "Lower case letters, digits and hyphens. Type " + prefix + (trigger.empty() ? std::string("name") : trigger) +
           " anywhere, then Tab.";
}

std::optional<std::string> ShortcutForm::problem(const TemplateStore& store, const std::string& trigger,
                                                 const std::optional<std::string>& saved) {
    if (trigger.empty()) return std::nullopt;
    // The fixed "x" fills the place of the template's text, which this form is not given.
    return store.problem(trigger, "x", saved);
}

}  // namespace moxel

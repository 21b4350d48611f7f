#pragma once
// The template editor's shortcut form, without its view: what a typed or pasted shortcut keeps,
// the reminder of how it is used and the store's verdict on it. Pure but for the store's check.
#include <optional>
#include <string>

namespace moxel {

class TemplateStore;

namespace ShortcutForm {

// Lower-cased; only ASCII letters, digits and "-" kept; at most 40 characters.
std::string allowed(const std::string& typed);
// "Lower case letters, digits and hyphens. Type ;name anywhere, then Tab."
std::string reminder(const std::string& prefix, const std::string& trigger);
// None while the shortcut is empty; else the store's sentence for it, the template's own stored
// shortcut excepted.
std::optional<std::string> problem(const TemplateStore& store, const std::string& trigger,
                                   const std::optional<std::string>& saved);

}  // namespace ShortcutForm
}  // namespace moxel

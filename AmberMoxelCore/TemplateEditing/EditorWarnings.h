#pragma once
// What the template editor warns of under the text: blanks glued to words (with the fix that
// puts the spaces in), faults in choices and optional parts, and an own template that says
// nearly the same. Each is computed afresh from the draft's text.
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "Templates/Template.h"

namespace moxel::EditorWarnings {

struct Glued {
    std::string sentence;
    std::string button;  // "Add a space" or "Add spaces"
    bool operator==(const Glued&) const = default;
};
std::optional<Glued> glued(const std::string& text);
std::optional<std::string> choices(const std::string& text);
// "Much like ;hello, which you already have." for the first own template nearly the same.
std::optional<std::string> duplicate(const std::string& text, const std::vector<Template>& mine,
                                     const std::string& excluding, const std::string& prefix,
                                     const std::function<std::set<std::string>(const Template&)>& words);

}  // namespace moxel::EditorWarnings

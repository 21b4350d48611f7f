#pragma once
// The foot of a template's page: its numbered blanks, each named and described, with the note on
// how they get filled, and the try button's caption. Pure readings of a template.
#include <optional>
#include <string>
#include <vector>

#include "Templates/Snippet.h"
#include "Templates/Template.h"

namespace moxel::TemplatePageFoot {

// The words on a blank's chip: its first option, else its fallback, lines joined; "blank N" when
// that leaves nothing.
std::string name(const Snippet::Hole& hole);
// What goes in a blank: the template's own hint for it, else what its kind says; nothing for text.
std::optional<std::string> described(const Snippet::Hole& hole, const Template& t);
// The same, by the blank's kind alone.
std::optional<std::string> kind(const Snippet::Hole& hole, const Template& t);
// "Moxel fills them from what you’re replying to" for a reply, else "The card asks for them when you type it".
std::string note(const Template& t);
// "Opens Write with ;sig typed, …" for the try button.
std::string caption(const std::string& prefix, const std::string& trigger, bool blanks);
// The template's numbered blanks, in order.
std::vector<Snippet::Hole> blanks(const Template& t);

}  // namespace moxel::TemplatePageFoot

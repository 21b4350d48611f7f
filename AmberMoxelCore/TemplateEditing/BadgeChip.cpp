/*
 * Works out what is drawn and spoken for a badge. The badge's variant picks the path: a numbered
 * token takes its words mostly from BlankBadge::title, a known field from FieldPicker::chip, and
 * an unknown field shows its own name outlined. A flag changes the drawn style only for marks of
 * optional parts and for known fields. The space beside a badge is settled apart from this: room()
 * gives the amount and margins() the sides that get it.
 */
#include "TemplateEditing/BadgeChip.h"

#include "Templates/FieldPicker.h"
#include "Templates/TemplateFields.h"
#include "Text/TemplateText.h"

namespace moxel {

namespace {

// The space goes in only once there is some text, so leading empty lines add nothing; an empty
// line between "a" and "b" leaves two spaces.
std::string foldedLines(const std::string& text) {
    std::string out;
    for (const auto& line : templatetext::lines(text)) {
        if (!out.empty()) out += ' ';
        out += line;
    }
    return out;
}

}  // namespace

std::string BadgeChip::shortened(const std::string& text) {
    auto folded = foldedLines(text);
    if (folded.empty()) return "choice";
    auto characters = templatetext::characters(folded);
    // Counts characters, not bytes: 48 pass whole, while 49 become 47 and the ellipsis, which is
    // 48 again.
    if (characters.size() <= 48) return folded;
    return templatetext::joined(characters, 0, 47) + "\u2026";
}

BadgeChip BadgeChip::of(const Snippet::Token& token, bool flagged) {
    using Kind = Snippet::Token::Kind;
    BadgeChip chip;
    auto markStyle = flagged ? Style::outlined : Style::plain;
    switch (token.kind) {
    case Kind::blank: chip.words = BlankBadge::title(token, 48); break;
    case Kind::choice:
        // The first option stands for the whole choice. Without options the title falls back to
        // "Choice N".
        chip.words = token.options && !token.options->empty() ? shortened(token.options->front()) : BlankBadge::title(token, 28);
        chip.symbol = "list.bullet";
        break;
    case Kind::caret:
        chip.words = "Caret";
        chip.symbol = "text.cursor";
        chip.style = Style::dashed;
        break;
    case Kind::when:
    case Kind::orWhen:
        chip.words = BlankBadge::title(token, 48);
        chip.symbol = "arrow.triangle.branch";
        chip.style = markStyle;
        break;
    // An end mark has no words, so its symbol is all that shows.
    case Kind::end:
        chip.symbol = "arrow.triangle.merge";
        chip.style = markStyle;
        break;
    }
    return chip;
}

BadgeChip BadgeChip::of(const ValueCell& cell) {
    auto words = FieldPicker::chip(cell.field);
    BadgeChip chip;
    chip.words = words.words;
    chip.aside = words.aside;
    auto known = TemplateFields::list().field(cell.field.name);
    chip.symbol = known ? known->symbol : std::string("person");
    chip.style = cell.flagged ? Style::outlined : Style::plain;
    // While a value is being entered, this replaces the picker's aside: a fallback of "friend"
    // gives "or friend", a missing or empty one "or …".
    if (cell.entering)
        chip.aside = cell.field.fallback && !cell.field.fallback->empty() ? "or " + *cell.field.fallback : std::string("or \u2026");
    return chip;
}

BadgeChip BadgeChip::of(const Badge& badge) {
    if (auto cell = std::get_if<BadgeCell>(&badge)) return of(cell->token, cell->flagged);
    if (auto cell = std::get_if<ValueCell>(&badge)) return of(*cell);
    const auto& unknown = std::get<UnknownCell>(badge);
    return BadgeChip{unknown.field.name, std::nullopt, Style::outlined, std::nullopt};
}

std::string BadgeChip::spoken(const Badge& badge) {
    using Kind = Snippet::Token::Kind;
    if (auto cell = std::get_if<BadgeCell>(&badge)) {
        const auto& token = cell->token;
        auto n = std::to_string(token.id);
        switch (token.kind) {
        case Kind::blank: return "Blank, " + BlankBadge::title(token, 28);
        case Kind::choice: return "Choice of " + BlankBadge::title(token, 28);
        case Kind::caret: return "Where the caret ends";
        case Kind::when:
        case Kind::orWhen:
            // Lower-cased because the mark's title lands in the middle of a spoken sentence.
            return "Words " + templatetext::lowercased(BlankBadge::title(token, 60)) + " is chosen for choice " + n;
        case Kind::end: return "End of the words that follow choice " + n;
        }
    }
    if (auto cell = std::get_if<ValueCell>(&badge)) {
        auto chip = FieldPicker::chip(cell->field);
        std::string out = chip.words;
        if (chip.aside) out += ", " + *chip.aside;
        if (cell->flagged) out += ", check how it\u2019s written";
        return out;
    }
    return std::get<UnknownCell>(badge).field.name + ", not a field Moxel knows";
}

BadgeChip::Margins BadgeChip::margins(std::optional<char16_t> before, std::optional<char16_t> after, double room) {
    auto spaceOrBreak = [](char16_t c) {
        // Half of a surrogate pair belongs to a visible character, so it counts as something to
        // keep away from.
        if (c >= 0xD800 && c < 0xE000) return false;
        return templatetext::isWhiteSpaceScalar(c);
    };
    Margins out;
    if (before && !spaceOrBreak(*before)) out.left = room;
    // A badge that follows gets no room here, because it asks for its own on its left; otherwise
    // the gap between two badges would be counted twice.
    if (after && !spaceOrBreak(*after) && *after != BadgedText::objectCharacter) out.right = room;
    return out;
}

double BadgeChip::room(const Badge& badge) {
    auto cell = std::get_if<BadgeCell>(&badge);
    return cell && cell->token.marks() ? 6 : 2;
}

}  // namespace moxel

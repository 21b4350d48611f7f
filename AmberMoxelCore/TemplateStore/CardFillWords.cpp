// The words of a fill of the user's details from their contact card.
#include "TemplateStore/CardFillWords.h"

#include <memory>

#include <unicode/listformatter.h>

#include "Templates/MeProfile.h"
#include "Text/IcuLocale.h"
#include "Text/TemplateText.h"

namespace moxel::cardfill {

namespace {

std::string lowered(const std::string& text) { return templatetext::lowercased(text); }

// Empty and single lists return early, so the formatter and the fallback only ever see two items
// or more.
std::string joinedAsList(const std::vector<std::string>& items, const std::string& locale) {
    if (items.empty()) return {};
    if (items.size() == 1) return items.front();
    // One status runs through both ICU calls, so the single check after them covers a failure to
    // create the formatter as well as a failure to format.
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::ListFormatter> formatter(
        icu::ListFormatter::createInstance(icuLocale(locale), ULISTFMT_TYPE_AND, ULISTFMT_WIDTH_WIDE, status));
    std::vector<icu::UnicodeString> texts;
    for (const auto& item : items) texts.push_back(icu::UnicodeString::fromUTF8(item));
    icu::UnicodeString written;
    if (formatter && U_SUCCESS(status))
        formatter->format(texts.data(), static_cast<int32_t>(texts.size()), written, status);
    if (!formatter || U_FAILURE(status)) {
        std::string out;
        for (std::size_t i = 0; i < items.size(); ++i)
            out += (i == 0 ? "" : i + 1 == items.size() ? " and " : ", ") + items[i];
        return out;
    }
    std::string out;
    written.toUTF8String(out);
    return out;
}

// Takes a whole character rather than a byte, so a carriage return and line feed that arrive
// together count as one break.
bool isLineBreak(const std::string& c) {
    return c == "\n" || c == "\r" || c == "\r\n" || c == "\v" || c == "\f" || c == "\u0085" || c == "\u2028" ||
           c == "\u2029";
}

}  // namespace

std::string name(const std::string& key) {
    std::string label = MeProfile::label(key);
    // The search position 0 makes this a prefix test, so "Your " later in a label stays. A label
    // "Your email" would become "Email".
    if (label.rfind("Your ", 0) == 0) label = label.substr(5);
    auto characters = templatetext::characters(label);
    if (characters.empty()) return label;
    // Only the first character is raised; the rest keeps its case, so capitals inside a label
    // survive.
    std::string out = templatetext::uppercased(characters.front(), "");
    for (std::size_t i = 1; i < characters.size(); ++i) out += std::string(characters[i]);
    return out;
}

std::string list(const std::vector<std::string>& keys, bool lowercase, const std::string& locale) {
    std::vector<std::string> names;
    // name capitalises its result, so for use inside a sentence it is lowered again as a whole.
    for (const auto& key : keys) names.push_back(lowercase ? lowered(name(key)) : name(key));
    return joinedAsList(names, locale);
}

std::string shortened(const std::string& value) {
    std::vector<std::string> pieces;
    std::string piece;
    bool any = false;
    // Ends the current line. "any" stays false for a line without characters, so doubled breaks
    // add no empty piece: "1 Main St\n\nOslo" becomes "1 Main St, Oslo".
    auto flush = [&] {
        if (any) pieces.push_back(templatetext::trimHorizontal(piece));
        piece.clear();
        any = false;
    };
    for (std::string_view c : templatetext::characters(value)) {
        if (isLineBreak(std::string(c))) {
            flush();
        } else {
            piece += c;
            any = true;
        }
    }
    // The last line has no break after it, so it must be flushed here or it would be lost.
    flush();
    std::string joined;
    for (std::size_t i = 0; i < pieces.size(); ++i) joined += (i ? ", " : "") + pieces[i];
    auto characters = templatetext::characters(joined);
    if (characters.size() <= 40) return joined;
    std::string out;
    // 39 characters and the ellipsis make 40, the same limit as for text returned whole; 41
    // characters therefore lose their last two. Counting characters rather than bytes avoids
    // cutting inside a UTF-8 sequence.
    for (std::size_t i = 0; i < 39; ++i) out += std::string(characters[i]);
    return out + "\u2026";
}

std::string message(const CardFill& fill, const std::string& locale) {
    using Kind = CardFill::Kind;
    switch (fill.kind) {
    case Kind::accessOff:
        return "No contact card is chosen for Amber Moxel. Choose the vCard file of your own card, then try again.";
    case Kind::noMyCard:
        return "The chosen file has no card with your details. Choose the vCard file of your own card, then try "
               "again.";
    case Kind::notSaved: return "Your details could not be saved.";
    case Kind::unreadable:
        return fill.problem.empty() ? std::string("The contact card could not be read.") : fill.problem;
    case Kind::replaced: return "Now using your card\u2019s " + list(fill.replaced, true, locale) + ".";
    // The other kinds return a finished sentence above. Only a fill goes on, because it may report
    // two things at once: what was added and what differs.
    case Kind::filled: break;
    }
    std::string out;
    const auto& added = fill.added;
    const auto& differs = fill.differs;
    if (added.empty()) {
        out = "Everything your card has is already filled in.";
    } else {
        std::size_t n = added.size();
        // The count takes a plural "s" for anything but one, and names keep their capitals here
        // because they follow a colon.
        out = "Added " + std::to_string(n) + " detail" + (n == 1 ? "" : "s") + " from your card: " +
              list(added, false, locale) + ".";
    }
    // A single difference quotes both values, each shortened to one line; with several, only the
    // names are listed, so the message stays short. With none, nothing is added.
    if (differs.size() == 1) {
        const CardFill::Difference& d = differs.front();
        out += " Your card has a different " + lowered(name(d.key)) + ", \u201c" + shortened(d.card) +
               "\u201d, where you have \u201c" + shortened(d.yours) + "\u201d.";
    } else if (differs.size() > 1) {
        std::vector<std::string> keys;
        for (const auto& d : differs) keys.push_back(d.key);
        out += " Your card has different " + list(keys, true, locale) + " from the ones you gave.";
    }
    return out;
}

std::optional<Action> action(const CardFill& fill) {
    if (fill.kind == CardFill::Kind::accessOff) return Action{Action::Kind::openContactsSettings, {}};
    // Differing details are offered only after a fill; the remaining kinds, and a fill without
    // differences, get no action.
    if (fill.kind != CardFill::Kind::filled || fill.differs.empty()) return std::nullopt;
    Action a;
    // The keys keep the order of the differences, so they match the order in the message.
    for (const auto& d : fill.differs) a.keys.push_back(d.key);
    return a;
}

std::string Action::title() const {
    if (kind == Kind::openContactsSettings) return "Open Contacts Settings";
    // Names the detail only when there is exactly one; otherwise the title stays general, since
    // the message already lists them.
    if (keys.size() == 1) return "Use the card\u2019s " + lowered(name(keys.front()));
    return "Use the card\u2019s";
}

}  // namespace moxel::cardfill

// Snippety exports: {@kind|settings@} placeholders, calculated dates and times, case options and
// branches on menus.
#include "Imports/ImportText.h"
#include "Imports/ImportStop.h"
#include "Imports/TemplateImport.h"
#include "Platform/Graphemes.h"

namespace moxel::TemplateImport {

namespace {

// The literal is split after \x9C because a hex escape takes in each hex digit that follows it,
// and the "a" would be read as part of the escape.
const char* const separatorNote =
    "Snippety lists of several picks are typed as \xE2\x80\x9C" "a, b and c\xE2\x80\x9D, whatever their separator.";
const char* const languageNote = "Snippety dates set to another language are written in your system\xE2\x80\x99s language.";

std::string lowered(const std::string& text) { return graphemes::lowercased(text); }

// Drops the space character only. A tab stays in the text, and terms then refuses it.
std::string withoutSpaces(const std::string& text) {
    std::string out;
    for (char c : text)
        if (c != ' ') out += c;
    return out;
}

// The n-th setting when it is present and not empty.
std::optional<std::string> given(const std::vector<std::string>& settings, std::size_t n) {
    // An empty setting counts as a missing one, so a caller's value_or default applies to both:
    // "{@date|Due|@}" gets the look dd.MM.yy just as "{@date|Due@}" does.
    if (n >= settings.size() || settings[n].empty()) return std::nullopt;
    return settings[n];
}

}  // namespace

// Cuts the text into plain words and marks. "Hi {@Text|Name@}!" gives the words "Hi ", a mark of
// kind "text" with body "Name", and the words "!". Each mark also carries its placeholder as
// written, so that convertSnippety can put it back unchanged when it has no match.
std::vector<Token> snippetyTokens(std::string_view text) {
    std::vector<Token> tokens;
    std::size_t i = 0;
    while (i < text.size()) {
        std::size_t open = text.find("{@", i);
        if (open == std::string_view::npos) break;
        std::size_t close = text.find("@}", open + 2);
        // An opening without an end stops the scan while i still points at the unread text, so the
        // lines after the loop keep all of it as words.
        if (close == std::string_view::npos) break;
        if (open > i) tokens.push_back(Token::words(std::string(text.substr(i, open - i))));
        std::string_view inner = text.substr(open + 2, close - open - 2);
        std::size_t bar = inner.find('|');
        // Without a bar, inner.substr(0, npos) is the whole inside, so "{@cursor@}" has the kind
        // "cursor" and an empty body. The kind is trimmed and lowercased here because
        // convertSnippety compares it with lowercase names.
        std::string kind = lowered(importtext::trim(inner.substr(0, bar)));
        std::string body = bar == std::string_view::npos ? std::string() : std::string(inner.substr(bar + 1));
        tokens.push_back(Token::markOf(kind, body, std::string(text.substr(open, close - open + 2))));
        i = close + 2;
    }
    if (i < text.size()) tokens.push_back(Token::words(std::string(text.substr(i))));
    return tokens;
}

// Splits a body at its bars, where \| is a literal bar and \n a line break; a backslash before
// anything else stays as it is. "a\|b|c" gives "a|b" and "c". The result has at least one entry:
// an empty body gives one empty setting.
std::vector<std::string> snippetySettings(std::string_view body) {
    std::vector<std::string> settings;
    std::string current;
    for (std::size_t i = 0; i < body.size(); ++i) {
        char c = body[i];
        if (c == '\\' && i + 1 < body.size() && body[i + 1] == '|') {
            current += '|';
            ++i;
        } else if (c == '\\' && i + 1 < body.size() && body[i + 1] == 'n') {
            current += '\n';
            ++i;
        } else if (c == '|') {
            settings.push_back(std::move(current));
            current.clear();
        } else {
            current += c;
        }
    }
    settings.push_back(std::move(current));
    return settings;
}

// Puts the default choice first and leaves out its repeats in the list. "Size|S;M;L|M" gives M, S,
// L. A default that the list doesn't name is still added at the front.
std::vector<std::string> snippetyChoices(const std::vector<std::string>& settings) {
    if (settings.size() < 2) return {};
    auto choices = importtext::split(settings[1], ";", true);
    auto fallback = given(settings, 2);
    if (!fallback) return choices;
    std::vector<std::string> ordered{*fallback};
    for (const auto& choice : choices)
        if (choice != *fallback) ordered.push_back(choice);
    return ordered;
}

// Turns a test into one menu and the choices that satisfy it. With the menu Size holding M, S, L,
// the body "Size==M OR Size IN L,2" gives Size with M, L, S, the 2 standing for the second choice.
// Anything it can't read in full becomes unknown rather than a partial condition.
Condition snippetyCondition(const std::string& body, const Menus& menus) {
    std::optional<std::string> menu;
    std::vector<std::string> values;
    for (const auto& part : importtext::split(body, " OR ", false)) {
        std::string name;
        std::vector<std::string> partValues;
        if (auto equals = part.find("=="); equals != std::string::npos) {
            name = importtext::trim(std::string_view(part).substr(0, equals));
            partValues.push_back(importtext::trim(std::string_view(part).substr(equals + 2)));
        } else if (auto in = part.find(" IN "); in != std::string::npos) {
            name = importtext::trim(std::string_view(part).substr(0, in));
            for (const auto& piece : importtext::split(std::string_view(part).substr(in + 4), ",", true))
                partValues.push_back(importtext::trim(piece));
        } else {
            return Condition::unknown();
        }
        // A condition holds a single menu, so an OR across two different menus can't be expressed.
        if (menu && *menu != name) return Condition::unknown();
        menu = name;
        values.insert(values.end(), partValues.begin(), partValues.end());
    }
    // These characters in the name show that the part held more than a plain comparison:
    // "!(Size==M)" gets as far as here with the name "!(Size".
    if (!menu || menu->find_first_of("()!=~%") != std::string::npos) return Condition::unknown();
    auto choices = menus.find(*menu);
    if (choices == menus.end()) return Condition::unknown();
    std::unordered_set<std::string> names(choices->second.begin(), choices->second.end());
    for (auto& value : values) {
        // A value that is itself a choice is taken as text before it is tried as a position, so in
        // a menu of "10" and "20" the value "10" means that choice and not the tenth one.
        if (names.count(value)) continue;
        std::string_view digits = value;
        if (!digits.empty() && (digits[0] == '+' || digits[0] == '-')) digits.remove_prefix(1);
        // The limit of nine digits keeps std::stoll from throwing on a number too large. A value
        // that isn't a number, or is out of the menu's range, stays as written.
        if (digits.empty() || digits.size() > 9 || digits.find_first_not_of("0123456789") != std::string_view::npos) continue;
        long long n = std::stoll(value);
        if (n >= 1 && n <= static_cast<long long>(choices->second.size())) value = choices->second[static_cast<std::size_t>(n - 1)];
    }
    if (values.empty()) return Condition::unknown();
    return Condition::when(*menu, values);
}

// Adds up signed amounts for each unit: "+7d-1m+2d" gives d 9 and m -1. A number without a sign is
// positive. Nothing comes back for a missing number, one of more than five digits, or a unit
// outside the given set; an empty text gives an empty map.
std::optional<std::map<char, int64_t>> terms(std::string_view text, std::string_view units) {
    std::map<char, int64_t> totals;
    std::size_t i = 0;
    while (i < text.size()) {
        int64_t sign = 1;
        if (text[i] == '-' || text[i] == '+') {
            sign = text[i] == '-' ? -1 : 1;
            ++i;
        }
        std::size_t start = i;
        while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i;
        std::size_t digits = i - start;
        if (digits == 0 || digits > 5) return std::nullopt;
        if (i >= text.size() || units.find(text[i]) == std::string_view::npos) return std::nullopt;
        totals[text[i]] += sign * std::stoll(std::string(text.substr(start, digits)));
        ++i;
    }
    return totals;
}

// Gives the shift as date options in the order year, month, day, whatever order they were written
// in: "+1d -2m" becomes "-2m", "+1d". An empty list means no shift, while nullopt means the
// setting can't be read.
std::optional<std::vector<std::string>> snippetyDays(const std::optional<std::string>& setting) {
    std::string text = withoutSpaces(setting.value_or(""));
    if (text.empty() || text == "0") return std::vector<std::string>{};
    auto totals = terms(text, "dmy");
    if (!totals) return std::nullopt;
    std::vector<std::string> options;
    for (char unit : std::string("ymd")) {
        // Indexing adds a zero for a unit that wasn't written, and the next line drops it along
        // with amounts that cancel out, such as "+1d-1d".
        int64_t total = (*totals)[unit];
        if (total == 0) continue;
        options.push_back((total > 0 ? "+" : "-") + std::to_string(total > 0 ? total : -total) + unit);
    }
    return options;
}

// Gives the shift in whole minutes: "1h-120s" is 60 - 2 = 58. A bare "0" is accepted before terms
// is called, because terms refuses a number without a unit.
std::optional<int64_t> snippetyMinutes(const std::optional<std::string>& setting) {
    std::string text = withoutSpaces(setting.value_or(""));
    if (text.empty() || text == "0") return 0;
    auto totals = terms(text, "hms");
    if (!totals) return std::nullopt;
    // The result can't hold part of a minute, so seconds must divide evenly. The test works below
    // zero too: -90 leaves -30 and is refused, -120 leaves 0.
    if ((*totals)['s'] % 60 != 0) return std::nullopt;
    return 60 * (*totals)['h'] + (*totals)['m'] + (*totals)['s'] / 60;
}

// An absent setting and "none" give no option silently. A case change without a match also gives
// none, but leaves a note, so the field itself is still converted.
std::vector<std::string> caseOption(const std::optional<std::string>& setting, const std::string& app, Writer& writer) {
    if (!setting || setting->empty() || lowered(*setting) == "none") return {};
    if (lowered(*setting) == "upper case") return {"upper"};
    if (lowered(*setting) == "lower case") return {"lower"};
    writer.note(app + "\xE2\x80\x99s text changes other than upper and lower case, such as " + *setting +
                ", have no match: the words come in as they are.");
    return {};
}

// Works in two passes. The first parses the settings of each mark and collects the menus, the
// second writes the output. The branches are worked out between them, when the menus are complete,
// so that snippetyCondition can find a menu wherever it stands in the text.
void convertSnippety(std::string_view text, Writer& writer) {
    auto tokens = snippetyTokens(text);
    Menus menus;
    // Runs parallel to tokens, with an empty entry for plain words, so both passes use the same
    // index.
    std::vector<std::vector<std::string>> settingsOf(tokens.size());
    for (std::size_t i = 0; i < tokens.size(); ++i) {
        if (tokens[i].kind != Token::Case::mark) continue;
        settingsOf[i] = snippetySettings(tokens[i].body);
        if (tokens[i].mark == "selectable")
            if (auto name = given(settingsOf[i], 0)) menus[*name] = snippetyChoices(settingsOf[i]);
    }
    auto branches = followed(tokens, menus, [&](const std::string& body) { return snippetyCondition(body, menus); });

    for (std::size_t i = 0; i < tokens.size(); ++i) {
        const Token& token = tokens[i];
        if (token.kind == Token::Case::words) {
            writer.text(token.text);
            continue;
        }
        const std::string& kind = token.mark;
        const auto& settings = settingsOf[i];
        auto name = given(settings, 0);
        // Leaves the placeholder in the text as written and lists only its kind as unmatched, so
        // "{@shell|ls@}" stays whole and is listed as "{@shell@}".
        auto keep = [&] {
            writer.text(token.written);
            writer.listUnmatched("{@" + kind + "@}");
        };
        auto foreignLanguage = [&] {
            auto language = given(settings, 2);
            return language && lowered(*language) != "english";
        };
        if (kind == "text" || kind == "multiline-text") {
            std::optional<Template::Blank::Kind> type;
            if (kind == "multiline-text") type = Template::Blank::Kind::paragraph;
            writer.blank(name, given(settings, 1).value_or(""), type, std::nullopt);
        } else if (kind == "selectable") {
            auto hidden = given(settings, 3);
            // A hidden menu writes nothing here, but the first pass has already put its choices in
            // menus, so conditions can still refer to it.
            if (!(hidden && graphemes::uppercased(*hidden) == "YES")) writer.choice(name, snippetyChoices(settings), false);
        } else if (kind == "multiselect") {
            writer.choice(name, settings.size() > 1 ? importtext::split(settings[1], ";", true) : std::vector<std::string>{}, true);
            if (auto separator = given(settings, 2); separator && lowered(*separator) != "comma") writer.note(separatorNote);
        } else if (kind == "date") {
            writer.blank(name, "today", Template::Blank::Kind::date, given(settings, 1).value_or("dd.MM.yy"));
            if (foreignLanguage()) writer.note(languageNote);
        } else if (kind == "calculated-date") {
            auto days = snippetyDays(given(settings, 0));
            auto look = TemplateImport::quoted(given(settings, 1).value_or("dd.MM.yy"));
            std::optional<DateField> field;
            // The shift, the look and their combination must all convert; if one fails, the whole
            // placeholder is kept instead of a date that is only partly right.
            if (days && look) field = dateField(look->look, look->timeOfDay, *days, std::nullopt);
            if (field) {
                writer.field(field->name, field->options);
                if (foreignLanguage()) writer.note(languageNote);
            } else {
                keep();
            }
        } else if (kind == "calculated-time") {
            auto minutes = snippetyMinutes(given(settings, 0));
            auto look = TemplateImport::quoted(given(settings, 1).value_or("HH:mm"));
            std::optional<DateField> field;
            if (minutes && look) field = dateField(look->look, true, {}, *minutes);
            if (field) writer.field(field->name, field->options);
            else keep();
        } else if (kind == "cursor") {
            writer.out += "$0";
        } else if (kind == "clipboard") {
            writer.field("clipboard", caseOption(given(settings, 0), "Snippety", writer));
        } else if (kind == "clipboard-history") {
            // Entry 1, or no entry, is treated as the current clipboard; other positions are kept
            // as written. The case setting comes second here because the position takes the first
            // place.
            if (name && *name != "1") keep();
            else writer.field("clipboard", caseOption(given(settings, 1), "Snippety", writer));
        } else if (kind == "selected-text" || kind == "selection-content") {
            writer.field("selection", caseOption(given(settings, 0), "Snippety", writer));
        } else if (kind == "variable-reference") {
            if (!name) {
                keep();
                continue;
            }
            // A reference repeats the menu only when its choices are known and the writer already
            // has that name. Otherwise it becomes a blank with the same name.
            if (menus.count(*name) && writer.named.count(*name)) writer.choice(*name, menus.at(*name), false);
            else writer.blank(*name, "", std::nullopt, std::nullopt);
            if (auto change = given(settings, 1); change && lowered(*change) != "none")
                writer.note("Snippety\xE2\x80\x99s text changes on a field used again, such as " + *change +
                            ", have no match: the words come in as they are.");
        } else if (kind == "if" || kind == "elseif" || kind == "else" || kind == "endif") {
            writeCondition(token, i, branches, writer);
        } else {
            keep();
        }
    }
    writer.closeAll();
}

// Converts each snippet with a Writer of its own and gathers the results. Entries without a
// "template" are passed over, and rich text is left out with a note. The noted set keeps the same
// note from appearing once per snippet.
Converted snippety(const nlohmann::json& snippets) {
    Converted converted;
    std::unordered_set<std::string> noted;
    std::vector<Writer> writers;
    for (const auto& snippet : snippets) {
        checkStopped();
        auto text = importtext::string(snippet, "template");
        if (!text) continue;
        std::string keyword = importtext::string(snippet, "keyword").value_or("");
        auto name = importtext::string(snippet, "name");
        if (importtext::string(snippet, "syntax") == std::string("richText")) {
            importtext::addOnce(converted.notes, noted, "\xE2\x80\x9C" + name.value_or(keyword) +
                                                     "\xE2\x80\x9D is rich text and was left out.");
            continue;
        }
        Writer writer;
        convertSnippety(*text, writer);
        importtext::addAllOnce(converted.notes, noted, writer.notes);
        // The item must be built before the next line moves the writer away. The writers are kept
        // because keptNotes looks at all of them together after the loop.
        converted.items.push_back(Item{keyword, name, writer.out, writer.blanks()});
        writers.push_back(std::move(writer));
    }
    for (const auto& note : keptNotes(writers, "Snippety", "placeholders")) converted.notes.push_back(note);
    return converted;
}

}  // namespace moxel::TemplateImport

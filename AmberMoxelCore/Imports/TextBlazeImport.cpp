// Text Blaze exports: form commands, dates, toggles, notes, repeats and branches on menus.
#include "Extensions/IcuPattern.h"
#include "Imports/ImportStop.h"
#include "Imports/ImportText.h"
#include "Imports/TemplateImport.h"
#include "Platform/Graphemes.h"
#include "Templates/TemplateFields.h"

namespace moxel::TemplateImport {

namespace {

// The escapes spell the UTF-8 bytes of a curly apostrophe. A hex escape runs on for as long as hex
// digits follow, so the letter after \x99 has to be one outside a to f, as the s is here.
const char* const stylingNote = "Text Blaze\xE2\x80\x99s styling, such as bold, links and pictures, came in as plain words.";
const char* const ordinalNote = "Text Blaze dates with an ordinal, such as 1st, are written with the number alone.";
const char* const languageNote = "Text Blaze dates set to another language are written in your system\xE2\x80\x99s language.";
const char* const notesNote = "Text Blaze notes ({note}) aren\xE2\x80\x99t typed, so their words were left out.";

// The scalars that may stand in a command's name. A space is not among them, so in "{form menu}"
// the name ends after "form".
bool isNameScalar(char32_t c) {
    return c == '_' || c == '-' || graphemes::isLetterScalar(c) || graphemes::isNumberScalar(c);
}

// Unlike a command name, a setting's key may hold spaces. Empty text passes too, so the caller has
// to rule that out itself.
bool isKeyText(std::string_view text) {
    for (char32_t c : graphemes::scalars(text))
        if (!(c == '_' || c == '-' || c == ' ' || graphemes::isLetterScalar(c) || graphemes::isNumberScalar(c))) return false;
    return true;
}

// Strips the quotes only when both ends have one; the size check keeps a lone quote from counting
// as both. The value "say \"hi\"" comes out as say "hi", while an unquoted value passes unchanged.
std::string unquoteSetting(std::string value) {
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
        return importtext::replaced(value.substr(1, value.size() - 2), "\\\"", "\"");
    return value;
}

// Nothing means the key is absent, while "default=" yields an empty string, and callers rely on
// that difference. Keys are stored in lower case, so `key` must be given that way.
std::optional<std::string> setting(const Settings& settings, const char* key) {
    auto found = settings.named.find(key);
    if (found == settings.named.end()) return std::nullopt;
    return found->second;
}

std::string lowered(const std::string& text) { return graphemes::lowercased(text); }

// The end of a line-ending tag ("<br>", "<br/>", "<br />", "</p>", "</div>", "</li>", in any
// case) that starts at `open`, or nothing.
std::optional<std::size_t> lineBreakTagEnd(std::string_view html, std::size_t open) {
    // Compares without regard to ASCII case, so `word` must be in lower case. `at` must not lie
    // past the end of the text, or the unsigned subtraction would wrap round.
    auto startsAt = [&](std::size_t at, std::string_view word) {
        if (html.size() - at < word.size()) return false;
        for (std::size_t k = 0; k < word.size(); ++k) {
            char c = html[at + k];
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
            if (c != word[k]) return false;
        }
        return true;
    };
    for (std::string_view closing : {"</p>", "</div>", "</li>"})
        if (startsAt(open, closing)) return open + closing.size();
    if (!startsAt(open, "<br")) return std::nullopt;
    // After "<br" only white space, one optional slash and the ">" may follow. "<BR />" passes,
    // while "<branch>" stops at the "a" and is left for the pass that drops ordinary tags.
    std::size_t at = open + 3;
    while (at < html.size()) {
        std::size_t next = at;
        char32_t c = graphemes::decode(html, next);
        bool space = c == '\t' || c == '\n' || c == '\f' || c == '\r' || graphemes::isSpaceScalar(c) ||
                     c == 0x2028 || c == 0x2029;
        if (!space) break;
        at = next;
    }
    if (at < html.size() && html[at] == '/') ++at;
    if (at < html.size() && html[at] == '>') return at + 1;
    return std::nullopt;
}

}  // namespace

// "<p>Hi</p><p>A &lt; B</p>" first becomes "<p>Hi", a line feed, "<p>A &lt; B" and another line
// feed. Dropping the tags, decoding the entities and trimming the outer line breaks then leaves
// two lines, "Hi" and "A < B". The order matters: decoded before the tags go, "&lt;" would look
// like the start of one.
std::string plainText(std::string_view html) {
    // Line-ending tags become line feeds, then every other tag goes; each in one pass over the
    // text, however many tags or unclosed "<" it holds.
    std::string broken;
    broken.reserve(html.size());
    for (std::size_t i = 0; i < html.size();) {
        std::size_t open = html.find('<', i);
        if (open == std::string_view::npos) {
            broken.append(html.substr(i));
            break;
        }
        broken.append(html.substr(i, open - i));
        if (auto end = lineBreakTagEnd(html, open)) {
            broken += '\n';
            i = *end;
        } else {
            // Only the "<" itself is copied, so the search resumes right behind it and a
            // line-ending tag that follows closely is still found.
            broken += '<';
            i = open + 1;
        }
    }
    std::string text;
    text.reserve(broken.size());
    for (std::size_t i = 0; i < broken.size();) {
        std::size_t open = broken.find('<', i);
        std::size_t close = open == std::string::npos ? std::string::npos : broken.find('>', open + 1);
        if (close == std::string::npos) {  // no ">" closes this tag or any later one
            text.append(broken, i, std::string::npos);
            break;
        }
        if (close == open + 1) {  // "<>" is no tag
            // The "<" is kept but the ">" is not yet copied. The scan resumes on that ">", which
            // then goes out as plain text with whatever follows it.
            text.append(broken, i, close - i);
            i = close;
            continue;
        }
        text.append(broken, i, open - i);
        i = close + 1;
    }
    text = importtext::replaced(text, "&nbsp;", " ");
    text = importtext::replaced(text, "&lt;", "<");
    text = importtext::replaced(text, "&gt;", ">");
    text = importtext::replaced(text, "&quot;", "\"");
    text = importtext::replaced(text, "&#39;", "'");
    text = importtext::replaced(text, "&apos;", "'");
    // The ampersand has to be decoded last. "&amp;lt;" then ends as the literal "&lt;"; decoded
    // first, it would turn into "&lt;" and then wrongly into "<".
    text = importtext::replaced(text, "&amp;", "&");
    // Only line breaks are trimmed, such as the one the last "</p>" leaves behind; spaces at
    // either end stay.
    return std::string(graphemes::trim(text, [](char32_t c) { return graphemes::isLineBreakScalar(c); }));
}

namespace {

using Closings = std::map<std::size_t, std::optional<std::size_t>>;

// The closing brace of the "{" at `from`: braces nest outside double-quoted strings, where a
// backslash skips the next character. Every brace opened on the way is matched as well and
// remembered, so that asking for each "{" of a text stays linear in its length.
std::optional<std::size_t> closing(std::string_view text, std::size_t from, Closings& known) {
    if (auto found = known.find(from); found != known.end()) return found->second;
    // A stack of the braces still open, with `from` at the bottom. In "{a{b}c}" the inner brace at
    // 2 is matched with 4 and popped, then the outer one at 0 with 6, which empties the stack and
    // ends the scan.
    std::vector<std::size_t> open{from};
    bool inString = false;
    std::size_t i = from + 1;
    while (i < text.size()) {
        char c = text[i];
        if (inString) {
            if (c == '\\') ++i;
            else if (c == '"') inString = false;
            ++i;
            continue;
        }
        if (c == '"') {
            inString = true;
        } else if (c == '{') {
            auto found = known.find(i);
            if (found == known.end()) {
                open.push_back(i);
            } else if (!found->second) {
                // An inner brace already known to stay open means the text ends before it closes,
                // so no brace around it can close either. Leaving the loop marks them all as
                // unclosed.
                break;
            } else {
                // Jumps over a group matched in an earlier call instead of reading it again, which
                // is what keeps the total work linear.
                i = *found->second + 1;
                continue;
            }
        } else if (c == '}') {
            known[open.back()] = i;
            open.pop_back();
            if (open.empty()) return i;
        }
        ++i;
    }
    // Failures are remembered as well; without them a text full of unclosed braces would be
    // scanned to its end again for each one.
    for (auto start : open) known[start] = std::nullopt;
    return std::nullopt;
}

}  // namespace

// For a single question, with a memory that lasts one call. Code that asks about many braces of
// the same text should share one `Closings`, as textBlazeTokens does.
std::optional<std::size_t> closingBrace(std::string_view text, std::size_t from) {
    Closings known;
    return closing(text, from, known);
}

// Splits the text into runs of words and commands. "Hi {FormText: name=city}!" gives the words "Hi
// ", a mark "formtext" with the body "name=city" and its original spelling, and the words "!".
// Anything that does not read as a command stays in the words. Copying byte by byte is fine for
// UTF-8, as the characters tested for are all ASCII.
std::vector<Token> textBlazeTokens(std::string_view text) {
    std::vector<Token> tokens;
    std::string words;
    Closings known;
    std::size_t i = 0;
    while (i < text.size()) {
        char c = text[i];
        // An escaped brace becomes a plain one and can't open a command. A backslash before any
        // other character is kept as written.
        if (c == '\\' && i + 1 < text.size() && (text[i + 1] == '{' || text[i + 1] == '}')) {
            words += text[i + 1];
            i += 2;
            continue;
        }
        // Requiring "=" or a letter right after the brace also ensures that `inner` below is never
        // empty, so taking its front is valid.
        if (c == '{' && i + 1 < text.size() && (text[i + 1] == '=' || importtext::letterAt(text, i + 1))) {
            if (auto close = closing(text, i, known)) {
                std::string_view inner = text.substr(i + 1, *close - i - 1);
                std::string name;
                std::string_view rest;
                if (inner.front() == '=') {
                    name = "=";
                    rest = inner.substr(1);
                } else {
                    std::size_t end = 0;
                    while (end < inner.size()) {
                        std::size_t next = end;
                        if (!isNameScalar(graphemes::decode(inner, next))) break;
                        end = next;
                    }
                    name = std::string(inner.substr(0, end));
                    rest = inner.substr(end);
                }
                std::string trimmedRest = importtext::trim(rest);
                // A name must be followed by a colon or by nothing. "{hello world}" therefore
                // falls through: its brace is added to the words and the scan goes on one byte
                // later, so a command nested inside is still found.
                if (name == "=" || trimmedRest.empty() || trimmedRest[0] == ':') {
                    // The words gathered so far go out first, so that tokens keep the order of the
                    // text. Clearing puts the moved-from string back into a known state.
                    if (!words.empty()) tokens.push_back(Token::words(std::move(words)));
                    words.clear();
                    std::string body = name == "=" ? importtext::trim(inner.substr(1))
                                                   : importtext::trim(std::string_view(trimmedRest).substr(trimmedRest.empty() ? 0 : 1));
                    tokens.push_back(Token::markOf(name == "=" ? name : lowered(name), body,
                                                   std::string(text.substr(i, *close - i + 1))));
                    i = *close + 1;
                    continue;
                }
            }
        }
        words += c;
        ++i;
    }
    if (!words.empty()) tokens.push_back(Token::words(std::move(words)));
    return tokens;
}

// Splits a command's body at semicolons and sorts the pieces into named and positional settings.
// From `S; M; name=size; default=M` come the positional values S and M, and the names "name" and
// "default". When a key is repeated, the last value wins.
Settings textBlazeSettings(std::string_view text) {
    std::vector<std::string> parts;
    std::string part;
    bool inString = false;
    int depth = 0;
    for (char c : text) {
        if (c == '"') inString = !inString;
        else if (!inString && c == '{') ++depth;
        else if (!inString && c == '}') --depth;
        // A semicolon within quotes or nested braces belongs to the value, so `name="a;b"` remains
        // one piece. The quotes are kept here and removed only once the piece has been sorted.
        if (c == ';' && !inString && depth == 0) {
            parts.push_back(std::move(part));
            part.clear();
        } else {
            part += c;
        }
    }
    parts.push_back(std::move(part));
    Settings settings;
    for (const auto& raw : parts) {
        std::string piece = importtext::trim(raw);
        if (piece.empty()) continue;
        std::size_t equals = piece.find('=');
        // A piece is named only if a valid key stands before its first "=" and no second "="
        // follows directly. `a==b` is thus a positional value, while "default=" is a named one
        // with an empty value.
        bool named = equals != std::string::npos && equals > 0 && (equals + 1 == piece.size() || piece[equals + 1] != '=') &&
                     isKeyText(std::string_view(piece).substr(0, equals));
        if (named) {
            settings.named[lowered(importtext::trim(std::string_view(piece).substr(0, equals)))] =
                unquoteSetting(importtext::trim(std::string_view(piece).substr(equals + 1)));
        } else {
            settings.positional.push_back(unquoteSetting(piece));
        }
    }
    return settings;
}

// Puts the default first and then the other values in their written order, without repeating the
// default. For `S; M; L; default=M` the result is M, S, L.
std::vector<std::string> textBlazeChoices(const Settings& settings) {
    std::vector<std::string> choices;
    auto fallback = setting(settings, "default");
    if (fallback) choices.push_back(*fallback);
    for (const auto& value : settings.positional)
        if (!value.empty() && (!fallback || value != *fallback)) choices.push_back(value);
    return choices;
}

// Understands one form only: a single menu compared with quoted values, joined by "or". `size =
// "S" or size = "M"` becomes a condition on "size" with the values S and M. Two different menus,
// another operator, or a name missing from `menus` give an unknown condition.
Condition textBlazeCondition(const std::string& body, const Menus& menus) {
    static const IcuPattern part("^\\s*(?:`([^`]+)`|([\\p{L}_][\\p{L}\\p{N}_]*))\\s*==?\\s*\"([^\"]*)\"\\s*$");
    std::string test = body.substr(0, body.find(';'));
    std::optional<std::string> menu;
    std::vector<std::string> values;
    for (const auto& piece : importtext::split(test, " or ", false)) {
        auto match = part.find(piece);
        if (!match) return Condition::unknown();
        // The first group holds a name in backticks, which may contain spaces; the second holds a
        // bare one. Only one of them takes part in a match.
        std::string name = match->groups[0] ? *match->groups[0] : match->groups[1].value_or("");
        if (menu && *menu != name) return Condition::unknown();
        menu = name;
        values.push_back(match->groups[2].value_or(""));
    }
    if (!menu || !menus.count(*menu)) return Condition::unknown();
    return Condition::when(*menu, values);
}

// Works in two passes over the tokens. The first collects settings, names, menus and matching
// ends, so that the second can handle a command that depends on something further on, such as a
// toggle whose end comes later or a "{=size}" placed before its menu.
void convertTextBlaze(std::string_view text, Writer& writer) {
    auto tokens = textBlazeTokens(text);
    std::set<std::string> names;
    Menus menus;
    std::map<std::size_t, std::size_t> pairs;
    std::vector<std::size_t> toggles, notes;
    std::vector<Settings> settingsOf(tokens.size());
    for (std::size_t i = 0; i < tokens.size(); ++i) {
        const Token& token = tokens[i];
        if (token.kind != Token::Case::mark) continue;
        settingsOf[i] = textBlazeSettings(token.body);
        const Settings& settings = settingsOf[i];
        auto name = setting(settings, "name");
        if (name) names.insert(*name);
        // A menu that allows several choices is left out of `menus`, so conditions on it count as
        // unknown and repeating its name gives a plain blank. A menu without the setting counts as
        // single.
        if (token.mark == "formmenu" && name && setting(settings, "multiple") != std::string("yes"))
            menus[*name] = textBlazeChoices(settings);
        if (token.mark == "formtoggle") toggles.push_back(i);
        if (token.mark == "note") notes.push_back(i);
        // Two stacks keep toggles and notes from closing each other. An end belongs to the most
        // recent start still open, so nested ones pair from the inside out. For other marks the
        // stack picked here goes unused.
        auto& stack = token.mark == "endformtoggle" ? toggles : notes;
        if ((token.mark == "endformtoggle" || token.mark == "endnote") && !stack.empty()) {
            pairs[stack.back()] = i;
            stack.pop_back();
        }
    }
    // Has to wait until the first pass is done, because textBlazeCondition rejects any menu not
    // yet in `menus`.
    auto branches = followed(tokens, menus, [&](const std::string& body) { return textBlazeCondition(body, menus); });

    for (std::size_t i = 0; i < tokens.size(); ++i) {
        const Token& token = tokens[i];
        if (token.kind == Token::Case::words) {
            writer.text(token.text);
            continue;
        }
        const std::string& kind = token.mark;
        const Settings& settings = settingsOf[i];
        auto name = setting(settings, "name");
        auto fallback = setting(settings, "default");
        // The fallback for what can't be converted: the command stays in the text as written and
        // is listed for the report. Dates are listed in full, others by name alone, so a
        // "{formtext: ...}" would appear as "{formtext}".
        auto keep = [&] {
            writer.text(token.written);
            writer.listUnmatched(kind == "time" || kind == "formdate" ? token.written : "{" + kind + "}");
        };
        if (kind == "formtext" || kind == "formparagraph") {
            std::optional<Template::Blank::Kind> type;
            if (kind == "formparagraph") type = Template::Blank::Kind::paragraph;
            writer.blank(name, fallback.value_or(""), type, std::nullopt);
        } else if (kind == "formmenu") {
            writer.choice(name, textBlazeChoices(settings), setting(settings, "multiple") == std::string("yes"));
        } else if (kind == "formdate") {
            // A date without a format is read as "LL". A format that can't be expressed, or one
            // that includes a time of day, leaves the command as written.
            auto look = momentLook(settings.positional.empty() ? "LL" : settings.positional[0]);
            if (look && look->look && !look->timeOfDay) {
                std::string format = TemplateField::pattern(*look->look).value_or(*look->look);
                writer.blank(name, "today", Template::Blank::Kind::date, format);
                if (look->ordinal) writer.note(ordinalNote);
            } else {
                keep();
            }
        } else if (kind == "formtoggle") {
            // A toggle with an end wraps a section; one without has nothing to wrap and becomes a
            // choice of yes and no. The section's state stays unset without a default, is off for
            // "no" in any case, and on for any other value. The choice lists "no" first only if
            // that is the default.
            if (pairs.count(i)) {
                std::optional<bool> on;
                if (fallback) on = lowered(*fallback) != "no";
                writer.openSection(name, on);
            } else {
                bool no = fallback && lowered(*fallback) == "no";
                writer.choice(name, no ? std::vector<std::string>{"no", "yes"} : std::vector<std::string>{"yes", "no"}, false);
            }
        } else if (kind == "endformtoggle") {
            writer.closeSection();
        } else if (kind == "note" && pairs.count(i)) {
            std::size_t end = pairs.at(i);
            bool onlyMenus = true;
            // Menus in a note were already collected in the first pass, so a later "{=size}" still
            // offers its choices. Anything else between the ends, even a single space, means that
            // something is lost and brings up the notice.
            for (std::size_t j = i + 1; j < end; ++j)
                onlyMenus = onlyMenus && tokens[j].kind == Token::Case::mark && tokens[j].mark == "formmenu";
            if (!onlyMenus) writer.note(notesNote);
            // Moves to the note's end, and the loop's own step then passes it, so nothing inside
            // the note is written.
            i = end;
        } else if (kind == "time") {
            std::optional<DateField> field;
            std::optional<MomentLook> look;
            // A time is converted only if it has a format, no "at" setting, and both format and
            // shift are understood. If any of these fails, `field` stays empty and the command is
            // kept.
            if (!setting(settings, "at") && !settings.positional.empty()) {
                look = momentLook(settings.positional[0]);
                if (look)
                    if (auto shift = textBlazeShift(setting(settings, "shift")))
                        field = dateField(look->look, look->timeOfDay, shift->days, shift->minutes);
            }
            if (field) {
                writer.field(field->name, field->options);
                if (look->ordinal) writer.note(ordinalNote);
                if (setting(settings, "locale")) writer.note(languageNote);
            } else {
                keep();
            }
        } else if (kind == "clipboard" && token.body.empty()) {
            // This goes straight into the output as template markup, not through text(), which is
            // used for the words of the snippet. A command with a body, such as "{cursor: x}",
            // doesn't get here and is kept as written.
            writer.out += "${clipboard}";
        } else if (kind == "cursor" && token.body.empty()) {
            writer.out += "$0";
        } else if (kind == "=") {
            std::string_view body = token.body;
            while (!body.empty() && (body.front() == ' ' || body.front() == '`')) body.remove_prefix(1);
            while (!body.empty() && (body.back() == ' ' || body.back() == '`')) body.remove_suffix(1);
            std::string repeated(body);
            // Menus are checked before names because each named menu is in both. Text matching no
            // name is taken as a formula and listed whole, since keep() would report it only as
            // "{=}".
            if (names.count(repeated) && menus.count(repeated)) {
                writer.choice(repeated, menus.at(repeated), false);
            } else if (names.count(repeated)) {
                writer.blank(repeated, "", std::nullopt, std::nullopt);
            } else {
                writer.text(token.written);
                writer.listUnmatched(token.written);
            }
        } else if (kind == "if" || kind == "elseif" || kind == "else" || kind == "endif") {
            writeCondition(token, i, branches, writer);
        } else {
            keep();
        }
    }
    // Comes before the caller reads `out` and the blanks, as sections or branches may still be
    // open when the tokens run out.
    writer.closeAll();
}

Converted textBlaze(const nlohmann::json& folders) {
    Converted converted;
    std::unordered_set<std::string> noted;
    std::vector<Writer> writers;
    for (const auto& folder : folders) {
        auto snippets = folder.find("snippets");
        if (snippets == folder.end() || !snippets->is_array()) continue;
        for (const auto& snippet : *snippets) {
            // Asked once per snippet, before any work on it, so a long import can be stopped
            // between two items.
            checkStopped();
            if (!snippet.is_object()) continue;
            // The text field wins over the HTML one, which is reduced to plain text only when the
            // former is absent.
            auto text = importtext::string(snippet, "text");
            if (!text) {
                if (auto html = importtext::string(snippet, "html")) text = plainText(*html);
            }
            // A snippet with neither still becomes an item, so that the report names it as one
            // without text instead of leaving it out unmentioned.
            if (!text) text = std::string();
            Writer writer;
            if (importtext::string(snippet, "type") == std::string("html")) writer.note(stylingNote);
            convertTextBlaze(*text, writer);
            importtext::addAllOnce(converted.notes, noted, writer.notes);
            converted.items.push_back(Item{importtext::string(snippet, "shortcut").value_or(""),
                                           importtext::string(snippet, "name"), writer.out, writer.blanks()});
            // The item above has to be built first, since the writer is moved away here. The
            // writers are kept because the closing notes are drawn from all of them together.
            writers.push_back(std::move(writer));
        }
    }
    for (const auto& note : keptNotes(writers, "Text Blaze", "commands")) converted.notes.push_back(note);
    return converted;
}

}  // namespace moxel::TemplateImport

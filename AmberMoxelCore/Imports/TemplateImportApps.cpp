// TextExpander (with its %-macros), Raycast and Alfred snippets.
#include <cmath>
#include "Imports/ImportStop.h"

#include "Imports/ImportText.h"
#include "Imports/TemplateImport.h"

namespace moxel::TemplateImport {

namespace {

// Converts TextExpander, Raycast and Alfred exports into items in the template language. Each
// converter walks its snippets in export order, gives every one a fresh Writer so that blank
// numbers and open sections cannot leak from one snippet to the next, and passes over a snippet
// without text. TextExpander's %-macros are parsed here, while Raycast and Alfred texts go through
// the shared brace conversion. Notes are merged over the whole export through a set, so a sentence
// that many snippets cause stands once.
bool isDateLetter(char c) { return std::string_view("YymdeBbhAaHIMSpj").find(c) != std::string_view::npos; }
bool isDateSeparator(char c) { return std::string_view(" ,/.:-").find(c) != std::string_view::npos; }

// A whole number from a JSON or property-list value.
std::optional<int64_t> wholeNumber(const nlohmann::json& value) {
    if (value.is_number_integer()) return value.get<int64_t>();
    if (value.is_number_float()) {
        double d = value.get<double>();
        // Below 9e15 a double still holds every whole number exactly and the cast stays inside
        // int64_t. 2.0 gives 2; 2.5, NaN and infinity give nothing.
        if (std::isfinite(d) && std::floor(d) == d && std::fabs(d) < 9e15) return static_cast<int64_t>(d);
    }
    return std::nullopt;
}

}  // namespace

// One pass from left to right. Ordinary characters gather in `pending`, which must be flushed
// before anything else is written, or the words would land after the blank they stood before.
void convertTextExpander(std::string_view text, Writer& writer) {
    std::string pending;
    auto flush = [&] {
        if (!pending.empty()) writer.text(pending);
        pending.clear();
    };
    std::size_t i = 0;
    while (i < text.size()) {
        char c = text[i];
        // A percent sign at the very end is plain text; the test also keeps the look at text[i +
        // 1] inside the string.
        if (c != '%' || i + 1 == text.size()) {
            pending += c;
            ++i;
            continue;
        }
        char next = text[i + 1];
        if (next == '|') {
            flush();
            // Written straight to `out`, because Writer::text escapes and would turn the mark into
            // literal characters.
            writer.out += "$0";
            i += 2;
            continue;
        }
        // This macro has no closing percent sign, so it is matched before the search for one,
        // which would swallow the words up to the next macro.
        if (text.substr(i + 1, 9) == "clipboard") {
            flush();
            writer.out += "${clipboard}";
            i += 10;
            continue;
        }
        if (isDateLetter(next)) {
            std::size_t end = i + 2;
            while (true) {
                // Neighbouring date macros with nothing but separators between them become one
                // blank: in "%d.%m.%Y" `end` moves from 2 to 5 to 8. It moves only once another
                // date macro is found, so a trailing comma or space stays outside as text.
                std::size_t j = end;
                while (j < text.size() && isDateSeparator(text[j])) ++j;
                if (j + 1 >= text.size() || text[j] != '%' || !isDateLetter(text[j + 1])) break;
                end = j + 2;
            }
            flush();
            writer.blank(std::nullopt, "today", Template::Blank::Kind::date, datePattern(text.substr(i, end - i)));
            i = end;
            continue;
        }
        std::size_t close = text.find('%', i + 1);
        // Without a closing sign only the percent itself becomes text, and reading goes on at the
        // next character: "50% off" stays as it is.
        if (close == std::string_view::npos) {
            pending += c;
            ++i;
            continue;
        }
        std::string body(text.substr(i + 1, close - i - 1));
        i = close + 1;
        auto parts = importtext::split(body, ":", false);
        const std::string& name = parts[0];
        std::map<std::string, std::string> options;
        std::vector<std::string> items;
        for (std::size_t p = 1; p < parts.size(); ++p) {
            // Split at the first equals sign, so "default=a=b" keeps "a=b"; a key given twice
            // keeps its last value. Pieces without one are the choices of a popup.
            auto equals = parts[p].find('=');
            if (equals == std::string::npos) items.push_back(parts[p]);
            else options[parts[p].substr(0, equals)] = parts[p].substr(equals + 1);
        }
        auto option = [&](const char* key) -> std::optional<std::string> {
            auto found = options.find(key);
            if (found == options.end()) return std::nullopt;
            return found->second;
        };
        // Dropped before the flush, so the text on both sides stays one run.
        if (name == "filltop") continue;
        flush();
        if (name == "filltext" || name == "fillarea") {
            std::optional<Template::Blank::Kind> kind;
            if (name == "fillarea") kind = Template::Blank::Kind::paragraph;
            writer.blank(option("name"), option("default").value_or(""), kind, std::nullopt);
        } else if (name == "fillpopup") {
            std::vector<std::string> choices;
            // The default moves to the front wherever it stood:
            // "fillpopup:name=size:S:default=M:L" gives M, S, L.
            if (auto fallback = option("default")) choices.push_back(*fallback);
            for (const auto& item : items)
                if (!item.empty()) choices.push_back(item);
            writer.choice(option("name"), choices, false);
        } else if (name == "fillpart") {
            // Stays unset without a default, which is different from off; a default other than
            // "no" means on.
            std::optional<bool> on;
            if (auto fallback = option("default")) on = *fallback != "no";
            writer.openSection(option("name"), on);
        } else if (name == "fillpartend") {
            writer.closeSection();
        } else {
            writer.text("%" + body + "%");
            // Names the macro without its settings, so the same macro with different settings
            // yields one note.
            writer.note("Some TextExpander macros, such as %" + name + "%, have no match and were kept as text.");
        }
    }
    // The last words go out before closeAll, so that text after a fillpart without an end still
    // falls inside its section.
    flush();
    writer.closeAll();
}

Converted textExpander(const nlohmann::json& snippets) {
    Converted converted;
    std::unordered_set<std::string> noted;
    for (const auto& snippet : snippets) {
        checkStopped();
        std::string trigger = importtext::string(snippet, "abbreviation").value_or("");
        auto title = importtext::string(snippet, "label");
        if (auto type = snippet.find("snippetType"); type != snippet.end()) {
            // A type that is missing or not a whole number does not exclude the snippet; it is
            // read as text.
            if (auto kind = wholeNumber(*type); kind && *kind > 1) {
                importtext::addOnce(converted.notes, noted, "\xE2\x80\x9C" + title.value_or(trigger) +
                                                         "\xE2\x80\x9D is a script snippet and was left out.");
                continue;
            }
        }
        auto text = importtext::string(snippet, "plainText");
        // "content" is used only when "plainText" is absent.
        if (!text) text = importtext::string(snippet, "content");
        if (!text) continue;
        Writer writer;
        convertTextExpander(*text, writer);
        importtext::addAllOnce(converted.notes, noted, writer.notes);
        converted.items.push_back(Item{trigger, title, writer.out, writer.blanks()});
    }
    return converted;
}

Converted raycast(const nlohmann::json& snippets) {
    Converted converted;
    std::unordered_set<std::string> noted;
    for (const auto& snippet : snippets) {
        checkStopped();
        auto text = importtext::string(snippet, "text");
        if (!text) continue;
        Writer writer;
        convertBraces(*text, "Raycast", writer);
        importtext::addAllOnce(converted.notes, noted, writer.notes);
        // A missing keyword becomes an empty trigger and the item is still kept.
        converted.items.push_back(Item{importtext::string(snippet, "keyword").value_or(""),
                                       importtext::string(snippet, "name"), writer.out, writer.blanks()});
    }
    return converted;
}

Converted alfred(const std::vector<std::string>& files) {
    Converted converted;
    std::unordered_set<std::string> noted;
    for (const auto& file : files) {
        checkStopped();
        auto root = importtext::parseJSON(file);
        // A file that does not parse, or has no "alfredsnippet" object, is passed over without a
        // note, so one unreadable file does not cost the others.
        if (!root || !root->is_object()) continue;
        auto found = root->find("alfredsnippet");
        if (found == root->end() || !found->is_object()) continue;
        auto text = importtext::string(*found, "snippet");
        if (!text) continue;
        Writer writer;
        convertBraces(*text, "Alfred", writer);
        importtext::addAllOnce(converted.notes, noted, writer.notes);
        converted.items.push_back(Item{importtext::string(*found, "keyword").value_or(""),
                                       importtext::string(*found, "name"), writer.out, writer.blanks()});
    }
    return converted;
}

}  // namespace moxel::TemplateImport

// Espanso match files: matches with triggers, replace or form texts, variables and form fields.
#include "Errors/ExtensionError.h"
#include "Imports/ImportStop.h"
#include "Imports/ImportText.h"
#include "Imports/MiniYAML.h"
#include "Imports/TemplateImport.h"

namespace moxel::TemplateImport {

namespace {

using MiniYAML::Value;
using Variables = std::map<std::string, Value>;

// One shared empty map lets lookups hand back a reference where a map is missing, so callers need
// no null check. Static storage keeps those references valid.
const Value emptyMap = [] {
    Value v;
    v.kind = Value::Kind::map;
    return v;
}();

// A missing key and a value of another kind both give the empty map. Otherwise the reference
// points into owner, which must outlive it.
const Value& mapAt(const Value& owner, const std::string& key) {
    const Value* v = owner.at(key);
    return v && v->kind == Value::Kind::map ? *v : emptyMap;
}

// Scans byte by byte and lets plain text gather from plain up to i, written when a mark is
// recognised or the text ends. Each branch that handles a mark must flush first and then set plain
// past the mark, or text would be dropped or the mark copied as well. Names in double braces are
// looked up in vars, names in double brackets in form.
void convertEspanso(std::string_view text, const Variables& vars, const Value& form, Writer& writer) {
    std::size_t i = 0;
    std::size_t plain = 0;  // start of the pending plain run
    // Once a closing mark is missing, it is missing after every later opening too.
    bool braces = true, brackets = true;
    auto flush = [&](std::size_t end) {
        if (end > plain) writer.text(text.substr(plain, end - plain));
    };
    while (i < text.size()) {
        if (text.substr(i, 3) == "$|$") {
            flush(i);
            writer.out += "$0";
            i += 3;
            plain = i;
            continue;
        }
        if (braces && text.substr(i, 2) == "{{") {
            std::size_t close = text.find("}}", i + 2);
            // An opening without its close falls through to the increment at the bottom, so its
            // braces stay in the plain run.
            braces = close != std::string_view::npos;
            if (close != std::string_view::npos) {
                flush(i);
                std::string name = importtext::trim(text.substr(i + 2, close - i - 2));
                i = close + 2;
                plain = i;
                auto found = vars.find(name);
                const Value& variable = found == vars.end() ? emptyMap : found->second;
                // A declared type wins; the name clipboard works even when no variable declares
                // it.
                std::string type = variable.textAt("type").value_or(name == "clipboard" ? "clipboard" : "");
                const Value& params = mapAt(variable, "params");
                if (type == "clipboard") {
                    writer.out += "${clipboard}";
                } else if (type == "date") {
                    std::optional<std::string> format;
                    if (auto given = params.textAt("format")) format = datePattern(*given);
                    writer.blank(std::nullopt, "today", Template::Blank::Kind::date, format);
                } else if (type == "echo") {
                    writer.text(params.textAt("echo").value_or(""));
                } else if (type == "form") {
                    writer.blank(name, "", std::nullopt, std::nullopt);
                } else {
                    // The braces are put back around the trimmed name, so "{{ x }}" comes out as
                    // "{{x}}". A name that no variable declares ends up here too, unless it is
                    // clipboard.
                    writer.text("{{" + name + "}}");
                    writer.note("Espanso variables that run a script or a shell command have no match and were kept as text.");
                }
                continue;
            }
        }
        if (brackets && text.substr(i, 2) == "[[") {
            std::size_t close = text.find("]]", i + 2);
            brackets = close != std::string_view::npos;
            if (close != std::string_view::npos) {
                flush(i);
                std::string name = importtext::trim(text.substr(i + 2, close - i - 2));
                i = close + 2;
                plain = i;
                const Value& settings = mapAt(form, name);
                std::optional<std::vector<std::string>> values;
                // Choices arrive in three shapes: a list of texts, a mixed list whose other
                // elements are passed over, or one text with a choice on each line.
                if (const Value* given = settings.at("values")) {
                    if (given->kind == Value::Kind::texts) {
                        values = given->texts;
                    } else if (given->kind == Value::Kind::list) {
                        values.emplace();
                        for (const auto& element : given->list)
                            if (element.kind == Value::Kind::text) values->push_back(element.text);
                    } else if (given->kind == Value::Kind::text) {
                        values = importtext::split(given->text, "\n", true);
                    }
                }
                std::string type = settings.textAt("type").value_or("");
                auto fallback = settings.textAt("default");
                // A choice field without any values becomes a plain blank instead. The default
                // goes first and is not repeated: values a, b, c with default b give b, a, c.
                if ((type == "choice" || type == "list") && values && !values->empty()) {
                    std::vector<std::string> options;
                    if (fallback) options.push_back(*fallback);
                    for (const auto& value : *values)
                        if (!fallback || value != *fallback) options.push_back(value);
                    writer.choice(name, options, false);
                } else {
                    const Value* multiline = settings.at("multiline");
                    std::optional<Template::Blank::Kind> kind;
                    // Only a truth value counts here; a text under multiline leaves the kind
                    // unset.
                    if (multiline && multiline->kind == Value::Kind::truth && multiline->truth)
                        kind = Template::Blank::Kind::paragraph;
                    writer.blank(name, fallback.value_or(""), kind, std::nullopt);
                }
                continue;
            }
        }
        ++i;
    }
    flush(text.size());
}

}  // namespace

// Turns a strftime format into a date pattern, where bare letters are fields and literal letters
// need quotes. "%d of %B" gives dd 'of' MMMM, and "%Hh" gives HH'h'. A code the table lacks keeps
// its percent sign and has its letter quoted, so "%Q" gives %'Q'.
std::string datePattern(std::string_view format) {
    static const std::map<char, const char*> table = {
        {'Y', "yyyy"}, {'y', "yy"}, {'m', "MM"}, {'d', "dd"}, {'e', "d"},   {'B', "MMMM"}, {'b', "MMM"}, {'h', "MMM"},
        {'A', "EEEE"}, {'a', "EEE"}, {'H', "HH"}, {'I', "hh"}, {'M', "mm"}, {'S', "ss"},   {'p', "a"},   {'j', "D"}};
    // Letters in a row share one pair of quotes, and a quote mark among them stays inside (two
    // quotes side by side write one, in quotes or not).
    std::string out;
    bool quoted = false;
    auto letter = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
    for (std::size_t i = 0; i < format.size(); ++i) {
        const char c = format[i];
        // The quotes must close before a percent code is handled, or its field letters would land
        // inside them and read as literal text.
        if (quoted && !letter(c) && c != '\'') {
            out += '\'';
            quoted = false;
        }
        if (c == '%' && i + 1 < format.size() && table.count(format[i + 1])) {
            // The increment consumes the code letter, which the next round would otherwise quote
            // as literal text.
            out += table.at(format[++i]);
        } else if (c == '%' && i + 1 < format.size() && format[i + 1] == '%') {
            // strftime's own escape for a percent sign.
            out += c;
            ++i;
        } else if (letter(c)) {
            if (!quoted) out += '\'';
            quoted = true;
            out += c;
        } else if (c == '\'') {
            out += "''";
        } else {
            out += c;
        }
    }
    if (quoted) out += '\'';
    return out;
}

// Gives at most one item for each match, under its first trigger. A file without a usable matches
// entry throws, while a single match that cannot be converted is passed over and the rest still
// come in. The loop works through references into reading, which has to stay alive until the end.
Converted espanso(std::string_view text) {
    const auto reading = MiniYAML::read(text);
    const auto& root = reading.root;
    const Value* matches = root ? root->at("matches") : nullptr;
    if (!matches || (matches->kind != Value::Kind::list && matches->kind != Value::Kind::texts))
        throw ExtensionError::invalid("This Espanso file has no matches.");
    Converted converted;
    std::unordered_set<std::string> noted;
    for (const auto& match : matches->list) {
        checkStopped();
        if (match.kind != Value::Kind::map) continue;
        std::vector<std::string> triggers;
        const Value* many = match.at("triggers");
        if (many && many->kind == Value::Kind::texts) {
            triggers = many->texts;
        } else if (many && many->kind == Value::Kind::list) {
            for (const auto& element : many->list)
                if (element.kind == Value::Kind::text) triggers.push_back(element.text);
        } else if (auto one = match.textAt("trigger")) {
            triggers.push_back(*one);
        }
        // A match without any text trigger is skipped, with no note.
        if (triggers.empty()) continue;
        if (triggers.size() > 1)
            importtext::addOnce(converted.notes, noted, "Espanso matches with several triggers came in under the first: " +
                                                     importtext::join(triggers, ", ") + ".");
        Variables vars;
        // Variables without a name are left out, and of two with the same name the later one wins.
        if (const Value* list = match.at("vars"); list && list->kind == Value::Kind::list)
            for (const auto& variable : list->list)
                if (auto name = variable.textAt("name")) vars[*name] = variable;
        std::string body;
        // Stays on the empty map unless the match is a form, so bracket marks in a replace text
        // find no field settings.
        const Value* form = &emptyMap;
        // Where a match has both form and replace, the form is used.
        if (auto formText = match.textAt("form")) {
            body = *formText;
            form = &mapAt(match, "form_fields");
        } else if (auto replace = match.textAt("replace")) {
            body = *replace;
        } else {
            importtext::addOnce(converted.notes, noted, "\xE2\x80\x9C" + triggers[0] + "\xE2\x80\x9D is an image or a script and was left out.");
            continue;
        }
        // A writer for each match keeps its blanks apart from those of other matches, while noted
        // spans the file and holds back repeated notes.
        Writer writer;
        convertEspanso(body, vars, *form, writer);
        importtext::addAllOnce(converted.notes, noted, writer.notes);
        converted.items.push_back(Item{triggers[0], match.textAt("label"), writer.out, writer.blanks()});
    }
    // A file read only in part is never shown as whole.
    if (reading.stoppedAt)
        importtext::addOnce(converted.notes, noted, "Reading stopped at line " + std::to_string(*reading.stoppedAt) +
                                                 ", which fits no YAML structure; the matches after it were not read.");
    return converted;
}

}  // namespace moxel::TemplateImport

// Flat views of template text for editors (numbered tokens, field places, display parts, with
// UTF-16 ranges into the text exactly as given) and the writers of tokens and fields.
#include "Templates/Snippet.h"
#include "Text/TemplateText.h"

namespace moxel {

namespace {

// Keeps the scan of one text beside the table that turns its character offsets into UTF-16
// offsets. The views in chars point into the string given to the constructor, so that string must
// outlive this object.
struct ScannedText {
    std::vector<std::string_view> chars;
    std::vector<int64_t> utf16;
    std::vector<Snippet::Element> elements;

    // The characters come first because both the offset table and the scan are built from them.
    // The notes filled in by the scan are dropped here.
    explicit ScannedText(const std::string& text) : chars(templatetext::characters(text)) {
        utf16 = templatetext::utf16Offsets(chars);
        Snippet::Notes notes;
        elements = Snippet::scan(chars, notes);
    }
    // Both ends index the table and upper is exclusive, so an element that reaches the end of the
    // text reads the entry just past the last character.
    Snippet::Range units(const Snippet::Range& r) const {
        return {utf16[static_cast<std::size_t>(r.lower)], utf16[static_cast<std::size_t>(r.upper)]};
    }
};

// Recurses through nested content. A stop gives its first option, or else its content; a
// conditional gives its first arm; a field adds nothing. The characters "Hi " followed by a stop
// offering Ann and Bob give "Hi Ann".
std::string defaultText(const std::vector<Snippet::Element>& elements) {
    std::string out;
    for (const auto& e : elements) {
        switch (e.kind) {
        case Snippet::Element::Kind::character: out += e.character; break;
        case Snippet::Element::Kind::stop:
            if (e.options && !e.options->empty()) out += e.options->front();
            else if (e.content) out += defaultText(*e.content);
            break;
        case Snippet::Element::Kind::field: break;
        case Snippet::Element::Kind::when:
            if (!e.arms.empty()) out += defaultText(e.arms.front().content);
            break;
        }
    }
    return out;
}

// Number 0 is tested before the options, so stop 0 is a caret even when it has options. The
// fallback follows the same order as defaultText: first option, then content.
Snippet::Token stopToken(const Snippet::Element& e, const ScannedText& s) {
    Snippet::Token t;
    t.id = e.number;
    t.kind = e.number == 0 ? Snippet::Token::Kind::caret
             : e.options   ? Snippet::Token::Kind::choice
                           : Snippet::Token::Kind::blank;
    if (e.options && !e.options->empty()) t.fallback = e.options->front();
    else if (e.content) t.fallback = defaultText(*e.content);
    t.options = e.options;
    t.range = s.units(e.range);
    return t;
}

// The range covers just the head of the arm, because tokensOf lists the tokens of its content
// separately. The index must be below the number of arms.
Snippet::Token armToken(const Snippet::Element& e, std::size_t index, const ScannedText& s) {
    Snippet::Token t;
    t.id = e.number;
    t.kind = index == 0 ? Snippet::Token::Kind::when : Snippet::Token::Kind::orWhen;
    std::vector<std::string> words;
    for (const auto& w : e.arms[index].choices) words.push_back(templatetext::trimWhiteSpaceAndLineBreaks(w));
    t.options = std::move(words);
    t.range = s.units(e.arms[index].head);
    return t;
}

// Marks the last character of the element: one that spans characters 4 to 20 gives 19 to 20, then
// converted to UTF-16. The id is that of the conditional, which ties this token to its arms.
Snippet::Token endToken(const Snippet::Element& e, const ScannedText& s) {
    Snippet::Token t = Snippet::Token::end(e.number);
    t.range = s.units(Snippet::Range{e.range.upper - 1, e.range.upper});
    return t;
}

// Emits tokens in reading order: each arm's head, then whatever its content holds, and one end
// after the last arm. The content of a stop is not entered; it shows up only in that token's
// fallback.
void tokensOf(const std::vector<Snippet::Element>& elements, const ScannedText& s, std::vector<Snippet::Token>& out) {
    for (const auto& e : elements) {
        if (e.kind == Snippet::Element::Kind::stop) {
            out.push_back(stopToken(e, s));
        } else if (e.kind == Snippet::Element::Kind::when) {
            for (std::size_t i = 0; i < e.arms.size(); ++i) {
                out.push_back(armToken(e, i, s));
                tokensOf(e.arms[i].content, s, out);
            }
            out.push_back(endToken(e, s));
        }
    }
}

// Follows the arms of conditionals in order, whichever arm would apply. Fields inside the content
// of a stop are not visited.
void valuesOf(const std::vector<Snippet::Element>& elements, const ScannedText& s, std::vector<Snippet::FieldPlace>& out) {
    for (const auto& e : elements) {
        if (e.kind == Snippet::Element::Kind::field) {
            out.push_back({e.field, s.units(e.range)});
        } else if (e.kind == Snippet::Element::Kind::when) {
            for (const auto& arm : e.arms) valuesOf(arm.content, s, out);
        }
    }
}

// Plain characters gather in pending until another part has to be emitted. The same string goes
// through the recursion, so text left at the end of an arm is flushed by the next mark, and text
// left at the very end is the caller's to emit.
void partsOf(const std::vector<Snippet::Element>& elements, const ScannedText& s, std::vector<Snippet::Part>& out,
             std::string& pending) {
    auto flush = [&] {
        if (!pending.empty()) {
            Snippet::Part p;
            p.kind = Snippet::Part::Kind::text;
            p.text = std::move(pending);
            out.push_back(std::move(p));
        }
        // A moved-from string has no specified value, so it is emptied before more text is added.
        pending.clear();
    };
    auto mark = [&](Snippet::Token token) {
        flush();
        Snippet::Part p;
        p.kind = Snippet::Part::Kind::mark;
        p.token = std::move(token);
        out.push_back(std::move(p));
    };
    for (const auto& e : elements) {
        switch (e.kind) {
        case Snippet::Element::Kind::character: pending += e.character; break;
        case Snippet::Element::Kind::field: {
            flush();
            Snippet::Part p;
            p.kind = Snippet::Part::Kind::value;
            p.field = e.field;
            out.push_back(std::move(p));
            break;
        }
        case Snippet::Element::Kind::stop:
            // Stop 0 gets no part of its own: its default text joins the surrounding text, which
            // stays one part.
            if (e.number == 0) {
                if (e.content) pending += defaultText(*e.content);
            } else {
                flush();
                Snippet::Part p;
                p.kind = Snippet::Part::Kind::stop;
                p.token = stopToken(e, s);
                p.token.kind = e.options ? Snippet::Token::Kind::choice : Snippet::Token::Kind::blank;
                out.push_back(std::move(p));
            }
            break;
        case Snippet::Element::Kind::when:
            for (std::size_t i = 0; i < e.arms.size(); ++i) {
                mark(armToken(e, i, s));
                partsOf(e.arms[i].content, s, out, pending);
            }
            mark(endToken(e, s));
            break;
        }
    }
}

// Commas separate the words, so each caller includes the comma among the special characters to
// escape. Absent words give an empty string.
std::string joinedEscaped(const std::optional<std::vector<std::string>>& words, std::string_view special) {
    std::string out;
    if (!words) return out;
    for (std::size_t i = 0; i < words->size(); ++i) {
        if (i) out += ',';
        out += templatetext::escaped((*words)[i], special);
    }
    return out;
}

}  // namespace

Snippet::Token Snippet::Token::blank(int64_t id, std::string named) {
    Token t;
    t.id = id;
    t.kind = Kind::blank;
    t.fallback = std::move(named);
    return t;
}

Snippet::Token Snippet::Token::choice(int64_t id, std::vector<std::string> options) {
    Token t;
    t.id = id;
    t.kind = Kind::choice;
    // The fallback is copied before the options are moved away; the other way round it would read
    // an emptied list.
    t.fallback = options.empty() ? std::string() : options.front();
    t.options = std::move(options);
    return t;
}

Snippet::Token Snippet::Token::when(int64_t id, std::vector<std::string> choices, bool first) {
    Token t;
    t.id = id;
    t.kind = first ? Kind::when : Kind::orWhen;
    t.options = std::move(choices);
    return t;
}

Snippet::Token Snippet::Token::end(int64_t id) {
    Token t;
    t.id = id;
    t.kind = Kind::end;
    return t;
}

Snippet::Token Snippet::Token::caret() {
    Token t;
    t.kind = Kind::caret;
    return t;
}

// Conditionals are written in pieces that fit together when joined in token order: "${2=yes:",
// content, "|no:", content and "}". Only the first piece carries the number.
std::string Snippet::Token::source() const {
    std::string n = std::to_string(id);
    switch (kind) {
    case Kind::blank:
        if (fallback.empty()) return "${" + n + "}";
        return "${" + n + ":" + templatetext::escaped(fallback, "\\}") + "}";
    case Kind::choice: return "${" + n + "|" + joinedEscaped(options, "\\,|") + "|}";
    case Kind::caret: return "$0";
    case Kind::when: return "${" + n + "=" + joinedEscaped(options, "\\,|:}$") + ":";
    case Kind::orWhen: return "|" + joinedEscaped(options, "\\,|:}$") + ":";
    case Kind::end: return "}";
    }
    return {};
}

std::string Snippet::Field::source() const {
    std::string out = "${" + name;
    for (const auto& option : options) {
        // An option holding one of the characters that delimit the field is put in quotes, so
        // HH:mm is written as "HH:mm" with them. One that already starts with a quote is left as
        // it is.
        bool quote = (option.empty() || option[0] != '"') && option.find_first_of("|:}") != std::string::npos;
        out += "|" + (quote ? "\"" + option + "\"" : option);
    }
    // Choices win over a fallback: when both are set, the fallback is not written.
    if (choices) return out + "|" + joinedEscaped(choices, "\\,|") + "|}";
    if (fallback) out += ":" + templatetext::escaped(*fallback, "\\}");
    return out + "}";
}

std::vector<Snippet::Token> Snippet::tokens(const std::string& text) {
    ScannedText s(text);
    std::vector<Token> out;
    tokensOf(s.elements, s, out);
    return out;
}

std::vector<Snippet::FieldPlace> Snippet::values(const std::string& text) {
    ScannedText s(text);
    std::vector<FieldPlace> out;
    valuesOf(s.elements, s, out);
    return out;
}

std::vector<Snippet::Part> Snippet::parts(const std::string& text) {
    ScannedText s(text);
    std::vector<Part> out;
    std::string pending;
    partsOf(s.elements, s, out, pending);
    // Text after the last mark, value or stop is still pending here and would be lost without this
    // step.
    if (!pending.empty()) {
        Part p;
        p.kind = Part::Kind::text;
        p.text = std::move(pending);
        out.push_back(std::move(p));
    }
    return out;
}

}  // namespace moxel

// Rendering a snippet with the writer's answers: blank values, optional sections switched on or
// off and the choices picked; the caret's place; the characters each blank contributes.
#include <functional>

#include "Templates/MomentSource.h"
#include "Templates/Snippet.h"
#include "Text/TemplateText.h"

namespace moxel {

namespace {

using Write = std::function<void(const std::string&, std::optional<int64_t>)>;

// Walks the pieces in text order and hands each run of text to write with the number of the blank
// it came from, or nullopt for the snippet's own text. render and typedLengths run this same walk
// with different callbacks, so they agree on which sections and branches show. It holds
// references, so the snippet and the answers must outlive it.
struct Walk {
    const Snippet& snippet;
    const Snippet::BlankValues& values;
    const Snippet::Sections& sections;
    const Snippet::Picks& picks;
    Write write;
    std::function<void()> caret;

    const Snippet::Hole* hole(int64_t id) const {
        for (const auto& h : snippet.holes) {
            if (h.id == id) return &h;
        }
        return nullptr;
    }

    void visit(const std::vector<Snippet::Piece>& pieces) {
        for (const auto& piece : pieces) {
            switch (piece.kind) {
            case Snippet::Piece::Kind::text: write(piece.text, std::nullopt); break;
            case Snippet::Piece::Kind::hole: {
                int64_t n = piece.number;
                const Snippet::Hole* h = hole(n);
                auto section = sections.find(n);
                auto value = values.find(n);
                if (section != sections.end()) {
                    // This break leaves the switch, not the loop: a blank switched off writes
                    // nothing even when it has a value. Switched on, its content wins over a
                    // value; with no switch, the value replaces the content.
                    if (!section->second) break;
                    if (h && h->content) visit(*h->content);
                    else write(value != values.end() ? value->second : h ? h->fallback : std::string(), n);
                } else if (value != values.end()) {
                    write(value->second, n);
                } else if (h && h->content) {
                    visit(*h->content);
                } else {
                    // A number without a hole still writes an empty text under that number, so
                    // typedLengths lists it with length 0.
                    write(h ? h->fallback : std::string(), n);
                }
                break;
            }
            case Snippet::Piece::Kind::when: {
                auto chosen = snippet.chosen(piece.number, values, picks);
                for (const auto& branch : piece.branches) {
                    if (branch.shows(chosen)) visit(branch.pieces);
                }
                break;
            }
            case Snippet::Piece::Kind::caret: caret(); break;
            }
        }
    }
};

}  // namespace

// Picks win over a typed value, and that over the fallback of the first hole with this number. An
// entry in picks that lists nothing gives an empty set, with no fall back to the value; the other
// two ways give exactly one trimmed word.
std::set<std::string> Snippet::chosen(int64_t blank, const BlankValues& values, const Picks& picks) const {
    std::set<std::string> out;
    if (auto picked = picks.find(blank); picked != picks.end()) {
        for (const auto& p : picked->second) out.insert(templatetext::trimWhiteSpaceAndLineBreaks(p));
        return out;
    }
    std::string single;
    if (auto value = values.find(blank); value != values.end()) {
        single = value->second;
    } else {
        for (const auto& h : holes) {
            if (h.id == blank) {
                single = h.fallback;
                break;
            }
        }
    }
    out.insert(templatetext::trimWhiteSpaceAndLineBreaks(single));
    return out;
}

Snippet::Rendered Snippet::render(const BlankValues& values, const Sections& sections, const Picks& picks) const {
    Rendered out;
    std::optional<int64_t> caretAt;
    int64_t length = 0;
    Walk walk{*this, values, sections, picks,
              [&](const std::string& text, std::optional<int64_t>) {
                  out.text += text;
                  // Counted in UTF-16 units as the text grows, so a caret piece can take the
                  // length so far as its place.
                  length += templatetext::utf16Length(text);
              },
              [&] { caretAt = length; }};
    walk.visit(pieces);
    // A later caret piece overwrites an earlier one; with none, the caret goes to the end of the
    // text.
    out.caret = caretAt.value_or(length);
    return out;
}

std::map<int64_t, int64_t> Snippet::typedLengths(const BlankValues& values, const Sections& sections,
                                                 const Picks& picks) const {
    std::map<int64_t, int64_t> lengths;
    Walk walk{*this, values, sections, picks,
              [&](const std::string& text, std::optional<int64_t> blank) {
                  // The sum covers a blank that is written more than once; the snippet's own text
                  // has no number and is left out.
                  if (blank) lengths[*blank] += static_cast<int64_t>(templatetext::count(text));
              },
              [] {}};
    walk.visit(pieces);
    return lengths;
}

std::vector<Snippet::Part> Snippet::typedParts(const std::string& text) {
    Snippet snippet = parse(text, {}, MomentSource::now());
    std::vector<Part> all = parts(text);
    std::vector<std::pair<int64_t, bool>> stack;
    std::vector<Part> kept;
    for (auto& part : all) {
        if (part.kind == Part::Kind::mark) {
            if (part.token.kind == Token::Kind::end) {
                if (!stack.empty()) stack.pop_back();
                continue;
            }
            // No answers are passed, so the fallbacks alone decide which arm shows.
            auto chosen = snippet.chosen(part.token.id, {}, {});
            bool shows = false;
            if (part.token.options) {
                for (const auto& o : *part.token.options) shows = shows || chosen.count(o) > 0;
            }
            // A later arm reuses the entry of its open section, so a single end mark closes the
            // whole section.
            if (part.token.kind == Token::Kind::orWhen && !stack.empty()) stack.back().second = shows;
            else stack.emplace_back(part.token.id, shows);
            continue;
        }
        bool visible = true;
        for (const auto& entry : stack) visible = visible && entry.second;
        if (!visible) continue;
        // Once marks and hidden parts are dropped, two text parts can become neighbours; they are
        // joined into one.
        if (part.kind == Part::Kind::text && !kept.empty() && kept.back().kind == Part::Kind::text) {
            kept.back().text += part.text;
        } else {
            kept.push_back(std::move(part));
        }
    }
    return kept;
}

}  // namespace moxel

// Parsing a template's text into a Snippet: the characters typed when nothing is filled in,
// the tab stops, the pieces to render and the blanks with their defaults.
#include <algorithm>
#include <set>

#include "Templates/Snippet.h"
#include "Text/TemplateText.h"

namespace moxel {

Snippet::Piece Snippet::Piece::makeText(std::string text) {
    Piece p;
    p.kind = Kind::text;
    p.text = std::move(text);
    return p;
}

Snippet::Piece Snippet::Piece::makeHole(int64_t number) {
    Piece p;
    p.kind = Kind::hole;
    p.number = number;
    return p;
}

Snippet::Piece Snippet::Piece::makeCaret() {
    Piece p;
    p.kind = Kind::caret;
    return p;
}

bool Snippet::Branch::shows(const std::set<std::string>& chosen) const {
    return std::any_of(choices.begin(), choices.end(), [&](const std::string& c) { return chosen.count(c) > 0; });
}

namespace {

std::vector<std::string> trimmedWords(const std::vector<std::string>& words, bool dropRepeats) {
    std::vector<std::string> out;
    for (const auto& w : words) {
        std::string t = templatetext::trimWhiteSpaceAndLineBreaks(w);
        if (t.empty()) continue;
        if (dropRepeats && std::find(out.begin(), out.end(), t) != out.end()) continue;
        out.push_back(std::move(t));
    }
    return out;
}

struct Gathered {
    std::map<int64_t, std::vector<std::string>> placed;
    std::set<int64_t> plain;
    std::map<int64_t, std::vector<std::string>> sections;
};

void gather(const std::vector<Snippet::Element>& elements, Gathered& g) {
    for (const auto& e : elements) {
        switch (e.kind) {
        case Snippet::Element::Kind::stop:
            if (e.options) {
                g.placed.emplace(e.number, *e.options);
            } else if (e.number != 0) {
                g.plain.insert(e.number);
            }
            if (e.content) gather(*e.content, g);
            break;
        case Snippet::Element::Kind::when: {
            if (!g.sections.count(e.number)) {
                std::vector<std::string> all;
                for (const auto& arm : e.arms) all.insert(all.end(), arm.choices.begin(), arm.choices.end());
                g.sections[e.number] = trimmedWords(all, true);
            }
            for (const auto& arm : e.arms) gather(arm.content, g);
            break;
        }
        default: break;
        }
    }
}

class Builder {
public:
    Builder(const SnippetValues& values, const SnippetMoment& moment, std::map<int64_t, Snippet::ChoiceList> lists)
        : values_(values), moment_(moment), lists_(std::move(lists)) {}

    std::vector<std::string> characters;
    std::vector<std::string> variables;
    std::optional<int64_t> caret;
    std::map<int64_t, Snippet::Hole> holes;
    std::map<int64_t, Snippet::Range> stops;
    std::set<int64_t> containers;

    std::vector<Snippet::Piece> build(const std::vector<Snippet::Element>& elements, bool typing) {
        std::vector<Snippet::Piece> pieces;
        std::string pending;
        auto flush = [&] {
            if (!pending.empty()) pieces.push_back(Snippet::Piece::makeText(std::move(pending)));
            pending.clear();
        };
        for (const auto& e : elements) {
            switch (e.kind) {
            case Snippet::Element::Kind::character:
                type(e.character);
                pending += e.character;
                break;
            case Snippet::Element::Kind::field: {
                if (std::find(variables.begin(), variables.end(), e.field.name) == variables.end())
                    variables.push_back(e.field.name);
                std::string text = e.field.typed(values_, moment_);
                type(text);
                pending += text;
                break;
            }
            case Snippet::Element::Kind::stop: {
                flush();
                std::size_t start = characters.size();
                std::optional<std::vector<Snippet::Piece>> inner;
                if (e.content) {
                    auto built = build(*e.content, typing);
                    bool rich = std::any_of(built.begin(), built.end(),
                                            [](const Snippet::Piece& p) { return p.kind != Snippet::Piece::Kind::text; });
                    if (rich) inner = std::move(built);
                } else if (e.options && !e.options->empty()) {
                    type(e.options->front());
                }
                if (e.number != 0) {
                    if (!holes.count(e.number)) {
                        Snippet::Hole hole;
                        hole.id = e.number;
                        hole.fallback = typedSince(start);
                        hole.options = e.options;
                        hole.content = inner;
                        hole.placed = true;
                        holes.emplace(e.number, std::move(hole));
                    }
                    if (typing && !stops.count(e.number))
                        stops.emplace(e.number, Snippet::Range{static_cast<int64_t>(start),
                                                               static_cast<int64_t>(characters.size())});
                    if (inner && std::any_of(inner->begin(), inner->end(), [](const Snippet::Piece& p) {
                            return p.kind == Snippet::Piece::Kind::hole;
                        }))
                        containers.insert(e.number);
                    pieces.push_back(Snippet::Piece::makeHole(e.number));
                } else {
                    if (typing && !caret) caret = static_cast<int64_t>(start);
                    pieces.push_back(Snippet::Piece::makeCaret());
                    if (inner) {
                        pieces.insert(pieces.end(), inner->begin(), inner->end());
                    } else if (characters.size() > start) {
                        pieces.push_back(Snippet::Piece::makeText(typedSince(start)));
                    }
                }
                break;
            }
            case Snippet::Element::Kind::when: {
                flush();
                auto list = lists_.find(e.number);
                std::string fallbackChoice;
                if (list != lists_.end() && !list->second.options.empty())
                    fallbackChoice = templatetext::trimWhiteSpaceAndLineBreaks(list->second.options.front());
                if (!holes.count(e.number) && list != lists_.end() && !list->second.placed) {
                    Snippet::Hole hole;
                    hole.id = e.number;
                    hole.fallback = list->second.options.empty() ? std::string() : list->second.options.front();
                    hole.options = list->second.options;
                    hole.placed = false;
                    holes.emplace(e.number, std::move(hole));
                }
                Snippet::Piece piece;
                piece.kind = Snippet::Piece::Kind::when;
                piece.number = e.number;
                for (const auto& arm : e.arms) {
                    Snippet::Branch branch;
                    branch.choices = trimmedWords(arm.choices, false);
                    bool shows = typing && std::find(branch.choices.begin(), branch.choices.end(), fallbackChoice) !=
                                               branch.choices.end();
                    std::size_t mark = characters.size();
                    branch.pieces = build(arm.content, shows);
                    if (!shows) characters.resize(mark);
                    piece.branches.push_back(std::move(branch));
                }
                pieces.push_back(std::move(piece));
                break;
            }
            }
        }
        flush();
        return pieces;
    }

private:
    void type(const std::string& text) {
        for (auto c : templatetext::characters(text)) characters.emplace_back(c);
    }
    std::string typedSince(std::size_t start) const {
        std::string out;
        for (std::size_t i = start; i < characters.size(); ++i) out += characters[i];
        return out;
    }

    const SnippetValues& values_;
    const SnippetMoment& moment_;
    std::map<int64_t, Snippet::ChoiceList> lists_;
};

}  // namespace

std::map<int64_t, Snippet::ChoiceList> Snippet::choiceLists(const std::vector<Element>& elements) {
    Gathered g;
    gather(elements, g);
    std::map<int64_t, ChoiceList> out;
    for (const auto& [number, list] : g.placed) out[number] = ChoiceList{list, true};
    for (const auto& [number, list] : g.sections) {
        if (!g.placed.count(number) && !g.plain.count(number)) out[number] = ChoiceList{list, false};
    }
    return out;
}

Snippet Snippet::parse(const std::string& source, const SnippetValues& values, const Moment& moment) {
    std::string text;
    text.reserve(source.size());
    for (std::size_t i = 0; i < source.size(); ++i) {
        if (source[i] == '\r') {
            text += '\n';
            if (i + 1 < source.size() && source[i + 1] == '\n') ++i;
        } else {
            text += source[i];
        }
    }
    auto chars = templatetext::characters(text);
    Notes notes;
    auto elements = scan(chars, notes);
    Builder builder(values, moment, choiceLists(elements));
    Snippet snippet;
    snippet.pieces = builder.build(elements, true);
    for (const auto& [number, range] : builder.stops) {
        if (!builder.containers.count(number)) snippet.stops.push_back(range);
    }
    int64_t caret = builder.caret.value_or(static_cast<int64_t>(builder.characters.size()));
    snippet.stops.push_back(Range{caret, caret});
    for (auto& [number, hole] : builder.holes) snippet.holes.push_back(std::move(hole));
    snippet.characters = std::move(builder.characters);
    snippet.variables = std::move(builder.variables);
    return snippet;
}

std::string Snippet::text() const {
    std::string out;
    for (const auto& c : characters) out += c;
    return out;
}

std::string Snippet::oneLine() const {
    std::string out;
    for (const auto& line : templatetext::lines(text())) {
        std::string trimmed = templatetext::trimWhiteSpaceAndLineBreaks(line);
        if (trimmed.empty()) continue;
        if (!out.empty()) out += ' ';
        out += trimmed;
    }
    return out;
}

bool Snippet::isPlain() const {
    if (stops.size() >= 2) return false;
    return std::none_of(characters.begin(), characters.end(), [](const std::string& c) {
        return c.find('\n') != std::string::npos;
    });
}

}  // namespace moxel

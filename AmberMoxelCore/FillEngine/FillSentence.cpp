// Building the fill card's sentence from a session: atoms of template text, typed words and
// blanks, markup read line by line, then grouped into paragraphs and words.
#include "FillEngine/FillSentence.h"

#include <algorithm>

#include "Text/TemplateText.h"

namespace moxel {

namespace {

using Item = FillSentence::Item;
using Look = FillSentence::Look;
using Style = FillSentence::Style;
using BlankKind = Template::Blank::Kind;

// Turns a fill session into paragraphs of words ready to draw. Builder first walks the snippet's
// pieces into a flat list of atoms, then reads markup one line at a time, and last groups the
// atoms, with a space ending a word and a newline ending a paragraph. The walk fills atoms_ and
// seen_, and nothing resets them, so a Builder serves for one build() call.
struct Atom {
    // Both item and other end up in a word, but only item text is read for markup. Typed words,
    // blanks and cursors are other, so characters the user types are not taken as marks.
    enum class Kind { item, other, space, newline };
    Kind kind = Kind::item;
    Item item;
};

class Builder {
public:
    Builder(const FillSession& session, const SnippetMoment& moment) : session_(session), moment_(moment) {}

    // A word is a list of items with no space between them: "Hi [1]," gives one word for "Hi" and
    // one holding the capsule and the comma. There is at least one paragraph, even for an empty
    // session, and two newlines in a row leave an empty one between them.
    std::vector<FillSentence::Paragraph> build() {
        walk(session_.snippet().pieces, false, 0);
        std::vector<Atom> read = readMarkup();
        std::vector<FillSentence::Paragraph> paragraphs(1);
        FillSentence::Word word;
        auto endWord = [&] {
            if (!word.empty()) paragraphs.back().push_back(std::move(word));
            // Brings the moved-from word back to a known empty state before it is filled again.
            word.clear();
        };
        for (auto& atom : read) {
            switch (atom.kind) {
            case Atom::Kind::item:
            case Atom::Kind::other: word.push_back(std::move(atom.item)); break;
            case Atom::Kind::space: endWord(); break;
            case Atom::Kind::newline:
                endWord();
                paragraphs.emplace_back();
                break;
            }
        }
        endWord();
        return paragraphs;
    }

private:
    // Turns a hole number into its position among the session's fields, the scale on which
    // active() is compared. Without a field, the walk draws nothing for the hole.
    std::optional<std::size_t> fieldOf(int64_t number) const {
        const auto& fields = session_.fields();
        for (std::size_t i = 0; i < fields.size(); ++i) {
            if (fields[i].id == number) return i;
        }
        return std::nullopt;
    }
    const Snippet::Hole* hole(int64_t number) const {
        for (const auto& h : session_.snippet().holes) {
            if (h.id == number) return &h;
        }
        return nullptr;
    }

    // Struck is handed down, so everything nested in a switched-off part is struck too, even an
    // inner part that is itself on.
    void walk(const std::vector<Snippet::Piece>& pieces, bool struck, int depth) {
        if (depth > Snippet::maximumDepth) return;
        for (const auto& piece : pieces) {
            switch (piece.kind) {
            case Snippet::Piece::Kind::text: words(piece.text, struck ? Style::struck : Style::plain, false); break;
            case Snippet::Piece::Kind::hole: {
                auto index = fieldOf(piece.number);
                if (!index) break;
                // The first sight of a number is the blank itself; later ones are repeats, drawn
                // as echoes, and a repeated optional part does not show its content again.
                bool repeated = !seen_.insert(piece.number).second;
                blank(*index, struck, repeated);
                const auto& field = session_.fields()[*index];
                if (field.kind == BlankKind::optional && !repeated) {
                    bool inner = struck || !field.on;
                    const Snippet::Hole* h = hole(piece.number);
                    if (h && h->content) walk(*h->content, inner, depth + 1);
                    else walk({Snippet::Piece::makeText(h ? h->fallback : std::string())}, inner, depth + 1);
                }
                break;
            }
            case Snippet::Piece::Kind::when: {
                auto index = fieldOf(piece.number);
                // A hole that only steers a condition has no place in the text, so its blank is
                // drawn once ahead of the first condition using it. The space keeps it from
                // joining the branch's first word.
                if (index && !session_.fields()[*index].placed && seen_.insert(piece.number).second) {
                    blank(*index, struck, false);
                    atoms_.push_back({Atom::Kind::space, {}});
                }
                // Asks for the choice on each walk, from the current values and picks, so the
                // branch shown follows what has been filled in so far.
                auto chosen = session_.snippet().chosen(piece.number, session_.values(), session_.picks());
                for (const auto& branch : piece.branches) {
                    if (branch.shows(chosen)) walk(branch.pieces, struck, depth + 1);
                }
                break;
            }
            case Snippet::Piece::Kind::caret: break;
            }
        }
    }

    // Splits text into word, space and newline atoms. Each space gives its own atom; a run of them
    // does no harm, since build() ignores an empty word.
    void words(const std::string& text, Style style, bool typed) {
        std::string word;
        auto endWord = [&] {
            if (word.empty()) return;
            atoms_.push_back({typed ? Atom::Kind::other : Atom::Kind::item, Item::plainText(word, style)});
            word.clear();
        };
        for (auto character : templatetext::characters(text)) {
            if (character == "\n") {
                endWord();
                atoms_.push_back({Atom::Kind::newline, {}});
            } else if (character == " " || character == "\t") {
                endWord();
                atoms_.push_back({Atom::Kind::space, {}});
            } else {
                word += character;
            }
        }
        endWord();
    }

    // Draws a blank by its place relative to the active field. With field 2 active, 1 is done and
    // 3 is still to do. The active one is opened up into text and a cursor, unless it is a repeat
    // or struck, in which case it stays a capsule.
    void blank(std::size_t j, bool struck, bool repeated) {
        const auto& field = session_.fields()[j];
        const std::size_t active = session_.active();
        Item capsule;
        capsule.kind = Item::Kind::capsule;
        // A repeat keeps the default index, so only the first capsule points back to its field.
        if (!repeated) capsule.index = static_cast<int64_t>(j);
        if (field.kind == BlankKind::optional) {
            capsule.look = repeated || struck ? Look::echo : j < active ? Look::done : Look::todo;
            capsule.symbol = field.on ? "checkmark.square.fill" : "square";
            capsule.active = j == active && !repeated;
            atoms_.push_back({Atom::Kind::other, capsule});
            return;
        }
        std::string value = session_.typed(field, moment_);
        if (j == active && !repeated && !struck) {
            // Typed text comes before the cursor, as in an editor. A value the user did not type
            // comes after it as a guess with a tab sign, and with no value the field's name stands
            // there as a placeholder.
            if (!value.empty() && field.typed) {
                words(value, Style::plain, true);
                atoms_.push_back({Atom::Kind::other, Item::cursor()});
            } else {
                atoms_.push_back({Atom::Kind::other, Item::cursor()});
                if (value.empty()) {
                    atoms_.push_back({Atom::Kind::other, Item::plainText(field.name, Style::placeholder)});
                } else {
                    std::string oneLine = value;
                    // The guess is a single item, so line breaks in it become spaces rather than
                    // splitting the paragraph.
                    std::replace(oneLine.begin(), oneLine.end(), '\n', ' ');
                    atoms_.push_back({Atom::Kind::other, Item::plainText(oneLine, Style::guess)});
                    atoms_.push_back({Atom::Kind::other, Item::tab()});
                }
            }
            return;
        }
        capsule.text = value.empty() ? field.name : value;
        // Needed because the text alone can't tell a value from the field name standing in for
        // one.
        capsule.empty = value.empty();
        // Order matters: being a repeat or struck outranks progress. The active field gets here
        // only in one of those two cases, so the last branch is left with fields before it.
        if (repeated) capsule.look = Look::echo;
        else if (struck) capsule.look = Look::off;
        else if (session_.status().kind == FillSession::Status::Kind::reading && j > active) capsule.look = Look::reading;
        else if (j > active) capsule.look = Look::todo;
        else capsule.look = Look::done;
        atoms_.push_back({Atom::Kind::other, capsule});
    }

    std::vector<Atom> readMarkup() {
        std::vector<Atom> out, line;
        for (auto& atom : atoms_) {
            if (atom.kind == Atom::Kind::newline) {
                finish(line, out);
                out.push_back(atom);
            } else {
                line.push_back(std::move(atom));
            }
        }
        // The last line has no newline after it and would be lost without this call.
        finish(line, out);
        return out;
    }

    // Flattens a line into one string so that marks can span several words, then rebuilds atoms
    // from the runs. Each blank or typed word is replaced by a slot character and set aside. Two
    // things must hold: styles has one entry per character of text, and aside has the order of the
    // slots.
    void finish(std::vector<Atom>& line, std::vector<Atom>& out) {
        std::string text;
        std::vector<Style> styles;  // one per character of `text`
        std::vector<Item> aside;
        for (const auto& atom : line) {
            if (atom.kind == Atom::Kind::item && atom.item.kind == Item::Kind::text) {
                text += atom.item.text;
                styles.insert(styles.end(), templatetext::count(atom.item.text), atom.item.style);
            } else if (atom.kind == Atom::Kind::space) {
                text += " ";
                styles.push_back(styles.empty() ? Style::plain : styles.back());
            } else {
                text += TemplateMarkup::slot;
                styles.push_back(Style::plain);
                aside.push_back(atom.item);
            }
        }
        auto runs = TemplateMarkup::runs(text);
        // With no runs the line puts out nothing, blanks included; readMarkup() still adds its
        // newline.
        if (!runs) {
            line.clear();
            return;
        }
        std::string joined;
        for (const auto& run : *runs) joined += run.text;
        // A line without marks keeps its original atoms. Comparing the text as well matters
        // because markup can drop characters without marking any run.
        if ((runs->empty() || (runs->size() == 1 && runs->front().marks == TemplateMarks{})) && joined == text) {
            for (auto& atom : line) out.push_back(std::move(atom));
            line.clear();
            return;
        }
        // Lives outside the loop over runs, as the slots are numbered across the whole line.
        std::size_t nextAside = 0;
        for (const auto& run : *runs) {
            std::string piece;
            Style pieceStyle = Style::plain;
            auto emit = [&] {
                if (piece.empty()) return;
                Item item = Item::plainText(piece, pieceStyle);
                if (run.marks != TemplateMarks{}) {
                    item.kind = Item::Kind::marked;
                    item.marks = run.marks;
                }
                out.push_back({Atom::Kind::item, item});
                piece.clear();
            };
            auto characters = templatetext::characters(run.text);
            for (std::size_t k = 0; k < characters.size(); ++k) {
                std::string_view c = characters[k];
                // Maps a character back to its place in the unread line, since removed marks shift
                // positions. The run's source offset therefore has to count characters, as styles
                // does.
                std::size_t at = static_cast<std::size_t>(run.source) + k;
                Style style = at < styles.size() ? styles[at] : Style::plain;
                if (c == TemplateMarkup::slot) {
                    emit();
                    if (nextAside < aside.size()) out.push_back({Atom::Kind::other, aside[nextAside++]});
                } else if (c == " " || c == "\t") {
                    emit();
                    out.push_back({Atom::Kind::space, {}});
                } else {
                    // A change of style cuts the piece but adds no space, so both parts stay in
                    // one word.
                    if (!piece.empty() && style != pieceStyle) emit();
                    if (piece.empty()) pieceStyle = style;
                    piece += c;
                }
            }
            // Closes the piece before the next run, whose marks may differ.
            emit();
        }
        line.clear();
    }

    const FillSession& session_;
    const SnippetMoment& moment_;
    std::vector<Atom> atoms_;
    std::set<int64_t> seen_;
};

}  // namespace

// The Builder holds references to both arguments and lives only for this expression, so neither
// has to outlive the constructor.
FillSentence::FillSentence(const FillSession& session, const SnippetMoment& moment)
    : paragraphs(Builder(session, moment).build()) {}

}  // namespace moxel

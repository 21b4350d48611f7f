/*
 * Turns template text into pieces for display: plain text, marked text, and chips standing for
 * blanks, values and conditions. pieces() does the main work, sending its result through marked()
 * and, when asked for a flat result, turning line breaks into spaces. The labels, one-line forms
 * and word groups are all derived from its output. The cache at the end keeps the costlier results
 * per template text, in one process-wide store guarded by a mutex.
 */
#include "Templates/TemplateReading.h"

#include <algorithm>
#include <list>
#include <mutex>
#include <unordered_map>

#include "Templates/FieldPicker.h"
#include "Templates/MeProfile.h"
#include "Templates/MomentSource.h"
#include "Templates/TemplateFields.h"
#include "Text/TemplateText.h"

namespace moxel {

namespace {

using Pieces = TemplateReading::Pieces;
using Kind = ReadingPiece::Kind;

// Lines joined with single spaces, empty lines dropped.
std::string foldedLines(std::string_view text) {
    std::string out;
    for (const auto& line : templatetext::lines(text)) {
        if (!out.empty()) out += ' ';
        out += line;
    }
    return out;
}

// Judges a character by its first scalar alone, so any scalars that follow in the same character
// have no say.
bool isWhiteSpace(std::string_view character) {
    return templatetext::isWhiteSpaceScalar(templatetext::firstScalar(character));
}

// Only the first character changes, so "First name" becomes "first name" and capitals further on
// stay.
std::string firstLowered(const std::string& text) {
    auto characters = templatetext::characters(text);
    if (characters.empty()) return text;
    return templatetext::lowercased(characters[0]) + templatetext::joined(characters, 1, characters.size());
}

// Every line break a space (empty segments kept), then two spaces one, in one pass.
std::string flattened(const std::string& text) {
    std::string joined;
    for (auto character : templatetext::characters(text)) {
        if (templatetext::isLineBreak(character)) joined += ' ';
        else joined += character;
    }
    std::string out;
    out.reserve(joined.size());
    // A pair of spaces is consumed as one and the result isn't looked at again, so three or four
    // spaces in a row both leave two.
    for (std::size_t i = 0; i < joined.size(); ++i) {
        out += joined[i];
        if (joined[i] == ' ' && i + 1 < joined.size() && joined[i + 1] == ' ') ++i;
    }
    return out;
}

}  // namespace

// An end mark has no words. Otherwise the non-empty options are listed as "If a", "If a or b" or
// "If a, b or c", and a mark without any reads just "If".
std::string TemplateReading::mark(const Snippet::Token& token) {
    if (token.kind == Snippet::Token::Kind::end) return {};
    std::vector<std::string> words;
    for (const auto& option : token.options.value_or(std::vector<std::string>{}))
        if (!option.empty()) words.push_back(foldedLines(option));
    if (words.empty()) return "If";
    std::string out = "If ";
    for (std::size_t i = 0; i < words.size(); ++i) {
        if (i > 0) out += i + 1 == words.size() ? " or " : ", ";
        out += words[i];
    }
    return out;
}

// The fixed names are tested first, then the "me." prefix, then the field list. A name none of
// them knows is shown as itself with its first character lowered.
std::string TemplateReading::label(const std::string& name) {
    if (name == "clipboard") return "what you copied";
    if (name == "selection") return "the selected text";
    if (name == "screen") return "what\u2019s on screen";
    if (name.rfind("me.", 0) == 0) return firstLowered(MeProfile::label(name.substr(3)));
    if (auto field = TemplateFields::list().field(name)) return firstLowered(field->label);
    return firstLowered(name);
}

Pieces TemplateReading::pieces(const std::string& text, bool flat) {
    Pieces out;
    // True only directly after a condition or end mark. The piece that follows then has to supply
    // the space that separates it from the mark's chip.
    bool afterMark = false;
    for (const auto& part : Snippet::parts(text)) {
        switch (part.kind) {
        case Snippet::Part::Kind::text: {
            std::string piece = part.text;
            if (afterMark && !piece.empty()) {
                // Text that starts with white space or closing punctuation needs no extra space,
                // so a comma stays attached to the mark.
                auto first = templatetext::characters(piece).front();
                if (!isWhiteSpace(first) && std::string_view(",.;:!?)").find(first) == std::string_view::npos)
                    piece = " " + piece;
            }
            out.push_back(ReadingPiece::plain(std::move(piece)));
            afterMark = false;
            break;
        }
        case Snippet::Part::Kind::stop: {
            std::string words = foldedLines(part.token.fallback);
            // A blank without default text still needs something to show, so blank 3 reads "blank
            // 3".
            if (words.empty()) words = "blank " + std::to_string(part.token.id);
            if (afterMark) out.push_back(ReadingPiece::plain(" "));
            std::optional<std::string> symbol;
            if (part.token.kind == Snippet::Token::Kind::choice) symbol = "list.bullet";
            out.push_back(ReadingPiece::chip(std::move(words), symbol));
            afterMark = false;
            break;
        }
        case Snippet::Part::Kind::value: {
            auto chip = FieldPicker::chip(part.field);
            // A field missing from the list still gets a chip, with the person symbol.
            auto known = TemplateFields::list().field(part.field.name);
            if (afterMark) out.push_back(ReadingPiece::plain(" "));
            out.push_back(ReadingPiece::chip(chip.words, known ? known->symbol : std::string("person"), chip.aside));
            afterMark = false;
            break;
        }
        case Snippet::Part::Kind::mark: {
            // The space before a mark goes into the preceding text, or into a piece of its own
            // after a chip. Nothing is added at the very start or where white space already
            // stands.
            if (!out.empty()) {
                ReadingPiece& last = out.back();
                if (last.kind == Kind::text) {
                    auto characters = templatetext::characters(last.text);
                    if (characters.empty() || !isWhiteSpace(characters.back())) last.text += ' ';
                } else {
                    out.push_back(ReadingPiece::plain(" "));
                }
            }
            const bool end = part.token.kind == Snippet::Token::Kind::end;
            out.push_back(ReadingPiece::chip(mark(part.token), end ? "arrow.triangle.merge" : "arrow.triangle.branch"));
            afterMark = true;
            break;
        }
        }
    }
    // Markup has to be read before flattening: marked() works line by line, and flattened()
    // removes the line breaks it splits on. Chips are left out of the flattening.
    out = marked(out);
    if (!flat) return out;
    for (auto& piece : out)
        if (piece.kind != Kind::chip) piece.text = flattened(piece.text);
    return out;
}

// Applies markup one line at a time. Pieces that aren't plain text are swapped for a slot
// character while a line is read, so marks can run across a chip, and are put back afterwards in
// their order.
Pieces TemplateReading::marked(const Pieces& pieces) {
    std::vector<Pieces> lines(1);
    for (const auto& piece : pieces) {
        if (piece.kind != Kind::text) {
            lines.back().push_back(piece);
            continue;
        }
        std::string segment;
        for (auto character : templatetext::characters(piece.text)) {
            if (character == "\n") {
                // Empty segments add no piece, but the line itself is still opened, so blank lines
                // survive the split.
                if (!segment.empty()) lines.back().push_back(ReadingPiece::plain(segment));
                segment.clear();
                lines.emplace_back();
            } else {
                segment += character;
            }
        }
        if (!segment.empty()) lines.back().push_back(ReadingPiece::plain(segment));
    }

    bool changed = false;
    std::vector<Pieces> kept;
    for (const auto& line : lines) {
        std::string plain;
        Pieces others;
        for (const auto& piece : line) {
            if (piece.kind == Kind::text) plain += piece.text;
            else {
                plain += TemplateMarkup::slot;
                others.push_back(piece);
            }
        }
        auto runs = TemplateMarkup::runs(plain);
        // No runs means the line isn't shown at all. Its line break goes too, because breaks are
        // put back only between kept lines.
        if (!runs) {
            changed = true;
            continue;
        }
        std::string joined;
        for (const auto& run : *runs) joined += run.text;
        // A line counts as untouched only if it has no marks and its text came through unaltered.
        // Comparing joined with plain catches lines where the markup reader removed or changed
        // characters without leaving a marked run.
        if ((runs->empty() || (runs->size() == 1 && runs->front().marks.isEmpty())) && joined == plain) {
            kept.push_back(line);
            continue;
        }
        changed = true;
        Pieces rebuilt;
        std::size_t next = 0;
        for (const auto& run : *runs) {
            std::string buffer;
            // Closes the text gathered so far, with the marks of the current run. It is called
            // before a chip is put back and at the end of a run, so a marked phrase around a chip
            // becomes marked text, chip, marked text.
            auto end = [&] {
                if (buffer.empty()) return;
                rebuilt.push_back(run.marks.isEmpty() ? ReadingPiece::plain(buffer) : ReadingPiece::marking(buffer, run.marks));
                buffer.clear();
            };
            for (auto character : templatetext::characters(run.text)) {
                // next runs on across the runs of a line, as the slots stand in the same order as
                // others. The bound keeps a surplus slot character from reading past the end; it
                // is then treated as text.
                if (character == TemplateMarkup::slot && next < others.size()) {
                    end();
                    rebuilt.push_back(others[next++]);
                } else {
                    buffer += character;
                }
            }
            end();
        }
        kept.push_back(std::move(rebuilt));
    }
    // Without any change the original pieces are returned, with line breaks still inside their
    // text. A rebuilt result has every break as a piece "\n" of its own.
    if (!changed) return pieces;
    Pieces out;
    for (std::size_t i = 0; i < kept.size(); ++i) {
        if (i > 0) out.push_back(ReadingPiece::plain("\n"));
        out.insert(out.end(), kept[i].begin(), kept[i].end());
    }
    return out;
}

// An empty title counts as none. The pieces are taken unflattened, because the first line can be
// cut out only while the line breaks are still there.
std::string TemplateReading::listLabel(const Template& t) {
    if (t.title && !t.title->empty()) return *t.title;
    std::string joined;
    for (const auto& piece : pieces(t.text, false)) joined += piece.text;
    auto lines = templatetext::lines(joined);
    if (lines.empty()) return joined;
    return templatetext::trimHorizontal(lines.front());
}

std::string TemplateReading::oneLine(const std::string& text) {
    std::string out;
    for (const auto& piece : pieces(text, true)) {
        out += piece.text;
        if (piece.kind == Kind::chip && piece.aside) out += " " + *piece.aside;
    }
    return templatetext::trimHorizontal(out);
}

// Like oneLine(), but tells chips from text so they can be drawn differently. A first text piece
// made only of spaces is erased entirely, since the search then yields npos and min() falls back
// to the size, and empty runs are left out.
std::vector<TemplateReading::LineRun> TemplateReading::oneLineText(const std::string& text) {
    std::vector<LineRun> runs;
    bool first = true;
    for (const auto& piece : pieces(text, true)) {
        LineRun run{piece.text, piece.kind == Kind::chip};
        if (run.chip) {
            if (piece.aside) run.text += " " + *piece.aside;
        } else if (first) {
            // Only the very first piece, and only plain spaces: a tab or a later piece's space stays.
            run.text.erase(0, std::min(run.text.find_first_not_of(' '), run.text.size()));
        }
        first = false;
        if (!run.text.empty()) runs.push_back(std::move(run));
    }
    return runs;
}

// Groups pieces that must not be separated when lines wrap. Only a space ends a group: "Hi ", a
// chip for a name, and ", bye" give three groups, "Hi", the chip with its comma, and "bye".
std::vector<Pieces> TemplateReading::words(const Pieces& pieces) {
    std::vector<Pieces> words(1);
    for (const auto& piece : pieces) {
        if (piece.kind == Kind::chip) {
            words.back().push_back(piece);
            continue;
        }
        std::string buffer;
        auto end = [&] {
            if (buffer.empty()) return;
            // Copying the piece keeps its kind and marks, so each word of a marked phrase stays
            // marked.
            ReadingPiece part = piece;
            part.text = buffer;
            words.back().push_back(std::move(part));
            buffer.clear();
        };
        for (char c : piece.text) {
            if (c == ' ') {
                end();
                // A new group is opened only after a non-empty one, so repeated or leading spaces
                // make no empty groups. One left open at the end is filtered out below.
                if (!words.back().empty()) words.emplace_back();
            } else {
                buffer += c;
            }
        }
        end();
    }
    std::vector<Pieces> out;
    for (auto& word : words)
        if (!word.empty()) out.push_back(std::move(word));
    return out;
}

// ---- The cache

namespace {

struct Kept {
    // Guards order and byText together; the two must always hold the same texts.
    std::mutex lock;
    // Most recently asked first.
    std::list<std::pair<std::string, std::shared_ptr<const TemplateReadingCache::Entry>>> order;
    // Points into order. List iterators stay valid when other entries are added, moved or removed,
    // so only erasing an entry itself requires its removal here.
    std::unordered_map<std::string, decltype(order)::iterator> byText;
};

// The store is created on first use and never destroyed, so a call during program shutdown still
// finds it intact.
Kept& kept() {
    static Kept* k = new Kept();
    return *k;
}

// Does all the parsing for one text and touches no shared state, so it needs no lock.
std::shared_ptr<const TemplateReadingCache::Entry> made(const std::string& text) {
    auto entry = std::make_shared<TemplateReadingCache::Entry>();
    entry->blankCount = int64_t(Snippet::parse(text, {}, MomentSource::now()).holes.size());
    entry->joins = !Snippet::joins(text).empty();
    entry->oneLine = TemplateReading::oneLine(text);
    entry->words = TemplateReading::words(TemplateReading::pieces(text, true));
    return entry;
}

}  // namespace

// Least recently used cache keyed by the full template text. Entries are shared and constant, so
// one that a caller still holds outlives its removal from the cache.
std::shared_ptr<const TemplateReadingCache::Entry> TemplateReadingCache::entry(const std::string& text) {
    Kept& k = kept();
    {
        std::lock_guard<std::mutex> hold(k.lock);
        auto found = k.byText.find(text);
        if (found != k.byText.end()) {
            // Splicing moves the node to the front without copying it, and the iterator stored in
            // byText remains correct.
            k.order.splice(k.order.begin(), k.order, found->second);
            return found->second->second;
        }
    }
    // Made outside the lock: two threads may make the same entry; either is kept.
    auto entry = made(text);
    std::lock_guard<std::mutex> hold(k.lock);
    // Looked up again because another thread may have added the text while the lock was free.
    // Returning that entry avoids a second list node for the same text, which byText could not
    // track.
    auto found = k.byText.find(text);
    if (found != k.byText.end()) return found->second->second;
    k.order.emplace_front(text, entry);
    k.byText[text] = k.order.begin();
    while (k.order.size() > limit) {
        // The map entry goes first, since its key is read from the list node that pop_back() then
        // destroys.
        k.byText.erase(k.order.back().first);
        k.order.pop_back();
    }
    return entry;
}

std::size_t TemplateReadingCache::size() {
    Kept& k = kept();
    std::lock_guard<std::mutex> hold(k.lock);
    return k.order.size();
}

}  // namespace moxel

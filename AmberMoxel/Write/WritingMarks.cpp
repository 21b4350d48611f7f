// The scratchpad's notes, the lit note and the ignored words.
#include "Write/WritingMarks.h"

#include <algorithm>
#include <unicode/locid.h>
#include <unicode/unistr.h>

#include "Platform/TextAnalysis.h"

namespace moxel {

// Holds the notes for the findings last drawn, which of them is lit and which words are ignored.
// drew() rebuilds the notes after a drawing and puts out a lit id that is no longer among them.
// Choices go back through the redraw and take callbacks, both optional, and through signals.
WritingMarks::WritingMarks(QObject* parent) : QObject(parent) {}

void WritingMarks::setLit(std::optional<std::string> id) {
    // The same id again ends here, with no signal and no redraw.
    if (lit_ == id) return;
    lit_ = std::move(id);
    emit litChanged();
    if (redraw) redraw();
}

void WritingMarks::drew(const std::vector<InlineFinding>& findings, std::string_view text) {
    icu::UnicodeString units = icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), int32_t(text.size())));
    std::vector<Note> next;
    for (const auto& f : findings) {
        if (!f.shown) continue;
        // The offsets count UTF-16 units, hence the conversion above: in "é x" the x is at 2,
        // though its UTF-8 byte is 3. A range that does not fit the text is dropped, not cut: 3 to
        // 7 in a text of 5 units gives no note.
        if (f.lower < 0 || f.upper < f.lower || units.length() < f.upper) continue;
        std::string words;
        units.tempSubString(int32_t(f.lower), int32_t(f.upper - f.lower)).toUTF8String(words);
        next.push_back({f, std::move(words)});
    }
    if (next != notes_) {
        notes_ = std::move(next);
        emit notesChanged();
    }
    // Must follow the replacement of notes_, as the lit id is looked up among the new notes.
    if (lit_ && std::none_of(notes_.begin(), notes_.end(), [&](const Note& n) { return n.id() == *lit_; }))
        setLit(std::nullopt);
}

std::string WritingMarks::key(InlineFinding::Kind kind, std::string_view words) {
    icu::UnicodeString lower = icu::UnicodeString::fromUTF8(icu::StringPiece(words.data(), int32_t(words.size())));
    // The root locale gives the same key under every system language; Turkish rules would lower
    // "I" to a dotless letter.
    lower.toLower(icu::Locale::getRoot());
    std::string out = InlineFinding::rawValue(kind);
    out.push_back('\0');
    // toUTF8String appends, so the kind and the separator before the words stay in place.
    lower.toUTF8String(out);
    return out;
}

void WritingMarks::ignore(const InlineFinding& finding, const std::string& words) {
    // The note stays listed until the next drew() brings findings without it.
    ignored_.insert(key(finding.kind, words));
    emit ignoredChanged();
}

bool WritingMarks::isIgnored(const InlineFinding& finding, std::string_view words) const {
    return ignored_.count(key(finding.kind, words)) > 0;
}

// An id that is no longer listed does nothing.
void WritingMarks::takeNote(const QString& id) {
    std::string wanted = id.toStdString();
    for (const auto& note : notes_)
        if (note.id() == wanted) {
            if (take) take(note.finding);
            return;
        }
}

QVariantList WritingMarks::notesList() const {
    QVariantList out;
    for (const auto& note : notes_) {
        QVariantMap row;
        row["id"] = QString::fromStdString(note.id());
        row["words"] = QString::fromStdString(note.words);
        row["kind"] = QString::fromStdString(InlineFinding::label(note.finding.kind));
        row["fix"] = note.finding.fixes.empty() ? QString() : QString::fromStdString(note.finding.fixes.front());
        row["message"] = QString::fromStdString(note.finding.message);
        row["reason"] = QString::fromStdString(findingReason(note.finding));
        out.push_back(row);
    }
    return out;
}

std::string findingReason(const InlineFinding& finding) {
    // A message "Unknown word." with "their" as first fix becomes "Unknown word. Did you mean
    // “their”?". Other kinds, and spelling without a fix, keep the bare message.
    if (finding.kind == InlineFinding::Kind::spelling && !finding.fixes.empty())
        return finding.message + " Did you mean \u201C" + finding.fixes.front() + "\u201D?";
    return finding.message;
}

}  // namespace moxel

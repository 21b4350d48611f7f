#pragma once
// What the scratchpad has marked, shared by the scratchpad editor, the Write page's margin and
// the marks over other applications: the notes (each drawn finding with the words under it), the
// note lit while the pointer rests on it in the margin, and the (kind, word) pairs the writer
// chose to ignore for the rest of the session.
//
// Main thread only. Ranges are UTF-16 offsets into the scratchpad's text.
#include <functional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include <QObject>
#include <QString>
#include <QVariantList>

#include "Selection/InlineFinding.h"

namespace moxel {

class WritingMarks : public QObject {
    Q_OBJECT
    Q_PROPERTY(QVariantList notes READ notesList NOTIFY notesChanged)
    Q_PROPERTY(QString lit READ litText WRITE setLitText NOTIFY litChanged)

public:
    struct Note {
        InlineFinding finding;
        std::string words;  // the text under the finding when it was drawn

        std::string id() const { return finding.id(); }
        bool operator==(const Note&) const = default;
    };

    explicit WritingMarks(QObject* parent = nullptr);

    const std::vector<Note>& notes() const { return notes_; }
    const std::optional<std::string>& lit() const { return lit_; }
    // Changes the lit note; the editor is asked to redraw when it changes.
    void setLit(std::optional<std::string> id);
    const std::set<std::string>& ignored() const { return ignored_; }

    // The findings the scratchpad editor has just drawn over its whole text: shown findings that
    // fit the text become the notes; the light goes out when its note is gone.
    void drew(const std::vector<InlineFinding>& findings, std::string_view text);
    // Ignores the finding's kind of mark over these words (any letter case) until the app quits.
    void ignore(const InlineFinding& finding, const std::string& words);
    bool isIgnored(const InlineFinding& finding, std::string_view words) const;
    // The key of a (kind, words) pair: the kind's raw value, NUL, the words lower-cased.
    static std::string key(InlineFinding::Kind kind, std::string_view words);

    // Installed by the scratchpad editor while it is in a window.
    std::function<void()> redraw;
    std::function<void(const InlineFinding&)> take;

    // QML: the margin takes a note by its id.
    Q_INVOKABLE void takeNote(const QString& id);
    QVariantList notesList() const;
    QString litText() const { return lit_ ? QString::fromStdString(*lit_) : QString(); }
    void setLitText(const QString& id) { setLit(id.isEmpty() ? std::nullopt : std::optional(id.toStdString())); }

signals:
    void notesChanged();
    void litChanged();
    void ignoredChanged();

private:
    std::vector<Note> notes_;
    std::optional<std::string> lit_;
    std::set<std::string> ignored_;
};

// The line a mark card shows under a finding: a spelling finding with a fix asks whether the
// first fix was meant.
std::string findingReason(const InlineFinding& finding);

}  // namespace moxel

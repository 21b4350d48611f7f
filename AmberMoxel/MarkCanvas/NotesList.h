#pragma once
// The notes list: a card beside the caret in another application listing, a row each, the typo
// fixes made in the focused field and the findings marked there, one action a row ("What Moxel
// fixed and marked"). Arrow keys choose a row, Return or a click runs it, Escape closes. Screen
// points, top left, y downwards. Main thread only.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QObject>
#include <QPointer>

#include "Geometry/Geometry.h"
#include "Keyboard/KeyHandlers.h"
#include "MarkCanvas/ExternalMarks.h"
#include "Overlay/CardPlacement.h"

namespace moxel {

class SuggestionPanel;

class NotesList : public QObject {
    Q_OBJECT
public:
    using NoteRow = ExternalMarks::NoteRow;

    // Room for the card's shadow in its window: 30 left and right, 12 above, 40 below.
    static constexpr double sideRoom = 30, topRoom = 12, bottomRoom = 40;
    static constexpr double cardRadius = 14;  // the card's rounded corners, where its window is cut

    explicit NotesList(QObject* parent = nullptr);
    ~NotesList() override;

    // Shows the rows beside the caret with the first chosen (an open list is closed first).
    // False for no rows or a caret that cannot be placed (the list stays closed).
    bool open(const std::vector<NoteRow>& rows, const Rect& caret);
    // Takes the list off the screen; `onChoose` is told no row. Nothing when closed.
    void close();
    // A key while open: Return or keypad Enter runs the chosen row, Escape closes, Down and Up
    // choose the next or the previous row, wrapping round. True when the key was used.
    bool handleKey(uint16_t code);

    // The label word of a kind ("FIXED", "SPELLING", "GRAMMAR"; none for all and more).
    static std::string labelOf(NoteRow::Kind kind);
    // What a screen reader says for a row: "spelling cta → cat, Fix".
    static std::string spokenOf(const NoteRow& row);

    const std::vector<NoteRow>& rows() const { return rows_; }
    int index() const { return index_; }
    bool isOpen() const { return open_; }
    SuggestionPanel* window() const { return panel_.get(); }

    std::function<void(const NoteRow&)> onRun;
    std::function<void(const std::optional<NoteRow>&)> onChoose;

public Q_SLOTS:
    // A click on row `i`: runs it.
    void select(int i);

private:
    void choose(int i, bool run);
    void showRows();

    std::unique_ptr<SuggestionPanel> panel_;
    CardPlacement placement_;
    std::vector<NoteRow> rows_;
    int index_ = 0;
    bool open_ = false;
};

// The list's keys in the key tap while it is open: its own keys are taken; any other key closes
// it (the caret moves or the text changes under it) and goes on.
class NotesListKeys final : public KeyHandler {
public:
    explicit NotesListKeys(NotesList* list) : list_(list) {}
    KeyVerdict keyDown(const KeyDown& key) override;
    bool holdsEscape() override { return list_ && list_->isOpen(); }

private:
    QPointer<NotesList> list_;
};

}  // namespace moxel

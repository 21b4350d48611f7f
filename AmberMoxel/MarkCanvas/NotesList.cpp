/*
 * Shows a list of notes at the caret and lets the user walk through it with the keys or run a row.
 * open() stores the rows, draws and places the card and announces the first row; after that, keys
 * arrive through NotesListKeys and handleKey, clicks through select, and both end in choose. That
 * either moves the choice and tells onChoose, or closes the list and hands the row to onRun. rows_
 * and index_ are the state, and showRows copies them to the view.
 */
#include "MarkCanvas/NotesList.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include <QQuickItem>
#include <QUrl>
#include <QVariantList>
#include <QVariantMap>

#include "Keys/KeyCodes.h"
#include "MarkCanvas/MarkCanvasTypes.h"
#include "Overlay/SuggestionPanel.h"

namespace moxel {

NotesList::NotesList(QObject* parent) : QObject(parent) {}

NotesList::~NotesList() = default;

std::string NotesList::labelOf(NoteRow::Kind kind) {
    switch (kind) {
    case NoteRow::Kind::fixed: return "FIXED";
    case NoteRow::Kind::spelling: return "SPELLING";
    case NoteRow::Kind::grammar: return "GRAMMAR";
    default: return "";
    }
}

std::string NotesList::spokenOf(const NoteRow& row) {
    std::string label = labelOf(row.kind);
    // std::tolower is undefined for negative values, hence the cast. A fixed row with the words
    // "teh" and the action "Put back" is spoken as "fixed teh, Put back".
    for (char& c : label) c = char(std::tolower(static_cast<unsigned char>(c)));
    return (label.empty() ? "" : label + " ") + row.words + ", " + row.action;
}

bool NotesList::open(const std::vector<NoteRow>& rows, const Rect& caret) {
    // Checked before close(), so an empty request leaves a list that is already open as it was.
    if (rows.empty()) return false;
    close();
    rows_ = rows;
    index_ = 0;
    placement_.placed = false;
    // Creates panel_ if needed, which the next line relies on, and fills the view before its size
    // is read.
    showRows();
    QQuickItem* root = panel_->rootObject();
    if (!root) return false;
    double w = std::ceil(root->implicitWidth()), h = std::ceil(root->implicitHeight());
    Size card{w - 2 * sideRoom, h - topRoom - bottomRoom};
    if (!placement_.place(caret, card, 0, false)) return false;
    Rect face = placement_.frame(card);
    panel_->setGeometry(int(std::floor(face.minX() - sideRoom)), int(std::floor(face.minY() - topRoom)),
                        std::max(1, int(w)), std::max(1, int(h)));
    // Without a compositor the shadow's margins would stand black around the card and over the
    // checked line: the window is cut to the card's rounded face.
    const QSize size(std::max(1, int(w)), std::max(1, int(h)));
    panel_->setMask(SuggestionPanel::composited() ? QRegion()
                                                  : markcanvas::cardShape(root, size, QStringLiteral("notesFace"), cardRadius));
    panel_->appear();
    // Set only once the card is placed; until then handleKey takes no key. It precedes onChoose,
    // so a callback that closes the list finds it open.
    open_ = true;
    if (onChoose) onChoose(rows_.front());
    return true;
}

void NotesList::close() {
    // Lets onChoose hear of "no row" once per opened list. The flag drops before the callback, so
    // a close() from inside it returns at once.
    if (!open_) return;
    open_ = false;
    rows_.clear();
    if (panel_) panel_->hide();
    if (onChoose) onChoose(std::nullopt);
}

bool NotesList::handleKey(uint16_t code) {
    if (!open_) return false;
    int n = int(rows_.size());
    switch (code) {
    case KeyCode::returnKey:
    case KeyCode::keypadEnter: choose(index_, true); return true;
    case KeyCode::escape: close(); return true;
    case KeyCode::down:
        if (n > 0) choose((index_ + 1) % n, false);
        return true;
    case KeyCode::up:
        // Wraps at both ends: with 3 rows, up from row 0 gives (0 - 1 + 3) % 3 = 2, and down from
        // row 2 gives 0. Adding n keeps the C++ remainder from turning negative.
        if (n > 0) choose((index_ - 1 + n) % n, false);
        return true;
    default: return false;
    }
}

void NotesList::select(int i) { choose(i, true); }

// Running closes the list first, so `onChoose` hears of no row before `onRun` gets it.
void NotesList::choose(int i, bool run) {
    if (i < 0 || i >= int(rows_.size())) return;
    index_ = i;
    showRows();
    if (run) {
        // A copy, because close() empties rows_ and a reference into it would dangle.
        NoteRow row = rows_[std::size_t(i)];
        close();
        if (onRun) onRun(row);
        return;
    }
    if (onChoose) onChoose(rows_[std::size_t(i)]);
}

void NotesList::showRows() {
    if (!panel_) {
        markcanvas::registerTypes();
        panel_ = std::make_unique<SuggestionPanel>(false);
        panel_->setTitle(QStringLiteral("What Moxel fixed and marked"));
        panel_->setSource(QUrl(QStringLiteral("qrc:/ambermoxel/MarkCanvas/qml/NotesListCard.qml")));
        if (QQuickItem* root = panel_->rootObject())
            connect(root, SIGNAL(select(int)), this, SLOT(select(int)));
    }
    QQuickItem* root = panel_->rootObject();
    if (!root) return;
    QVariantList rows;
    for (const auto& r : rows_) {
        QVariantMap entry;
        entry["label"] = QString::fromStdString(labelOf(r.kind));
        entry["fixed"] = r.kind == NoteRow::Kind::fixed;
        entry["words"] = QString::fromStdString(r.words);
        entry["action"] = QString::fromStdString(r.action);
        entry["spoken"] = QString::fromStdString(spokenOf(r));
        rows.push_back(entry);
    }
    root->setProperty("shaped", !SuggestionPanel::composited());
    root->setProperty("rows", rows);
    root->setProperty("index", index_);
}

// While the list is open, a key it does not use, such as a letter, closes it and still travels on
// to the next handler. The tests run left to right, so handleKey sees only keys that passed the
// first two and cannot move the choice for the others.
KeyVerdict NotesListKeys::keyDown(const KeyDown& key) {
    if (!list_ || !list_->isOpen()) return KeyVerdict::next;
    // A key the application already has is never the list's as well: the list closes.
    if (!key.passedOn() && KeyFlag::set(key.modifiers) == 0 && list_->handleKey(key.code)) return KeyVerdict::swallow;
    list_->close();
    return KeyVerdict::next;
}

}  // namespace moxel

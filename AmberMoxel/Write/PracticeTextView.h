#pragma once
// The application's own text view (the Write page's scratchpad, the Home page's Try it field):
// a layer over a QML TextEdit that the app model fills with grey suggestions, in which the
// writer's finished typos are fixed (Backspace right after puts the typed word back) and the
// checkers' findings are drawn as marks under the words. Every change of the text, whatever made
// it (a key, a paste, a drop, an input method, the road's accepted words, a fix), comes through
// the document's one change signal, where the typed ranges and the marks are carried across it.
//
// Main thread only. Offsets and ranges are UTF-16 units of the text, as QString counts them.
#include <QFont>
#include <QPointer>
#include <QQuickWindow>
#include <QTimer>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "Ghost/GhostTextView.h"
#include "Keys/KeyCodes.h"
#include "Marks/PencilMark.h"
#include "Platform/TextAnalysis.h"
#include "Selection/InlineFinding.h"
#include "Selection/SelectionAction.h"
#include "Typing/FieldNotes.h"

class QTextDocument;
class QKeyEvent;

namespace moxel {

class AppModel;
class PracticeEditor;
class WritingMarks;

class PracticeTextView : public GhostTextView {
    Q_OBJECT
    Q_PROPERTY(QObject* model READ modelObject WRITE setModelObject NOTIFY modelChanged)
    Q_PROPERTY(QObject* marks READ marksObject WRITE setMarksObject NOTIFY modelChanged)
    Q_PROPERTY(bool scratchpad READ scratchpad WRITE setScratchpad NOTIFY modelChanged)
    // Tab and Shift+Tab that no guess, template or mark takes move the keyboard focus on and back
    // (a small field among others) instead of doing nothing; Ctrl+Tab and Ctrl+Shift+Tab do so in
    // every practice editor.
    Q_PROPERTY(bool tabMovesFocus MEMBER tabMovesFocus_ NOTIFY modelChanged)
    Q_PROPERTY(int findingCount READ findingCount NOTIFY findingsChanged)
    // The mark whose card is open: {id, words, reason, kind, fixes, x, y (under the word),
    // clicked, tip, canAdd, action (the title of its selection action, "" none)}; the card of a
    // fix already made: {id, fixed: true, was, words, canAdd, x, y}; or an empty map.
    Q_PROPERTY(QVariantMap openMark READ openMark NOTIFY openMarkChanged)
    // The show key holds the lights of this view; `lights`: how many words are lit.
    Q_PROPERTY(bool lit READ isLit NOTIFY litChanged)
    Q_PROPERTY(int lights READ lightCount NOTIFY litChanged)
    // The line grid: from one text line to the next, and the height of an empty line.
    Q_PROPERTY(double pitch MEMBER pitch_ WRITE setPitch NOTIFY gridChanged)
    Q_PROPERTY(double blankPitch MEMBER blankPitch_ WRITE setBlankPitch NOTIFY gridChanged)

public:
    // The findings are asked for this long after the last change.
    static constexpr int findingsDelayMs = 350;
    // The scratchpad's line pitch and the height of its empty lines, in points.
    static constexpr double linePitch = 38.88;
    static constexpr double blankLineHeight = 20;
    // A card opens this long after the pointer rests on a mark; a card opened so closes this
    // long after the pointer left both the word and the card.
    static constexpr int hoverDelayMs = 500;
    static constexpr int leaveDelayMs = 350;
    // What the mark card shows, and how it was opened.
    enum class Card { none, hover, click, tip, fixed };
    // A selection action may run this long on a mark's words.
    static constexpr double actionSeconds = 20;

    struct Fix {
        UTF16Range range;       // the fix word in the text right after the fix
        std::string original;   // the word the writer had typed
    };

    explicit PracticeTextView(QQuickItem* parent = nullptr);
    ~PracticeTextView() override;

    QObject* modelObject() const;
    void setModelObject(QObject* model);
    QObject* marksObject() const;
    void setMarksObject(QObject* marks);
    // This view is the app model's scratchpad (there is one): it reports its marks to the
    // writing marks and takes the road's shortcuts.
    bool scratchpad() const { return scratchpad_; }
    void setScratchpad(bool on);
    void setPitch(double pitch);
    void setBlankPitch(double pitch);

    // The checkers: the findings over a whole text (none when no checker answers). Empty: the
    // platform's spell checker.
    std::function<std::vector<InlineFinding>(const std::string& text)> checkers;

    // Forgets every mark, fix and typed range (before the whole text is replaced).
    Q_INVOKABLE void clearMarks();
    // Asks for the findings of the text again, `findingsDelayMs` after the last call.
    Q_INVOKABLE void refreshFindings();
    // Activates the window and gives the editor the keyboard; a view not on screen does so once
    // it shows.
    Q_INVOKABLE void takeKeyboard();
    // Replaces the whole text as the host's copy gives it, as one edit that undo takes back:
    // marks forgotten, caret at the end.
    Q_INVOKABLE void replaceText(const QString& text);
    // Gives every paragraph the line grid its content calls for (a blank line is lower).
    Q_INVOKABLE void spaceParagraphs();

    // What the view holds (tests and the page).
    const std::vector<UTF16Range>& typedRanges() const { return typedRanges_; }
    const std::vector<InlineFinding>& shownFindings() const { return shownFindings_; }
    int findingCount() const { return int(shownFindings_.size()); }
    const std::optional<std::pair<QString, std::vector<Fix>>>& lastFixes() const { return lastFixes_; }
    int putBacks(const std::string& word) const;
    // A findings refresh is waiting for its quiet time.
    bool findingsPending() const { return findingsWork_.isActive(); }
    // The road's view of this editor.
    std::shared_ptr<PracticeEditor> road() const { return road_; }

    // The mark card: opened by resting the pointer on a mark (a hover card, closed when the
    // pointer leaves word and card), by a click (closed by Escape, a key or a click elsewhere),
    // or as the tip when a key moves the caret into a mark.
    QVariantMap openMark() const;
    Card card() const { return openMark_ || fixCard_ ? card_ : Card::none; }
    // Opens the card of the shown mark with this id as a click does.
    Q_INVOKABLE bool openCard(const QString& id);
    void openCard(const InlineFinding& finding, bool clicked);
    Q_INVOKABLE void closeMark();
    // Replaces the open mark's words by one of its fixes.
    Q_INVOKABLE void takeFix(int index);
    // Ignores the open mark's words (of its kind) from now on.
    Q_INVOKABLE void ignoreMark();
    // Adds the open spelling mark's words to the accepted words of the checker that marked them.
    Q_INVOKABLE void addWord();
    // Runs the open mark's selection action on its words.
    Q_INVOKABLE void runAction();
    // The pointer over this view (in its coordinates), or gone from it.
    Q_INVOKABLE void pointer(double x, double y);
    Q_INVOKABLE void pointerLeft();
    // The pointer entered (true) or left the open card.
    Q_INVOKABLE void cardPointer(bool on);
    // Where a card of `card`'s size goes for the word box `word`, both in the window's content:
    // under the word, or above it when it does not fit under, its left edge kept 4 points inside
    // `area` (the window's content). The frame as {x, y, width, height, above}.
    Q_INVOKABLE static QVariantMap placeCard(const QRectF& word, const QSizeF& card, const QRectF& area);
    // The first shown mark whose word box holds the point; the same over the fixed words.
    std::optional<InlineFinding> mark(QPointF at) const;
    std::optional<FieldNotes::Located> fixedWord(QPointF at) const;
    // The card of a fix made here, and what it offers: the typed word put back, the fix kept
    // (its note forgotten), or the typed word added to the writing checker's words and put back.
    void openFixedCard(const FieldNotes::Located& fixed);
    Q_INVOKABLE void putBack();
    Q_INVOKABLE void keepFix();
    Q_INVOKABLE void addFixedWord();
    // With an empty selection and the caret inside a shown mark (start < caret <= end), its tip.
    bool tipIfInMark();
    // A key while a card or tip is open: true when the card used it.
    bool markKey(uint16_t code, KeyFlags flags);
    // Runs a selection action on a mark's words and writes its answer over them, only when they
    // are still what they were when it began.
    void run(const SelectionAction& action, const InlineFinding& finding);
    // How a selection action runs (default: the app model's runner, `actionSeconds` at most); the
    // answer comes back once, on the main thread: the text, or nothing after a failure.
    std::function<void(const SelectionAction&, std::string text, std::function<void(std::optional<std::string>)>)>
        runSelection;

    // The lights: with the show key held, a light behind every fixed word and every mark.
    // `light(true)` answers whether anything is lit; `light(false)` puts them out.
    Q_INVOKABLE bool light(bool on);
    bool isLit() const { return lit_; }
    int lightCount() const { return int(litFixed_.size() + litMarks_.size()); }
    bool drawLights();
    // The light drawn stronger: the fix whose card is open, else the mark whose card or tip is.
    std::optional<std::string> hotLight() const;
    // Applies the first fix of every shown spelling mark (of marks that overlap, the later one);
    // true when the text changed.
    Q_INVOKABLE bool fixAll();
    // The fixes made here (typo fixes) and where their words stand now.
    const FieldNotes& fixNotes() const { return fixNotes_; }
    struct Lit {
        std::string id;
        std::string was;  // fixed words: the word typed
        std::vector<QRectF> boxes;
    };
    const std::vector<Lit>& litFixed() const { return litFixed_; }
    const std::vector<Lit>& litMarks() const { return litMarks_; }

    // Geometry of a word, from the part of a range on one line and the text's font: the box its
    // mark may cover (pointer hits and redraws) and the box of its light.
    using Piece = PencilMark::Piece;
    std::vector<Piece> pieces(UTF16Range range) const;
    static QRectF wordBox(const Piece& piece, double pointSize, double capHeight);
    static QRectF lightBox(const Piece& piece, double pointSize);

    // Runs the findings now (the debounce's work), over the checked window of the text.
    void applyFindings();
    // The stretch of `text` around the caret that is checked: the window read of other
    // applications' fields, its edges narrowed to whole characters.
    static UTF16Range checkedWindow(const QString& text, int64_t caret);
    // Applies automatically fixable findings that lie in typed text away from the caret.
    bool applyFixes(const std::vector<InlineFinding>& findings, const QString& text);
    // Draws these findings as the marks (those shown and inside the text).
    void underline(const std::vector<InlineFinding>& findings);
    // Replaces a range as an edit of the view itself; false when the range no longer fits.
    bool replace(UTF16Range range, const QString& with);

    void paint(QPainter* painter) override;

signals:
    void modelChanged();
    void findingsChanged();
    void gridChanged();
    void openMarkChanged();
    void litChanged();
    // The text changed (the host keeps its copy).
    void edited(const QString& text);
    // These words, in the editor's coordinates, are to be scrolled into view.
    void reveal(const QRectF& words);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private slots:
    void textChanged();
    void selectionChanged();

private:
    class Road;
    friend class Road;

    bool routeKey(QKeyEvent* event);
    // Gives the keyboard to the next (or previous) control of the window's Tab order.
    void moveFocus(bool forward);
    bool putBackFix(uint16_t code, KeyFlags flags);
    bool menuKey(uint16_t code, KeyFlags flags);
    // The typed text goes on with the query of a menu open in this editor.
    bool keepsMenu(const QString& typed) const;
    // The editor lost the keyboard to another control of its window.
    void keyboardGone();
    void handOn(QEvent* event);
    void attachDocument();
    void contentsChange(int position, int removed, int added);
    // The caret left the word being typed: its findings are drawn.
    void leaveTypedWord();
    void invalidate();
    void shownOnScreen();
    std::set<std::string> declinedFixes() const;
    QString currentText() const;

    QPointer<AppModel> model_;
    QPointer<WritingMarks> marks_;
    bool scratchpad_ = false;
    bool tabMovesFocus_ = false;
    double pitch_ = linePitch;
    double blankPitch_ = blankLineHeight;
    std::shared_ptr<PracticeEditor> road_;
    QPointer<QTextDocument> document_;
    QPointer<QQuickWindow> window_;
    QString known_;  // the text as the last change left it

    QTimer findingsWork_;
    std::optional<UTF16Range> checked_;  // the window the shown findings were asked for
    std::vector<InlineFinding> shownFindings_;
    std::set<QString> justFixed_;
    std::optional<std::pair<QString, std::vector<Fix>>> lastFixes_;
    std::map<std::string, int> putBacks_;
    bool applyingFixes_ = false;
    std::vector<UTF16Range> typedRanges_;
    // Where the writer's keys left the caret (none once it moved otherwise), and the findings over
    // the word still being typed there, drawn when the writer leaves it.
    std::optional<int64_t> typingCaret_;
    std::vector<InlineFinding> waiting_;
    bool handlingKey_ = false;
    bool keyEdited_ = false;
    bool keyMovedCaret_ = false;
    bool typing_ = false;
    bool restyling_ = false;
    std::optional<InlineFinding> openMark_;
    Card card_ = Card::none;
    QString hovered_;
    std::optional<InlineFinding> hoverMark_;
    bool onCard_ = false;
    QTimer hoverWork_;
    QTimer leaveWork_;
    bool lit_ = false;
    std::vector<Lit> litFixed_;
    std::vector<Lit> litMarks_;
    FieldNotes fixNotes_;
    std::optional<FieldNotes::Located> fixCard_;
    std::optional<SelectionAction> actionOf(const InlineFinding& finding) const;
    bool canAdd(const InlineFinding& finding) const;
    void closeAfterLeaving();
    QFont textFont() const;
    bool restyleQueued_ = false;
    bool keyboardWanted_ = false;
};

// Registers the view for QML as AmberMoxel.Write's PracticeTextView (once).
void registerWriteTypes();

}  // namespace moxel

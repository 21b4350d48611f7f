#pragma once
// The template editor page's model: the draft (stored half a second after the last change) and
// the badged text's coordinator, with the QTextDocument a Qt Quick TextEdit shows. Every edit
// the TextEdit makes (keys, input-method commits, drops) comes back here through the
// document's change report and goes to the coordinator, which decides what the text becomes;
// paste, copy, undo and redo are taken before the TextEdit sees them. Main thread.
//
// `TemplateEditors` is the page's one model in the Templates tab: it makes the editor of the
// template the tab opens and keeps the drafts that could not be stored when a page went away.
#include <QObject>
#include <QPointer>
#include <QRectF>
#include <QSizeF>
#include <QVariantMap>
#include <QTimer>
#include <memory>
#include <optional>

#include "Platform/Clock.h"
#include "TemplateEditing/BadgeForms.h"
#include "TemplateEditing/BlankEditorCoordinator.h"
#include "TemplateEditing/FieldForm.h"
#include "Templates/FieldPicker.h"
#include "TemplateEditing/TemplateDraft.h"

class QQuickTextDocument;
#include <QTextDocument>

namespace moxel {

class AppModel;
class SharePopoverModel;

class TemplateEditorModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString trigger READ trigger WRITE setTrigger NOTIFY changed)
    Q_PROPERTY(QString shortcutMessage READ shortcutMessage NOTIFY changed)
    Q_PROPERTY(bool shortcutProblem READ shortcutProblem NOTIFY changed)
    Q_PROPERTY(QString title READ title WRITE setTitle NOTIFY changed)
    Q_PROPERTY(QString when READ when WRITE setWhen NOTIFY changed)
    Q_PROPERTY(QString category READ category WRITE setCategory NOTIFY changed)
    Q_PROPERTY(QVariantList categoryEntries READ categoryEntries NOTIFY changed)
    Q_PROPERTY(QString text READ text NOTIFY changed)
    Q_PROPERTY(QString state READ state NOTIFY changed)
    Q_PROPERTY(QString stateText READ stateText NOTIFY changed)
    Q_PROPERTY(QString notice READ notice NOTIFY changed)
    Q_PROPERTY(bool isNew READ isNew NOTIFY changed)
    Q_PROPERTY(QString prefix READ prefix CONSTANT)
    Q_PROPERTY(int selectionStart READ selectionStart NOTIFY selectionMoved)
    Q_PROPERTY(int selectionEnd READ selectionEnd NOTIFY selectionMoved)
    Q_PROPERTY(QString undoName READ undoName NOTIFY changed)
    Q_PROPERTY(bool canUndo READ canUndo NOTIFY changed)
    Q_PROPERTY(bool canRedo READ canRedo NOTIFY changed)
    Q_PROPERTY(QString form READ form NOTIFY changed)
    Q_PROPERTY(int formAt READ formAt NOTIFY changed)
    Q_PROPERTY(QVariantMap formState READ formState NOTIFY changed)
    Q_PROPERTY(QStringList badgeLabels READ badgeLabels NOTIFY changed)
    Q_PROPERTY(QVariantList badges READ badges NOTIFY badgesChanged)
    Q_PROPERTY(QVariantMap warnings READ warnings NOTIFY changed)
    Q_PROPERTY(QVariantList blankHints READ blankHints NOTIFY blanksChanged)
    Q_PROPERTY(QVariantMap foot READ foot NOTIFY changed)
    Q_PROPERTY(QVariantMap fieldList READ fieldList NOTIFY changed)
    Q_PROPERTY(QString guess READ guess NOTIFY changed)
    Q_PROPERTY(bool shareable READ shareable NOTIFY changed)
    Q_PROPERTY(QString shareHelp READ shareHelp NOTIFY changed)
    Q_PROPERTY(bool shelf READ shelf WRITE setShelf NOTIFY shelfChanged)
    // Counts the changes of the writer's details and the company's: what the shelf lists follows.
    Q_PROPERTY(int detailsRevision READ detailsRevision NOTIFY detailsChanged)

public:
    TemplateEditorModel(AppModel& app, const Template& t, bool isNew, std::shared_ptr<Clock> clock,
                        std::function<void(const Template&)> created, QObject* parent = nullptr);
    ~TemplateEditorModel() override;

    QString trigger() const;
    // The shortcut form writes what a shortcut may hold of `value`.
    void setTrigger(const QString& value);
    // The store's sentence on the shortcut, or the reminder of how it is used.
    QString shortcutMessage() const;
    bool shortcutProblem() const;
    QString title() const;
    void setTitle(const QString& value);
    QString when() const;
    void setWhen(const QString& value);
    QString category() const;
    // "" files the template under no category.
    void setCategory(const QString& value);
    // The category menu: the own pack's categories in its order, "No Category" (""), then
    // "New Category…" (its value `newCategoryEntry`, unavailable until the template is first
    // stored; choosing it calls `newCategory`).
    QVariantList categoryEntries() const;
    static constexpr const char* newCategoryEntry = "\x01new";
    QString text() const;
    // "problem", "notSavedYet", "saved" or "" while a change waits for its save.
    QString state() const;
    QString stateText() const;
    QString notice() const { return notice_; }
    void setNotice(const QString& notice);
    // The page writes a template never stored yet; from its first save on, one of the user's own.
    bool isNew() const { return draft_.isNew() && !draft_.saved(); }
    QString prefix() const { return prefix_; }
    int selectionStart() const;
    int selectionEnd() const;
    QString undoName() const;
    bool canUndo() const { return coordinator_.canUndo(); }
    bool canRedo() const { return coordinator_.canRedo(); }
    QString form() const;
    int formAt() const;
    // What the open form shows: its kind, text, prompt, sentences and buttons.
    QVariantMap formState() const;
    // The spoken label of every badge, in text order.
    QStringList badgeLabels() const;
    // Every badge in text order as its chip shows it: {at, words, symbol, aside, dashed, outlined,
    // label}; `label` is what a screen reader says for it.
    QVariantList badges() const;
    // What the page warns of under the text: {glued, gluedButton, choices, duplicate}.
    QVariantMap warnings() const;
    // One row per numbered blank, with its hint field: {number, name, options, title, prompt, hint}.
    QVariantList blankHints() const;
    // The foot's note on how the blanks get filled and the try button's caption.
    QVariantMap foot() const;
    // Opens Write with the shortcut typed into the scratchpad, the template stored first.
    Q_INVOKABLE void tryTemplate();
    // Answers the hint as the draft keeps it (one line, its first 80 characters).
    Q_INVOKABLE QString setHint(int number, const QString& hint);
    // Puts a space in at every place a blank is glued to a word.
    Q_INVOKABLE void addSpaces();

    // The document the page's TextEdit edits; the text is written into it at once.
    Q_INVOKABLE void attach(QQuickTextDocument* document);
    Q_INVOKABLE void select(int start, int end);
    Q_INVOKABLE void paste();
    Q_INVOKABLE void copy();
    Q_INVOKABLE void cut();
    Q_INVOKABLE void undo();
    Q_INVOKABLE void redo();
    // Inserts a blank sort ("blank", "choice", "date", …, "caret") at the selection.
    Q_INVOKABLE void insert(const QString& kind);
    Q_INVOKABLE bool openSelected();
    Q_INVOKABLE void closeForm();
    // The open form's changes: "blank" or "choice" for the blank form; its text field's text;
    // the choice new words follow (0: a new one); its Remove button.
    Q_INVOKABLE void setFormKind(const QString& kind);
    Q_INVOKABLE void setFormText(const QString& text);
    Q_INVOKABLE void setFormFollows(int id);
    Q_INVOKABLE void removeFormBadge();
    // A badge of the text dragged with the pointer: its drag begins (the form and the list
    // close), then it is dropped at a text offset, moved with its spaces as one "Move" step.
    // Answers the badge's written template text, which a drop in another application takes
    // ("" when no badge stands there).
    Q_INVOKABLE QString dragBadge(int at);
    Q_INVOKABLE bool moveBadge(int from, int to);
    // A control of the field form: "fix" (problem index), "look", "form", "letters" (a word or
    // ""), "when", "words", "choices" (the box's text), "ask", "type", "nothing", "check"
    // (bool), "pick" (a field name), "picking" (Change field… / Back), "query", "remove".
    // The unknown name's form: "blank", "text", or "use" with the known field's name.
    Q_INVOKABLE void fixUnknown(const QString& how, const QString& name = {});
    Q_INVOKABLE void fieldAction(const QString& action, const QVariant& value = {});
    // The field form's foot shows the token `source` cut in the middle as `shown` (one ellipsis
    // where the middle went). The text of `source` that the part [start, end) of `shown` stands
    // for: a part over the ellipsis takes the hidden middle with it.
    static QString footCopied(const QString& source, const QString& shown, int start, int end);
    // Puts that text on the clipboard; nothing for an empty part.
    Q_INVOKABLE void copyFoot(const QString& source, const QString& shown, int start, int end);
    // The list of blanks and fields at the caret: {open, label, at, index, rows: [{title, words,
    // now, kind, detail, symbol, dashed}]}; closed when `open` is false. `kind` is how `now` reads
    // ("types", "notSet", "later"); `detail` the key a "Set…" sets, for an own detail not set.
    QVariantMap fieldList() const;
    // Where the list at the caret goes, decided once for its anchor (the token's start or the
    // field's badge; `caret` its rectangle on the screen): the card's left edge 8 inside the
    // editor's window and 4 inside the screen, under the anchor unless the screen has no room
    // there for the card grown to its five rows, then above it. {x, above}; empty (nothing
    // shown) without a laid-out anchor.
    static QVariantMap placeFieldList(const QRectF& caret, const QRectF& window, const QRectF& screen, const QSizeF& card);
    // The list window for a card of that size at that placement: the card 4 from the anchor,
    // the window 30 wider on either side, 40 below and 12 above it for the card's shadow (the
    // card alone where no compositor blends a shadow, `shadowRoom` false).
    static QRectF fieldListFrame(const QVariantMap& placement, const QRectF& caret, const QSizeF& card, bool shadowRoom = true);
    static constexpr double fieldListRoom = 212;  // a card of five rows
    Q_INVOKABLE QVariantMap fieldListPlacement(const QRectF& caret, const QRectF& window, const QRectF& screen,
                                               const QSizeF& card) const {
        return placeFieldList(caret, window, screen, card);
    }
    Q_INVOKABLE QRectF fieldListWindow(const QVariantMap& placement, const QRectF& caret, const QSizeF& card,
                                       bool shadowRoom) const {
        return fieldListFrame(placement, caret, card, shadowRoom);
    }
    // The grey words after the caret: the rest of the highlighted title or the fallback hint,
    // else the line the model guessed for the empty line the caret stands on.
    QString guess() const;
    // The text has the keyboard focus: only then is a line guessed.
    Q_INVOKABLE void setFocused(bool focused);
    // Asks for the one line between the text before and after the caret; answers once on the main
    // thread (nothing: no guess). Unset: lines are never guessed.
    using LineGuesser = std::function<void(const std::string& before, const std::string& after,
                                           std::function<void(std::optional<std::string>)> done)>;
    void setLineGuesser(LineGuesser guesser) { guesser_ = std::move(guesser); }
    // Text about to be typed ("|", ":" or fallback words); true when the editor took it.
    Q_INVOKABLE bool typed(const QString& text);
    // A key the list or fallback words may take: "up", "down", "tab", "return", "escape",
    // "backspace"; true when taken.
    Q_INVOKABLE bool command(const QString& name);
    // A click on a row of the list.
    Q_INVOKABLE void chooseField(int index);
    // Stores a save that has come due on the clock (the timer calls it).
    Q_INVOKABLE void fireDue();
    // Stores what waits now.
    Q_INVOKABLE void saveNow();
    // The tip of the field badge at `at` while the pointer rests on it: what the field types now
    // and where that comes from, or what an unknown name does; "" for a token's badge.
    Q_INVOKABLE QString badgeTip(int at) const;
    // Stores the template, then asks for a new category to move it into (once it was stored).
    Q_INVOKABLE void newCategory();
    // The Share button shows once the template has been stored.
    bool shareable() const { return draft_.saved().has_value(); }
    // "Share " + prefix + shortcut, and " with " + the company's name + ", or with your other
    // computers" on a computer that belongs to a named company.
    QString shareHelp() const;
    // Stores what waits, then the share popover's model for the cleaned draft (kept here, so
    // QML does not collect it; the one before goes).
    Q_INVOKABLE QObject* openShare();
    // A route asking to share this stored template: its sharing flag is cleared (nothing else of
    // the route) and true says the popover opens. An unsaved template leaves the request waiting.
    Q_INVOKABLE bool takeSharing();

    // The Insert list for a search and the id the arrow keys moved to: {chosen, height,
    // empty, blanks: [{id, title, symbol, dashed, tip}], groups: [{label, aside, rows: [{id,
    // words, symbol, now, notSet, kind, detail}]}]}; `detail` is the own detail's key a "Set…" sets.
    Q_INVOKABLE QVariantMap insertList(const QString& query, const QString& chosen) const;
    // The id `step` rows on from the chosen one.
    Q_INVOKABLE QString insertMoved(const QString& query, const QString& chosen, int step) const;
    // Inserts the blank sort or field of `id` at the selection (a blank opens its form).
    Q_INVOKABLE void insertPicked(const QString& id);
    // Stores what waits, then sends the Templates tab to Your details at `key`.
    Q_INVOKABLE void setDetail(const QString& key);
    // Plain text dropped at `position`: one chip and nothing else (a shelf chip's "${name}", a
    // blank) becomes its badge there with the spaces it wants, one "Insert" step; anything else
    // goes in as pasted template text.
    Q_INVOKABLE void dropText(int position, const QString& text);
    // Whether dragged text is one badge's template text and nothing else (a badge drop).
    Q_INVOKABLE bool oneBadge(const QString& text) const;
    // Whether the Fields shelf shows (a stored setting).
    bool shelf() const;
    int detailsRevision() const { return detailsRevision_; }
    void setShelf(bool on);
    // The shelf's groups for a search: [{label, aside, chips: [{name, words, label, symbol, drag}]}].
    Q_INVOKABLE QVariantList shelfGroups(const QString& query) const;

    // The page goes away: stores now; answers why the draft could not be stored, if it could not.
    std::optional<std::string> leave();

    void restore(const Template& draft);
    const TemplateDraft& draft() const { return draft_; }
    BlankEditorCoordinator& coordinator() { return coordinator_; }
    QTextDocument* document() const { return document_; }
    // Writes the coordinator's text into the document.
    void render();

signals:
    void changed();
    void selectionMoved();
    // The numbered blanks (or their names and kinds) changed; not sent for a hint's own typing.
    void blanksChanged();
    // A new template was stored the first time.
    void createdTemplate(const QString& id);
    // "New Category…" was chosen for the stored template `id`: the Templates tab names the
    // category and moves the template into it.
    void newCategoryAsked(const QString& id);
    void shelfChanged();
    void detailsChanged();
    void badgesChanged();

private:
    void contentsChanged(int position, int removed, int added);
    // The own pack changed: the stored copy of this template, changed elsewhere (a category it
    // was moved into, an earlier version put back, another computer's edit), is folded into the
    // draft, the fields the writer changed here kept; the menu and warnings follow the pack.
    void mineChanged();
    // What the hint fields depend on: the blanks' numbers, names and kinds.
    QString blanksKey() const;
    // Takes the coordinator's open form into the form states.
    void followForm();
    void afterEdit();
    // Renders and reports when the coordinator's text changed, else reports the list.
    void afterTyping(const BadgedText& before);
    void arm();
    // Drops the guessed line and any guess on its way; a line is asked for 0.6 s after the caret
    // comes to rest on an empty line below some text.
    void askForALine();
    // The wait is over: asks the guesser, if the caret is still where it was.
    void guessNow();
    // The writer's own detail keys that are not among the known ones.
    std::vector<std::string> ownKeys() const;
    FieldContext fieldContext() const;

    AppModel& app_;
    QString prefix_;
    std::shared_ptr<Clock> clock_;
    TemplateDraft draft_;
    BlankEditorCoordinator coordinator_;
    QPointer<QTextDocument> document_;
    QTimer timer_;
    QString notice_;
    QString blanksKey_;
    int detailsRevision_ = 0;
    std::optional<BadgeForms::BlankForm> blankForm_;
    std::optional<BadgeForms::MarkForm> markForm_;
    std::optional<BadgeForms::WordsForm> wordsForm_;
    std::optional<FieldForm> fieldForm_;
    std::optional<int64_t> fieldFormAt_;
    QVariantMap fieldFormState() const;
    std::unique_ptr<SharePopoverModel> share_;
    // The badges as last drawn, and as the text holds them now.
    QVariantList badges_;
    QVariantList badgeChips() const;
    LineGuesser guesser_;
    bool focused_ = false;
    QString lineGuess_;
    std::optional<Clock::Instant> guessDue_;
    int64_t guessAt_ = -1;
    uint64_t guessTurn_ = 0;
    QTimer guessTimer_;
    bool rendering_ = false;
    bool renderQueued_ = false;
    bool left_ = false;
    // The store is writing the draft: its own report of the change is no outside change.
    bool storing_ = false;
    int storeWatch_ = -1;
};

class TemplateEditors : public QObject {
    Q_OBJECT
    Q_PROPERTY(QObject* editor READ editor NOTIFY editorChanged)

public:
    explicit TemplateEditors(AppModel& app, std::shared_ptr<Clock> clock = nullptr, QObject* parent = nullptr);
    ~TemplateEditors() override;

    QObject* editor() const { return editor_; }
    TemplateEditorModel* current() const { return editor_; }
    // The editor of an own template (`id`), or of a new one (`isNew`, with its category, or
    // `fresh`: the new template whole as JSON, a proposal with its title, trigger and text); the
    // one before leaves first. A draft kept for the template comes back with why it was kept.
    Q_INVOKABLE QObject* open(const QString& id, bool isNew, const QString& category, const QString& fresh = {});
    // The page went away.
    Q_INVOKABLE void leave();
    // The page of `editor` is going away: it leaves once the view has finished, unless another
    // page took it meanwhile.
    Q_INVOKABLE void leaveLater(QObject* editor);
    // The page is hidden for now: what waits is stored.
    Q_INVOKABLE void save();
    // Told the stored copy of a new template after its first save.
    std::function<void(const Template&)> created;
    KeptDrafts& kept() { return kept_; }

signals:
    void editorChanged();

private:
    AppModel& app_;
    std::shared_ptr<Clock> clock_;
    TemplateEditorModel* editor_ = nullptr;
    KeptDrafts kept_;
};

}  // namespace moxel

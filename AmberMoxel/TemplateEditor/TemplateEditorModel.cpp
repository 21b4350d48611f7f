/*
 * Joins the template page to the draft that is stored and to the text with its badges. The
 * coordinator holds the text, selection, undo steps, typing list and open form; the QTextDocument
 * is a drawing of its contents. An edit usually changes the coordinator, then calls render to
 * rewrite the document and afterEdit to send signals, ask for a guessed line and set the save
 * timer. The flags rendering_ and storing_ keep the model from answering its own writes.
 * TemplateEditors holds one open editor at a time and the drafts that could not be stored.
 */
#include "TemplateEditor/TemplateEditorModel.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QQuickTextDocument>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <algorithm>
#include <chrono>
#include <map>
#include <set>

#include <nlohmann/json.hpp>

#include "App/AppDesktop.h"
#include "App/AppModel.h"
#include "Dialogs/Announcer.h"
#include "Kit/BrandFonts.h"
#include "Kit/KitAppearance.h"
#include "Pipeline/ClipboardContext.h"
#include "Pipeline/SuggestionPipeline.h"
#include "Settings/AppSettings.h"
#include "TemplateEditing/FieldInsertPopover.h"
#include "TemplateEditing/FieldShelf.h"
#include "Sharing/SharePopoverModel.h"
#include "Sharing/ShareTeam.h"
#include "TemplateEditing/EditorWarnings.h"
#include "TemplateEditing/ShortcutForm.h"
#include "TemplateEditor/BadgeTextObject.h"
#include "Team/TeamService.h"
#include "TemplateStore/TemplateStore.h"
#include "Templates/FieldPicker.h"
#include "Templates/MeProfile.h"
#include "Templates/MomentSource.h"
#include "Kit/TemplatePageFoot.h"

namespace moxel {

namespace {

QString qs(const std::string& text) { return QString::fromStdString(text); }

// Copies by length and not up to a terminator, so a null character inside the text survives and
// positions stay those of the QString.
std::u16string u16(const QString& text) {
    return std::u16string(reinterpret_cast<const char16_t*>(text.utf16()), static_cast<std::size_t>(text.size()));
}

// The document's characters with its paragraph separators read as line feeds.
QString rawText(QTextDocument* document) {
    // toRawText keeps no-break spaces, which toPlainText would turn into ordinary ones.
    // contentsChanged compares this text with the coordinator's characters, so such a change would
    // look like a difference and set off a needless redraw.
    QString text = document->toRawText();
    text.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
    return text;
}

QTextCharFormat textFormat() {
    QTextCharFormat format;
    format.setFont(BrandFonts::font(20));
    return format;
}

QTextBlockFormat lineFormat() {
    QTextBlockFormat format;
    format.setLineHeight(25, QTextBlockFormat::FixedHeight);
    return format;
}

// Lines stand 25 points apart, and a line break adds 5 below its line: every paragraph but the
// last keeps 5 points under it.
void spaceParagraphs(QTextDocument* document) {
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
        const qreal below = block.next().isValid() ? 5 : 0;
        // Blocks that already fit are skipped, so a call that finds nothing to do changes nothing.
        // In three lines the first two get 5 below and the last gets 0. Setting a format makes the
        // document report a change, so callers hold rendering_ while this runs.
        if (block.blockFormat().bottomMargin() == below && block.blockFormat().lineHeight() == 25) continue;
        QTextCursor cursor(block);
        QTextBlockFormat format = block.blockFormat();
        format.setLineHeight(25, QTextBlockFormat::FixedHeight);
        format.setBottomMargin(below);
        cursor.setBlockFormat(format);
    }
}

}  // namespace

// The coordinator's two callbacks pass its text and the kinds of its blanks on to the draft, so
// the editing methods below change the coordinator and leave the draft's text to it. The callbacks
// capture this, so the model must stay at its address for as long as the draft and the coordinator
// live.
TemplateEditorModel::TemplateEditorModel(AppModel& app, const Template& t, bool isNew, std::shared_ptr<Clock> clock,
                                         std::function<void(const Template&)> created, QObject* parent)
    : QObject(parent), app_(app), prefix_(qs(app.templatePrefix())), clock_(clock ? std::move(clock) : Clock::continuous()),
      draft_(t, isNew, app.templates(), clock_,
             [this, created = std::move(created)](const Template& stored) {
                 if (created) created(stored);
                 emit createdTemplate(qs(stored.id));
             }),
      coordinator_(t.text, [this](const std::string& text) { draft_.setText(text); },
                   [this](int64_t number, Template::Blank::Kind kind) { draft_.setKind(kind, number); }) {
    timer_.setSingleShot(true);
    connect(&timer_, &QTimer::timeout, this, &TemplateEditorModel::fireDue);
    guessTimer_.setSingleShot(true);
    // Both timers end in fireDue, which checks the draft's due time and the guess's for itself; it
    // does not matter there which of the two fired.
    connect(&guessTimer_, &QTimer::timeout, this, &TemplateEditorModel::fireDue);
    // Starting values for afterEdit, which compares against them and signals blanks or badges only
    // when they differ.
    blanksKey_ = blanksKey();
    badges_ = badgeChips();
    coordinator_.setFieldSources([this] { return fieldContext(); }, [this] { return ownKeys(); });
    connect(&app.settings(), &AppSettings::changed, this, [this](AppSettings::Id id) {
        if (id == AppSettings::Id::templateFieldsShelf) emit shelfChanged();
    });
    // The callback captures this; the destructor hands storeWatch_ back to the store so that no
    // notice reaches a destroyed model.
    storeWatch_ = app.templates().observe([this](TemplateStore::Field field) {
        if (field == TemplateStore::Field::mine) mineChanged();
        if (field == TemplateStore::Field::me || field == TemplateStore::Field::company) {
            ++detailsRevision_;
            emit detailsChanged();
        }
    });
}

void TemplateEditorModel::mineChanged() {
    // A save of the model's own comes back as a store notice while storing_ is set, and merging it
    // would treat it as a change from elsewhere. After leave() the page no longer follows the
    // store.
    if (storing_ || left_) return;
    std::optional<Template> stored;
    for (const auto& own : app_.templates().mine().templates)
        if (own.id == draft_.draft().id) stored = own;
    const auto before = draft_.saved();
    const std::string text = draft_.draft().text;
    // A merge needs both sides: a template found in the store under the draft's id and an earlier
    // saved version to compare with. A new draft that was not yet saved has no such version and is
    // left alone.
    if (stored && before) draft_.merge(*stored);
    // A different saved version means the merge took something in. The coordinator and the
    // document are rewritten only when the text itself changed; a change to the title alone leaves
    // them as they are.
    if (!(draft_.saved() == before)) {
        if (draft_.draft().text != text) {
            coordinator_.setText(draft_.draft().text);
            render();
        }
        afterEdit();
        return;
    }
    // Changes to other templates matter too, because the shortcut message and the duplicate
    // warning are worked out from the whole store.
    emit changed();
}

// The writer's own detail keys (not the known ones) that have a value, as the template store
// holds them now.
std::vector<std::string> TemplateEditorModel::ownKeys() const {
    std::vector<std::string> own;
    const auto& known = MeProfile::known();
    const auto& me = app_.templates().me();
    for (const auto& [key, value] : me.values)
        if (std::none_of(known.begin(), known.end(), [&, &key = key](const auto& k) { return k.first == key; }) && me.value(key))
            own.push_back(key);
    return own;
}

// The values a template typed now would take (the writer's details with the company's, its
// name standing in for the writer's own company when that is not set), the company's name, and
// Moxel's guesses offered.
FieldContext TemplateEditorModel::fieldContext() const {
    // Built anew on each call, since the time, the details and the clipboard may have changed in
    // between. insertList and shelfGroups build it once and use it for the whole list, so their
    // rows agree and the clipboard is read once.
    const auto& company = app_.templates().company();
    FieldContext context{app_.templates().me().snippetValues(company), MomentSource::now(), std::nullopt};
    if (company) context.company = company->value("name");
    context.guesses = true;
    // What is copied now, left out when another program marked it secret.
    if (auto copied = app_.desktop().readClipboard())
        context.setClipboard(copied->text, ClipboardContext::isConcealed(*copied));
    return context;
}

// Stores a draft that was not left yet, but the reason for a failure is lost here. An owner that
// wants to keep a draft that could not be stored calls leave() first and reads its answer, as
// TemplateEditors does.
TemplateEditorModel::~TemplateEditorModel() {
    if (!left_) leave();
    app_.templates().unobserve(storeWatch_);
}

QString TemplateEditorModel::trigger() const { return qs(draft_.draft().trigger); }
QString TemplateEditorModel::title() const { return qs(draft_.draft().title.value_or("")); }
QString TemplateEditorModel::when() const { return qs(draft_.draft().when.value_or("")); }
QString TemplateEditorModel::category() const { return qs(draft_.draft().category.value_or("")); }
QString TemplateEditorModel::text() const { return qs(draft_.draft().text); }

void TemplateEditorModel::setTrigger(const QString& value) {
    auto kept = ShortcutForm::allowed(value.toStdString());
    // The comparison uses the reduced shortcut, so typing a character that is not allowed changes
    // nothing in the draft. While shortcutWritten() is false even an equal value is written
    // through.
    if (kept == draft_.draft().trigger && draft_.shortcutWritten()) {
        if (value != trigger()) emit changed();  // the field shows what was kept
        return;
    }
    draft_.setTrigger(kept);
    afterEdit();
}

// A problem comes before the reminder. shortcutProblem runs the same check with the same
// arguments, so the two have to change together or the message and the flag would disagree.
QString TemplateEditorModel::shortcutMessage() const {
    auto saved = draft_.saved() ? std::optional<std::string>(draft_.saved()->trigger) : std::nullopt;
    if (auto problem = ShortcutForm::problem(app_.templates(), draft_.draft().trigger, saved)) return qs(*problem);
    return qs(ShortcutForm::reminder(app_.templatePrefix(), draft_.draft().trigger));
}

bool TemplateEditorModel::shortcutProblem() const {
    auto saved = draft_.saved() ? std::optional<std::string>(draft_.saved()->trigger) : std::nullopt;
    return ShortcutForm::problem(app_.templates(), draft_.draft().trigger, saved).has_value();
}

void TemplateEditorModel::setTitle(const QString& value) {
    // title() shows an unset title as empty, so the text alone cannot tell the two apart. An empty
    // value over an unset title therefore still reaches the draft, and one over a title already
    // set to empty does not.
    if (value == title() && draft_.draft().title) return;
    draft_.setTitle(value.toStdString());
    afterEdit();
}

void TemplateEditorModel::setWhen(const QString& value) {
    if (value == when()) return;
    draft_.setWhen(value.toStdString());
    afterEdit();
}

void TemplateEditorModel::setCategory(const QString& value) {
    // This entry is an action in the place of a value: the draft's category stays as it is and the
    // request goes on to newCategory. Without this test the marker itself would be stored as a
    // category.
    if (value == QString::fromUtf8(newCategoryEntry)) return newCategory();
    if (value == category()) return;
    // The empty value is that of the "No Category" entry and is stored as no category at all, not
    // as one with an empty name.
    draft_.setCategory(value.isEmpty() ? std::nullopt : std::optional<std::string>(value.toStdString()));
    afterEdit();
}

QVariantList TemplateEditorModel::categoryEntries() const {
    QVariantList out;
    auto names = app_.templates().mine().categoryNames();
    for (const auto& name : names) out << QVariantMap{{"value", qs(name)}, {"title", qs(name)}};
    out << QVariantMap{{"value", QString()}, {"title", QStringLiteral("No Category")}, {"dividerBefore", !names.empty()}};
    // Naming a category moves the stored template into it, so it waits for the first save.
    QVariantMap fresh{{"value", QString::fromUtf8(newCategoryEntry)}, {"title", QStringLiteral("New Category\u2026")}};
    if (!draft_.saved()) fresh["unavailable"] = QStringLiteral("Not saved yet");
    out << fresh;
    return out;
}

// The list marks its entry as unavailable before the first save, and this check holds the same
// rule for other callers. Saving first puts the latest edits in the store before the category is
// asked for.
void TemplateEditorModel::newCategory() {
    if (!draft_.saved()) return;
    saveNow();
    emit newCategoryAsked(qs(draft_.saved()->id));
}

// A draft that waits for its timer answers empty text, here and in stateText, so neither names a
// state until the save has gone through or failed.
QString TemplateEditorModel::state() const {
    switch (draft_.state()) {
    case TemplateDraft::State::problem: return QStringLiteral("problem");
    case TemplateDraft::State::notSavedYet: return QStringLiteral("notSavedYet");
    case TemplateDraft::State::saved: return QStringLiteral("saved");
    case TemplateDraft::State::waiting: break;
    }
    return {};
}

QString TemplateEditorModel::stateText() const {
    switch (draft_.state()) {
    case TemplateDraft::State::problem: return qs(draft_.problem().value_or(""));
    case TemplateDraft::State::notSavedYet: return QStringLiteral("Not saved yet");
    case TemplateDraft::State::saved: return QStringLiteral("Saved");
    case TemplateDraft::State::waiting: break;
    }
    return {};
}

void TemplateEditorModel::setNotice(const QString& notice) {
    notice_ = notice;
    emit changed();
}

// Answers -1 when no form is open on a badge, since 0 is a real position.
int TemplateEditorModel::formAt() const { return static_cast<int>(coordinator_.formAt().value_or(-1)); }

// followForm leaves at most one of the form records set, so the order of these branches decides
// nothing between them. The unknown form has no record and is read straight from its badge. An
// empty map means there is no form to show.
QVariantMap TemplateEditorModel::formState() const {
    QVariantMap state;
    if (blankForm_) {
        bool choice = blankForm_->kind == Snippet::Token::Kind::choice;
        state = {{"kind", choice ? "choice" : "blank"},
                 {"title", choice ? "Choices" : "Name"},
                 {"text", qs(choice ? blankForm_->choices : blankForm_->name)},
                 {"prompt", choice ? "10 minutes, an hour" : "name"},
                 {"detail", choice ? QStringLiteral("Separate them with commas. The first is chosen unless you pick another.")
                                   : QStringLiteral("The card shows it, and it is typed if you leave it as it is.")},
                 {"uses", qs(blankForm_->usesText().value_or(""))},
                 {"remove", "Remove"}};
    } else if (markForm_) {
        bool end = markForm_->mark.kind == Snippet::Token::Kind::end;
        QStringList problems;
        if (auto at = coordinator_.formAt())
            for (const auto& sentence : coordinator_.markProblems(*at)) problems << qs(sentence);
        state = {{"kind", end ? "end" : "mark"},
                 {"title", "For"},
                 {"text", qs(markForm_->named)},
                 {"prompt", qs(markForm_->prompt())},
                 {"detail", qs(markForm_->detail())},
                 {"problems", problems},
                 {"remove", end ? "Remove them all" : "Remove"}};
    } else if (fieldForm_) {
        state = fieldFormState();
    } else if (coordinator_.openForm() == BlankEditorCoordinator::Form::unknown) {
        auto at = coordinator_.formAt();
        auto badge = at ? coordinator_.contents().badge(*at) : nullptr;
        if (auto cell = badge ? std::get_if<UnknownCell>(badge) : nullptr) {
            state = {{"kind", "unknown"}, {"written", qs(cell->written)}};
            // A suggestion the field list does not hold leaves "meant" out of the map.
            const TemplateField* meant = cell->suggestion ? TemplateFields::list().listed(*cell->suggestion) : nullptr;
            if (meant)
                state["meant"] = QVariantMap{{"name", qs(meant->name)}, {"label", qs(meant->label)}, {"symbol", qs(meant->symbol)}};
        }
    } else if (wordsForm_) {
        QVariantList follows;
        for (const auto& choice : wordsForm_->choices) {
            std::string words;
            // Joins the options with commas: choice 2 with paid and free reads "Choice 2: paid,
            // free".
            for (std::size_t i = 0; i < choice.options.size(); ++i) words += (i ? ", " : "") + choice.options[i];
            follows << QVariantMap{{"value", qint64(choice.id)},
                                   {"title", qs("Choice " + std::to_string(choice.id) + ": " + words)}};
        }
        // The value 0 stands for a choice of its own. The entry is offered only beside existing
        // choices; with none to follow the list stays empty.
        if (!follows.isEmpty()) follows << QVariantMap{{"value", 0}, {"title", "A new choice"}};
        state = {{"kind", "words"},
                 {"title", "Choices"},
                 {"text", qs(wordsForm_->named)},
                 {"prompt", "paid, free"},
                 {"follows", follows},
                 {"following", qint64(wordsForm_->follows)},
                 {"detail", wordsForm_->follows == 0 ? QStringLiteral("Separate them with commas. The choice itself types nothing.")
                                                     : QString()},
                 {"note", QStringLiteral("Write each choice\u2019s words after its mark. The card asks for the choice and types its words.")}};
    }
    return state;
}

// Sets the form records to match the coordinator's open form and the badge it stands on. The
// blank, mark and words records are made afresh on each call, which would discard what is typed in
// their boxes. That is why setFormText does not call it and afterEdit does so only while no form
// is open.
void TemplateEditorModel::followForm() {
    auto at = coordinator_.formAt();
    auto badge = at ? coordinator_.contents().badge(*at) : nullptr;
    auto cell = badge ? std::get_if<BadgeCell>(badge) : nullptr;
    blankForm_.reset();
    markForm_.reset();
    wordsForm_.reset();
    // The field form keeps its boxes' texts while it stays open on the same badge.
    auto value = badge ? std::get_if<ValueCell>(badge) : nullptr;
    if (coordinator_.openForm() != BlankEditorCoordinator::Form::field || !value) {
        fieldForm_.reset();
        fieldFormAt_.reset();
    } else if (!fieldForm_ || fieldFormAt_ != at) {
        // Reached when the field form has just opened or has moved to another badge. The position
        // is remembered beside the record because the same form may open on a second field without
        // closing in between.
        fieldForm_ = FieldForm::opening(value->field);
        fieldFormAt_ = at;
    }
    switch (coordinator_.openForm()) {
    case BlankEditorCoordinator::Form::blank:
        // The number of places that hold the same id is passed along, as one blank may stand
        // several times in the text.
        if (cell) blankForm_ = BadgeForms::BlankForm::opening(cell->token, static_cast<int64_t>(coordinator_.places(cell->token.id).size()));
        break;
    case BlankEditorCoordinator::Form::mark:
        if (cell) {
            std::vector<std::string> choices;
            for (const auto& [id, options] : coordinator_.choicesWithWords())
                if (id == cell->token.id) choices = options;
            // The options are those of the choice with the mark's id; the list stays empty when
            // that choice has no words of its own.
            markForm_ = BadgeForms::MarkForm::opening(cell->token, choices);
        }
        break;
    case BlankEditorCoordinator::Form::words: {
        std::vector<BadgeForms::WordsForm::Choice> choices;
        for (const auto& [id, options] : coordinator_.choicesWithWords())
            choices.push_back({id, options});
        wordsForm_ = BadgeForms::WordsForm::opening(choices);
        break;
    }
    // The field form was handled above, and an unknown field keeps no record.
    default: break;
    }
}

// When token() answers nothing the badges stay as they are, while the form keeps its new kind and
// its text. The text is redrawn either way.
void TemplateEditorModel::setFormKind(const QString& kind) {
    if (!blankForm_) return;
    blankForm_->switchKind(kind == QLatin1String("choice") ? Snippet::Token::Kind::choice : Snippet::Token::Kind::blank);
    if (auto token = blankForm_->token()) coordinator_.retoken(blankForm_->id, *token);
    render();
    afterEdit();
}

// Puts the typed text into the record of the open form and passes it on as soon as the record can
// make something of it. Until then the badge keeps its last state. The field form has its own road
// through fieldAction, so with that form open the call ends without a redraw.
void TemplateEditorModel::setFormText(const QString& text) {
    if (blankForm_) {
        (blankForm_->kind == Snippet::Token::Kind::choice ? blankForm_->choices : blankForm_->name) = text.toStdString();
        if (auto token = blankForm_->token()) coordinator_.retoken(blankForm_->id, *token);
    } else if (markForm_) {
        markForm_->named = text.toStdString();
        if (auto token = markForm_->token(); token && coordinator_.formAt()) coordinator_.remark(*coordinator_.formAt(), *token);
    } else if (wordsForm_) {
        wordsForm_->named = text.toStdString();
        // The record may hand back no number, meaning a new choice; the coordinator's next number
        // then stands in.
        if (auto back = wordsForm_->handBack()) coordinator_.refollow(back->first.value_or(coordinator_.nextNumber()), back->second);
    } else {
        return;
    }
    render();
    afterEdit();
}

// An id of 0 is the "A new choice" entry of formState, for which a number is found below as in
// setFormText.
void TemplateEditorModel::setFormFollows(int id) {
    if (!wordsForm_) return;
    wordsForm_->follows = id;
    if (auto back = wordsForm_->handBack()) coordinator_.refollow(back->first.value_or(coordinator_.nextNumber()), back->second);
    render();
    afterEdit();
}

// Takes out what the open form stands on and then closes the form. The position is read and used
// first, because it belongs to the open form. A mark goes through removePart and a blank through
// remove; with another form open the badge stays and the form just closes, since a field is
// removed through fieldAction.
void TemplateEditorModel::removeFormBadge() {
    auto at = coordinator_.formAt();
    if (!at) return;
    if (markForm_) coordinator_.removePart(*at);
    else if (blankForm_) coordinator_.remove(*at);
    coordinator_.closeForm();
    followForm();
    render();
    afterEdit();
}

int TemplateEditorModel::selectionStart() const { return static_cast<int>(coordinator_.selection().location); }
int TemplateEditorModel::selectionEnd() const {
    return static_cast<int>(coordinator_.selection().location + coordinator_.selection().length);
}

QString TemplateEditorModel::undoName() const { return qs(coordinator_.undoName()); }

QString TemplateEditorModel::form() const {
    switch (coordinator_.openForm()) {
    case BlankEditorCoordinator::Form::blank: return QStringLiteral("blank");
    case BlankEditorCoordinator::Form::mark: return QStringLiteral("mark");
    case BlankEditorCoordinator::Form::field: return QStringLiteral("field");
    case BlankEditorCoordinator::Form::unknown: return QStringLiteral("unknown");
    case BlankEditorCoordinator::Form::words: return QStringLiteral("words");
    case BlankEditorCoordinator::Form::none: break;
    }
    return {};
}

QStringList TemplateEditorModel::badgeLabels() const {
    QStringList out;
    for (const auto& [at, badge] : coordinator_.contents().badges()) out << qs(BadgeChip::spoken(badge));
    return out;
}

QVariantList TemplateEditorModel::badges() const {
    return badges_;
}

// afterEdit compares this list with the one last announced. Whatever the view shows of a badge
// therefore has to be in the map, or a change to it would not set off badgesChanged.
QVariantList TemplateEditorModel::badgeChips() const {
    QVariantList out;
    for (const auto& [at, badge] : coordinator_.contents().badges()) {
        auto chip = BadgeChip::of(badge);
        out.push_back(QVariantMap{{"at", static_cast<int>(at)},
                                  {"words", qs(chip.words)},
                                  {"symbol", qs(chip.symbol.value_or(""))},
                                  {"aside", qs(chip.aside.value_or(""))},
                                  {"dashed", chip.style == BadgeChip::Style::dashed},
                                  {"outlined", chip.style == BadgeChip::Style::outlined},
                                  {"label", qs(BadgeChip::spoken(badge))}});
    }
    return out;
}

// Takes a position in the text, not a count of badges. Plain characters and badges other than
// fields and unknown fields have no tip.
QString TemplateEditorModel::badgeTip(int at) const {
    const auto& badges = coordinator_.contents().badges();
    auto found = badges.find(at);
    if (found == badges.end()) return {};
    if (const auto* value = std::get_if<ValueCell>(&found->second))
        return qs(FieldPicker::tip(value->field, fieldContext()));
    if (const auto* unknown = std::get_if<UnknownCell>(&found->second))
        return qs("Not a field Moxel knows, so it types \u201c" + unknown->written +
                  "\u201d as written.\nClick it to make it a blank or keep it as text.");
    return {};
}

// Worked out from the draft's text at each read. A warning that does not apply has no key in the
// map, so an empty map means there is nothing to warn about.
QVariantMap TemplateEditorModel::warnings() const {
    const auto& text = draft_.draft().text;
    QVariantMap out;
    if (auto glued = EditorWarnings::glued(text)) {
        out["glued"] = qs(glued->sentence);
        out["gluedButton"] = qs(glued->button);
    }
    if (auto choices = EditorWarnings::choices(text)) out["choices"] = qs(*choices);
    auto& store = app_.templates();
    if (auto duplicate = EditorWarnings::duplicate(text, store.mine().templates, draft_.draft().id, app_.templatePrefix(),
                                                   [&store](const Template& t) { return store.comparisonWords(t); }))
        out["duplicate"] = qs(*duplicate);
    return out;
}

// A fingerprint of the blanks, made of number, title, prompt and whether there are options. The
// hint is not part of it, so a changed hint does not by itself set off blanksChanged.
QString TemplateEditorModel::blanksKey() const {
    QString key;
    for (const auto& row : blankHints()) {
        auto map = row.toMap();
        key += map["number"].toString() + '\n' + map["title"].toString() + '\n' + map["prompt"].toString() + '\n' +
               (map["options"].toBool() ? "list" : "") + '\n';
    }
    return key;
}

QVariantList TemplateEditorModel::blankHints() const {
    QVariantList out;
    const auto& t = draft_.draft();
    for (const auto& hole : TemplatePageFoot::blanks(t)) {
        auto blank = t.blank(hole.id);
        out << QVariantMap{{"number", qint64(hole.id)},
                           {"name", qs(TemplatePageFoot::name(hole))},
                           {"options", hole.options.has_value()},
                           {"title", qs("What " + TemplatePageFoot::name(hole) + " holds")},
                           {"prompt", qs(TemplatePageFoot::kind(hole, t).value_or("What goes here"))},
                           {"hint", qs(blank && blank->hint ? *blank->hint : "")}};
    }
    return out;
}

QVariantMap TemplateEditorModel::foot() const {
    const auto& t = draft_.draft();
    const bool blanks = !TemplatePageFoot::blanks(t).empty();
    return {{"note", qs(TemplatePageFoot::note(t))},
            {"caption", qs(TemplatePageFoot::caption(prefix_.toStdString(), t.trigger, blanks))}};
}

// A template without a shortcut cannot be looked up by the pipeline, so nothing happens for it,
// not even the save.
void TemplateEditorModel::tryTemplate() {
    const std::string trigger = draft_.draft().trigger;
    if (trigger.empty()) return;
    // The scratchpad's road finds the template in the store: what the page holds is stored first.
    saveNow();
    app_.pipeline().tryTemplate(trigger);
}

QString TemplateEditorModel::setHint(int number, const QString& hint) {
    // A hint is one line: the line breaks of a pasted text become spaces.
    QString line = hint;
    // The pair goes first so that it becomes one space: "a\r\nb" turns into "a b", where the loop
    // alone would leave two spaces.
    line.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
    for (QChar brk : {QChar(0x0A), QChar(0x0B), QChar(0x0C), QChar(0x0D), QChar(0x85), QChar(0x2028), QChar(0x2029)})
        line.replace(brk, QChar(' '));
    draft_.setHint(number, line.isEmpty() ? std::nullopt : std::optional<std::string>(line.toStdString()));
    afterEdit();
    auto blank = draft_.draft().blank(number);
    // Answers what the draft holds now, which may differ from what was passed in, so the caller
    // can show the kept line.
    return qs(blank && blank->hint ? *blank->hint : "");
}

void TemplateEditorModel::addSpaces() {
    coordinator_.rewrite(Snippet::spacingJoins(coordinator_.text()), "Add Spaces");
    render();
    afterEdit();
}

// ---- The document

void TemplateEditorModel::attach(QQuickTextDocument* quick) {
    if (!quick) return;
    auto document = quick->textDocument();
    // Attaching the same document again does nothing; a second connection would feed each edit to
    // the coordinator twice.
    if (document_ == document) return;
    if (document_) disconnect(document_, nullptr, this, nullptr);
    document_ = document;
    // The handler has to be there before render inserts badges, since the layout asks it for their
    // size.
    BadgeTextObject::install(document);
    // The coordinator keeps the undo steps. A second history in the document could bring back text
    // the coordinator knows nothing of.
    document->setUndoRedoEnabled(false);
    connect(document, &QTextDocument::contentsChange, this, &TemplateEditorModel::contentsChanged);
    render();
}

// Rewrites the whole document from the coordinator's contents. Each character, line break and
// badge takes exactly one place in the document, so positions mean the same on both sides; the
// selection, badge positions and contentsChanged depend on that. rendering_ stays set meanwhile so
// that neither contentsChanged nor select takes the rewrite for the user's work.
void TemplateEditorModel::render() {
    renderQueued_ = false;
    if (!document_) return;
    rendering_ = true;
    const auto& contents = coordinator_.contents();
    const auto& characters = contents.characters();
    QTextCursor cursor(document_);
    // Groups the removal and all insertions, so the document reports and lays out the change once,
    // at endEditBlock, while rendering_ is still set.
    cursor.beginEditBlock();
    cursor.select(QTextCursor::Document);
    cursor.removeSelectedText();
    cursor.setBlockFormat(lineFormat());
    auto plain = textFormat();
    QString run;
    // Writes the plain text gathered since the last badge. Line feeds become new blocks: "a\n\nb"
    // splits into three lines, so insertBlock runs twice and the empty middle line gets no text.
    auto flush = [&] {
        if (run.isEmpty()) return;
        const auto lines = run.split(QLatin1Char('\n'));
        for (qsizetype i = 0; i < lines.size(); ++i) {
            if (i > 0) cursor.insertBlock(lineFormat(), plain);
            if (!lines[i].isEmpty()) cursor.insertText(lines[i], plain);
        }
        run.clear();
    };
    bool dark = KitAppearance::shared().dark();
    for (int64_t i = 0; i < contents.length(); ++i) {
        const Badge* badge = contents.badge(i);
        if (!badge) {
            run += QChar(characters[static_cast<std::size_t>(i)]);
            continue;
        }
        // The text before the badge has to be in the document first, or the badge would land ahead
        // of it.
        flush();
        // The margins depend on the neighbouring characters. At the start or end of the text a
        // neighbour is absent, which is passed on as such and not as a space.
        std::optional<char16_t> before, after;
        if (i > 0) before = characters[static_cast<std::size_t>(i - 1)];
        if (i + 1 < contents.length()) after = characters[static_cast<std::size_t>(i + 1)];
        auto margins = BadgeChip::margins(before, after, BadgeChip::room(*badge));
        cursor.insertText(QString(QChar::ObjectReplacementCharacter),
                          BadgeTextObject::format(BadgeChip::of(*badge), margins, dark, qs(BadgeChip::spoken(*badge))));
    }
    flush();
    cursor.endEditBlock();
    spaceParagraphs(document_);
    BadgeTextObject::setSelection(document_, selectionStart(), selectionEnd());
    // Cleared before the signal, because a view that answers it by calling select would otherwise
    // be ignored.
    rendering_ = false;
    emit selectionMoved();
}

// Takes an edit the view made in the document over to the coordinator. The inserted characters are
// read back from the document, since the signal gives only a position and two counts.
void TemplateEditorModel::contentsChanged(int position, int removed, int added) {
    if (rendering_ || !document_) return;
    QTextCursor cursor(document_);
    cursor.setPosition(position);
    // The count may include the paragraph separator that closes the document, where a cursor
    // cannot go. The last place it can take is characterCount() - 1, so the end is held there.
    cursor.setPosition(std::min(position + added, document_->characterCount() - 1), QTextCursor::KeepAnchor);
    QString inserted = cursor.selectedText();
    inserted.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
    auto now = u16(inserted);
    const auto& characters = coordinator_.contents().characters();
    // A change of formats only reports the same characters removed and added.
    if (removed == added && static_cast<std::size_t>(position + removed) <= characters.size() &&
        characters.compare(static_cast<std::size_t>(position), static_cast<std::size_t>(removed), now) == 0)
        return;
    // The end of the range is exclusive: two characters removed at 4 replace the range from 4 to
    // 6.
    coordinator_.edit(position, position + removed, now);
    // A line break typed or taken away in the view: the paragraphs' room is set again once the
    // view has finished its own edit.
    if (removed > 0 || inserted.contains(QLatin1Char('\n')))
        QMetaObject::invokeMethod(
            this,
            [this] {
                if (!document_) return;
                // Setting paragraph formats reports changes of its own, which contentsChanged has
                // to pass over.
                rendering_ = true;
                spaceParagraphs(document_);
                rendering_ = false;
            },
            Qt::QueuedConnection);
    // What the coordinator made of the edit differs from what the view shows when syntax became
    // a badge: the document is written again once the view has finished its own edit.
    if (!renderQueued_ && rawText(document_) != QString::fromUtf16(coordinator_.contents().characters().data(),
                                                                 coordinator_.contents().length())) {
        // One queued render covers the edits made before it runs. render clears the flag as it
        // starts, so a later difference can queue another.
        renderQueued_ = true;
        QMetaObject::invokeMethod(this, &TemplateEditorModel::render, Qt::QueuedConnection);
    }
    afterEdit();
}

// Tells the coordinator where the caret or the selection is now. That alone can change its
// contents or its typing list, so both are noted beforehand and compared after. A plain caret move
// that changes neither, and takes away no guess, sends no changed signal.
void TemplateEditorModel::select(int start, int end) {
    if (rendering_) return;
    auto list = coordinator_.typing();
    auto before = coordinator_.contents();
    // The view gives two ends in either order, the coordinator wants a start and a length: 7 and 3
    // become a start of 3 and a length of 4.
    coordinator_.select({std::min(start, end), std::abs(end - start)});
    BadgeTextObject::setSelection(document_, selectionStart(), selectionEnd());
    if (!(coordinator_.contents() == before)) afterTyping(before);
    else {
        // Read before askForALine, which clears the guess; afterwards it could not be told that
        // one has to vanish from the view.
        const bool guessed = !lineGuess_.isEmpty();
        askForALine();
        if (guessed || list != coordinator_.typing()) emit changed();
    }
}

// ---- Clipboard, undo and badges

void TemplateEditorModel::paste() {
    auto clipboard = QGuiApplication::clipboard();
    QString text = clipboard ? clipboard->text() : QString();
    if (text.isEmpty()) return;
    coordinator_.paste(text.toStdString());
    render();
    afterEdit();
}

void TemplateEditorModel::copy() {
    if (coordinator_.selection().length == 0) return;
    if (auto clipboard = QGuiApplication::clipboard()) clipboard->setText(qs(coordinator_.copied()));
}

// Finds what to copy when the line is shown with its middle cut out. With the source "abcdefghij"
// shown as "abc…hij", a selection from 1 to 5 covers "bc…h". The tail starts at 7 in the source,
// so the end maps to 7 + (5 - 3 - 1) = 8 and "bcdefgh" is copied, hidden middle included.
QString TemplateEditorModel::footCopied(const QString& source, const QString& shown, int start, int end) {
    start = std::clamp(start, 0, int(shown.size()));
    end = std::clamp(end, 0, int(shown.size()));
    if (start > end) std::swap(start, end);
    if (shown == source) return source.mid(start, end - start);
    // Where the middle went: the ellipsis with the source's start before it and its end after it.
    for (const QString& ellipsis : {QString(QChar(0x2026)), QStringLiteral("...")}) {
        // The text may hold an ellipsis of its own, so each one is tried until the parts around it
        // fit the source.
        for (int at = shown.indexOf(ellipsis); at >= 0; at = shown.indexOf(ellipsis, at + 1)) {
            const QString head = shown.left(at);
            const QString tail = shown.mid(at + ellipsis.size());
            // The size test turns away a head and tail that would overlap in the source, where
            // both could match and still not describe a cut.
            if (head.size() + tail.size() > source.size() || !source.startsWith(head) || !source.endsWith(tail)) continue;
            const int tailStart = int(source.size() - tail.size());
            // A position inside the ellipsis or after it stands for the tail's start onwards.
            auto map = [&](int p, bool isEnd) {
                // A start at the ellipsis takes the hidden part in from its beginning, while an
                // end at the same place stops short of it. An end inside the three dots reaches up
                // to the tail.
                if (p < at || (p == at && isEnd)) return p;
                if (p < at + ellipsis.size()) return isEnd ? tailStart : at;
                return tailStart + (p - at - int(ellipsis.size()));
            };
            const int from = map(start, false);
            return source.mid(from, map(end, true) - from);
        }
    }
    // No ellipsis fits the source, so the text is copied just as it is shown.
    return shown.mid(start, end - start);
}

void TemplateEditorModel::copyFoot(const QString& source, const QString& shown, int start, int end) {
    const QString text = footCopied(source, shown, start, end);
    if (text.isEmpty()) return;
    if (auto clipboard = QGuiApplication::clipboard()) clipboard->setText(text);
}

void TemplateEditorModel::cut() {
    // Without a selection deleteBackward would act like the Backspace key, so cutting nothing ends
    // here. Copying comes first because it reads the selection that the deletion takes away.
    if (coordinator_.selection().length == 0) return;
    copy();
    coordinator_.deleteBackward();
    render();
    afterEdit();
}

void TemplateEditorModel::undo() {
    coordinator_.undo();
    render();
    afterEdit();
}

void TemplateEditorModel::redo() {
    coordinator_.redo();
    render();
    afterEdit();
}

void TemplateEditorModel::insert(const QString& kind) {
    auto sort = blankKindNamed(kind.toStdString());
    if (!sort) return;
    coordinator_.insert(*sort);
    // Inserting may open a form in the coordinator. afterEdit would not pick that up, since it
    // calls followForm only while no form is open.
    followForm();
    render();
    afterEdit();
}

// Opening a form leaves the text alone, so the document is not rewritten and no save is set.
bool TemplateEditorModel::openSelected() {
    bool opened = coordinator_.openSelected();
    followForm();
    emit changed();
    return opened;
}

void TemplateEditorModel::closeForm() {
    coordinator_.closeForm();
    followForm();
    render();
    afterEdit();
}

// Answers the written form of the badge at this position for the drag to carry, or nothing when
// the coordinator gives none. The document is rewritten only if lifting the badge changed the
// contents.
QString TemplateEditorModel::dragBadge(int at) {
    auto before = coordinator_.contents();
    auto written = coordinator_.dragOut(at);
    if (!written) return {};
    followForm();
    if (!(coordinator_.contents() == before)) render();
    afterEdit();
    return qs(*written);
}

bool TemplateEditorModel::moveBadge(int from, int to) {
    if (!coordinator_.move(from, to)) {
        // A refused move changes nothing, but the signal lets the view read the unchanged state
        // again.
        emit changed();
        return false;
    }
    render();
    afterEdit();
    return true;
}

// ---- Saving

// ---- The field form

namespace {

QVariantMap radio(const QString& title, bool on, const QString& preview, const QString& action, const QVariant& value) {
    return {{"title", title}, {"on", on}, {"preview", preview}, {"action", action}, {"value", value}};
}

}  // namespace

// Needs an open field form, which formState has checked. Chip, present value and problems are
// filled in for any field; the ways to write it, the fallback and the choices need the field's
// schema, so a field that is not listed returns early without them.
QVariantMap TemplateEditorModel::fieldFormState() const {
    const auto& form = *fieldForm_;
    const auto& field = form.field;
    auto context = coordinator_.fieldContext();
    auto known = form.schema();
    // Gives a preview only when the field would type something now; a field that is not set or
    // comes later shows none.
    auto types = [&](const Snippet::Field& f) {
        auto now = FieldPicker::now(f, context);
        return now.kind == FieldNow::Kind::types ? qs(now.text) : QString();
    };
    // Works on a copy, so a row can show what another option would type without changing the form.
    auto with = [&](FieldOptions::Options options) {
        auto f = field;
        f.options = std::move(options);
        return f;
    };
    QVariantMap state{{"kind", "field"}, {"source", qs(field.source())}, {"picking", form.picking}, {"query", qs(form.query)}};
    auto chip = FieldPicker::chip(field);
    state["chip"] = qs(chip.words);
    state["aside"] = qs(chip.aside.value_or(""));
    state["symbol"] = qs(known ? known->symbol : std::string("person"));
    state["from"] = qs(FieldPicker::source(field.name));
    // What it types now; a detail of the writer's that is not set says so, with "Set…" when
    // Your details can set it.
    auto now = FieldPicker::now(field, context);
    state["now"] = now.kind == FieldNow::Kind::types ? qs("\u00B7 now \u201C" + now.text + "\u201D") : QString();
    state["notSet"] = now.kind == FieldNow::Kind::notSet;
    // The name is cut after "me.", so "me.phone" would give "phone". It stays empty for a field
    // that has a value, cannot be set or is not one of the writer's details.
    state["setDetail"] = now.kind == FieldNow::Kind::notSet && now.settable && field.name.rfind("me.", 0) == 0
                             ? qs(field.name.substr(3))
                             : QString();
    QVariantList problems;
    auto found = form.problems();
    for (std::size_t i = 0; i < found.size(); ++i) {
        const auto& p = found[i];
        QString text, fix;
        auto word = form.fixWord(i);
        if (p.kind == Snippet::FieldProblem::Kind::unknownOption) {
            text = qs("\u201C" + p.option + "\u201D isn\u2019t a way to write it, so it changes nothing.");
            if (word) fix = qs("Use \u201C" + *word + "\u201D");
        } else {
            text = qs(field.name + " is a detail of your own, not one Moxel lists.");
            if (word) fix = qs("Did you mean " + TemplateFields::list().listed(*word)->label + "? Use it");
        }
        // The index counts in problems() and comes back through the "fix" action into form.fix, so
        // no problem may be left out of this list or moved within it.
        problems << QVariantMap{{"text", text}, {"fix", fix}, {"index", static_cast<int>(i)}};
    }
    state["problems"] = problems;
    if (!known) return state;

    // "Written as"
    QVariantList written;
    if (known->kind == TemplateField::Kind::date) {
        auto look = FieldOptions::look(field.options);
        // This row is on when the field names no look; its empty value makes fieldAction pass
        // nothing to setLook, which puts the field back to that state.
        written << radio("As your system writes it", !look, types(with(FieldOptions::settingLook(std::nullopt, field.options))),
                         "look", QString());
        if (const auto* kind = TemplateFields::list().kind(known->kind))
            for (const auto& option : kind->options) {
                // The look written in the field is put in small letters before the compare, so its
                // letter case does not matter.
                bool on = look && QString::fromStdString(*look).toLower() == qs(option.option);
                written << radio(qs(option.label), on, types(with(FieldOptions::settingLook(option.option, field.options))),
                                 "look", qs(option.option));
            }
        // A look that begins with a quotation mark is a pattern and matches none of the listed
        // options. It gets a row of its own, already on; the empty action matches nothing in
        // fieldAction and leaves the field unchanged.
        if (look && look->front() == '"') written << radio(qs("Its own pattern, " + *look), true, types(field), "", QString());
    } else if (known->kind != TemplateField::Kind::time || !FieldOptions::forms(*known).empty()) {
        auto current = FieldOptions::form(field.options, *known);
        written << radio(known->kind == TemplateField::Kind::name ? "Full name" : "As it is", !current,
                         types(with(FieldOptions::settingForm(std::nullopt, field.options, *known))), "form", QString());
        for (const auto& option : FieldOptions::forms(*known))
            written << radio(qs(option.label), current == option.option,
                             types(with(FieldOptions::settingForm(option.option, field.options, *known))), "form",
                             qs(option.option));
        auto letters = form.letters();
        state["letters"] = !letters ? "As written" : *letters == "upper" ? "In capitals" : "In small letters";
        state["lettersValue"] = qs(letters.value_or(""));
    }
    state["written"] = written;
    bool dated = known->kind == TemplateField::Kind::date || known->kind == TemplateField::Kind::time;
    if (dated) {
        bool date = known->kind == TemplateField::Kind::date;
        state["day"] = QVariantMap{{"heading", date ? "Which day" : "Which time"},
                                   {"prompt", date ? "today, or +5 business days" : "now, or +30 minutes"},
                                   {"text", qs(form.when)},
                                   {"preview", types(field)}};
    }
    // A field that always has a value needs no fallback, and its map has no "unset" entry.
    if (known->empty != TemplateField::Empty::never) {
        QVariantMap unset;
        // With choices the first one stands in, so there is nothing to ask or to word.
        if (field.choices) {
            unset["note"] = "The first choice stands in.";
        } else {
            auto at = FieldOptions::unset(field, *known);
            if (known->empty == TemplateField::Empty::askOnce || known->empty == TemplateField::Empty::ask)
                unset["ask"] = known->empty == TemplateField::Empty::askOnce ? "Ask me once, then remember" : "Ask me each time";
            // The ask row is offered only where the schema allows asking, while this state tells
            // what the field does at present.
            unset["state"] = at == FieldOptions::Unset::ask ? "ask" : at == FieldOptions::Unset::words ? "words" : "nothing";
            unset["words"] = qs(form.words);
            unset["prompt"] = qs(FieldPicker::fallbackHint(field.name));
            unset["focusWords"] = form.typingWords;
        }
        state["unset"] = unset;
    }
    if (!dated) {
        state["choices"] = qs(form.choices);
        state["choicesNote"] = field.choices ? "The card offers its value and these." : "";
    }
    state["check"] = field.checks();
    if (form.picking) {
        QVariantList rows;
        // The names field and now in this loop hide the outer ones: each row is about a listed
        // field, not the one the form is open on. The field is previewed by its bare name, without
        // the options chosen in the form.
        for (const auto& field : FieldForm::listed(form.query, ownKeys())) {
            auto now = FieldPicker::now(Snippet::Field(field.name), context);
            rows << QVariantMap{{"name", qs(field.name)}, {"label", qs(field.label)}, {"symbol", qs(field.symbol)},
                                {"now", now.kind == FieldNow::Kind::notSet ? QStringLiteral("Not set") : qs(now.text)},
                                {"nowKind", now.kind == FieldNow::Kind::notSet ? "notSet"
                                            : now.kind == FieldNow::Kind::later ? "later"
                                                                                : "types"}};
        }
        state["fields"] = rows;
    }
    return state;
}

// Any word for how other than "blank" and "text" means the name given should be used. Nothing
// happens unless the form for an unknown field is open.
void TemplateEditorModel::fixUnknown(const QString& how, const QString& name) {
    auto at = coordinator_.formAt();
    if (!at || coordinator_.openForm() != BlankEditorCoordinator::Form::unknown) return;
    using Fix = BlankEditorCoordinator::UnknownFix;
    auto fix = how == "blank" ? Fix::makeBlank : how == "text" ? Fix::keepText : Fix::use;
    coordinator_.fixUnknown(*at, fix, name.toStdString());
    render();
    afterEdit();
}

// Turns a named action of the form into a call on the field form. A call that answers a changed
// field is written to the text below; "picking" and "query" change just the form, so they end in
// the changed signal with no redraw or save. An unknown action does the same.
void TemplateEditorModel::fieldAction(const QString& action, const QVariant& value) {
    if (!fieldForm_ || !fieldFormAt_) return;
    auto& form = *fieldForm_;
    auto text = value.toString().toStdString();
    // Empty text counts as no value for look, form and letters, which returns them to their
    // default. The actions for when, words and choices get the text as it is, because an empty box
    // is meaningful there.
    auto word = text.empty() ? std::nullopt : std::optional<std::string>(text);
    FieldForm::Changed next;
    if (action == "fix") next = form.fix(static_cast<std::size_t>(value.toInt()));
    else if (action == "look") next = form.setLook(word);
    else if (action == "form") next = form.setForm(word);
    else if (action == "letters") next = form.setLetters(word);
    else if (action == "when") next = form.setWhen(text);
    else if (action == "words") next = form.setWords(text);
    else if (action == "choices") next = form.setChoices(text);
    else if (action == "ask") next = form.ask();
    else if (action == "type") next = form.type();
    else if (action == "nothing") next = form.typeNothing();
    else if (action == "check") next = form.setCheck(value.toBool());
    else if (action == "pick") next = form.pick(text);
    else if (action == "picking") form.togglePicking();
    else if (action == "query") form.query = text;
    else if (action == "setDetail") {
        // Your details opens at the key: the form closes first, its change kept as one step.
        closeForm();
        // closeForm leaves fieldForm_ reset, so the reference form must not be used any more and
        // the method returns from here.
        setDetail(value.toString());
        return;
    }
    else if (action == "remove") {
        // Copied out first, because closing and resetting the form would take the position away
        // before removeChip needs it.
        auto at = *fieldFormAt_;
        coordinator_.closeForm();
        coordinator_.removeChip(at);
        fieldForm_.reset();
        fieldFormAt_.reset();
        render();
        afterEdit();
        return;
    }
    if (next) {
        // The form stays open on its badge, and afterEdit therefore leaves its record and the
        // texts in its boxes alone.
        coordinator_.setField(*fieldFormAt_, *next);
        render();
        afterEdit();
        return;
    }
    emit changed();
}

// ---- Typing a field

namespace {

QString nowText(const FieldNow& now) {
    switch (now.kind) {
    case FieldNow::Kind::notSet: return QStringLiteral("Not set");
    case FieldNow::Kind::types:
    case FieldNow::Kind::later: break;
    }
    return qs(now.text);
}

// How a row's right-hand text is drawn: "types", "notSet" or "later".
QString nowKind(const FieldNow& now) {
    switch (now.kind) {
    case FieldNow::Kind::notSet: return QStringLiteral("notSet");
    case FieldNow::Kind::later: return QStringLiteral("later");
    case FieldNow::Kind::types: break;
    }
    return QStringLiteral("types");
}

// The key after "me." of a detail of the user's that is not set and may be set in Your details.
QString settableDetail(const std::string& name, const FieldNow& now) {
    // Answers empty text unless all three hold: no value, settable, and a name that starts with
    // "me.". A row can then offer the way to Your details exactly when there is a key to open.
    if (now.kind != FieldNow::Kind::notSet || !now.settable || name.rfind("me.", 0) != 0) return {};
    return qs(name.substr(3));
}

}  // namespace

// Describes the list that opens while typing, in one of two modes: names of blanks and fields, or
// ways to write the field at the caret's place. When nothing is being typed the map holds just
// "open", so the other keys may be read only after that one.
QVariantMap TemplateEditorModel::fieldList() const {
    const auto& typing = coordinator_.typing();
    if (!typing) return {{"open", false}};
    bool names = typing->mode == BlankEditorCoordinator::FieldTyping::Mode::names;
    auto context = coordinator_.fieldContext();
    QVariantList rows;
    if (names) {
        // Rows keep the order of the items, because the index sent along and the one chooseField
        // receives both count in that order.
        for (const auto& item : typing->items) {
            QVariantMap row{{"title", qs(item.title())}, {"words", QString()}, {"now", QString()}, {"dashed", false},
                            {"kind", QString()}, {"detail", QString()}};
            if (auto field = item.asField()) {
                auto now = FieldPicker::now(Snippet::Field(field->name), context);
                row["now"] = nowText(now);
                row["kind"] = nowKind(now);
                row["detail"] = settableDetail(field->name, now);
                row["symbol"] = qs(field->symbol);
            } else {
                row["symbol"] = qs(symbol(*item.asBlank()).value_or(""));
                row["dashed"] = *item.asBlank() == BlankKind::caret;
            }
            rows.push_back(row);
        }
    } else if (auto badge = coordinator_.contents().badge(typing->at); badge && std::holds_alternative<ValueCell>(*badge)) {
        for (const auto& option : FieldPicker::options(std::get<ValueCell>(*badge).field, context))
            rows.push_back(QVariantMap{{"title", QString()}, {"words", qs(option.label)}, {"now", nowText(option.now)},
                                       {"kind", nowKind(option.now)}, {"detail", QString()}, {"symbol", QString()},
                                       {"dashed", false}});
    }
    return {{"open", true},
            {"label", names ? QStringLiteral("Blanks and fields") : QStringLiteral("Ways to write it")},
            {"at", static_cast<int>(typing->at)},
            {"index", static_cast<int>(typing->index)},
            {"rows", rows}};
}

// Chooses where the typing list stands beside the caret. A caret without height at the far left
// counts as not placed yet and gives an empty map, for which fieldListFrame answers an empty
// frame.
QVariantMap TemplateEditorModel::placeFieldList(const QRectF& caret, const QRectF& window, const QRectF& screen,
                                                const QSizeF& card) {
    if (caret.height() <= 0 && caret.left() <= 1) return {};
    // Keeps 8 points to the window's edges: in a window from 0 to 800 with a card 300 wide, a
    // caret at 600 moves the card to 492. When the card is wider than the window, the left edge
    // wins.
    double x = std::max(window.left() + 8, std::min(caret.left(), window.left() + window.width() - card.width() - 8));
    // The screen comes second and so has the last word when a window reaches past it.
    x = std::min(std::max(x, screen.left() + 4), screen.left() + screen.width() - card.width() - 4);
    // Fills a short card up to the list's full room before the side is chosen. The list then does
    // not jump from below the caret to above it while its number of rows changes.
    const double room = std::max(0.0, fieldListRoom - card.height());
    const bool above = caret.top() + caret.height() + card.height() + room + 4 > screen.top() + screen.height();
    return {{"x", x}, {"above", above}};
}

// With a caret at 300 that is 20 high and a card 150 high, the card's top is 324 below the caret
// or 146 above it. Room for the shadow adds 30 on the left and right, 12 above and 40 below, which
// is why the height grows by 52.
QRectF TemplateEditorModel::fieldListFrame(const QVariantMap& placement, const QRectF& caret, const QSizeF& card,
                                           bool shadowRoom) {
    if (placement.isEmpty()) return {};
    const double x = placement.value("x").toDouble();
    const double top = placement.value("above").toBool() ? caret.top() - 4 - card.height() : caret.top() + caret.height() + 4;
    if (!shadowRoom) return {x, top, card.width(), card.height()};
    return {x - 30, top - 12, card.width() + 60, card.height() + 52};
}

// A completion offered by the coordinator comes before the guessed line, so the view never gets
// both.
QString TemplateEditorModel::guess() const {
    if (auto words = coordinator_.guess()) return qs(*words);
    return lineGuess_;
}

// Losing the focus ends the editing in the coordinator, which may change the contents. In that
// case afterEdit already asks for a line and sends the signal, so the rest is skipped.
void TemplateEditorModel::setFocused(bool focused) {
    if (focused == focused_) return;
    focused_ = focused;
    if (!focused) {
        auto before = coordinator_.contents();
        coordinator_.endEditing();
        if (!(coordinator_.contents() == before)) {
            render();
            afterEdit();
            return;
        }
    }
    askForALine();
    emit changed();
}

// Drops the present guess and, when the caret stands where a line could be guessed, starts the
// wait for a new one. Raising guessTurn_ makes an answer still on its way stale. No guess is asked
// for without focus, with a list or form open, or with text selected.
void TemplateEditorModel::askForALine() {
    ++guessTurn_;
    guessDue_.reset();
    guessTimer_.stop();
    lineGuess_.clear();
    if (!guesser_ || !focused_ || coordinator_.typing() || coordinator_.openForm() != BlankEditorCoordinator::Form::none) return;
    const auto selection = coordinator_.selection();
    const auto& contents = coordinator_.contents();
    const auto& chars = contents.characters();
    const int64_t m = selection.location;
    if (selection.length != 0 || m > contents.length()) return;
    // The caret stands on an empty line below some text.
    if (m > 0 && chars[static_cast<std::size_t>(m - 1)] != u'\n') return;
    if (m < contents.length() && chars[static_cast<std::size_t>(m)] != u'\n') return;
    // With "Hi\n" and the caret at 3 a guess is asked for. With a lone line feed before the caret
    // it is not, as there is no text to go on.
    if (QString::fromStdU16String(chars.substr(0, static_cast<std::size_t>(m))).trimmed().isEmpty()) return;
    guessAt_ = m;
    guessDue_ = clock_->now() + std::chrono::milliseconds(600);
    // One millisecond past the due time, so the clock has normally reached it when the timer
    // fires. fireDue checks again and waits for the rest if it has not.
    guessTimer_.start(601);
}

void TemplateEditorModel::guessNow() {
    guessDue_.reset();
    const auto& contents = coordinator_.contents();
    const auto selection = coordinator_.selection();
    // The caret may have moved since the wait began; the guess belongs only to the place it was
    // set for.
    if (!guesser_ || selection.location != guessAt_ || selection.length != 0) return;
    const auto before = BlankEditor::reading(contents.slice(0, guessAt_));
    const auto after = BlankEditor::reading(contents.slice(guessAt_, contents.length()));
    // The turn and a copy of the contents go along with the request to be compared when the answer
    // comes. The guarded pointer covers an editor that is deleted in the meantime.
    const auto turn = guessTurn_;
    const auto text = contents;
    QPointer<TemplateEditorModel> self(this);
    guesser_(before, after, [self, turn, text](std::optional<std::string> line) {
        // Dropped when the text, the caret or the focus moved meanwhile.
        if (!self || self->guessTurn_ != turn || !line || line->empty() || !self->focused_) return;
        // The contents are compared as well as the turn, so a line made for other text is dropped.
        if (!(self->coordinator_.contents() == text)) return;
        self->lineGuess_ = qs(*line);
        emit self->changed();
    });
}

// The common end of the typing methods. The caller takes the copy of the contents before it calls
// the coordinator, or the comparison would find no difference. Unchanged contents mean that at
// most the list or its marked row moved, so a signal is enough and no save is set.
void TemplateEditorModel::afterTyping(const BadgedText& before) {
    if (coordinator_.contents() == before) {
        emit changed();
        return;
    }
    followForm();
    render();
    afterEdit();
}

bool TemplateEditorModel::typed(const QString& text) {
    auto before = coordinator_.contents();
    bool taken = coordinator_.typed(u16(text));
    if (taken) afterTyping(before);
    return taken;
}

// Handles a named key and answers whether it was used up. A guessed line is looked at first for
// Tab and last for Escape, so an open list gets both keys before the guess does.
bool TemplateEditorModel::command(const QString& name) {
    using Command = BlankEditorCoordinator::Command;
    static const std::map<QString, Command> commands{{"up", Command::moveUp},          {"down", Command::moveDown},
                                                     {"tab", Command::insertTab},      {"return", Command::insertNewline},
                                                     {"escape", Command::cancel},      {"backspace", Command::deleteBackward}};
    auto found = commands.find(name);
    auto before = coordinator_.contents();
    bool open = coordinator_.typing().has_value();
    // Tab takes the guessed line.
    if (name == QLatin1String("tab") && !open && !lineGuess_.isEmpty()) {
        // The line goes in as a paste, so a field or blank written in it is read the same way as
        // in pasted text.
        coordinator_.paste(lineGuess_.toStdString());
        render();
        afterEdit();
        return true;
    }
    // A name missing from the table still goes to the coordinator, as Command::other.
    bool taken = coordinator_.handle(found == commands.end() ? Command::other : found->second);
    // A key may close the list or change the text and still not count as taken, so each of the
    // three is tested.
    if (taken || open != coordinator_.typing().has_value() || !(coordinator_.contents() == before)) afterTyping(before);
    // Escape puts a guessed line away and does nothing else; the next edit or caret move may
    // bring another.
    if (!taken && name == QLatin1String("escape") && !lineGuess_.isEmpty()) {
        // Cleared by hand because askForALine would start a new wait at once and bring the same
        // line back.
        ++guessTurn_;
        guessDue_.reset();
        guessTimer_.stop();
        lineGuess_.clear();
        emit changed();
        return true;
    }
    return taken;
}

void TemplateEditorModel::chooseField(int index) {
    auto before = coordinator_.contents();
    coordinator_.choose(index);
    afterTyping(before);
}

// Runs after a change to the draft or its text: it follows a closed form, renews the wait for a
// guessed line, announces badges and blanks that differ, and sets the save timer. It comes after
// render where the text changed. The stored lists are replaced before their signals go out,
// because badges() serves badges_ and a listener would otherwise read the old one.
void TemplateEditorModel::afterEdit() {
    if (coordinator_.openForm() == BlankEditorCoordinator::Form::none) followForm();
    askForALine();
    if (auto now = badgeChips(); now != badges_) {
        badges_ = now;
        emit badgesChanged();
    }
    auto key = blanksKey();
    if (key != blanksKey_) {
        blanksKey_ = key;
        emit blanksChanged();
    }
    arm();
    emit changed();
}

void TemplateEditorModel::arm() {
    // A warning about changes an earlier visit could not store is over once the draft is stored.
    if (!notice_.isEmpty() && draft_.state() == TemplateDraft::State::saved) notice_.clear();
    // No due time means there is nothing waiting to be stored, and a timer from an earlier edit is
    // stopped.
    auto due = draft_.due();
    if (!due) {
        timer_.stop();
        return;
    }
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(*due - clock_->now()).count();
    // The cast cuts off fractions, so one millisecond is added to keep the timer from firing
    // early: 12.7 left becomes 12 and then 13. A due time already past gives 1.
    timer_.start(static_cast<int>(std::max<int64_t>(0, left) + 1));
}

// Serves both timers. The draft looks at its own due time, so it is called whichever timer fired.
// storing_ is set around that call so that mineChanged ignores the notice of the model's own save.
void TemplateEditorModel::fireDue() {
    storing_ = true;
    draft_.fireDue();
    storing_ = false;
    arm();
    // When the save timer fires during the wait for a guess, the guess is not due yet and its
    // timer is started again for the time that remains.
    if (guessDue_ && clock_->now() >= *guessDue_) guessNow();
    else if (guessDue_)
        guessTimer_.start(static_cast<int>(
            std::chrono::duration_cast<std::chrono::milliseconds>(*guessDue_ - clock_->now()).count() + 1));
    emit changed();
}

// The form closes before the save, so a change that closing makes to the text is stored with the
// rest. Unlike the timer's road, this one does not wait for the due time.
void TemplateEditorModel::saveNow() {
    coordinator_.closeForm();
    storing_ = true;
    draft_.save();
    storing_ = false;
    arm();
    emit changed();
}

// ---- Insert list and Fields shelf

namespace {

QVariantMap nowEntry(const FieldNow& now) {
    return {{"now", now.kind == FieldNow::Kind::notSet ? QStringLiteral("Not set") : QString::fromStdString(now.text)},
            {"notSet", now.kind == FieldNow::Kind::notSet}, {"kind", nowKind(now)}};
}

}  // namespace

// Builds the list in two passes. The query first gives the ids that match; the fields are then
// taken from the picker's groups, so they keep their headings and order however short the query
// makes the list.
QVariantMap TemplateEditorModel::insertList(const QString& query, const QString& chosen) const {
    const auto own = ownKeys();
    const auto shown = FieldInsertPopover::shown(query.toStdString(), own);
    const auto context = fieldContext();
    QVariantList blanks;
    std::set<std::string> ids;
    for (const auto& item : shown) {
        ids.insert(item.id());
        if (const auto* kind = item.asBlank())
            blanks.push_back(QVariantMap{{"id", qs(item.id())},
                                         {"title", qs(moxel::title(*kind))},
                                         {"symbol", qs(symbol(*kind).value_or(""))},
                                         {"dashed", *kind == BlankKind::caret},
                                         {"tip", qs(FieldInsertPopover::blankTip(*kind))}});
    }
    QVariantList groups;
    for (const auto& group : FieldPicker::groups(own)) {
        QVariantList rows;
        for (const auto& field : group.fields) {
            // The groups hold all fields, so those that do not match the query are passed over
            // here.
            if (!ids.count(field.name)) continue;
            auto row = nowEntry(FieldPicker::now(Snippet::Field(field.name), context));
            row["id"] = qs(field.name);
            row["words"] = qs(field.short_.value_or(field.label));
            row["symbol"] = qs(field.symbol);
            row["detail"] = group.group.group == "me" ? qs(field.name.substr(3)) : QString();
            rows.push_back(row);
        }
        // A group in which nothing matched gets no heading.
        if (rows.isEmpty()) continue;
        const bool company = group.group.group == "company" && context.company;
        groups.push_back(QVariantMap{{"label", qs(group.group.label)},
                                     {"aside", company ? qs(*context.company) : QString()},
                                     {"rows", rows}});
    }
    // An empty string stands for nothing chosen yet; chosenID then settles which row is marked.
    const std::optional<std::string> picked = chosen.isEmpty() ? std::nullopt : std::optional(chosen.toStdString());
    return {{"chosen", qs(FieldInsertPopover::chosenID(shown, picked))},
            {"height", FieldInsertPopover::height(shown, own)},
            {"empty", shown.empty() ? QStringLiteral("Nothing called \u201c") + query + QStringLiteral("\u201d") : QString()},
            {"blanks", blanks},
            {"groups", groups}};
}

// Steps through the same filtered items that insertList shows for this query, so the marked row
// stays one that can be seen.
QString TemplateEditorModel::insertMoved(const QString& query, const QString& chosen, int step) const {
    const auto shown = FieldInsertPopover::shown(query.toStdString(), ownKeys());
    const std::optional<std::string> picked = chosen.isEmpty() ? std::nullopt : std::optional(chosen.toStdString());
    return qs(FieldInsertPopover::moved(shown, picked, step));
}

void TemplateEditorModel::insertPicked(const QString& id) {
    const auto raw = id.toStdString();
    // Ids that start with "blank." name a kind of blank, which follows those six characters. Other
    // ids are field names.
    if (raw.rfind("blank.", 0) == 0) {
        auto kind = blankKindNamed(raw.substr(6));
        if (!kind) return;
        coordinator_.insert(*kind);
    } else {
        // The name is looked up among the known fields and the writer's own keys, so a name in
        // neither inserts nothing.
        for (const auto& item : FieldPicker::all(ownKeys()))
            if (item.isField() && item.id() == raw) {
                coordinator_.insert(Snippet::Field(raw));
                break;
            }
    }
    followForm();
    render();
    afterEdit();
}

// Leaves for the page of the writer's details, opened at this key. The draft is stored before the
// route changes, because the page may be left as a result. The search is emptied so that an old
// query does not narrow what is shown there.
void TemplateEditorModel::setDetail(const QString& key) {
    saveNow();
    app_.templates().setQuery("");
    TemplatesRoute route;
    route.scope.kind = TemplateScope::Kind::me;
    route.detail = key.toStdString();
    app_.setTemplatesRoute(route);
}

bool TemplateEditorModel::oneBadge(const QString& text) const {
    return !text.isEmpty() && BlankEditorCoordinator::oneChip(text.toStdString());
}

// A text that is exactly one badge goes in as a badge at the place of the drop, and its form may
// open. Other text is pasted after the caret has moved there. A position below zero counts as the
// start.
void TemplateEditorModel::dropText(int position, const QString& text) {
    if (text.isEmpty()) return;
    const auto raw = text.toStdString();
    const auto at = static_cast<int64_t>(std::max(0, position));
    if (BlankEditorCoordinator::oneChip(raw)) {
        coordinator_.drop(raw, at, false);
        followForm();
        render();
        afterEdit();
        return;
    }
    coordinator_.select({at, 0});
    coordinator_.paste(raw);
    render();
    afterEdit();
}

bool TemplateEditorModel::shelf() const { return app_.settings().templateFieldsShelf(); }

// Sends no signal of its own: shelfChanged comes from the settings watch set up in the
// constructor, which also covers a change made elsewhere.
void TemplateEditorModel::setShelf(bool on) {
    if (on != shelf()) app_.settings().setTemplateFieldsShelf(on);
}

QVariantList TemplateEditorModel::shelfGroups(const QString& query) const {
    const auto context = fieldContext();
    QVariantList groups;
    for (const auto& group : FieldShelf::groups(ownKeys(), query.toStdString())) {
        QVariantList chips;
        for (const auto& field : group.fields)
            chips.push_back(QVariantMap{{"name", qs(field.name)},
                                        {"words", qs(field.short_.value_or(field.label))},
                                        {"label", qs(field.label)},
                                        {"symbol", qs(field.symbol)},
                                        {"drag", qs(FieldShelf::dragged(field))}});
        // The company's name stands beside its group only when the writer has a company whose name
        // is set.
        const bool company = group.group.group == "company" && context.company;
        groups.push_back(QVariantMap{{"label", qs(group.group.label)},
                                     {"aside", company ? qs(*context.company) : QString()},
                                     {"chips", chips}});
    }
    return groups;
}

// ---- Sharing

QString TemplateEditorModel::shareHelp() const {
    QString help = QStringLiteral("Share ") + qs(app_.templatePrefix()) + trigger();
    const auto service = ShareTeam::of(app_);
    const auto membership = service ? service->membership() : std::nullopt;
    // The team is named only when there is a service, a membership and a name that is not empty;
    // otherwise the plain sentence stays.
    if (membership && membership->org && !membership->org->empty())
        help += QStringLiteral(" with ") + qs(*membership->org) + QStringLiteral(", or with your other computers");
    return help;
}

// Shares a cleaned copy of the draft as it is after saving, so later edits do not reach the open
// popover. share_ owns the object: the next call destroys the one handed out before.
QObject* TemplateEditorModel::openShare() {
    saveNow();
    share_ = std::make_unique<SharePopoverModel>(app_, TemplateDraft::cleaned(draft_.draft()), this);
    return share_.get();
}

// Answers true once for each request to share this template, because the request is taken out of
// the route here. A draft not yet saved answers false and leaves the request standing for a later
// call.
bool TemplateEditorModel::takeSharing() {
    const auto& route = app_.templatesRoute;
    if (!route.sharing || !route.templateID || *route.templateID != draft_.draft().id) return false;
    if (!draft_.saved()) return false;
    // A copy, since route refers to the app's own value, which setTemplatesRoute replaces.
    TemplatesRoute cleared = route;
    cleared.sharing = false;
    app_.setTemplatesRoute(cleared);
    return true;
}

// Ends the editing and stores what is left, answering the reason when that fails. left_ is set
// first, so store notices during and after the save are ignored, and the destructor does not store
// a second time.
std::optional<std::string> TemplateEditorModel::leave() {
    left_ = true;
    coordinator_.closeForm();
    timer_.stop();
    storing_ = true;
    auto why = draft_.leave();
    storing_ = false;
    emit changed();
    return why;
}

// The draft is set before the coordinator's text, so both hold the same text when render and
// afterEdit run. afterEdit then sets the timer again if the restored draft still has something to
// store.
void TemplateEditorModel::restore(const Template& draft) {
    draft_.restore(draft);
    coordinator_.setText(draft.text);
    render();
    afterEdit();
}

// ---- The Templates tab's editors

TemplateEditors::TemplateEditors(AppModel& app, std::shared_ptr<Clock> clock, QObject* parent)
    : QObject(parent), app_(app), clock_(std::move(clock)) {}

TemplateEditors::~TemplateEditors() { leave(); }

// Opens an editor for the id, or answers the one already open for it. The editor before it is left
// first, so its changes are in the store by the time the wanted template is looked up.
QObject* TemplateEditors::open(const QString& id, bool isNew, const QString& category, const QString& fresh) {
    const std::string wanted = id.toStdString();
    if (editor_ && editor_->draft().draft().id == wanted) return editor_;
    leave();
    std::optional<Template> t;
    if (!isNew)
        for (const auto& own : app_.templates().mine().templates)
            if (own.id == wanted) t = own;
    if (!t && isNew && !fresh.isEmpty()) {
        // Parsing without exceptions gives a discarded value for broken text, which is not an
        // object and so falls through to a blank template.
        const nlohmann::json given = nlohmann::json::parse(fresh.toStdString(), nullptr, false);
        if (given.is_object()) {
            try {
                Template proposed = Template::fromJSON(given);
                // A proposal is taken only under the id that was asked for; otherwise the editor
                // would stand for another template than the caller believes.
                if (proposed.id == wanted) t = std::move(proposed);
            } catch (const std::exception&) {
                // Not a template: the new one opens blank.
            }
        }
    }
    if (!t) {
        // A template that is not new and not in the store cannot be opened. The earlier editor has
        // been left by then, so none is open after this answer.
        if (!isNew) return nullptr;
        t = Template{};
        t->id = wanted.empty() ? Template::newID() : wanted;
        if (!category.isEmpty()) t->category = category.toStdString();
    }
    editor_ = new TemplateEditorModel(app_, *t, isNew, clock_, created, this);
    AppModel* app = &app_;
    editor_->setLineGuesser([app](const std::string& before, const std::string& after,
                                  std::function<void(std::optional<std::string>)> done) {
        app->pipeline().guessLine(before, after, std::move(done));
    });
    // A draft that could not be stored on an earlier visit replaces what the store holds. The
    // notice is set after restore, because restore ends in arm, which clears a notice when the
    // draft counts as saved.
    if (auto kept = kept_.take(t->id)) {
        editor_->restore(kept->draft);
        editor_->setNotice(QStringLiteral("Your last changes weren\u2019t stored: ") + qs(kept->why));
    }
    emit editorChanged();
    return editor_;
}

// Leaves once the present event is done, and only if this editor is still the open one. If another
// was opened or this one was deleted in the meantime, nothing happens.
void TemplateEditors::leaveLater(QObject* editor) {
    QPointer<QObject> going(editor);
    QTimer::singleShot(0, this, [this, going] {
        if (going && going == editor_) leave();
    });
}

void TemplateEditors::save() {
    if (editor_) editor_->saveNow();
}

// Closes the open editor and keeps its draft, with the reason, if it could not be stored.
void TemplateEditors::leave() {
    if (!editor_) return;
    // Emptied before leaving, so code that reacts to the editor's signals finds none open and a
    // nested call returns at once.
    auto editor = std::exchange(editor_, nullptr);
    if (auto why = editor->leave()) {
        kept_.keep(editor->draft().draft(), *why);
        app_.announcer().announce(QStringLiteral("Your changes weren\u2019t stored: ") + qs(*why));
    }
    // Deleted later and not at once, since the call may come from the editor's own signal or from
    // a view that still uses it.
    editor->deleteLater();
    emit editorChanged();
}

}  // namespace moxel

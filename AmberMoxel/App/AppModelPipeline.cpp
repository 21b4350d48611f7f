// The suggestion road of the model: its ports (the field through the accessibility reader, the
// model through the inference center, the grey text through the overlay, feedback through the
// notice center, the model itself as host), the key tap's inputs, the keys it claims, and the
// readiness state every page shows.
#include "App/AppModel.h"

#include "Accessibility/AccessibilityReader.h"
#include "App/FrontApplication.h"
#include "App/KeyClaimsRefresh.h"
#include "App/Ports/AppCards.h"
#include "App/Ports/AppFieldMarks.h"
#include "App/Ports/AppPipelineHost.h"
#include "App/Ports/CanvasPorts.h"
#include "App/Ports/InferenceModelPort.h"
#include "App/Ports/NoticeFeedback.h"
#include "App/Ports/OverlayDisplay.h"
#include "App/Ports/ReaderFieldPort.h"
#include "CaretMenu/CaretMenus.h"
#include "CaretMenu/ListMenuPanel.h"
#include "CaretMenu/SlashCatalog.h"
#include "MarkCanvas/FieldMarksReader.h"
#include "MarkCanvas/MarkPanel.h"
#include "MarkCanvas/NotesList.h"
#include "ExtensionStore/ExtensionServices.h"
#include "ExtensionStore/ExtensionStore.h"
#include "Extensions/EditorCommands.h"
#include "Extensions/ExtensionOffers.h"
#include "Extensions/TemplateOfferSource.h"
#include "FillCard/BlankFill.h"
#include "Pipeline/ClipboardContext.h"
#include "FillCard/FillRoad.h"
#include "Keyboard/KeyboardTap.h"
#include "Overlay/SuggestionOverlay.h"
#include "PhraseCard/PhrasebookCard.h"
#include "SelectionMenu/SelectionMenu.h"
#include "TemplateStore/TemplateStore.h"
#include "Templates/SlashEntry.h"
#include "App/AppModelOptions.h"
#include "Keyboard/TypingRhythm.h"
#include "Typing/TypoFixes.h"

#include <set>

#include <QCursor>
#include <QPointer>
#include <QTimer>

namespace moxel {

namespace {

// Where a phrasebook command's text was typed away, looked at once: the caret there when it
// shows the command's text gone (nothing inside when it shows that but no caret), or nothing
// while it does not show it yet.
using Shown = std::optional<std::optional<Rect>>;
using CaretLook = std::function<void(std::function<void(Shown)>)>;
using Written = ExtensionOffers::Desk::Written;

// What the reader says of a field with no text before its caret.
constexpr const char* emptyBeforeCaret = AccessibilityReader::emptyBeforeCaretReason;

// Another application's field, read afresh each time. It shows the command's text gone when it is
// the same field, its caret and length less the command's units, and the text before its caret
// what stood before the command (either of the two cut shorter at its start). When the command
// stood alone on its line the reader finds nothing before the caret and tells no caret.
CaretLook fieldLook(std::shared_ptr<FieldPort> port, const Written& written) {
    const FieldSnapshot& field = *written.field;
    QString before = QString::fromStdString(field.context.prefix);
    before.chop(int(std::min<int64_t>(written.replaced, before.size())));
    const bool lineStart = before.isEmpty() || before.endsWith(QLatin1Char('\n'));
    return [port, field, before, lineStart, replaced = written.replaced](std::function<void(Shown)> answer) {
        port->read([field, before, lineStart, replaced, answer](FieldRead read) {
            const FieldSnapshot* now = read.snapshot();
            if (!now) {
                const std::string* reason = read.blockedReason();
                const bool emptyLine = reason && *reason == emptyBeforeCaret && lineStart;
                return answer(emptyLine ? Shown(std::optional<Rect>()) : Shown());
            }
            const QString shown = QString::fromStdString(now->context.prefix);
            const bool gone = now->pid == field.pid && sameElement(now->element, field.element) &&
                              now->selection.length == 0 &&
                              now->selection.location == field.selection.location - replaced &&
                              now->documentLength == field.documentLength - replaced &&
                              (shown.endsWith(before) || before.endsWith(shown));
            answer(gone ? Shown(now->caret) : Shown());
        });
    };
}

// An own editor: its text as the command left it without the command's units, its caret where
// they began; the caret's rectangle when it can tell it.
CaretLook editorLook(const Written& written) {
    const int64_t base = written.editor.selection.location - written.replaced;
    QString expected = QString::fromStdString(written.editor.text);
    expected.remove(int(base), int(written.replaced));
    return [editor = written.editor.editor, expected, base](std::function<void(Shown)> answer) {
        auto open = editor.lock();
        if (!open) return answer(Shown(std::optional<Rect>()));
        const UTF16Range at = open->selection();
        if (at.location != base || at.length != 0 || QString::fromStdString(open->text()) != expected)
            return answer(Shown());
        auto* caret = dynamic_cast<EditorCaret*>(open.get());
        answer(Shown(caret ? caret->caretRect() : std::nullopt));
    };
}

// Looks 0.05 s apart until a look shows the command's text gone or `deadline` passed: the caret
// shown then, else nothing.
void untilShown(CaretLook look, PipelineTimers& timers, std::shared_ptr<Clock> clock, Clock::Instant deadline,
                std::weak_ptr<bool> alive, std::function<void(std::optional<Rect>)> done) {
    auto again = look;
    again([look = std::move(look), &timers, clock, deadline, alive, done = std::move(done)](Shown shown) mutable {
        auto a = alive.lock();
        if (!a || !*a) return done(std::nullopt);
        if (shown) return done(*shown);
        if (clock->now() >= deadline) return done(std::nullopt);
        timers.after(clock, 0.05, [look, &timers, clock, deadline, alive, done]() mutable {
            auto a = alive.lock();
            if (!a || !*a) return done(std::nullopt);
            untilShown(std::move(look), timers, clock, deadline, alive, std::move(done));
        });
    });
}

}  // namespace

void AppModel::buildPipeline(const AppModelSeams& seams) {
    // The road's features are registered by the composition root once the model made them.
    composeRoad_ = seams.composeRoad;
    display_ = std::make_shared<OverlayDisplay>(*this, *desktop_, mainQueue_, clock_, claims_, alive_);
    model_ = std::make_shared<InferenceModelPort>(inference_);

    SuggestionPipeline::Ports& p = ports_;
    p.uptime = clock_;
    p.continuous = continuous_;
    p.main = mainQueue_;
    p.gate = std::make_shared<AppRoadGate>(*this, *permissions_);
    p.timing = std::make_shared<AppRoadTiming>(*this, rhythm_);
    p.prompt = std::make_shared<AppPromptSources>(*this, *desktop_);
    p.records = std::make_shared<AppRoadRecords>(*this, *apps_);
    p.app = std::make_shared<AppRoadApplication>(*this, *typoChecks_, ports_, claims_);
    p.field = std::make_shared<ReaderFieldPort>(
        *this, editEvidence_, ReaderFieldPort::Services{reader_, apps_, mainQueue_, clock_, front_, alive_});
    p.model = model_;
    p.display = display_;
    p.feedback = std::make_shared<NoticeFeedback>(*this, *notices_, *guessTip_);
    p.typos = typos_;
    p.latency = latency_;

    // The fill card: a template with blanks opens it before it is typed.
    auto fillCard = std::make_shared<FillCardWindow>();
    // The card and a walk's first stop show once the key tap's claims for them are in place.
    auto whenClaimed = [this](std::function<void()> then) {
        if (keyboard_) keyboard_->claimThen(std::move(then));
        else then();
    };
    fillCard->whenClaimed = whenClaimed;
    class FillSurroundings final : public BlankFill::Surroundings {
    public:
        explicit FillSurroundings(AppModel& model) : model_(model) {}
        // Copied text serves the card as the user allows; a password manager's copy never does.
        FillSession::Clipboard clipboard() override {
            FillSession::Clipboard copied;
            if (!model_.settings().useClipboardContext()) return copied;
            if (auto contents = model_.ports_.prompt->readClipboard()) {
                copied.concealed = ClipboardContext::isConcealed(*contents);
                if (!copied.concealed) copied.text = contents->text;
            }
            return copied;
        }
        std::string nearby(const FieldSnapshot& field) override {
            return model_.pipeline_ ? model_.pipeline_->nearbyText(field) : std::string();
        }

    private:
        AppModel& model_;
    };
    blankFill_ = std::make_shared<BlankFill>(BlankFill::Dependencies{preferences_, templates_,
                                                                     std::make_shared<InferenceFillModel>(inference_),
                                                                     fillCard, seams.contactCards,
                                                                     std::make_shared<FillSurroundings>(*this)});
    fillCard->setController(blankFill_.get());
    QObject::connect(blankFill_.get(), &BlankFill::activeChanged, [this] { refreshClaimsSoon(); });
    // The card has closed by then: the window says that the details typed in it were not kept.
    QObject::connect(blankFill_.get(), &BlankFill::detailsNotSaved,
                     [this](const QString& sentence) { setErrorMessage(sentence.toStdString()); });
    // The time saved is kept in the settings; a typed template's stops are selected through the
    // accessibility writer.
    FillRoad::Dependencies fillRoad{*blankFill_, ports_, templates_, preferences_};
    fillRoad.select = [reader = reader_](const SelectionMove& move, UTF16Range from, std::optional<int64_t> base,
                                         ElementRef element, pid_t pid, std::function<void(bool)> done) {
        if (reader)
            reader->select(move, from, base, std::move(element), pid, std::move(done));
        else if (done)
            done(false);
    };
    fillRoad.invalidate = [this] {
        if (pipeline_) pipeline_->invalidate(false);
    };
    fillRoad.walkChanged = [this] { refreshClaimsSoon(); };
    fillRoad.whenClaimed = whenClaimed;
    fillRoad.applyInEditor = [this](const std::function<void()>& edit) {
        if (pipeline_) pipeline_->applyInPractice(edit);
        else edit();
    };
    fillRoad.apps = apps_;
    fillRoad_ = std::make_shared<FillRoad>(std::move(fillRoad));
    p.templates = fillRoad_;

    // The templates offered while typing and typed for their triggers (asked before the
    // extensions', OfferPlace::templates).
    class FieldSurroundings final : public TemplateOfferSource::Surroundings {
    public:
        FieldSurroundings(AppModel& model, std::shared_ptr<AccessibilityReader> reader)
            : model_(model), reader_(std::move(reader)) {}
        std::string nearby(const FieldSnapshot& field) override {
            return model_.pipeline_ ? model_.pipeline_->nearbyText(field) : std::string();
        }
        void webHost(const FieldSnapshot& field, std::function<void(std::optional<std::string>)> done) override {
            // The walk up to the page runs on the accessibility thread.
            if (!reader_) return done(std::nullopt);
            std::weak_ptr<AccessibilityReader> weak = reader_;
            reader_->onQueue<std::optional<std::string>>(
                [weak, field]() -> std::optional<std::string> {
                    auto held = weak.lock();
                    auto access = held ? held->sharedAccess() : nullptr;
                    if (!access || !held->platform()) return std::nullopt;
                    std::optional<std::string> host;
                    held->platform()->perform([&] { host = field.webHost(*access); });
                    return host;
                },
                std::move(done));
        }

    private:
        AppModel& model_;
        std::shared_ptr<AccessibilityReader> reader_;
    };
    templateOffers_ = std::make_shared<TemplateOfferSource>(TemplateOfferSource::Dependencies{
        ports_, templates_, extensions_->store(), *notices_, std::make_shared<FieldSurroundings>(*this, reader_)});
    // The extensions' typed expansions, script commands, compose and phrasebook switches.
    class CommandDesk final : public ExtensionOffers::Desk {
    public:
        explicit CommandDesk(AppModel& model) : model_(model) {}
        std::string tone() override { return model_.tone(); }
        std::optional<std::string> writer() override {
            return model_.templates_ ? model_.templates_->me().value("name") : std::nullopt;
        }
        // The card comes up once the field shows the command's text gone, at the caret it then
        // shows: the keys that took the text away were posted when the writing ended, and another
        // application may take them a good while later.
        bool showCard(const ExtensionPackage& book, bool on, const Rect& caret, const Written& written) override {
            AppModel& model = model_;
            auto settle = [&model, written, alive = std::weak_ptr<bool>(model_.alive_)](
                              std::function<void(std::optional<Rect>)> done) {
                auto a = alive.lock();
                if (!a || !*a || !written.typed || !model.pipeline_ || (written.field && !model.ports_.field))
                    return done(std::nullopt);
                CaretLook look = written.field ? fieldLook(model.ports_.field, written) : editorLook(written);
                untilShown(std::move(look), model.pipeline_->timers(), model.clock_,
                           model.clock_->now() + duration(PhrasebookCard::settleLimit), alive, std::move(done));
            };
            return model_.showPhrasebookCard(book, on, caret, std::move(settle));
        }

    private:
        AppModel& model_;
    };
    lineCommands_ = std::make_shared<ExtensionOffers>(ExtensionOffers::Dependencies{
        ports_, extensions_->store(), *notices_, inference_, std::make_shared<CommandDesk>(*this)});

    auto windows = std::make_shared<PatientWindowCapture>(seams.windows, clock_);
    CanvasReader::Dependencies canvas{mainQueue_, clock_, std::make_shared<QtCanvasTimer>(), windows,
                                      seams.textRecognition,
                                      std::make_shared<AppCanvasFields>(editEvidence_, AppCanvasFields::Services{
                                                                                          reader_, apps_, front_,
                                                                                          passwordFocus_, display_, alive_}),
                                      apps_.get()};
    canvas_ = std::make_shared<CanvasReader>(std::move(canvas));
    p.canvas = canvas_;

    if (seams.adjustPorts) seams.adjustPorts(p);
    if (!p.menus) p.menus = makeCaretMenus(seams);
    if (!p.marks) p.marks = makeFixMarks();
    // The action menu is made after the road; the cards port asks for it when a card is to close.
    if (!p.cards) p.cards = std::make_shared<AppCards>([this] { return selectionMenu_.get(); }, blankFill_);
    pipeline_ = std::make_unique<SuggestionPipeline>(p);
}

namespace {

// The notes list of the field in front: opened from the count pill with the marks' rows and a
// closing row, beside the end of the caret's line (or the pointer); a row runs on the marks, the
// closing one opens the selection actions. A change made reads the field again.
void wireNotes(QObject* owner, FieldMarksReader& reader, std::function<void(const std::string&)> refused,
               std::function<void()> moreActions) {
    auto* list = new NotesList(owner);
    list->setObjectName(QStringLiteral("notesList"));
    ExternalMarks& marks = reader.marks();
    QPointer<FieldMarksReader> marksReader(&reader);
    marks.changed = [marksReader] {
        if (marksReader) marksReader->schedule(FieldMarksReader::afterMove, false, false);
    };
    marks.onRefused = [refused](ExternalMarks::Refusal why) {
        refused(why == ExternalMarks::Refusal::typedOn ? "You typed while Moxel was fixing it."
                                                       : "The application did not take the change.");
    };
    marks.onOpenNotes = [list, &marks] {
        std::vector<ExternalMarks::NoteRow> rows = marks.noteRows();
        if (rows.empty()) return;
        rows.push_back({"more", ExternalMarks::NoteRow::Kind::more, "More actions\u2026", "Open"});
        QPoint pointer = QCursor::pos();
        list->open(rows, marks.lineEndBox().value_or(Rect{double(pointer.x()), double(pointer.y()), 1, 18}));
    };
    // Lit notes of which none could be placed on screen are shown as the list instead.
    marks.onNoPositions = [&marks] {
        if (marks.onOpenNotes) marks.onOpenNotes();
    };
    // The chosen row's note is spotlighted; a row that is no single note takes the spotlight away.
    list->onChoose = [&marks](const std::optional<ExternalMarks::NoteRow>& row) {
        using Kind = ExternalMarks::NoteRow::Kind;
        bool one = row && (row->kind == Kind::fixed || row->kind == Kind::spelling || row->kind == Kind::grammar);
        marks.spotlight(one ? std::optional<std::string>(row->id) : std::nullopt);
    };
    list->onRun = [&marks, moreActions](const ExternalMarks::NoteRow& row) {
        if (row.kind != ExternalMarks::NoteRow::Kind::more) return marks.run(row);
        moreActions();
    };
}

}  // namespace

// The fix mark measures the fixed words through the reader and is told once per application.
std::shared_ptr<MarksPort> AppModel::makeFixMarks() {
    // The marks of the field in front: spelling findings and the fixes made there, drawn under
    // their words; read a while after the writer's last key or focus change.
    auto fieldMarks = std::make_shared<AppFieldMarks>(*this, reader_, apps_);
    auto* marksReader = new FieldMarksReader(
        fieldMarks, std::make_shared<ExternalMarks>(ExternalMarks::Needs{fieldMarks, fieldMarks, nullptr, fieldMarks}),
        nullptr,
        this);
    marksReader->setObjectName(QStringLiteral("fieldMarks"));
    // The mark tip's mascot wears the picked icon.
    marksReader->marks().markPanel().wearIcon(iconChoice_.get());
    wireNotes(this, *marksReader,
              [this](const std::string& why) {
                  notices_->say("Moxel could not change the text", why, "exclamationmark.triangle");
              },
              [this] {
                  if (selectionMenu_) selectionMenu_->toggle(false);
              });
    // A mark card's accept, and a fixed word put back for good, add the words to the writing
    // checker's accepted words, which are then neither marked nor fixed.
    auto acceptWords = [this](const std::string& words) {
        if (auto checker = extensions_->store().writingChecker()) extensions_->store().accept(words, checker->id);
    };
    marksReader->marks().accept = [acceptWords](const InlineFinding&, const std::string& words) { acceptWords(words); };
    marksReader->marks().acceptTyped = acceptWords;
    marksReader->marks().tipChanged = [this] { refreshClaimsSoon(); };
    // While the show key lights the marks, Return fixes them: it is claimed only then.
    marksReader->marks().litChanged = [this] { refreshClaimsSoon(); };
    fixMarks_ = std::make_shared<FixMarkRoad>(std::make_shared<AppFixMarks>(*this, reader_, *typoChecks_, marksReader),
                                              std::make_shared<FixMark>());
    return fixMarks_;
}

namespace {

// Asks for the marks of the field in front after a key: a caret move takes them away at once.
void marksAfter(QObject& model, const KeyboardTap::Input& input) {
    auto* reader = model.findChild<FieldMarksReader*>(QStringLiteral("fieldMarks"), Qt::FindDirectChildrenOnly);
    if (!reader) return;
    using Kind = KeyboardTap::Input::Kind;
    switch (input.kind) {
    case Kind::typing: reader->schedule(FieldMarksReader::afterTyping, false, true); break;
    case Kind::accept: reader->schedule(FieldMarksReader::afterTyping, false, true); break;
    case Kind::repeated: reader->schedule(FieldMarksReader::afterFocus, false, true); break;
    case Kind::escape: reader->schedule(FieldMarksReader::afterMove, false, false); break;
    case Kind::newline:
    case Kind::move: reader->schedule(FieldMarksReader::afterMove, true, true); break;
    default: break;
    }
}

}  // namespace

// The caret menus read and type through the road's field port, list the slash catalogue and run
// a chosen command through the road.
std::shared_ptr<MenusPort> AppModel::makeCaretMenus(const AppModelSeams& options) {
    class MenuSource final : public ListMenus::Source {
    public:
        explicit MenuSource(AppModel& model) : model_(model) {}
        ListMenus::Settings settings() override {
            ListMenus::Settings s;
            s.templatePrefix = model_.templatePrefix();
            s.emojiTrigger = model_.emojiEnabled() ? std::optional<std::string>(model_.emojiTrigger()) : std::nullopt;
            s.emojiSkin = model_.emojiSkin();
            s.acceptKey = model_.wordAccept().label;
            return s;
        }
        std::vector<SlashEntry> catalog() override {
            return SlashCatalog::rows(model_.extensions_->store(), model_.templates_.get());
        }

    private:
        AppModel& model_;
    };
    std::shared_ptr<Clock> clock = clock_;
    ListMenus::Dependencies seams{
        ports_.field, clock,
        [](double seconds, std::function<void()> work) { QTimer::singleShot(int(seconds * 1000), std::move(work)); },
        [this, clock]() -> std::unique_ptr<ListPanel> {
            auto panel = std::make_unique<ListMenuPanel>(clock);
            // The card shows once the keys it takes are claimed, as the fill card does.
            panel->whenClaimed = [this](std::function<void()> then) {
                if (keyboard_) keyboard_->claimThen(std::move(then));
                else then();
            };
            return panel;
        },
        std::make_shared<MenuSource>(*this)};
    seams.watchWindow = options.windowMoves;
    auto menus = std::make_shared<ListMenus>(std::move(seams));
    menus->onPick = [this](const std::string& pick, const std::string& trigger) {
        if (templates_) templates_->pick(pick, trigger);
    };
    menus->onRun = [this](const std::shared_ptr<PracticeEditor>& editor) {
        return lineCommands_ && lineCommands_->expandSlashCommand(editor);
    };
    menus->onRunExternal = [this](const FieldSnapshot& field) { return pipeline_ && pipeline_->runLine(field); };
    menus->onCompleted = [this] {
        if (pipeline_) pipeline_->readAgain(0.06, "menu");
    };
    menus->onOpenChanged = [this] { refreshClaimsSoon(); };
    caretMenus_ = std::make_shared<CaretMenus>(std::move(menus));
    return caretMenus_;
}

bool AppModel::showPhrasebookCard(const ExtensionPackage& book, bool on, const Rect& caret,
                                  std::function<void(std::function<void(std::optional<Rect>)>)> settle) {
    if (!phrasebookCard_)
        phrasebookCard_ = std::make_unique<PhrasebookCard>(
            PhrasebookCard::Dependencies{nullptr, clock_, nullptr, announcer_.get()});
    return phrasebookCard_->show(PhrasebookCard::content(book, on), caret, std::move(settle));
}

void AppModel::hidePhrasebookCard(bool atOnce) {
    // A moment on screen before input or a move within the application hides it.
    constexpr double seen = 0.4;
    if (!phrasebookCard_ || !phrasebookCard_->isShowing()) return;
    if (atOnce || readClock() - phrasebookCard_->shownAt() >= seen) phrasebookCard_->hide();
}

SuggestionOverlay* AppModel::overlay() const { return display_ ? display_->overlay() : nullptr; }

TimeBackRecorder* AppModel::timeBack() const { return fillRoad_ ? fillRoad_->timeBack() : nullptr; }

// ---- The key tap's inputs

void AppModel::keyInput(const KeyboardTap::Input& input, double time) {
    // Keys that leave the place the card points at hide it at once; the others once it was seen.
    using Kind = KeyboardTap::Input::Kind;
    hidePhrasebookCard(input.kind == Kind::repeated || input.kind == Kind::move || input.kind == Kind::newline ||
                       input.kind == Kind::escape);
    passwordFocus_->forgetHeldBack();
    if (frontmostIsSelf()) return;
    // Typo fixing follows the same keys: typed text, line breaks and caret moves; the typing
    // rhythm every typed key.
    switch (input.kind) {
    case KeyboardTap::Input::Kind::typing:
        rhythm_->key(time);
        typos_->typed(input.text);
        fillRoad_->typed(input.text, time);
        break;
    case KeyboardTap::Input::Kind::newline:
        typos_->newline();
        fillRoad_->moved();
        break;
    case KeyboardTap::Input::Kind::move:
        typos_->moved();
        fillRoad_->moved();
        break;
    case KeyboardTap::Input::Kind::accept:
    case KeyboardTap::Input::Kind::escape:
        typos_->moved();
        fillRoad_->paused();
        break;
    case KeyboardTap::Input::Kind::repeated: typos_->moved(); break;
    case KeyboardTap::Input::Kind::manual: fillRoad_->paused(); break;
    default: break;
    }
    marksAfter(*this, input);
    pipeline_->handleInput(input, time);
}

KeyClaims AppModel::keyClaims() const {
    ClaimState state;
    state.fixPending = typos_->last.has_value();
    // A card or a walk in the program's own editor takes that editor's keys there.
    state.fillOpen = blankFill_ && blankFill_->isOpen() && !blankFill_->active()->target.own;
    state.snippetActive = fillRoad_ && fillRoad_->walkingInField();
    state.canAccept = !frontmostIsSelf() && pipeline_->takesAcceptKey();
    state.acceptKeys = {wordAccept(), allAccept()};
    state.hasSuggestion = pipeline_->externalField().has_value() && !pipeline_->visibleSuggestion().empty();
    state.menuOpen = caretMenus_ && caretMenus_->open();
    // From the shortcut on: the keys typed while the selection is read wait for the menu.
    state.actionMenuOpen = selectionMenu_ && ((selectionMenu_->isOpen() && !selectionMenu_->isOpenInThisApp()) ||
                                              selectionMenu_->opening());
    // A template's trigger taken with an accept key (from the slash menu, or as a command of the
    // line) opens the fill card a moment later when the template has blanks; a name the slash
    // menu completes runs once written, after the menu has closed.
    state.cardMayOpen = pipeline_->runningLine() || pipeline_->tabWaiting() || state.menuOpen ||
                        (caretMenus_ && caretMenus_->menus().nameToRun());
    state.selectionShortcut = selectionShortcut();
    if (auto* marks = findChild<FieldMarksReader*>(QStringLiteral("fieldMarks"), Qt::FindDirectChildrenOnly)) {
        state.markAtCaret = marks->marks().tipShown();
        state.litReturn = holdWatcher_ && LitReturnKeys::lit(marks, *holdWatcher_);
    }
    if (showKey().kind == ShowKey::Kind::chord) state.showChord = showKey().chord;
    return standardClaims(state);
}

void AppModel::refreshClaimsSoon() {
    if (claims_) claims_->soon();
}

// ---- Readiness

MoxelStatus AppModel::status(const ReadinessInputs& in) {
    if (in.paused) return MoxelStatus::paused;
    if (in.loading) return MoxelStatus::loading;
    if (!in.ready) return in.downloadingChosen ? MoxelStatus::downloading : MoxelStatus::noModel;
    if (in.accessibilityGranted && in.keyboardReady) return in.screenRecording ? MoxelStatus::ready : MoxelStatus::noScreen;
    return in.keyboardStarting ? MoxelStatus::checking : MoxelStatus::noAccess;
}

std::string AppModel::statusLine(MoxelStatus status, const std::vector<BuiltInModel>& catalogue,
                                 const std::string& chosenID) {
    switch (status) {
    case MoxelStatus::ready: return "Ready in your apps";
    case MoxelStatus::loading: return "Getting the model ready\u2026";
    case MoxelStatus::downloading: {
        std::string name = "On this computer";
        for (const auto& model : catalogue)
            if (model.id == chosenID) {
                name = model.name;
                break;
            }
        return "Downloading " + name + "\u2026";
    }
    case MoxelStatus::noModel: return "Choose a model to start";
    case MoxelStatus::checking: return "Checking access\u2026";
    case MoxelStatus::noAccess: return "Ready in the scratchpad";
    case MoxelStatus::noScreen: return "Needs screen reading for your apps";
    case MoxelStatus::paused: return "Suggestions are off";
    }
    return {};
}

MoxelStatus AppModel::moxelStatus() const {
    // Only the inputs on the path taken are read.
    ReadinessInputs in;
    in.paused = paused();
    if (in.paused) return status(in);
    in.loading = inference_->loading();
    in.ready = !in.loading && inference_->ready();
    if (!in.loading && !in.ready) in.downloadingChosen = inference_->builtInDownloads().downloadingChosen();
    if (in.ready) {
        in.accessibilityGranted = permissions_->accessibilityGranted();
        in.keyboardReady = permissions_->keyboardReady();
        in.keyboardStarting = permissions_->keyboardStarting();
        in.screenRecording = permissions_->screenRecording();
    }
    return status(in);
}

std::string AppModel::failedLine(const std::string& name, const std::string& problem, bool started) {
    std::string reason = problem;
    if (!reason.empty() && reason[0] >= 'A' && reason[0] <= 'Z') reason[0] = char(reason[0] - 'A' + 'a');
    const std::string head = started ? name + " didn\u2019t finish downloading" : "Couldn\u2019t download " + name;
    return head + (reason.empty() ? "" : ": " + reason);
}

std::string AppModel::readiness() const {
    const MoxelStatus now = moxelStatus();
    const std::string& chosen = inference_->builtInModelID();
    auto chosenName = [&] {
        for (const auto& model : inference_->catalogue())
            if (model.id == chosen) return model.name;
        return std::string("On this computer");
    };
    const auto& downloads = inference_->downloads();
    if (now == MoxelStatus::noModel && inference_->source() == InferenceSource::builtIn) {
        if (downloads && !downloads->installed().count(chosen)) {
            if (auto problem = downloads->problems().find(chosen); problem != downloads->problems().end())
                return failedLine(chosenName(), problem->second, downloads->partial().count(chosen) > 0);
        }
    }
    // A download waiting to try again says so, and why.
    if (now == MoxelStatus::downloading && downloads && downloads->retry() && downloads->downloading() == chosen) {
        std::string sentence = downloads->retry()->sentence();
        if (!sentence.empty() && sentence[0] >= 'A' && sentence[0] <= 'Z') sentence[0] = char(sentence[0] - 'A' + 'a');
        return "Downloading " + chosenName() + ": " + sentence;
    }
    // A model that answers no more is not "ready": its sentence's first part names it.
    if (const auto& lost = inference_->lostConnection();
        lost && now != MoxelStatus::paused && now != MoxelStatus::loading && now != MoxelStatus::downloading &&
        now != MoxelStatus::noModel)
        return lost->substr(0, lost->find(". "));
    return statusLine(now, inference_->catalogue(), chosen);
}

bool AppModel::suggestionsOn() const { return (inference_->ready() || inference_->loading()) && !paused(); }

std::optional<std::string> AppModel::modelInUse() const {
    if (!inference_->ready() && !inference_->loading()) return std::nullopt;
    return inference_->activeName();
}

QString AppModel::moxelStatusName() const { return QString::fromUtf8(rawValue(moxelStatus())); }

const char* rawValue(MoxelStatus status) {
    switch (status) {
    case MoxelStatus::ready: return "ready";
    case MoxelStatus::loading: return "loading";
    case MoxelStatus::downloading: return "downloading";
    case MoxelStatus::noModel: return "noModel";
    case MoxelStatus::checking: return "checking";
    case MoxelStatus::noAccess: return "noAccess";
    case MoxelStatus::noScreen: return "noScreen";
    case MoxelStatus::paused: return "paused";
    }
    return "";
}

}  // namespace moxel

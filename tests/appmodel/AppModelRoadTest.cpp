// The road as the app model composes it: every port is the model's own and every registry holds
// the model's part; a field that does not claim to be editable is offered suggestions once it has
// shown the typing; the key cap drawn after an accepted word follows the desktop's look.
#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <utility>
#include <vector>

#include <QCoreApplication>
#include <QEvent>

#include "CaretMenu/CaretMenus.h"
#include "SelectionMenu/SelectionMenu.h"
#include "App/Ports/AppPipelineHost.h"
#include "App/Ports/AppTapOwner.h"
#include "App/Ports/InferenceModelPort.h"
#include "App/Ports/NoticeFeedback.h"
#include "App/Ports/OverlayDisplay.h"
#include "App/Ports/ReaderFieldPort.h"
#include "Canvas/CanvasReader.h"
#include "App/Ports/AppCards.h"
#include "Extensions/ExtensionOffers.h"
#include "Extensions/TemplateOfferSource.h"
#include "FillCard/FillRoad.h"
#include "MarkCanvas/FieldMarksReader.h"
#include "MarkCanvas/NotesList.h"
#include "Overlay/SuggestionOverlay.h"
#include "appmodel/AppModelRoad.h"
#include "appmodel/ModelDisplay.h"
#include "Notices/NoticeShell.h"
#include "Overlay/SuggestionPanel.h"
#include "PhraseCard/PhrasebookCard.h"
#include "App/AppModelSeamsTyping.h"
#include "App/RoadParts.h"
#include "Keyboard/TypingRhythm.h"
#include "Shell/Composition/RoadFeatures.h"
#include "Shell/Composition/TypingFeatures.h"
#include "Typing/TypoChecks.h"
#include "Typing/TypoFixes.h"

using namespace moxel;
using moxel::testing::RoadRig;

namespace {

// A model that answers every request with the same words.
class ReplyingRuntime final : public moxel::testing::ServingRuntime {
public:
    explicit ReplyingRuntime(std::string reply) : ServingRuntime(BuiltInModel::catalog().front()), reply_(std::move(reply)) {}

protected:
    std::string complete(const CompletionRequest&, std::stop_token) override { return reply_; }

private:
    std::string reply_;
};

// Answers the first request at once and holds later ones until released or stopped, so that what
// an accepted word leaves on screen is not replaced by the next answer before the test looks.
class FirstAnswerRuntime final : public moxel::testing::ServingRuntime {
public:
    explicit FirstAnswerRuntime(std::string reply)
        : ServingRuntime(BuiltInModel::catalog().front()), reply_(std::move(reply)) {}
    void release() {
        {
            std::lock_guard hold(mutex_);
            released_ = true;
        }
        changed_.notify_all();
    }

protected:
    std::string complete(const CompletionRequest&, std::stop_token stop) override {
        std::unique_lock hold(mutex_);
        if (answered_++ > 0) changed_.wait(hold, stop, [&] { return released_; });
        return reply_;
    }

private:
    std::string reply_;
    std::mutex mutex_;
    std::condition_variable_any changed_;
    int answered_ = 0;
    bool released_ = false;
};

// What the key tap had claimed each time one of the program's windows came on screen.
class ClaimsAtShow final : public QObject {
public:
    explicit ClaimsAtShow(moxel::testing::FakeBackend& backend) : backend_(backend) {
        QCoreApplication::instance()->installEventFilter(this);
    }
    ~ClaimsAtShow() override { QCoreApplication::instance()->removeEventFilter(this); }
    std::vector<std::pair<QObject*, KeyClaims>> seen;

protected:
    bool eventFilter(QObject* object, QEvent* event) override {
        if (event->type() == QEvent::Show && object->isWindowType()) seen.emplace_back(object, backend_.lastClaims());
        return false;
    }

private:
    moxel::testing::FakeBackend& backend_;
};

template <typename Wanted, typename List>
bool holds(const List& list) {
    for (const auto& item : list)
        if (dynamic_cast<Wanted*>(item.get())) return true;
    return false;
}

}  // namespace

TEST(AppModelRoad, EveryPortIsTheModelsOwnAndEveryRegistryHoldsItsPart) {
    RoadRig rig({});
    const auto& ports = rig.model->pipeline().ports();
    EXPECT_TRUE(dynamic_cast<AppRoadGate*>(ports.gate.get()));
    EXPECT_TRUE(dynamic_cast<AppRoadTiming*>(ports.timing.get()));
    EXPECT_TRUE(dynamic_cast<AppPromptSources*>(ports.prompt.get()));
    EXPECT_TRUE(dynamic_cast<AppRoadRecords*>(ports.records.get()));
    EXPECT_TRUE(dynamic_cast<AppRoadApplication*>(ports.app.get()));
    EXPECT_TRUE(dynamic_cast<ReaderFieldPort*>(rig.forwarding->real.get()));
    EXPECT_TRUE(dynamic_cast<InferenceModelPort*>(rig.models->real.get()));
    EXPECT_TRUE(dynamic_cast<OverlayDisplay*>(ports.display.get()));
    EXPECT_TRUE(dynamic_cast<NoticeFeedback*>(ports.feedback.get()));
    EXPECT_TRUE(ports.uptime && ports.continuous && ports.main && ports.offers && ports.typos);
    // Fields of applications that draw their own text are read from the screen.
    EXPECT_TRUE(dynamic_cast<CanvasReader*>(ports.canvas.get()));

    // Focus changes reach the display (its measured look), the model's own part and the screen
    // reader of drawn fields.
    EXPECT_TRUE(holds<OverlayDisplay>(ports.focus->listeners()));
    EXPECT_TRUE(holds<AppFocusSteps>(ports.focus->listeners()));
    EXPECT_TRUE(holds<CanvasReader>(ports.focus->listeners()));
    // The extensions' expansions and commands are asked before the model.
    EXPECT_TRUE(holds<ExtensionOffers>(ports.offers->sources()));

    // A template with blanks goes through the fill card; the cards at the caret close with the
    // suggestion.
    EXPECT_TRUE(dynamic_cast<FillRoad*>(ports.templates.get()));
    EXPECT_TRUE(dynamic_cast<AppCards*>(ports.cards.get()));

    // The keys go to the open fill card, then Return over marks the show key lights, then the
    // hold watcher, then the selection shortcut, then the open action menu, then the open notes
    // list, then a mark's tip, then the typo fix's take-back, then the caret menus (the road's
    // menus port too), then the keys the time saved hears of.
    const auto& handlers = rig.model->keyboard().handlers().handlers();
    ASSERT_EQ(handlers.size(), 10u);
    EXPECT_TRUE(dynamic_cast<FillRoad*>(handlers[0].get()));
    EXPECT_TRUE(dynamic_cast<LitReturnKeys*>(handlers[1].get()));
    EXPECT_TRUE(dynamic_cast<HoldKeyHandler*>(handlers[2].get()));
    EXPECT_TRUE(dynamic_cast<SelectionShortcutHandler*>(handlers[3].get()));
    EXPECT_EQ(handlers[4].get(), dynamic_cast<KeyHandler*>(rig.model->selectionMenu()));
    EXPECT_TRUE(dynamic_cast<NotesListKeys*>(handlers[5].get()));
    EXPECT_TRUE(dynamic_cast<MarkTipKeys*>(handlers[6].get()));
    EXPECT_TRUE(dynamic_cast<TypoBackspaceHandler*>(handlers[7].get()));
    EXPECT_TRUE(dynamic_cast<CaretMenus*>(handlers[8].get()));
    EXPECT_EQ(handlers[8].get(), dynamic_cast<KeyHandler*>(dynamic_cast<CaretMenus*>(ports.menus.get())));
    EXPECT_TRUE(dynamic_cast<TimeBackKeys*>(handlers[9].get()));
    EXPECT_TRUE(dynamic_cast<AppTapOwner*>(rig.model->keyboard().owner().get()));

    // Notices reach the shell's receivers and come back to the model.
    EXPECT_TRUE(dynamic_cast<AppNoticeOwner*>(rig.model->notices().owner().get()));
    EXPECT_TRUE(dynamic_cast<NoticeShell*>(rig.model->notices().shell().get()));
}

// The model keeps what the composition root built for it: the action menu, which is the road's
// key handler, and the phrasebook card, made by the root's maker at the first show and kept.
TEST(AppModelRoad, TheModelKeepsTheActionMenuAndTheCardTheRootBuilt) {
    SelectionMenu* menu = nullptr;
    int cardsMade = 0;
    RoadRig rig({.adjustSeams = [&](AppModelSeams& seams) {
        seams.buildRoad = [&](const RoadServices& services) {
            RoadFeatures features = buildRoad(services);
            menu = features.selectionMenu.get();
            features.phrasebookCard = [make = features.phrasebookCard, &cardsMade] {
                ++cardsMade;
                return make();
            };
            return features;
        };
    }});
    ASSERT_TRUE(menu);
    EXPECT_EQ(rig.model->selectionMenu(), menu);
    EXPECT_EQ(rig.model->keyboard().handlers().handlers()[4].get(), dynamic_cast<KeyHandler*>(menu));

    // No card before one is shown; the second show reuses the first card.
    EXPECT_EQ(cardsMade, 0);
    EXPECT_FALSE(rig.model->phrasebookCard());
    ExtensionPackage book;
    book.id = "shelf.legal";
    book.name = "Legal";
    rig.model->showPhrasebookCard(book, true, Rect{100, 100, 2, 16});
    PhrasebookCard* first = rig.model->phrasebookCard();
    rig.model->showPhrasebookCard(book, false, Rect{120, 100, 2, 16});
    EXPECT_EQ(cardsMade, 1);
    ASSERT_TRUE(first);
    EXPECT_EQ(rig.model->phrasebookCard(), first);
}

// The model keeps the typing services the composition root built, and the keys the tap hears
// reach them: each typed key moves the root's rhythm and typo fixing's burst, a line break goes
// into the burst and a caret move empties it. The road's typo port is the root's fixer too.
TEST(AppModelRoad, TheModelKeepsTheTypingServicesTheRootBuilt) {
    int built = 0;
    std::shared_ptr<TypingRhythm> rhythm;
    std::shared_ptr<TypoFixes> typos;
    const TypoChecks* checks = nullptr;
    RoadRig rig({.adjustSeams = [&](AppModelSeams& seams) {
        seams.buildTyping = [&](const TypingServices& services) {
            ++built;
            TypingFeatures features = buildTyping(services);
            rhythm = features.rhythm;
            typos = features.typos;
            checks = features.typoChecks.get();
            return features;
        };
    }});
    ASSERT_EQ(built, 1);
    ASSERT_TRUE(rhythm && typos && checks);
    EXPECT_EQ(&rig.model->rhythm(), rhythm.get());
    EXPECT_EQ(&rig.model->typos(), typos.get());
    EXPECT_EQ(&rig.model->typoChecks(), checks);
    EXPECT_EQ(rig.model->pipeline().ports().typos, typos);

    struct Step {
        const char* what;
        KeyboardTap::Input input;
        int run;            // the rhythm's run of keys
        std::string burst;  // typed since the caret last moved
    };
    const Step steps[] = {
        {"a first key", KeyboardTap::Input::typing("a"), 1, "a"},
        {"a second key of the run", KeyboardTap::Input::typing("b"), 2, "ab"},
        {"a line break", KeyboardTap::Input::newline(), 2, "ab\n"},
        {"a caret move", KeyboardTap::Input::move(), 2, ""},
        {"a key after the move", KeyboardTap::Input::typing("c"), 3, "c"},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        if (step.input.kind == KeyboardTap::Input::Kind::typing) rig.type(step.input.text);
        else rig.key(step.input);
        EXPECT_EQ(rhythm->run, step.run);
        EXPECT_EQ(typos->burst.text(), step.burst);
    }
    EXPECT_EQ(rhythm->lastKey, std::optional<double>(rig.model->readClock()));
}

// The entry a registry holds at a place: the feature wanted there.
template <typename Entry>
struct AtPlace {
    int place;
    const char* feature;
    bool (*is)(const Entry*);
};

template <typename Wanted, typename Entry>
bool isA(const Entry* entry) {
    return dynamic_cast<const Wanted*>(entry) != nullptr;
}

template <typename Entry, typename Place, size_t count>
void expectAtPlaces(const std::vector<std::shared_ptr<Entry>>& entries, const std::vector<Place>& places,
                    const AtPlace<Entry> (&wanted)[count]) {
    ASSERT_EQ(entries.size(), count);
    ASSERT_EQ(places.size(), count);
    for (size_t i = 0; i < count; ++i) {
        SCOPED_TRACE(wanted[i].feature);
        EXPECT_EQ(int(places[i]), wanted[i].place);
        EXPECT_TRUE(wanted[i].is(entries[i].get()));
    }
}

// The composition root registers each of the road's features at its place, and the registries
// hold them in this order: the order the offers are asked in, the focus steps told in and the keys
// taken in.
TEST(AppModelRoad, EachFeatureIsRegisteredAtItsPlaceInTheRoadsOrder) {
    RoadRig rig({});
    const auto& ports = rig.model->pipeline().ports();

    // The writer's templates before the extensions' expansions and commands.
    const AtPlace<OfferSource> offers[] = {
        {int(OfferPlace::templates), "templates", isA<TemplateOfferSource>},
        {int(OfferPlace::extensions), "extensions", isA<ExtensionOffers>},
    };
    expectAtPlaces(ports.offers->sources(), ports.offers->places(), offers);

    const AtPlace<FocusListener> focus[] = {
        {int(FocusPlace::display), "display", isA<OverlayDisplay>},
        {int(FocusPlace::appModel), "the model's part", isA<AppFocusSteps>},
        {int(FocusPlace::templates), "fill road", isA<FillRoad>},
        {int(FocusPlace::canvas), "canvas reader", isA<CanvasReader>},
    };
    expectAtPlaces(ports.focus->listeners(), ports.focus->places(), focus);

    const KeyHandlers& keys = rig.model->keyboard().handlers();
    const AtPlace<KeyHandler> handlers[] = {
        {int(KeyPlace::fillCard), "fill card", isA<FillRoad>},
        {int(KeyPlace::litMarks), "lit marks", isA<LitReturnKeys>},
        {int(KeyPlace::holdChord), "hold chord", isA<HoldKeyHandler>},
        {int(KeyPlace::selectionShortcut), "selection shortcut", isA<SelectionShortcutHandler>},
        {int(KeyPlace::actionMenu), "action menu", isA<SelectionMenu>},
        {int(KeyPlace::notesList), "notes list", isA<NotesListKeys>},
        {int(KeyPlace::markTip), "mark tip", isA<MarkTipKeys>},
        {int(KeyPlace::typoBackspace), "typo backspace", isA<TypoBackspaceHandler>},
        {int(KeyPlace::caretMenus), "caret menus", isA<CaretMenus>},
        {int(KeyPlace::undo), "undo", isA<TimeBackKeys>},
    };
    expectAtPlaces(keys.handlers(), keys.places(), handlers);
}

TEST(AppModelRoad, FieldWithoutAnEditableClaimIsAskedForOnceItShowsTheTyping) {
    auto runtime = std::make_shared<ReplyingRuntime>(" the boats");
    RoadRig rig({.builtIn = runtime});
    // The host says nothing of whether the field takes typing.
    rig.access->set(rig.field, AX::editable, std::string("unknown"));
    rig.show("Thanks for");
    rig.type(" ");
    rig.run([] { return false; }, 1.0);
    EXPECT_EQ(runtime->requests(), 0) << "a field that never showed typing was asked for";

    rig.type("t");  // the field shows a second key: it takes typing
    ASSERT_TRUE(rig.run([&] { return runtime->requests() == 1; }));
    ASSERT_TRUE(rig.run([&] { return !rig.model->pipeline().visibleSuggestion().empty(); }));
}

// A built-in server that no longer answers (every request fails to connect) until it is back.
class UnreachableRuntime final : public moxel::testing::ServingRuntime {
public:
    UnreachableRuntime() : ServingRuntime(BuiltInModel::catalog().front()) {}
    std::atomic<bool> back{false};

protected:
    std::string complete(const CompletionRequest&, std::stop_token) override {
        if (back) return " the boats";
        throw HTTPError(HTTPError::Kind::cannotConnect, "Connection refused");
    }
};

TEST(AppModelRoad, AModelThatCannotBeReachedIsToldWithAButtonToTheModelPage) {
    auto runtime = std::make_shared<UnreachableRuntime>();
    RoadRig rig({.builtIn = runtime});
    rig.show("Thanks for");
    rig.type(" ");
    ASSERT_TRUE(rig.run([&] { return rig.model->notices().shown().has_value(); }, 10));
    const auto card = *rig.model->notices().shown();
    EXPECT_EQ(card.title, "No suggestion");
    EXPECT_NE(card.message.find("built-in model"), std::string::npos) << card.message;
    ASSERT_EQ(card.action, NoticeCenter::Action::openModels);
    EXPECT_STREQ(NoticeCenter::title(*card.action), "Models\u2026");
    // Readiness follows: the Write tab and the panel no longer say "Ready in your apps".
    EXPECT_EQ(rig.model->readiness(), "Could not connect to the built-in model");

    rig.model->notices().perform(*card.action);
    EXPECT_EQ(rig.model->destination().tab, MainTab::addOns);
    EXPECT_EQ(rig.model->addOnsSection, AddOnsSection::model) << "the Model page";
    EXPECT_FALSE(rig.model->notices().shown());

    // The server answers again: the next suggestion puts readiness back.
    runtime->back = true;
    rig.type("t");
    ASSERT_TRUE(rig.run([&] { return !rig.model->pipeline().visibleSuggestion().empty(); }, 10));
    EXPECT_NE(rig.model->readiness(), "Could not connect to the built-in model");
    EXPECT_FALSE(rig.model->inference().lostConnection());
}

TEST(AppModelRoad, KeyCapAfterAnAcceptedWordFollowsTheDesktopsLook) {
    for (bool dark : {true, false}) {
        SCOPED_TRACE(dark ? "dark desktop" : "light desktop");
        auto runtime = std::make_shared<FirstAnswerRuntime>(" the boats came in");
        RoadRig rig({.builtIn = runtime});
        struct Release {
            FirstAnswerRuntime& runtime;
            ~Release() { runtime.release(); }
        } release{*runtime};  // before the rig stops
        dynamic_cast<moxel::testing::RecordingDesktop&>(rig.model->desktop()).dark = dark;
        rig.show("Thanks for");
        rig.type(" ");
        ASSERT_TRUE(rig.run([&] { return !rig.model->pipeline().visibleSuggestion().empty(); }));
        auto* overlay = moxel::testing::displayOf(*rig.model).overlay();
        ASSERT_TRUE(overlay && overlay->layout());

        rig.key(KeyboardTap::Input::accept(false));
        ASSERT_TRUE(rig.run([&] { return rig.shown() != "Thanks for "; }));
        ASSERT_TRUE(rig.run([&] {
            const auto& layout = overlay->layout();
            return layout && layout->hint && layout->text.find("the") == std::string::npos;
        })) << "no key cap beside the rest of the suggestion";
        EXPECT_EQ(overlay->layout()->hint->dark, dark);
    }
}

// The grey text comes on screen with the accept keys already claimed: a key pressed the moment
// it shows is the program's, not the application's.
TEST(AppModelRoad, TheAcceptKeysAreClaimedBeforeTheGreyTextComesOnScreen) {
    auto runtime = std::make_shared<ReplyingRuntime>(" the boats came in");
    RoadRig rig({.builtIn = runtime});
    const AcceptKey word = rig.model->wordAccept(), all = rig.model->allAccept();
    ASSERT_FALSE(rig.fakes.backend->lastClaims().covers(all.keyCode, all.modifiers));
    ClaimsAtShow watch(*rig.fakes.backend);
    rig.show("Thanks for");
    rig.type(" ");
    ASSERT_TRUE(rig.run([&] { return !rig.model->pipeline().visibleSuggestion().empty(); }));
    auto* overlay = moxel::testing::displayOf(*rig.model).overlay();
    ASSERT_TRUE(overlay);
    const KeyClaims* atShow = nullptr;
    for (const auto& [window, claims] : watch.seen)
        if (window == overlay->surface() || window == overlay->window()) {
            atShow = &claims;
            break;
        }
    ASSERT_TRUE(atShow) << "the grey text's window never came on screen";
    EXPECT_TRUE(atShow->covers(word.keyCode, word.modifiers));
    EXPECT_TRUE(atShow->covers(all.keyCode, all.modifiers));
}

// Grey text whose accept keys the window system does not hold yet waits for its word that they
// are in place: on screen before it, a key pressed on seeing the text would reach the
// application. Typed along, with nothing new to claim, the line moves on at once.
TEST(AppModelRoad, TheGreyTextComesOnScreenOnceTheWindowSystemHoldsItsAcceptKeys) {
    auto runtime = std::make_shared<ReplyingRuntime>(" the boats came in");
    RoadRig rig({.builtIn = runtime});
    auto& backend = *rig.fakes.backend;
    const AcceptKey word = rig.model->wordAccept(), all = rig.model->allAccept();
    backend.confirmLater = true;
    rig.show("Thanks for");
    rig.type(" ");
    ASSERT_TRUE(rig.run([&] { return !rig.model->pipeline().visibleSuggestion().empty(); }));
    auto* overlay = moxel::testing::displayOf(*rig.model).overlay();
    ASSERT_TRUE(overlay);
    EXPECT_TRUE(backend.lastClaims().covers(word.keyCode, word.modifiers)) << "the claims are handed over at once";
    EXPECT_TRUE(backend.lastClaims().covers(all.keyCode, all.modifiers));
    EXPECT_FALSE(overlay->isShown()) << "on screen before the window system held its accept keys";
    EXPECT_TRUE(rig.model->pipeline().takesAcceptKey()) << "the suggestion counts as shown meanwhile";

    backend.confirmClaims();
    rig.fakes.queue->drain();
    ASSERT_TRUE(overlay->isShown()) << "not shown on the window system's word";
    ASSERT_TRUE(overlay->layout());
    EXPECT_EQ(overlay->layout()->text, rig.model->pipeline().visibleSuggestion());

    rig.type("t");
    ASSERT_TRUE(rig.run([&] { return rig.model->pipeline().visibleSuggestion() == "he boats came in"; }));
    EXPECT_TRUE(overlay->isShown());
    ASSERT_TRUE(overlay->layout());
    EXPECT_EQ(overlay->layout()->text, rig.model->pipeline().visibleSuggestion())
        << "the line typed along waited for claims it already had";
}

// The program may hear of the application in front only after keys were typed into it: on a
// loaded desktop its first focus notice can come after the grey text, or after the accept key
// that took a word. That notice, naming the application the suggestion stands in, is no move
// away and the suggestion stays; a notice of another application drops it.
TEST(AppModelRoad, ALateFirstNoticeOfTheSuggestionsOwnApplicationKeepsIt) {
    struct Case {
        const char* name;
        pid_t pid;
        bool kept;
    };
    const std::vector<Case> cases = {
        {"the application typed into", 42, true},
        {"another application", 43, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto runtime = std::make_shared<ReplyingRuntime>(" the boats came in");
        RoadRig rig({.builtIn = runtime, .adjustSeams = [](AppModelSeams& seams) {
                         dynamic_cast<moxel::testing::FakeFocusSource&>(*seams.focusSource).front = std::nullopt;
                     }});
        rig.show("Thanks for");
        rig.type(" ");
        ASSERT_TRUE(rig.run([&] { return !rig.model->pipeline().visibleSuggestion().empty(); }));
        ASSERT_TRUE(rig.fakes.focus->deliver);
        rig.fakes.focus->deliver(FocusObserver::Event{FocusObserver::Event::Kind::focused, c.pid});
        rig.run([] { return false; }, 0.2);
        EXPECT_EQ(!rig.model->pipeline().visibleSuggestion().empty(), c.kept);
    }
}

// A spreadsheet keeps the focus on its sheet while a cell is edited; the cell editor's text lies
// in a panel beside it, and the host tells of the panel's focus only after the road has read the
// text there. That notice is older than the read and keeps the suggestion; a notice of the sheet
// (the cell left) or of another object drops it.
TEST(AppModelRoad, AFocusNoticeOfTheCellEditorsPanelAfterTheReadKeepsTheSuggestion) {
    struct Case {
        const char* name;
        const char* notice;
        bool kept;
    };
    const std::vector<Case> cases = {
        {"the text the read found", "field", true},
        {"the panel the read found the text in", "panel", true},
        {"the sheet beside the panel", "sheet", false},
        {"another object of the window", "button", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto runtime = std::make_shared<ReplyingRuntime>(" the boats came in");
        auto notice = std::make_shared<ElementRef>();
        RoadRig rig({.builtIn = runtime, .adjustSeams = [notice](AppModelSeams& seams) {
                         seams.lastFocus = [notice] { return *notice; };
                     }});
        auto& access = *rig.access;
        ElementRef document = access.element("document"), sheet = access.element("sheet"),
                   panel = access.element("panel"), button = access.element("button");
        access.tree.link(rig.window, document);
        access.tree.link(rig.window, button);
        access.tree.link(document, sheet);
        access.tree.link(document, panel);
        access.tree.link(panel, rig.field);
        access.set(sheet, AX::focused, true);
        access.set(sheet, AX::interfaces, std::vector<std::string>{"Accessible", "Selection", "Table"});
        access.set(sheet, AX::states, std::vector<std::string>{"focused", "showing", "manages-descendants"});
        access.set(document, AX::focusedUIElement, rig.field);
        access.set(rig.field, AX::focused, true);
        rig.platform->hint = sheet;
        *notice = sheet;

        rig.show("Thanks for");
        rig.type(" ");
        ASSERT_TRUE(rig.run([&] { return !rig.model->pipeline().visibleSuggestion().empty(); }));
        *notice = access.element(c.notice);
        ASSERT_TRUE(rig.fakes.focus->deliver);
        rig.fakes.focus->deliver(FocusObserver::Event{FocusObserver::Event::Kind::focused, rig.app.pid});
        rig.run([] { return false; }, 0.2);
        EXPECT_EQ(!rig.model->pipeline().visibleSuggestion().empty(), c.kept);
    }
}

#pragma once
// What the app model hands the composition root for the suggestion road and the key tap. First,
// as the road is put together, the state and services its features are built from
// (RoadServices, AppModelSeams::buildRoad); the root builds them and hands back those the model's
// pages and ports read (RoadFeatures). Then, once the model is built, what the features are
// registered with (RoadParts, AppModelSeams::composeRoad): the root makes the road's smaller
// features from these services and registers every feature at its place: the offer sources
// (OfferPlace), the focus steps (FocusPlace) and the key handlers (KeyPlace).
// Main thread only; the references live as long as the model.
#include <functional>
#include <memory>

namespace moxel {

class AccessibilityReader;
class AppDesktop;
class AppModel;
class AppRecords;
class BlankFill;
class CanvasReader;
class CaretMenus;
class Clock;
class CommandSelection;
class ExtensionOffers;
class FieldMarksReader;
class FillRoad;
class FixMarkRoad;
class FocusListener;
class FrontApplication;
class HoldWatcher;
class InferenceCenter;
class InferenceModelPort;
class KeyClaimsRefresh;
class KeyHandler;
class KeyHandlers;
class MainQueue;
class NotesList;
class OfferSource;
class OverlayDisplay;
class PasswordFocus;
class PhrasebookCard;
class Preferences;
class SelectionMenu;
class SuggestionPipeline;
class TakeBackTyping;
class TemplateOfferSource;
class TemplateStore;
class TypoChecks;
class TypoFixes;
struct AppModelSeams;
struct RoadPorts;
struct TypingRhythm;

// The model's state and services the road's features are built from.
struct RoadServices {
    AppModel& model;  // its settings, stores and cards
    // The road's ports: the root makes the model's own (all but `latency`, the model's recorder);
    // the features serve some of them and are handed all of them.
    RoadPorts& ports;
    // The road itself, made once its features are: empty while they are built.
    const std::unique_ptr<SuggestionPipeline>& road;
    // The desktop's window captures, text recognition, contact cards and window moves, and a
    // test's stand-ins for the ports (adjustPorts, let in before the menus are made).
    const AppModelSeams& seams;
    std::shared_ptr<const bool> alive;  // false once the model is gone
    std::shared_ptr<MainQueue> main;
    std::shared_ptr<Clock> clock;  // the uptime
    std::shared_ptr<KeyClaimsRefresh> claims;
    std::shared_ptr<Preferences> preferences;
    std::shared_ptr<TemplateStore> templates;
    std::shared_ptr<InferenceCenter> inference;
    std::shared_ptr<AccessibilityReader> reader;
    std::shared_ptr<AppRecords> apps;
    std::shared_ptr<FrontApplication> front;
    std::shared_ptr<PasswordFocus> passwordFocus;
    std::shared_ptr<AppDesktop> desktop;
    std::shared_ptr<TypingRhythm> rhythm;  // every typed key's, shared with the key tap's inputs
    std::shared_ptr<TypoFixes> typos;
    TypoChecks& typoChecks;  // what the fix mark takes back and keeps
};

// The features the root built: the model keeps them for its pages and ports, and hands them back
// to be registered (RoadParts).
struct RoadFeatures {
    std::shared_ptr<InferenceModelPort> modelPort;         // the road's model (its warm-ups stop with the model)
    std::shared_ptr<OverlayDisplay> display;               // the grey text at other applications' carets
    std::shared_ptr<BlankFill> blankFill;                  // the fill card of a template's blanks
    std::shared_ptr<FillRoad> fillRoad;                    // the card and the walk on the road, the time saved
    std::shared_ptr<TemplateOfferSource> templateOffers;   // the templates offered while typing
    std::shared_ptr<ExtensionOffers> lineCommands;         // the extensions' commands, also in own editors
    std::shared_ptr<CanvasReader> canvas;                  // fields of applications that draw their own text
    std::shared_ptr<CaretMenus> caretMenus;                // the slash and emoji menus (none: a test's port)
    std::shared_ptr<FixMarkRoad> fixMarks;                 // the mark under a typo fix (none: a test's port)
    // The action menu on selected text (a key handler of the road) and the runner of its actions.
    std::shared_ptr<SelectionMenu> selectionMenu;
    std::shared_ptr<CommandSelection> selectionRuns;
    // Makes the card at the caret for a phrasebook switched by a typed command; the model calls
    // it at the card's first show (the card brings a QML engine) and keeps what it made.
    std::function<std::unique_ptr<PhrasebookCard>()> phrasebookCard;
};

struct RoadParts {
    AppModel& model;
    // The road's ports; its registries, `offers` and `focus`, take the offer sources and focus steps.
    const RoadPorts& ports;
    KeyHandlers& keys;  // the key tap's

    // The services the smaller features take.
    std::shared_ptr<const bool> alive;
    std::shared_ptr<MainQueue> main;
    std::shared_ptr<FrontApplication> front;
    std::shared_ptr<KeyClaimsRefresh> claims;
    std::shared_ptr<TypoFixes> typos;
    std::shared_ptr<TakeBackTyping> takeBack;
    HoldWatcher& holdWatcher;
    FieldMarksReader* marks = nullptr;  // the field's marks (none: no marks' keys)
    NotesList* notes = nullptr;         // their notes list (none: no list's keys)

    // The features buildRoad built.
    std::shared_ptr<OfferSource> templateOffers;
    std::shared_ptr<OfferSource> extensionOffers;
    std::shared_ptr<FocusListener> display;
    std::shared_ptr<FocusListener> fillRoadSteps;
    std::shared_ptr<FocusListener> canvas;
    std::shared_ptr<KeyHandler> fillRoadKeys;
    std::shared_ptr<KeyHandler> actionMenu;
    std::shared_ptr<KeyHandler> caretMenus;
};

}  // namespace moxel

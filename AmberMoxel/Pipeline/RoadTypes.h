#pragma once
// The values the suggestion road and its ports hand each other: the pipeline's settings, a model
// failure as the road needs to know it, the application's steps of a focus change, and what a
// feature offers in place of the model's words (a line command, a typed expansion, a template
// offer, a template ready to type).
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "Completion/SuggestionSize.h"
#include "Keys/AcceptKey.h"
#include "Templates/StyledText.h"

namespace moxel {

class OfferSource;  // Pipeline/OfferSources.h
struct Snippet;     // Templates/Snippet.h
struct FillOrigin;  // FillEngine/FillSession.h

// What a source keeps in an offer or command it made; only that source reads it back, as the
// record type it derived from this one.
struct OfferRecord {
    OfferRecord() = default;
    OfferRecord(const OfferRecord&) = default;
    OfferRecord& operator=(const OfferRecord&) = default;
    virtual ~OfferRecord() = default;
};

// Where a typed template came from: the template and the pack that holds it.
struct TemplateOrigin {
    std::string templateID;
    std::string packID;

    bool operator==(const TemplateOrigin&) const = default;
};

// Stops a piece of outside work (a field read, a model request); may be empty.
using RoadCancel = std::function<void()>;

// The settings the road reads, taken afresh for each use.
struct RoadSettings {
    bool paused = false;
    AcceptKey wordAccept{48, 0, "Tab"};
    AcceptKey allAccept{48, 0, "Tab"};
    bool separatePunctuation = false;
    int phraseWords = 0;            // 3, 4, 5, 6, or 0 for no limit (a paragraph)
    SuggestionSize size;            // what every model request is asked for
    double tabHintDelay = 1.0;      // seconds before the key cap shows
    bool useClipboardContext = false;
    bool useNearbyText = false;
    std::string templatePrefix;     // the mark that starts a template's trigger
};

// How a model request failed, as the road needs to know it.
struct ModelFailure {
    bool timedOut = false;   // the engine's deadline passed
    bool noFailure = false;  // nothing worth telling (an empty reply, a model not loaded)
    // The source is not there to answer: told only for a server the writer starts (Ollama).
    bool unavailable = false;
    bool denied = false;     // cloud suggestions are not allowed in this application
    std::string message;     // the finished sentence, or "" for the general one
};

// The answer of a model request, on the main thread: the text, or the failure.
using ModelAnswer = std::function<void(std::optional<std::string> text, std::optional<ModelFailure> failure)>;

// The application's own steps of a focus change, told in the order they happen.
enum class FocusStep {
    endShowKeyHold,        // the hold of the show key ends (a held-back chord key goes back)
    clearFieldNotes,       // the field notes are emptied and the notes list closes
    endTemplateWalk,       // a template walk in the old field ends
    forgetTypingSession,   // the measured look of the old field (typing and last session)
    resetCanvas,           // the screen-text reader starts over for a new field
    typosMoved,            // typo fixing forgets the old field
    caretMoved,            // the time-saved ledger and the typing speed hear of the move
    refreshActivity,       // the system activity that keeps the application awake
    hideMarks,             // spelling and grammar marks are hidden
    dropMarksReads,        // a marks read under way for the old field is dropped when it answers
    hideSelectionWorking,  // the selection menu's spinner goes
    discoverActiveApp,     // the new front application is read and recorded
    canvasForgetChecks,    // the screen-text reader tries the new element afresh
    scheduleMarksRead,     // the marks of the new element are asked for in a quarter second
};

// A line command recognised on the caret's line. `work` is the recognising source's own.
struct LineCommand {
    int64_t replace = 0;  // UTF-16 units before the line's end that the command replaces
    std::string label;
    bool note = false;    // its time saved counts as a note (the instruction model is warmed)
    std::shared_ptr<const OfferRecord> work;
    std::weak_ptr<OfferSource> source;  // the source that recognised it runs it
};

// A template ready to be typed: what the template machinery parsed and rendered.
struct RoadTemplate {
    std::string text;             // its characters as plain text
    int stops = 0;                // tab stops to walk (two or more start a walk)
    int stopCharacters = 0;       // characters covered by the stops' ranges
    std::optional<std::string> styledText;  // the visible text when typed with styles kept
    std::optional<StyledText::Placement> styled;  // the styled signature pasted as rich text
    std::shared_ptr<const Snippet> snippet;  // the parsed template
    std::optional<TemplateOrigin> origin;    // where it came from; none for a typed expansion
    // What the fill card needs of the template: its blanks, and the fields asked for with their
    // reasons (none for a typed expansion).
    std::shared_ptr<const FillOrigin> fill;
};

// A typed expansion the text before the caret ends with.
struct Expansion {
    int64_t triggerUTF16 = 0;  // the typed trigger the expansion replaces
    bool plain = true;         // no stops or lines to walk: offered as grey text
    RoadTemplate expanded;
};

// A template offered while typing in place of a suggestion.
struct TemplateOffer {
    int64_t replace = 0;  // UTF-16 units before the caret that the template replaces
    std::string preview;
    std::shared_ptr<const OfferRecord> offer;  // the offering source's own record
    std::weak_ptr<OfferSource> source;  // the source that offered it renders it
};

}  // namespace moxel

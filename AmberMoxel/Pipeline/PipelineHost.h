#pragma once
// What the road needs of the application that owns it: the settings of the moment, whether it
// may run at all, the wake-up of its timers, the typing rhythm's hold, the records of the
// applications it met, the clipboard and the writing directive that go into a prompt, typo
// fixing of a fresh read, the end of each request's record, and the application's part of an
// invalidation and of its own editors. The app model is the one host.
//
// Main thread only.
#include <cstdint>
#include <optional>
#include <string>

#include "Accessibility/FieldSnapshot.h"
#include "Completion/TextContext.h"
#include "Pipeline/ClipboardContext.h"
#include "Pipeline/RoadTypes.h"
#include "Selection/PromptDirective.h"
#include "Suggestion/SuggestionDraft.h"

namespace moxel {

class PipelineHost {
public:
    virtual ~PipelineHost() = default;

    virtual RoadSettings settings() = 0;
    // Accessibility granted and the keyboard tap running.
    virtual bool mayRun() = 0;
    virtual bool accessibilityGranted() = 0;
    // The road wants fireDue() in `seconds` (nothing: none waits).
    virtual void wake(std::optional<double> seconds) = 0;

    // The uptime before which a request's suggestion should not be drawn (the typing rhythm's
    // hold for a key of a fast run); nothing when it may be drawn at once.
    virtual std::optional<double> displayNotBefore(double started, const std::string& cause) = 0;
    // A suggestion was shown in this application (on screen: a canvas field).
    virtual void worked(const std::string& bundleID, bool onScreen) = 0;
    // The user turned the assistant off in this application.
    virtual bool excluded(const std::string& bundleID) = 0;
    virtual std::optional<ClipboardContents> readClipboard() = 0;
    // The writing directive of the enabled phrasebooks and extensions for a text in an application.
    virtual std::optional<PromptDirective> directive(const TextContext& text,
                                                     const std::optional<std::string>& bundleID) = 0;

    // Typo fixing of a fresh read: true when it changed the field (the request ends).
    virtual bool fixTypos(const FieldSnapshot& field, uint64_t revision) = 0;
    // Each request's record ends with exactly one outcome word (`kept`: a record kept open for
    // typing through and acceptance, numbered by a count of its own).
    virtual void recordEnded(uint64_t number, bool kept, const std::string& cause, const std::string& outcome) = 0;
    // The end of every invalidation: the application closes the selection menu and the fill card,
    // and without `keepSlashMenu` the caret menus.
    virtual void invalidated(bool keepSlashMenu) = 0;
    // The statistics the settings show changed (the road's `stats()`).
    virtual void statsPublished() = 0;

    // The application's own editors: a key typed in one (the typing rhythm), the text around its
    // caret (the writing language), and the Write tab brought forward.
    virtual void practiceKey(double uptime) = 0;
    virtual void noteWriting(const std::string& before, const std::string& after) = 0;
    virtual void showWrite() = 0;
};

}  // namespace moxel

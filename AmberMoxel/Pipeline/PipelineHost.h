#pragma once
// What the road needs of the application that owns it, by concern: the settings of the moment
// and whether it may run at all; the timing of its waits; what goes into a prompt besides the
// field; the records it keeps; and the application's part of a fresh read, of an invalidation
// and of its own editors. The app model provides each.
//
// Main thread only.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "Accessibility/FieldSnapshot.h"
#include "Completion/TextContext.h"
#include "Pipeline/ClipboardContext.h"
#include "Pipeline/RoadTypes.h"
#include "Selection/PromptDirective.h"
#include "Suggestion/SuggestionDraft.h"

namespace moxel {

// The settings of the moment and the permissions the road runs under.
class RoadGate {
public:
    virtual ~RoadGate() = default;
    virtual RoadSettings settings() = 0;
    // Accessibility granted and the keyboard tap running.
    virtual bool mayRun() = 0;
    virtual bool accessibilityGranted() = 0;
};

// When the road's waits come due and when its suggestions may be drawn.
class RoadTiming {
public:
    virtual ~RoadTiming() = default;
    // The road wants fireDue() in `seconds` (nothing: none waits).
    virtual void wake(std::optional<double> seconds) = 0;
    // The uptime before which a request's suggestion should not be drawn (the typing rhythm's
    // hold for a key of a fast run); nothing when it may be drawn at once.
    virtual std::optional<double> displayNotBefore(double started, const std::string& cause) = 0;
    // A key typed in one of the application's own editors (the typing rhythm).
    virtual void practiceKey(double uptime) = 0;
};

// What goes into a prompt besides the field.
class PromptSources {
public:
    virtual ~PromptSources() = default;
    virtual std::optional<ClipboardContents> readClipboard() = 0;
    // The writing directive of the enabled phrasebooks and extensions for a text in an application.
    virtual std::optional<PromptDirective> directive(const TextContext& text,
                                                     const std::optional<std::string>& bundleID) = 0;
    // The text around the caret of one of the application's own editors (the writing language).
    virtual void noteWriting(const std::string& before, const std::string& after) = 0;
};

// The records of the applications the road met and of its requests.
class RoadRecords {
public:
    virtual ~RoadRecords() = default;
    // A suggestion was shown in this application (on screen: a canvas field).
    virtual void worked(const std::string& bundleID, bool onScreen) = 0;
    // The user turned the assistant off in this application.
    virtual bool excluded(const std::string& bundleID) = 0;
    // Each request's record ends with exactly one outcome word (`kept`: a record kept open for
    // typing through and acceptance, numbered by a count of its own).
    virtual void recordEnded(uint64_t number, bool kept, const std::string& cause, const std::string& outcome) = 0;
    // The statistics the settings show changed (the road's `stats()`).
    virtual void statsPublished() = 0;
};

// The application's part in the road's steps.
class RoadApplication {
public:
    virtual ~RoadApplication() = default;
    // Typo fixing of a fresh read: true when it changed the field (the request ends).
    virtual bool fixTypos(const FieldSnapshot& field, uint64_t revision) = 0;
    // The same where the checkers answer later: `done` is told once, at once or later on the main
    // thread (true: a fix is being typed, the read's request ends). By default the answer of
    // `fixTypos`.
    virtual void checkTypos(const FieldSnapshot& field, uint64_t revision, std::function<void(bool)> done) {
        done(fixTypos(field, revision));
    }
    // The end of every invalidation: the application closes the selection menu and the fill card,
    // and without `keepSlashMenu` the caret menus.
    virtual void invalidated(bool keepSlashMenu) = 0;
    // What an accept key would take changed (a caret menu, a command or a template now waits for
    // it), and is about to show: the application hands the keys it takes to the window system at
    // once, within the same turn of the main thread, so that the claim is in place before the
    // event loop draws anything that invites the key.
    virtual void acceptKeysChanged() {}
    // The Write tab brought forward.
    virtual void showWrite() = 0;
};

}  // namespace moxel

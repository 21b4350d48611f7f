#pragma once
// The reader's side of spelling and grammar marks: which field of the application in front
// is read for marks, the caret line of a snapshot that line bounds are counted from, and the
// text in front of a selection. The accessibility reader calls these on its queue (textBefore
// on the caller's thread) and hands the answers to the main queue; the reasons after which
// marks are still read are AccessibilityReader::marksStillRead().
#include <optional>
#include <set>
#include <string>
#include <sys/types.h>
#include <utility>
#include <vector>

#include "Accessibility/AccessibilityReader.h"
#include "Accessibility/FieldSnapshot.h"
#include "Accessibility/MarkSource.h"
#include "Accessibility/TextFieldAccess.h"

namespace moxel {

class MarksSupport {
public:
    // Time each element asked for marks may take.
    static constexpr double elementTimeout = 0.15;

    // Applications whose fields are never read for marks: none without an identifier, this
    // application itself, the excluded ones, and the protected ones (isProtectedApplication).
    static bool refuses(const std::string& bundleID, const std::string& ownBundleID,
                        const std::set<std::string>& excluded);

    // The reader's searches this read uses.
    class Searches {
    public:
        virtual ~Searches() = default;
        // The application's own element.
        virtual ElementRef application(const RunningApplication& app) = 0;
        // The focused element of an application element.
        virtual ElementRef focusedElement(const ElementRef& application) = 0;
        // The editable element holding the selection of a web area (nothing when none).
        virtual ElementRef editableFromSelection(const ElementRef& area) = 0;
        // The text element that holds the caret inside an element (bounded search).
        virtual ElementRef textElement(const ElementRef& container) = 0;
    };

    // The mark text of the focused field of the application in front, or of the text element
    // inside it; nothing under secure input, while an input method is active, for refused
    // applications, or when no field can be read.
    static std::optional<MarkSource> markSource(const std::optional<RunningApplication>& app, const std::set<std::string>& excluded,
                                                bool inputMethod, bool secureInput, const std::string& ownBundleID,
                                                TextFieldAccess& access, Searches& searches);

    // The caret's line of a snapshot (the prefix after its last line break) and the line's
    // offset in the field.
    static std::pair<std::string, int64_t> caretLine(const FieldSnapshot& snapshot);
    // Per range counted from the caret line's start: its rectangle, or nothing.
    static std::vector<std::optional<Rect>> boundsOfLine(const std::vector<UTF16Range>& ranges,
                                                         const FieldSnapshot& snapshot, TextFieldAccess& access);

    // Up to `limit` units of the field's text before a selection at `location`; nothing for a
    // selection read through the clipboard or when the host does not answer.
    static std::optional<std::string> textBefore(const ElementRef& element, int64_t location, bool viaClipboard,
                                                 int64_t limit, TextFieldAccess& access);
};

}  // namespace moxel

#pragma once
// Where the user is typing: one read of another application's text field, and the outcomes
// of a read.
#include <memory>
#include <optional>
#include <string>
#include <sys/types.h>
#include <variant>

#include "Accessibility/TextFieldAccess.h"
#include "Completion/TextContext.h"
#include "Geometry/Geometry.h"
#include "Geometry/ScreenFrame.h"
#include "Geometry/TypedLine.h"
#include "Typeface/HostTypeface.h"

namespace moxel {

struct FieldSnapshot {
    // Fixed when the snapshot is made.
    ElementRef element;     // the element that holds the text
    pid_t pid = 0;          // process of the host application
    std::string bundleID;   // the host application's identifier
    std::string appName;    // its display name, or its identifier when it has none

    UTF16Range selection;        // the caret (length 0 in a ready read)
    int64_t documentLength = 0;  // UTF-16 length of the whole field text
    TextContext context;
    Rect caret;
    bool editable = false;
    bool estimatedGeometry = false;
    bool canvas = false;
    std::optional<HostTypeface> typeface;
    std::optional<TypedLine> line;
    bool awaitingText = false;
    std::optional<Rect> frame;
    std::shared_ptr<const ScreenFrame> screen;  // the capture of a canvas snapshot
    std::optional<bool> monospaced;
    // A field read from the screen whose caret is a character cell: the cell's width (points).
    std::optional<double> cell;
    bool webContent = false;
    bool rangesRealigned = false;
    std::optional<int64_t> fieldCaret;
    // The editor of a sheet's cell, read after reads of the focused sheet went to the screen (its
    // host told of the editor only later): that sheet. Keys typed into the sheet went into this
    // editor; the two are one field.
    ElementRef sheet;

    // Only white space lies between the caret and the end of its line.
    bool isAtLineEnd() const;
    // The snapshot expected once `text` has been typed at the caret, the caret moved `shift`
    // points to the right.
    FieldSnapshot advanced(std::string_view text, double shift) const;
    // Nothing when both describe the same field state, else the first reason they differ.
    std::optional<std::string> difference(const FieldSnapshot& other) const;
    // The host name of the web page holding the field: the first web area among the element
    // and its ancestors (40 elements at most, each given 0.05 s to answer). Call it on the
    // thread that owns `access`.
    std::optional<std::string> webHost(TextFieldAccess& access) const;
};

struct CanvasHost {
    ElementRef element;  // the element the read ended on, or the application's own element
    pid_t pid = 0;
    std::string bundleID;
    std::string appName;
    std::optional<Rect> window;  // frame of the application's focused window
    std::optional<HostTypeface> typeface;
};

// The outcome of a field read: a field that can take a suggestion, an application that draws
// its own text, or a finished sentence saying why nothing can be offered now.
struct FieldRead {
    struct Blocked {
        std::string reason;
        std::string rule;  // for the debug log: which check refused the field, and on what
        bool busy = false;  // the application gave no answer in time: worth asking again soon
        // The field the read refused, when it reached one (an empty field, a caret short of its
        // line's end): its host's notice of a change tells when to read it again.
        ElementRef element;
    };
    std::variant<FieldSnapshot, CanvasHost, Blocked> value;

    // What the writer is told while the application is too busy to answer.
    static constexpr const char* busySentence = "The app is busy; trying again";

    static FieldRead ready(FieldSnapshot snapshot) { return {std::move(snapshot)}; }
    static FieldRead canvas(CanvasHost host) { return {std::move(host)}; }
    static FieldRead blocked(std::string reason, std::string rule = {}) {
        return {Blocked{std::move(reason), std::move(rule)}};
    }

    static FieldRead busy(std::string rule = {}) { return {Blocked{busySentence, std::move(rule), true}}; }

    const FieldSnapshot* snapshot() const { return std::get_if<FieldSnapshot>(&value); }
    // The application did not answer in time (not a refusal of the field).
    bool isBusy() const {
        auto* b = std::get_if<Blocked>(&value);
        return b && b->busy;
    }
    const CanvasHost* canvasHost() const { return std::get_if<CanvasHost>(&value); }
    const std::string* blockedReason() const {
        auto* b = std::get_if<Blocked>(&value);
        return b ? &b->reason : nullptr;
    }
    const std::string* blockedRule() const {
        auto* b = std::get_if<Blocked>(&value);
        return b ? &b->rule : nullptr;
    }
    // The field a refused read reached (none: it reached no field, or it was not refused).
    ElementRef blockedElement() const {
        auto* b = std::get_if<Blocked>(&value);
        return b ? b->element : nullptr;
    }
};

// Selected text read through accessibility.
struct SelectionCapture {
    struct Ready {
        std::string text;
        UTF16Range range;
        Rect bounds;              // where a card may be anchored
        std::optional<Rect> end;  // the selection's last character, when known
    };
    struct Blocked {
        std::string reason;
    };
    std::variant<Ready, Blocked> value;

    static SelectionCapture ready(Ready r) { return {std::move(r)}; }
    static SelectionCapture blocked(std::string reason) { return {Blocked{std::move(reason)}}; }
    const Ready* captured() const { return std::get_if<Ready>(&value); }
    const std::string* blockedReason() const {
        auto* b = std::get_if<Blocked>(&value);
        return b ? &b->reason : nullptr;
    }
};

// The host part of an absolute address ("https://user@Example.org:8080/x" → "Example.org"),
// or nothing when it is no such address or has no host.
std::optional<std::string> urlHost(std::string_view url);

}  // namespace moxel

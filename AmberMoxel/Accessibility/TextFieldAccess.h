#pragma once
// Raw reads of other applications' accessibility elements. Every read answers nothing on any
// error; a read that the host did not answer in time also marks the shared watch.
//
// Attribute names keep the vocabulary the field readers are written in ("AXValue",
// "AXSelectedTextRange", ...); the platform implementation maps them to its own calls.
// Offsets, lengths and ranges are UTF-16 code units of the element's text.
#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "Geometry/Geometry.h"
#include "Platform/TextAnalysis.h"

namespace moxel {

// An element of another application. Elements are equal when they name the same object of the
// same application connection (`identity`).
class AccessElement {
public:
    explicit AccessElement(std::string identity) : identity_(std::move(identity)) {}
    virtual ~AccessElement() = default;
    const std::string& identity() const { return identity_; }

private:
    std::string identity_;
};

using ElementRef = std::shared_ptr<const AccessElement>;

// Same element (both empty counts as the same).
inline bool sameElement(const ElementRef& a, const ElementRef& b) {
    if (!a || !b) return !a && !b;
    return a == b || a->identity() == b->identity();
}

// Text with the attributes of each run (names as the host gives them: "family-name", "size", ...).
struct AttributedText {
    struct Run {
        UTF16Range range;
        std::map<std::string, std::string> attributes;
        bool operator==(const Run&) const = default;
    };
    std::string text;
    std::vector<Run> runs;

    // The attributes of the run holding UTF-16 offset `at`, or nothing.
    const std::map<std::string, std::string>* attributesAt(int64_t at) const;
    bool operator==(const AttributedText&) const = default;
};

using AccessValue = std::variant<std::string, int64_t, bool, UTF16Range, Point, Size, Rect, ElementRef,
                                 std::vector<ElementRef>, std::vector<std::string>, AttributedText>;
using AccessParameter = std::variant<int64_t, UTF16Range, Point, std::string>;

template <typename T>
const T* valueAs(const std::optional<AccessValue>& value) {
    return value ? std::get_if<T>(&*value) : nullptr;
}

// The shared flag through which a read learns that a host did not answer in time.
struct AXWatch {
    std::atomic<bool> timedOut{false};
};

class TextFieldAccess {
public:
    virtual ~TextFieldAccess() = default;

    virtual std::optional<AccessValue> value(const ElementRef& element, const std::string& attribute) = 0;
    virtual std::optional<AccessValue> value(const ElementRef& element, const std::string& attribute,
                                             UTF16Range range) = 0;
    virtual std::optional<AccessValue> value(const ElementRef& element, const std::string& attribute,
                                             const AccessParameter& parameter) = 0;
    // One answer per name; all nothing when the element did not answer.
    virtual std::vector<std::optional<AccessValue>> values(const ElementRef& element,
                                                           const std::vector<std::string>& attributes) = 0;
    // The time each later call on this element may take before it counts as not answered.
    virtual void setTimeout(const ElementRef& element, double seconds) = 0;
    // Whether searches of the tree under way should stop now (a reset, a focus change, quit).
    virtual bool interrupted() { return false; }
};

// The attribute names.
namespace AX {
inline constexpr const char* role = "AXRole";                    // string (see roles below)
inline constexpr const char* subrole = "AXSubrole";              // string
inline constexpr const char* roleDescription = "AXRoleDescription";  // the platform's own role name
inline constexpr const char* title = "AXTitle";                  // string
inline constexpr const char* description = "AXDescription";      // string
inline constexpr const char* value = "AXValue";                  // string: the whole text
inline constexpr const char* numberOfCharacters = "AXNumberOfCharacters";  // integer (UTF-16)
inline constexpr const char* selectedTextRange = "AXSelectedTextRange";    // range (the caret when empty)
inline constexpr const char* selectedText = "AXSelectedText";    // string
inline constexpr const char* focused = "AXFocused";              // Boolean
inline constexpr const char* editable = "AXEditable";            // Boolean
inline constexpr const char* enabled = "AXEnabled";              // Boolean
inline constexpr const char* states = "AXStates";                // list of the platform's state names
inline constexpr const char* interfaces = "AXInterfaces";        // list of the platform's interface names
inline constexpr const char* position = "AXPosition";            // point
inline constexpr const char* size = "AXSize";                    // size
inline constexpr const char* frame = "AXFrame";                  // rectangle
inline constexpr const char* parent = "AXParent";                // element
inline constexpr const char* children = "AXChildren";            // list of elements
inline constexpr const char* focusedUIElement = "AXFocusedUIElement";  // element (of an application)
// List of elements: the way down to the focused descendant, from the element's child to the
// focused one (last); empty when nothing below is focused.
inline constexpr const char* focusedPath = "AXFocusedPath";
inline constexpr const char* url = "AXURL";                      // string (of a web area)
inline constexpr const char* processIdentifier = "AXProcessIdentifier";  // integer
inline constexpr const char* caretElement = "AXCaretElement";    // element: the object of the text's caret holds the caret
inline constexpr const char* toolkit = "AXToolkit";              // string: the host's toolkit ("Qt", "GTK", ...)
// Parameterised.
inline constexpr const char* stringForRange = "AXStringForRange";          // range → string
inline constexpr const char* boundsForRange = "AXBoundsForRange";          // range → rectangle
inline constexpr const char* attributedStringForRange = "AXAttributedStringForRange";  // range → attributed text
// Roles.
inline constexpr const char* textFieldRole = "AXTextField";
inline constexpr const char* textAreaRole = "AXTextArea";
inline constexpr const char* comboBoxRole = "AXComboBox";
inline constexpr const char* staticTextRole = "AXStaticText";
inline constexpr const char* webAreaRole = "AXWebArea";
inline constexpr const char* applicationRole = "AXApplication";
inline constexpr const char* secureTextFieldSubrole = "AXSecureTextField";
// A terminal's screen: its text is every row of the screen, its caret the shell's cursor.
inline constexpr const char* terminalSubrole = "AXTerminal";
}  // namespace AX

}  // namespace moxel

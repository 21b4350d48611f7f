#pragma once
// The typeface and geometry helpers of field reads: typeface metrics for fields whose caret must
// be estimated, the font controls of a host window's toolbar, element frames and the anchor at
// the mouse pointer.
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "Accessibility/TextFieldAccess.h"
#include "Geometry/Geometry.h"
#include "Typeface/HostTypeface.h"

namespace moxel {

// Metrics of a host typeface as this machine would set it.
class TypefaceMetrics {
public:
    virtual ~TypefaceMetrics() = default;
    // Whether a font for the typeface exists here (by name when that font's family matches,
    // else the family with the traits the name implies).
    virtual bool hasFont(const HostTypeface& typeface) = 0;
    // The typographic advance of `text` set in the typeface; nothing without a font.
    virtual std::optional<double> advance(const HostTypeface& typeface, std::u16string_view text) = 0;
    // The font's default line height; nothing without a font.
    virtual std::optional<double> lineHeight(const HostTypeface& typeface) = 0;
    // The installed font family names.
    virtual std::set<std::string> installedFamilies() = 0;
    // The line height of the desktop's default fixed-pitch font, which editors that name no
    // font of their own set their text in; nothing when unknown.
    virtual std::optional<double> fixedFontLineHeight() { return std::nullopt; }
    // That font itself (family and size in points); nothing when unknown.
    virtual std::optional<HostTypeface> fixedFont() { return std::nullopt; }
};

// Metrics through Qt's font database (fontconfig underneath). Answers nothing while no
// QGuiApplication exists.
std::shared_ptr<TypefaceMetrics> makeQtTypefaceMetrics();

namespace FieldTypeface {

struct FontControls {
    ElementRef name;  // the control naming the font, or none
    ElementRef size;  // the control showing the size, or none
    int visits = 0;
};

// The font-name and font-size controls of a window's toolbar (breadth first, 3000 elements,
// depth below 30); the search also ends once `outOfTime` says so, with what it found by then.
FontControls fontControls(const ElementRef& window, const std::set<std::string>& installed, TextFieldAccess& access,
                          const std::function<bool()>& outOfTime = {});
// The first element below `elements` with a non-empty text value (24 elements, depth ≤ 3).
ElementRef caption(const std::vector<ElementRef>& elements, TextFieldAccess& access);
// An element's frame when it is wider than 0.
std::optional<Rect> frame(const ElementRef& element, TextFieldAccess& access);
// A non-empty text value of an element.
std::optional<std::string> text(const ElementRef& element, TextFieldAccess& access);
// The size shown in a size control's text: the whole trimmed text as a number, else 12.
double sizeFromText(const std::optional<std::string>& text);
// A rectangle 1 wide and 16 tall centred vertically on the pointer (top-left coordinates).
Rect pointerAnchor(Point pointer);

}  // namespace FieldTypeface

}  // namespace moxel

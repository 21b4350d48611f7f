/*
 * Answers font questions through Qt and searches another application's accessibility tree for its
 * font controls. Each metrics query resolves its typeface afresh, and gives nothing when Qt would
 * substitute a different family. The control search walks breadth first from a window, reading
 * elements through the caller's access object and testing labels and texts as it goes. A control
 * without text of its own is judged by the first text found beneath it. Size texts go through one
 * number parser, both when a size control is recognised and when its size is read.
 */
#include "Accessibility/FieldTypeface.h"

#include <cmath>
#include <cstdlib>
#include <deque>

#include <QFont>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QString>

#include "Platform/Graphemes.h"
#include "Text/FontNames.h"

namespace moxel {

namespace {

class QtTypefaceMetrics final : public TypefaceMetrics {
public:
    bool hasFont(const HostTypeface& typeface) override { return font(typeface).has_value(); }

    std::optional<double> advance(const HostTypeface& typeface, std::u16string_view text) override {
        auto f = font(typeface);
        if (!f) return std::nullopt;
        QFontMetricsF metrics(*f);
        return metrics.horizontalAdvance(
            QString::fromUtf16(reinterpret_cast<const char16_t*>(text.data()), qsizetype(text.size())));
    }

    std::optional<double> lineHeight(const HostTypeface& typeface) override {
        auto f = font(typeface);
        if (!f) return std::nullopt;
        return QFontMetricsF(*f).lineSpacing();
    }

    std::optional<double> fixedFontLineHeight() override {
        if (!QGuiApplication::instance()) return std::nullopt;
        // Unlike lineSpacing() used above, height() leaves out the font's leading.
        return QFontMetricsF(QFontDatabase::systemFont(QFontDatabase::FixedFont)).height();
    }

    std::optional<HostTypeface> fixedFont() override {
        if (!QGuiApplication::instance()) return std::nullopt;
        QFont f = QFontDatabase::systemFont(QFontDatabase::FixedFont);
        // The family it resolves to ("Monospace" names none that is installed).
        QString family = QFontInfo(f).family();
        // pointSizeF() is -1 for a font whose size was set in pixels, so such a font is not
        // reported.
        if (family.isEmpty() || !(f.pointSizeF() > 0)) return std::nullopt;
        // Leaving the name empty makes font() resolve this typeface by family alone.
        return HostTypeface{std::nullopt, family.toStdString(), f.pointSizeF()};
    }

    std::set<std::string> installedFamilies() override {
        std::set<std::string> names;
        if (!QGuiApplication::instance()) return names;
        for (const QString& family : QFontDatabase::families()) names.insert(family.toStdString());
        return names;
    }

private:
    // Tries the exact name first, then the family with traits guessed from the name. A size that
    // is zero, negative or NaN gives nothing.
    static std::optional<QFont> font(const HostTypeface& typeface) {
        if (!QGuiApplication::instance() || !(typeface.size > 0)) return std::nullopt;
        // Qt quietly substitutes another font for one it lacks, so the family it resolved to is
        // compared, not the one requested.
        auto matches = [](const QFont& f, const QString& family) {
            return QFontInfo(f).family().compare(family, Qt::CaseInsensitive) == 0;
        };
        // A name counts only when a family is there to confirm it; without a family the result is
        // nothing.
        if (typeface.name) {
            QString name = QString::fromStdString(*typeface.name);
            QFont byName(name);
            byName.setPointSizeF(typeface.size);
            if (typeface.family && matches(byName, QString::fromStdString(*typeface.family))) return byName;
        }
        if (!typeface.family) return std::nullopt;
        QString family = QString::fromStdString(*typeface.family);
        QFont f(family);
        f.setPointSizeF(typeface.size);
        // The traits are found by substring: "Foo-BoldOblique" turns on both bold and italic.
        if (typeface.name) {
            QString lower = QString::fromStdString(*typeface.name).toLower();
            if (lower.contains("bold")) f.setBold(true);
            if (lower.contains("italic") || lower.contains("oblique")) f.setItalic(true);
        }
        if (!matches(f, family)) return std::nullopt;
        return f;
    }
};

}  // namespace

std::shared_ptr<TypefaceMetrics> makeQtTypefaceMetrics() {
    return std::make_shared<QtTypefaceMetrics>();
}

namespace FieldTypeface {

namespace {

const std::set<std::string>& fontControlRoles() {
    static const std::set<std::string> roles{"AXComboBox", "AXPopUpButton", "AXTextField", "AXList", "AXMenuButton"};
    return roles;
}

std::optional<double> number(std::string_view text) {
    std::string trimmed(graphemes::trimSpacesAndLineBreaks(text));
    if (trimmed.empty()) return std::nullopt;
    char* end = nullptr;
    double value = std::strtod(trimmed.c_str(), &end);
    // The whole text must be a finite number: "10.5" passes, while "12 pt" stops strtod at the
    // space and "inf" fails the finite check.
    if (end == trimmed.c_str() || *end != '\0' || !std::isfinite(value)) return std::nullopt;
    return value;
}

}  // namespace

std::optional<std::string> text(const ElementRef& element, TextFieldAccess& access) {
    auto value = access.value(element, AX::value);
    auto* s = valueAs<std::string>(value);
    if (!s || s->empty()) return std::nullopt;
    return *s;
}

double sizeFromText(const std::optional<std::string>& text) {
    if (!text) return 12;
    return number(*text).value_or(12);
}

FontControls fontControls(const ElementRef& window, const std::set<std::string>& installed, TextFieldAccess& access,
                          const std::function<bool()>& outOfTime) {
    FontControls found;
    // True once the name comes from a control labelled "font"; from then on the name is not
    // replaced.
    bool exact = false;
    std::deque<std::pair<ElementRef, int>> queue{{window, 0}};
    while (!queue.empty()) {
        if (found.visits >= 3000) break;
        // Asked between elements only, so a read already under way is not cut short. An empty
        // function sets no time limit.
        if (outOfTime && outOfTime()) break;
        // A name from an unlabelled control does not end the search, since a labelled one may
        // still follow.
        if (exact && found.size) break;
        auto [element, depth] = queue.front();
        queue.pop_front();
        auto values = access.values(element, {AX::role, AX::description, AX::title, AX::children});
        // The indexes below rely on four values in the requested order. An element that fails this
        // still counts as a visit, but its children are not searched.
        if (values.size() != 4) {
            ++found.visits;
            continue;
        }
        auto* roleText = valueAs<std::string>(values[0]);
        std::string role = roleText ? *roleText : std::string();
        std::string label;
        for (int i : {1, 2})
            if (auto* s = valueAs<std::string>(values[i])) label += (label.empty() ? "" : " ") + *s;
        label = graphemes::lowercased(label);
        std::vector<ElementRef> children;
        if (auto* list = valueAs<std::vector<ElementRef>>(values[3])) children = *list;

        if (fontControlRoles().count(role)) {
            auto controlText = text(element, access);
            bool sized = false;
            // Size is tested before name, so a control labelled "Font Size" showing "11" is never
            // taken for the font name. The first size control wins, and later ones are merely kept
            // out of the name test.
            if (label.find("size") != std::string::npos && controlText && number(*controlText)) {
                if (!found.size) found.size = element;
                sized = true;
            }
            if (!sized && !exact) {
                bool labelledFont = label.find("font") != std::string::npos;
                // An unlabelled control can only fill an empty slot; a labelled one may also
                // replace an earlier unlabelled find.
                if (!found.name || labelledFont) {
                    std::optional<std::string> candidate = controlText;
                    if (!candidate) {
                        if (auto holder = caption(children, access)) candidate = text(holder, access);
                    }
                    if (candidate && FontNames::family(*candidate, installed, labelledFont)) {
                        found.name = element;
                        exact = labelledFont;
                    }
                }
            }
        }
        // The window is depth 0, so elements at depth 30 are still read but not expanded.
        if (depth < 30)
            for (auto& child : children) queue.emplace_back(child, depth + 1);
        ++found.visits;
    }
    return found;
}

ElementRef caption(const std::vector<ElementRef>& elements, TextFieldAccess& access) {
    std::deque<std::pair<ElementRef, int>> queue;
    for (auto& e : elements) queue.emplace_back(e, 1);
    // Every element taken from the queue counts towards the 24, with or without text.
    for (int taken = 0; taken < 24 && !queue.empty(); ++taken) {
        auto [element, depth] = queue.front();
        queue.pop_front();
        if (text(element, access)) return element;
        // The given elements are level 1 and expansion stops after level 3, so a text on level 4
        // can still be returned.
        if (depth <= 3) {
            auto children = access.value(element, AX::children);
            if (auto* list = valueAs<std::vector<ElementRef>>(children))
                for (auto& child : *list) queue.emplace_back(child, depth + 1);
        }
    }
    return nullptr;
}

std::optional<Rect> frame(const ElementRef& element, TextFieldAccess& access) {
    auto value = access.value(element, AX::frame);
    auto* r = valueAs<Rect>(value);
    // Written as a negation so that a NaN width is rejected too; the height is not checked.
    if (!r || !(r->width > 0)) return std::nullopt;
    return *r;
}

Rect pointerAnchor(Point pointer) {
    // A pointer at y = 100 gives a rectangle from 92 to 108.
    return Rect{pointer.x, pointer.y - 8, 1, 16};
}

}  // namespace FieldTypeface

}  // namespace moxel

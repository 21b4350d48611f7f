#include "Overlay/SuggestionOverlay.h"

#include <cmath>

#include <QAccessible>
#include <QAccessibleObject>
#include <QFontMetricsF>
#include <QImage>
#include <QPainter>
#include <QPointer>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <algorithm>
#include <QRegion>
#include <QTextBoundaryFinder>

#include "Design/KeyCombo.h"
#include "Design/Motion.h"
#include "Overlay/ShapedPicture.h"
#include "Overlay/SuggestionPanel.h"

namespace moxel {

namespace {

QRectF toQ(const Rect& r) { return QRectF(r.x, r.y, r.width, r.height); }

// Typed along, the host draws the letter and moves its caret under this picture before the
// line here has moved on: over the letter's own grey it would show as a dark letter under grey
// ones. The picture covers that letter's cell, from right of the caret to right of where the
// caret stands once the letter is typed, so what the host draws there shows only once the next
// picture, the line moved on, uncovers it.
std::optional<QRect> nextLetterCell(const ExternalTextLayout& layout) {
    if (layout.text.empty()) return std::nullopt;
    const QString line = QString::fromStdString(layout.text);
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, line);
    const qsizetype first = graphemes.toNextBoundary();
    if (first <= 0) return std::nullopt;
    const QFontMetricsF metrics(layout.font);
    const double caret = layout.frame.x + layout.baseline.x;
    const double next = caret + metrics.horizontalAdvance(line.left(first));
    const double baseline = layout.frame.y + layout.baseline.y;
    // A caret is drawn a pixel or so either side of its place: its pixels stay the host's.
    constexpr int caretReach = 2;
    const int left = int(std::ceil(caret)) + caretReach;
    const int right = int(std::ceil(next)) + caretReach;
    const int top = int(std::floor(baseline - metrics.ascent() - std::max(metrics.leading(), 0.0)));
    const int bottom = int(std::ceil(baseline + metrics.descent()));
    if (right <= left || bottom <= top) return std::nullopt;
    return QRect(left, top, right - left, bottom - top);
}

// The line's own accessible object: a static text whose characters assistive technology reads
// through the text interface (Qt Quick's own answers a Text's name, not its characters), named
// and described as the QML's Accessible declares.
class SuggestionLineAccessible final : public QAccessibleObject, public QAccessibleTextInterface {
public:
    SuggestionLineAccessible(QQuickItem* line, SuggestionOverlay* overlay) : QAccessibleObject(line), overlay_(overlay) {}

    QWindow* window() const override { return line()->window(); }
    QAccessibleInterface* parent() const override {
        // The line stands straight in the view's window (its root item is no accessible object).
        return line()->window() ? QAccessible::queryAccessibleInterface(line()->window()) : nullptr;
    }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }

    QString text(QAccessible::Text kind) const override {
        switch (kind) {
        case QAccessible::Name: return declared("name");
        case QAccessible::Description: return declared("description");
        case QAccessible::Value: return characters();
        default: return {};
        }
    }
    QRect rect() const override {
        QQuickItem* item = line();
        if (!item->window()) return {};
        const QRectF scene = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
        return scene.toAlignedRect().translated(item->window()->mapToGlobal(QPoint(0, 0)));
    }
    QAccessible::Role role() const override { return QAccessible::StaticText; }
    QAccessible::State state() const override {
        QAccessible::State state;
        state.readOnly = true;
        // On screen while the overlay shows it, through the view's window or the picture of it
        // that stands in its place without a compositor.
        const bool shown = overlay_ && overlay_->isShown();
        state.invisible = !shown;
        state.offscreen = !shown;
        return state;
    }
    void* interface_cast(QAccessible::InterfaceType type) override {
        if (type == QAccessible::TextInterface) return static_cast<QAccessibleTextInterface*>(this);
        return nullptr;
    }

    // No selection and no caret: the line is read, not edited.
    void selection(int, int* start, int* end) const override { *start = *end = 0; }
    int selectionCount() const override { return 0; }
    void addSelection(int, int) override {}
    void removeSelection(int) override {}
    void setSelection(int, int, int) override {}
    int cursorPosition() const override { return 0; }
    void setCursorPosition(int) override {}
    QString text(int start, int end) const override {
        const QString all = characters();
        start = std::clamp(start, 0, int(all.size()));
        end = end < 0 ? int(all.size()) : std::clamp(end, start, int(all.size()));
        return all.mid(start, end - start);
    }
    int characterCount() const override { return int(characters().size()); }
    QRect characterRect(int offset) const override {
        const QString all = characters();
        if (offset < 0 || offset >= all.size()) return {};
        const QFontMetricsF metrics(overlay_ ? overlay_->font() : QFont());
        const double left = metrics.horizontalAdvance(all.left(offset));
        const double right = metrics.horizontalAdvance(all.left(offset + 1));
        const QRect box = rect();
        return QRectF(box.x() + left, box.y(), right - left, box.height()).toAlignedRect();
    }
    int offsetAtPoint(const QPoint& point) const override {
        const QRect box = rect();
        if (!box.contains(point)) return -1;
        const QString all = characters();
        const QFontMetricsF metrics(overlay_ ? overlay_->font() : QFont());
        for (int i = 0; i < all.size(); ++i)
            if (box.x() + metrics.horizontalAdvance(all.left(i + 1)) > point.x()) return i;
        return -1;
    }
    void scrollToSubstring(int, int) override {}
    QString attributes(int, int* start, int* end) const override {
        *start = 0;
        *end = characterCount();
        return {};
    }

private:
    QQuickItem* line() const { return static_cast<QQuickItem*>(object()); }
    QString characters() const { return overlay_ ? overlay_->text() : QString(); }
    QPointer<SuggestionOverlay> overlay_;
    // What the QML's Accessible says of the line.
    QString declared(const char* property) const {
        for (QObject* child : line()->children())
            if (qstrcmp(child->metaObject()->className(), "QQuickAccessibleAttached") == 0)
                return child->property(property).toString();
        return {};
    }
};

QAccessibleInterface* suggestionLineAccessible(const QString&, QObject* object) {
    auto* item = qobject_cast<QQuickItem*>(object);
    if (!item || item->objectName() != QLatin1String("suggestionLine")) return nullptr;
    QQmlContext* context = qmlContext(item);
    auto* overlay = context ? qobject_cast<SuggestionOverlay*>(context->contextProperty("overlay").value<QObject*>()) : nullptr;
    if (!overlay) return nullptr;
    return new SuggestionLineAccessible(item, overlay);
}

// Tells assistive technology that the line now reads `now`.
void tellLineText(QQuickView& view, const QString& before, const QString& now) {
    if (before == now || !QAccessible::isActive() || !view.rootObject()) return;
    if (auto* line = view.rootObject()->findChild<QQuickItem*>(QStringLiteral("suggestionLine"))) {
        QAccessibleTextUpdateEvent event(line, 0, before, now);
        QAccessible::updateAccessibility(&event);
    }
}

}  // namespace

SuggestionOverlay::SuggestionOverlay(std::shared_ptr<Screens> screens, QObject* parent)
    : QObject(parent), screens_(std::move(screens)), panel_(std::make_unique<SuggestionPanel>(true)) {
    panel_->setTitle("Suggested continuation");
    panel_->rootContext()->setContextProperty("overlay", this);
    // Before the view makes its items: Qt Quick's own object for the line would be kept for it.
    QAccessible::installFactory(&suggestionLineAccessible);
    panel_->setSource(QUrl("qrc:/ambermoxel/Overlay/qml/SuggestionLine.qml"));
}

SuggestionOverlay::~SuggestionOverlay() = default;

bool SuggestionOverlay::roomFits(const Rect& footprint, const Rect& field, const Rect& caret, const Rect& visible) {
    if (!(field.width > 0) || !(field.height > 0)) return false;
    if (caret.minX() < field.minX() - 1 || caret.maxX() > field.maxX() + 1 || caret.minY() < field.minY() - 1 ||
        caret.maxY() > field.maxY() + 1)
        return false;
    if (!field.intersects(visible)) return false;
    Rect t = field.intersected(visible);
    return footprint.minX() >= t.minX() && footprint.maxX() <= t.maxX() - 6 && footprint.minY() >= t.minY() + 2.5 &&
           footprint.maxY() <= t.maxY() - 2.5;
}

std::optional<ExternalTextLayout> SuggestionOverlay::layOut(const std::string& text, const SuggestionRenderPlan& plan,
                                                           const std::optional<SuggestionHint>& hint,
                                                           const QColor& color, const Screens& screens) {
    auto screen = screens.at({plan.x, plan.baseline});
    if (!screen) return std::nullopt;
    const Rect V = screen->visible;
    const double s = screen->scale > 0 ? screen->scale : 1;

    QFontMetricsF metrics(plan.font);
    QString line = QString::fromStdString(text);
    QRectF ink = metrics.boundingRect(line);  // y downward from the baseline
    double width = metrics.horizontalAdvance(line);
    double left = std::min(std::floor(ink.left()), 0.0);
    double up = std::max(std::ceil(metrics.ascent() + metrics.leading()), std::ceil(-ink.top()));
    double down = std::max(std::ceil(metrics.descent()), std::ceil(ink.bottom()));
    Rect textRect{plan.x + left, plan.baseline - up, std::ceil(std::max(ink.right(), width)) - left, up + down};

    Rect clip = V;
    if (plan.clipMaxX && *plan.clipMaxX > plan.x) clip.width = std::min(*plan.clipMaxX - V.minX(), V.width);
    if (!textRect.intersects(clip)) return std::nullopt;
    Rect R = textRect.intersected(clip).integral();
    if (!(R.width > 0) || !(R.height > 0)) return std::nullopt;

    ExternalTextLayout layout;
    Rect F = R;
    if (hint && hint->frame) {
        const TabHintKey& key = hint->key;
        double capX = onPixelGrid(plan.x + width + key.gap, s);
        double capBottom = onPixelGrid(plan.baseline - key.lift, s);
        Rect footprint = Rect{capX, capBottom - key.height, key.width, key.height}.insetBy(-1, -1);
        if (roomFits(footprint, *hint->frame, hint->caret, V)) {
            layout.hint = ExternalTextLayout::HintRoom{key, footprint, hint->frame, hint->caret, V, hint->dark};
            F = R.united(footprint.integral());
        }
    }
    layout.frame = F;
    // Typed along, the line moves right inside the clip: its window may keep the room to the end.
    layout.room = F;
    layout.room.width = std::max(F.width, std::floor(clip.maxX()) - F.minX());
    layout.baseline = {plan.x - F.minX(), plan.baseline - F.minY()};
    layout.text = text;
    layout.font = plan.font;
    layout.color = color;
    return layout;
}

bool SuggestionOverlay::show(const std::string& text, const SuggestionRenderPlan& plan,
                             const std::optional<SuggestionHint>& hint) {
    const QString spokenBefore = this->text();
    QColor color = look.color ? *look.color : plan.color;
    auto laid = layOut(text, plan, hint, color, *screens_);
    if (!laid) {
        hide();
        return false;
    }
    layout_ = std::move(laid);
    hintRoom_ = layout_->hint;
    hintShown_ = false;
    shaped_ = !SuggestionPanel::composited();
    // Cut to its glyphs, a window shows the edge pixels of smoothed letters over black, not over
    // the field: the letters would look darker than their grey. Whole pixels keep the colour.
    if (shaped_) layout_->font.setStyleStrategy(QFont::StyleStrategy(layout_->font.styleStrategy() | QFont::NoAntialias));
    emit changed();
    tellLineText(*panel_, spokenBefore, this->text());
    const Rect& F = layout_->frame;
    panel_->setGeometry(int(F.x), int(F.y), int(F.width), int(F.height));
    if (shaped_) {
        panel_->hide();
        presentShaped();
        return true;
    }
    if (picture_) picture_->hide();
    panel_->setMask(QRegion());
    panel_->orderFront();
    return true;
}

// Without a compositor translucent pixels are not blended: the line is drawn off screen and
// shown as a picture cut to its pixels, geometry, cut and pixels at once.
void SuggestionOverlay::presentShaped() {
    if (!layout_) return;
    const Rect& F = layout_->frame;
    const QSize size(int(F.width), int(F.height));
    // What the view draws; drawn here when it cannot be rendered off screen.
    QImage image = panel_->grabWindow();
    if (image.size() != size || !image.hasAlphaChannel()) {
        image = QImage(size, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter p(&image);
        p.setFont(layout_->font);
        p.setPen(layout_->color);
        p.drawText(QPointF(layout_->baseline.x, layout_->baseline.y), QString::fromStdString(layout_->text));
        if (hintShown_ && hintRoom_) {
            const bool dark = hintRoom_->dark;
            QRectF face = hintRect();
            double r = hintRoom_->key.radius;
            p.setPen(QColor(dark ? "#474747" : "#d9d9d9"));
            p.setBrush(QColor(dark ? "#3a3632" : "#ffffff"));
            p.drawRoundedRect(face.adjusted(-0.5, -0.5, 0.5, 0.5), r + 0.5, r + 0.5);
            QFont label = p.font();
            label.setPixelSize(std::max(1, int(hintRoom_->key.labelSize)));
            p.setFont(label);
            p.setPen(QColor(dark ? "#d8d2ca" : "#6b655e"));
            p.drawText(face, Qt::AlignCenter, QString::fromStdString(hintRoom_->key.label));
        }
    }
    if (!picture_) {
        picture_ = std::make_unique<ShapedPicture>();
        picture_->setTitle(panel_->title());
    }
    const Rect& room = layout_->room;
    picture_->present(QRect(int(F.x), int(F.y), size.width(), size.height()), image,
                      QRect(int(room.x), int(room.y), int(room.width), int(room.height)), nextLetterCell(*layout_));
}

void SuggestionOverlay::hide() {
    panel_->hide();
    if (picture_) picture_->hide();
    const QString spokenBefore = text();
    layout_.reset();
    hintRoom_.reset();
    hintShown_ = false;
    emit changed();
    tellLineText(*panel_, spokenBefore, QString());
}

bool SuggestionOverlay::showHint(std::optional<Rect> clip) {
    if (!hintRoom_ || hintShown_ || !hintRoom_->frame) return false;
    Rect q = *hintRoom_->frame;
    if (clip) {
        if (!q.intersects(*clip)) return false;
        q = q.intersected(*clip);
    }
    if (!roomFits(hintRoom_->footprint, q, hintRoom_->caret, hintRoom_->visible)) return false;
    hintShown_ = true;
    emit changed();
    if (shaped_) presentShaped();
    return true;
}

void SuggestionOverlay::setKeyHelp(const std::string& word, const std::string& all) {
    keyHelp_ = QString::fromStdString(KeyCombo::spoken(word, "-") + " takes the next word. " + KeyCombo::spoken(all, "-") +
                                      " takes all of it.");
    emit changed();
}

double SuggestionOverlay::capFade() const { return Motion::panel().effective() * 1000; }

bool SuggestionOverlay::isShown() const { return layout_.has_value() && surface()->isVisible(); }

QWindow* SuggestionOverlay::surface() const {
    if (shaped_ && picture_) return picture_.get();
    return panel_.get();
}
QString SuggestionOverlay::text() const { return layout_ ? QString::fromStdString(layout_->text) : QString(); }
QFont SuggestionOverlay::font() const { return layout_ ? layout_->font : QFont(); }
QColor SuggestionOverlay::color() const { return layout_ ? layout_->color : QColor(Qt::transparent); }
QPointF SuggestionOverlay::baseline() const { return layout_ ? QPointF(layout_->baseline.x, layout_->baseline.y) : QPointF(); }
QRectF SuggestionOverlay::hintRect() const {
    if (!layout_ || !hintRoom_) return {};
    return toQ(hintRoom_->footprint.offsetBy(-layout_->frame.minX(), -layout_->frame.minY()).insetBy(1, 1));
}
QString SuggestionOverlay::hintLabel() const { return hintRoom_ ? QString::fromStdString(hintRoom_->key.label) : QString(); }
double SuggestionOverlay::hintLabelSize() const { return hintRoom_ ? hintRoom_->key.labelSize : 0; }
double SuggestionOverlay::hintRadius() const { return hintRoom_ ? hintRoom_->key.radius : 0; }
bool SuggestionOverlay::hintDark() const { return hintRoom_ && hintRoom_->dark; }

}  // namespace moxel

/*
 * Places one spinning mark either as a child of a QML text view or inside a floating panel at
 * screen coordinates. The mark is created once from QML in the panel's engine and then moved
 * between these two hosts, so each placement detaches it, sizes and positions it for the new
 * caret, and then restarts the spin. The showing flag changes through one setter, which signals
 * real changes only.
 */
#include "Suggestion/CaretSpinner.h"

#include <algorithm>
#include <cmath>

#include <QPainterPath>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickWindow>

#include "Design/Motion.h"

namespace moxel {

namespace {

// Asks the QML item by name, so TextEdit and TextInput both work. If the call fails, the rectangle
// stays empty, and show() reads its zero height as no caret.
QRectF caretRectangle(QQuickItem* view, int position) {
    QRectF rect;
    QMetaObject::invokeMethod(view, "positionToRectangle", Q_RETURN_ARG(QRectF, rect), Q_ARG(int, position));
    return rect;
}

// The first line's rectangle of a range of the view's text, in the view's coordinates.
QRectF firstRect(QQuickItem* view, int location, int length) {
    QRectF start = caretRectangle(view, location);
    if (length <= 0) return start;
    QRectF end = caretRectangle(view, location + length);
    // An end on the same line, within half a unit, bounds the width: x 40 to 70 gives 30. If the
    // range wraps, the end lies on another line and the rectangle runs to the view's right edge
    // instead.
    double right = std::abs(end.y() - start.y()) < 0.5 ? end.x() : view->width();
    return QRectF(start.x(), start.y(), std::max(0.0, right - start.x()), start.height());
}

}  // namespace

CaretSpinner::CaretSpinner(QObject* parent) : QObject(parent), panel_(std::make_unique<SuggestionPanel>(true)) {
    QQmlComponent component(panel_->engine(), QUrl("qrc:/ambermoxel/Suggestion/qml/SpinnerMark.qml"));
    mark_ = qobject_cast<QQuickItem*>(component.create());
    if (mark_) {
        mark_->setParent(this);
        mark_->setVisible(false);
    }
}

// The mark is deleted here, while panel_ and the engine that made the mark are still alive;
// members are destroyed only after this body.
CaretSpinner::~CaretSpinner() {
    if (mark_) {
        mark_->setParentItem(nullptr);
        delete mark_.data();
    }
}

// Four fifths of the caret height, held between 11 and 18: height 20 gives 16, 10 gives 11 and 30
// gives 18.
double CaretSpinner::side(double caretHeight) { return std::min(std::max(caretHeight * 0.8, 11.0), 18.0); }

void CaretSpinner::setShowing(bool showing) {
    if (showing_ == showing) return;
    showing_ = showing;
    emit showingChanged();
}

void CaretSpinner::detachMark() {
    if (!mark_) return;
    mark_->setProperty("spinning", false);
    mark_->setParentItem(nullptr);
    mark_->setVisible(false);
}

void CaretSpinner::spin() {
    if (!mark_) return;
    mark_->setProperty("spinning", false);  // restart
    mark_->setProperty("reduceMotion", Motion::reduceMotion());
    mark_->setProperty("spinning", true);
}

bool CaretSpinner::show(QQuickItem* textView, std::optional<UTF16Range> after) {
    panel_->hide();
    setShowing(false);
    if (!textView || !textView->window() || !mark_) return false;
    int location = 0, length = 0;
    if (after && after->length > 0) {
        // Only the last character is measured, so a range over several lines puts the mark on its
        // last line. Location 10 with length 5 measures the character at 14.
        location = int(after->location + after->length - 1);
        length = 1;
    } else {
        int start = textView->property("selectionStart").toInt();
        int end = textView->property("selectionEnd").toInt();
        location = start;
        length = std::max(0, end - start);
        if (length == 0) location = textView->property("cursorPosition").toInt();
    }
    QRectF rect = firstRect(textView, location, length);
    if (!(rect.height() > 1)) return false;
    detachMark();
    double s = side(rect.height());
    mark_->setParentItem(textView);
    mark_->setPosition(QPointF(rect.right() + 2, rect.center().y() - s / 2));
    mark_->setSize(QSizeF(s, s));
    mark_->setVisible(true);
    spin();
    setShowing(true);
    return true;
}

void CaretSpinner::show(const Rect& caret) {
    setShowing(true);
    detachMark();
    double s = side(caret.height);
    // Where nothing blends a translucent window into the screen, the panel is cut to the ring the
    // arc turns on and the ring is drawn whole under the arc, so no dark square stands at the caret.
    const bool solid = !SuggestionPanel::composited();
    if (mark_) {
        mark_->setParentItem(panel_->contentItem());
        mark_->setPosition(QPointF(0, 0));
        mark_->setSize(QSizeF(s, s));
        mark_->setProperty("solid", solid);
        mark_->setVisible(true);
    }
    const int window = int(std::ceil(s));
    panel_->setGeometry(QRect(int(std::lround(caret.maxX() + 2)), int(std::lround(caret.midY() - s / 2)), window,
                              window));
    QPainterPath ring;
    if (solid) {
        const double width = mark_ ? mark_->property("lineWidth").toDouble() : 3.0;
        const QPointF centre(s / 2, s / 2);
        // The two radii differ by exactly one line width: with s 16 and width 3 they are 6.5 and
        // 3.5.
        const double outer = s / 2 - width / 2, inner = s / 2 - width * 1.5;
        ring.addEllipse(centre, outer, outer);
        ring.addEllipse(centre, inner, inner);  // the odd-even fill leaves the middle out
    }
    panel_->cutToFace(QSize(window, window), ring);
    panel_->setOpacity(1.0);
    panel_->orderFront();
    spin();
}

void CaretSpinner::hide() {
    setShowing(false);
    detachMark();
    panel_->hide();
}

}  // namespace moxel

#include "Overlay/SuggestionPanel.h"

#include <QBitmap>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPropertyAnimation>
#include <QSurfaceFormat>

#include "Design/Motion.h"
#include "Overlay/InputShape.h"
#include "Overlay/ScreenCompositing.h"

namespace moxel {

namespace {

std::shared_ptr<InputShape>& inputShapeSlot() {
    static std::shared_ptr<InputShape> slot;
    return slot;
}

}  // namespace

SuggestionPanel::SuggestionPanel(bool clickThrough) {
    Qt::WindowFlags flags = Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                            Qt::WindowDoesNotAcceptFocus | Qt::BypassWindowManagerHint | Qt::NoDropShadowWindowHint;
    if (clickThrough) flags |= Qt::WindowTransparentForInput;
    setFlags(flags);
    QSurfaceFormat format = this->format();
    format.setAlphaBufferSize(8);
    setFormat(format);
    setColor(Qt::transparent);
    setResizeMode(QQuickView::SizeRootObjectToView);
}

void SuggestionPanel::orderFront() {
    if (!isVisible()) show();
    raise();
}

void SuggestionPanel::appear() {
    double seconds = Motion::panel().effective();
    setOpacity(seconds > 0 ? 0.0 : 1.0);
    orderFront();
    if (seconds <= 0) return;
    auto* fade = new QPropertyAnimation(this, "opacity", this);
    fade->setDuration(int(seconds * 1000));
    fade->setStartValue(0.0);
    fade->setEndValue(1.0);
    fade->setEasingCurve(QEasingCurve::OutCubic);
    fade->start(QAbstractAnimation::DeleteWhenStopped);
}

bool SuggestionPanel::isTestRun() {
    static const bool underTests = !qEnvironmentVariableIsEmpty("MOXEL_UNDER_TESTS");
    return underTests;
}

bool SuggestionPanel::composited() { return screenCompositing().value_or(false); }

void SuggestionPanel::cutToCard(QSize window, QRectF card, double radius) {
    QPainterPath face;
    face.addRoundedRect(card, radius, radius);
    cutToFace(window, face);
}

void SuggestionPanel::cutToFace(QSize window, const QPainterPath& face) {
    setMask(composited() ? QRegion() : faceRegion(window, face));
}

QRegion SuggestionPanel::faceRegion(QSize window, const QPainterPath& face) {
    if (window.isEmpty()) return {};
    // The face's coverage of each pixel, smoothed, then only the pixels covered whole.
    QImage coverage(window, QImage::Format_Alpha8);
    coverage.fill(0);
    {
        QPainter p(&coverage);
        p.setRenderHint(QPainter::Antialiasing, true);
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::black);
        p.drawPath(face);
    }
    QImage whole(window, QImage::Format_MonoLSB);
    whole.setColorTable({qRgb(255, 255, 255), qRgb(0, 0, 0)});
    whole.fill(0);
    for (int y = 0; y < window.height(); ++y) {
        const uchar* row = coverage.constScanLine(y);
        for (int x = 0; x < window.width(); ++x)
            if (row[x] >= 250) whole.setPixel(x, y, 1);
    }
    return QRegion(QBitmap::fromImage(whole));
}

void SuggestionPanel::takePointerIn(const QRegion& area) {
    pointerArea_ = area;
    if (const auto& shape = inputShapeSlot()) shape->set(*this, area);
}

void SuggestionPanel::setInputShape(std::shared_ptr<InputShape> shape) { inputShapeSlot() = std::move(shape); }

std::shared_ptr<InputShape> SuggestionPanel::inputShape() { return inputShapeSlot(); }

}  // namespace moxel

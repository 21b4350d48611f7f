#include "Overlay/SuggestionPanel.h"

#include <QBitmap>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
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
    if (composited()) {
        setMask(QRegion());
        return;
    }
    QImage image(window, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing, false);
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::black);
        p.drawRoundedRect(card, radius, radius);
    }
    setMask(QRegion(QBitmap::fromImage(image.createAlphaMask(Qt::MonoOnly))));
}

void SuggestionPanel::takePointerIn(const QRegion& area) {
    pointerArea_ = area;
    if (const auto& shape = inputShapeSlot()) shape->set(*this, area);
}

void SuggestionPanel::setInputShape(std::shared_ptr<InputShape> shape) { inputShapeSlot() = std::move(shape); }

std::shared_ptr<InputShape> SuggestionPanel::inputShape() { return inputShapeSlot(); }

}  // namespace moxel

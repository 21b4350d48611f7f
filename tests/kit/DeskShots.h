#pragma once
// Shots of a window against the bare desk: the desk of the window's size painted on its own, and
// how far a band of a shot lies from it, for views that fade into the desk at a scroll's foot.
#include <QColor>
#include <QImage>
#include <QPainter>
#include <QQuickItem>
#include <QQuickWindow>
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "Kit/DeskBackground.h"
#include "kit/KitScene.h"

namespace moxel::deskshots {

// The desk of the window's size, painted on its own.
inline QImage bareDesk(QQuickWindow* window, double ratio) {
    const QSizeF size = window->contentItem()->size();
    QImage image(QSize(int(std::ceil(size.width() * ratio)), int(std::ceil(size.height() * ratio))),
                 QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::transparent);
    DeskBackground desk;
    desk.setSize(size);
    QPainter painter(&image);
    desk.paint(&painter);
    return image;
}

// The largest difference of one channel between two shots over the rows from `top` to `bottom`
// and the columns from `left` to `right` (scene points).
inline int farthest(const QImage& shot, const QImage& other, double top, double bottom, double left, double right) {
    const double ratio = shot.devicePixelRatio();
    int worst = 0;
    for (int y = int(std::ceil(top * ratio)); y < int(bottom * ratio) && y < shot.height() && y < other.height(); ++y)
        for (int x = int(std::ceil(left * ratio)); x < int(right * ratio) && x < shot.width() && x < other.width(); ++x) {
            const QColor a = shot.pixelColor(x, y), b = other.pixelColor(x, y);
            worst = std::max({worst, std::abs(a.red() - b.red()), std::abs(a.green() - b.green()),
                              std::abs(a.blue() - b.blue())});
        }
    return worst;
}

// The window drawn after a few turns of the event loop.
inline QImage shot(QQuickWindow* window) {
    kittest::settle(3);
    QImage image = window->grabWindow();
    if (image.devicePixelRatio() <= 0) image.setDevicePixelRatio(1);
    return image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

// How a band at a scroll's foot looks against the desk: how far its last solid points lie from
// the bare desk with the band shown and with it hidden (the content under it), and how far its
// top row lies from the content.
struct FootShot {
    int shownFromDesk = 0;
    int contentFromDesk = 0;
    int topFromContent = 0;
};

inline FootShot footOf(QQuickWindow* window, QQuickItem* band, double solid = 6) {
    const QRectF at = band->mapRectToScene(QRectF(0, 0, band->width(), band->height()));
    const double left = at.left() + 1, right = at.right() - 1;
    const double footTop = at.bottom() - solid + 1, footBottom = at.bottom() - 1;
    const QImage shown = shot(window);
    const QImage desk = bareDesk(window, shown.devicePixelRatio());
    band->setVisible(false);
    const QImage without = shot(window);
    band->setVisible(true);
    return {farthest(shown, desk, footTop, footBottom, left, right), farthest(without, desk, footTop, footBottom, left, right),
            farthest(shown, without, at.top(), at.top() + 1, left, right)};
}

}  // namespace moxel::deskshots

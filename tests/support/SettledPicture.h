#pragma once
// A window's picture once the view has settled: no image of the scene is still loading and three
// pictures taken a frame apart are the same. A view under load settles later, not differently, so
// a picture taken after a fixed number of turns can catch a scroll, a fade or a late image half
// way; this waits for the view instead, up to `bound`, and answers the last picture taken then.
// Items named in `moving` (a spinner that turns for as long as what it waits for is not there)
// never settle: while shown, their place is left out of the comparison, not out of the picture.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QImage>
#include <QList>
#include <QPainter>
#include <QQuickItem>
#include <QQuickWindow>
#include <QRect>
#include <QStringList>
#include <QTimer>

namespace moxel::testing {

inline bool imagesLoading(QQuickItem* item) {
    if (!item) return false;
    // Image, AnimatedImage and BorderImage all tell their state as `status`; 2 is Loading.
    if (item->inherits("QQuickImageBase") && item->property("status").toInt() == 2) return true;
    for (QQuickItem* child : item->childItems())
        if (imagesLoading(child)) return true;
    return false;
}

// The places on the window of the shown items under `item` named in `names`.
inline void shownPlaces(QQuickItem* item, const QStringList& names, QList<QRect>& places) {
    if (!item || !item->isVisible()) return;
    if (names.contains(item->objectName()))
        places.append(item->mapRectToScene(QRectF(0, 0, item->width(), item->height())).toAlignedRect());
    for (QQuickItem* child : item->childItems()) shownPlaces(child, names, places);
}

inline QImage settledPicture(QQuickWindow* window, int bound = 10000, const QStringList& moving = {}) {
    auto turn = [] {
        QEventLoop loop;
        QTimer::singleShot(16, &loop, &QEventLoop::quit);
        loop.exec();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    };
    QElapsedTimer clock;
    clock.start();
    QImage last, lastCompared;
    int same = 0;
    while (true) {
        turn();
        QImage picture = window->grabWindow().convertToFormat(QImage::Format_RGB32);
        const bool loading = imagesLoading(window->contentItem());
        QImage compared = picture;
        if (!moving.isEmpty()) {
            QList<QRect> places;
            shownPlaces(window->contentItem(), moving, places);
            // In the window's own units (the painter scales by the picture's pixel ratio), with
            // a margin for the edge the item's turned drawing blends into its surroundings.
            QPainter painter(&compared);
            for (const QRect& place : places) painter.fillRect(place.adjusted(-2, -2, 2, 2), Qt::black);
        }
        same = (!loading && !lastCompared.isNull() && compared == lastCompared) ? same + 1 : 0;
        last = std::move(picture);
        lastCompared = std::move(compared);
        if (same >= 2 || clock.elapsed() > bound) return last;
    }
}

}  // namespace moxel::testing

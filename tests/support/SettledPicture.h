#pragma once
// A window's picture once the view has settled: no image of the scene is still loading and three
// pictures taken a frame apart are the same. A view under load settles later, not differently, so
// a picture taken after a fixed number of turns can catch a scroll, a fade or a late image half
// way; this waits for the view instead, up to `bound`, and answers the last picture taken then.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QImage>
#include <QQuickItem>
#include <QQuickWindow>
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

inline QImage settledPicture(QQuickWindow* window, int bound = 10000) {
    auto turn = [] {
        QEventLoop loop;
        QTimer::singleShot(16, &loop, &QEventLoop::quit);
        loop.exec();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    };
    QElapsedTimer clock;
    clock.start();
    QImage last;
    int same = 0;
    while (true) {
        turn();
        QImage picture = window->grabWindow().convertToFormat(QImage::Format_RGB32);
        const bool loading = imagesLoading(window->contentItem());
        same = (!loading && !last.isNull() && picture == last) ? same + 1 : 0;
        last = std::move(picture);
        if (same >= 2 || clock.elapsed() > bound) return last;
    }
}

}  // namespace moxel::testing

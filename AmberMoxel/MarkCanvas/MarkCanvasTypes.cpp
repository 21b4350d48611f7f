#include "MarkCanvas/MarkCanvasTypes.h"

#include <mutex>

#include <QBitmap>
#include <QImage>
#include <QPainter>
#include <QPolygonF>
#include <QQmlEngine>
#include <QQuickItem>

#include "MarkCanvas/PencilStrokes.h"
#include "Mascot/MoxelPictures.h"

namespace moxel::markcanvas {

void registerTypes() {
    static std::once_flag once;
    std::call_once(once, [] { qmlRegisterType<PencilStrokes>("AmberMoxel.MarkCanvas", 1, 0, "PencilStrokes"); });
    Mascot::registerTypes();  // a mark's tip shows the mascot
}

namespace {

QQuickItem* cardShapeItem(QQuickItem* item, const QString& name) {
    if (!item) return nullptr;
    if (item->objectName() == name) return item;
    for (QQuickItem* child : item->childItems())
        if (QQuickItem* found = cardShapeItem(child, name)) return found;
    return nullptr;
}

}  // namespace

QRegion cardShape(QQuickItem* root, QSize window, const QString& face, double radius, const QString& arrow) {
    QQuickItem* faceItem = cardShapeItem(root, face);
    if (!root || !faceItem || window.isEmpty()) return {};
    QImage image(window, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing, false);
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::black);
        p.drawRoundedRect(faceItem->mapRectToItem(root, QRectF(0, 0, faceItem->width(), faceItem->height())), radius,
                          radius);
        if (QQuickItem* arrowItem = arrow.isEmpty() ? nullptr : cardShapeItem(root, arrow);
            arrowItem && arrowItem->isVisible()) {
            // Its corners where they are drawn, so a turned square is cut as the diamond it shows.
            QPolygonF corners;
            for (QPointF at : {QPointF(0, 0), QPointF(arrowItem->width(), 0),
                               QPointF(arrowItem->width(), arrowItem->height()), QPointF(0, arrowItem->height())})
                corners << arrowItem->mapToItem(root, at);
            p.drawPolygon(corners);
        }
    }
    return QRegion(QBitmap::fromImage(image.createAlphaMask(Qt::MonoOnly)));
}

}  // namespace moxel::markcanvas

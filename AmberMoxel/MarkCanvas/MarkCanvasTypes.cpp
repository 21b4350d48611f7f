#include "MarkCanvas/MarkCanvasTypes.h"

#include <mutex>

#include <QPainterPath>
#include <QPolygonF>
#include <QQmlEngine>
#include <QQuickItem>

#include "MarkCanvas/PencilStrokes.h"
#include "Mascot/MoxelPictures.h"
#include "Overlay/SuggestionPanel.h"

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
    QPainterPath shape;
    shape.setFillRule(Qt::WindingFill);
    shape.addRoundedRect(faceItem->mapRectToItem(root, QRectF(0, 0, faceItem->width(), faceItem->height())), radius, radius);
    if (QQuickItem* arrowItem = arrow.isEmpty() ? nullptr : cardShapeItem(root, arrow); arrowItem && arrowItem->isVisible()) {
        // Its corners where they are drawn, so a turned square is cut as the diamond it shows.
        QPolygonF corners;
        for (QPointF at : {QPointF(0, 0), QPointF(arrowItem->width(), 0), QPointF(arrowItem->width(), arrowItem->height()),
                           QPointF(0, arrowItem->height())})
            corners << arrowItem->mapToItem(root, at);
        shape.addPolygon(corners);
        shape.closeSubpath();
    }
    // Cut as every caret card is: to the pixels the face covers whole.
    return SuggestionPanel::faceRegion(window, shape);
}

}  // namespace moxel::markcanvas

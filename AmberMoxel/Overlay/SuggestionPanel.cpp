/*
 * Gives caret surfaces their window and fits it to what the desktop can draw. The constructor sets
 * flags and an alpha channel, then waits for the QML to load; once that is ready, card contents
 * found in it are drawn again through a rounded clip. Where nothing blends translucent pixels, the
 * cut methods turn a face's outline into a window mask. Pointer areas go to one input shape shared
 * by all panels of the process, which must be set before takePointerIn for that call to reach it.
 */
#include "Overlay/SuggestionPanel.h"

#include <QBitmap>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPropertyAnimation>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QSGClipNode>
#include <QSGGeometry>
#include <QSGSimpleTextureNode>
#include <QSGTextureProvider>
#include <QSurfaceFormat>

#include "Design/Motion.h"
#include "Overlay/InputShape.h"
#include "Overlay/ScreenCompositing.h"

namespace moxel {

namespace {

// Null until setInputShape fills it, so users of the slot test it first.
std::shared_ptr<InputShape>& inputShapeSlot() {
    static std::shared_ptr<InputShape> slot;
    return slot;
}

// A card's content drawn through its rounded face. An item's clip is its rectangle, and the node
// an item draws holds none of its children's, so the content is drawn once into a picture (a
// ShaderEffectSource that hides it) and the picture is drawn here under a clip of the face's
// shape, which the scene graph applies where it clips to shapes (not its software renderer, where
// the card keeps its content's rectangular clip).
class RoundedContent final : public QQuickItem {
public:
    RoundedContent(QQuickItem* picture, double radius) : picture_(picture), radius_(radius) {
        // Without this flag Qt Quick would not call updatePaintNode for the item.
        setFlag(ItemHasContents);
    }

protected:
    // May run on a render thread while the GUI thread waits, so changes to other items are queued
    // from here. The clip node with its one PictureNode child comes back as old on the next call;
    // each path that returns null deletes it first.
    QSGNode* updatePaintNode(QSGNode* old, UpdatePaintNodeData*) override {
        // Drawn in software after all (no driver to be had): the content shows itself again,
        // clipped to its rectangle.
        if (given_ || (window() && window()->rendererInterface()->graphicsApi() == QSGRendererInterface::Software)) {
            if (!given_) {
                // Set before queuing, so the content is told once however many frames follow. It
                // is never reset.
                given_ = true;
                QMetaObject::invokeMethod(this, [this] {
                    if (picture_) picture_->setProperty("hideSource", false);
                }, Qt::QueuedConnection);
            }
            delete old;
            return nullptr;
        }
        // Qt allows textureProvider to be called on the rendering thread only, so it is fetched
        // here and not in the constructor.
        QSGTextureProvider* provider = picture_ ? picture_->textureProvider() : nullptr;
        QSGTexture* texture = provider ? provider->texture() : nullptr;
        if (!provider_ && provider) {
            // Remembered so that the signal is connected once, not on each update. The QPointer
            // turns null if the provider goes away, and a later provider is then connected in its
            // turn.
            provider_ = provider;
            // A new picture of the content: drawn again.
            connect(provider, &QSGTextureProvider::textureChanged, this, &QQuickItem::update, Qt::QueuedConnection);
        }
        if (!texture || width() <= 0 || height() <= 0) {
            delete old;
            return nullptr;
        }
        auto* clip = static_cast<QSGClipNode*>(old);
        if (!clip) {
            clip = new QSGClipNode;
            // A rectangular clip would use the clip rectangle alone and ignore the rounded
            // geometry.
            clip->setIsRectangular(false);
            clip->setFlag(QSGNode::OwnsGeometry);
            auto* node = new PictureNode;
            // The texture belongs to the provider; the node must not delete it.
            node->setOwnsTexture(false);
            node->setFiltering(QSGTexture::Linear);
            clip->appendChildNode(node);
        }
        const QRectF bounds(0, 0, width(), height());
        if (bounds != shaped_) {
            shaped_ = bounds;
            QPainterPath face;
            face.addRoundedRect(bounds, radius_, radius_);
            // The polygon is closed, its last point repeating the first, so 41 points give 40
            // triangles and 120 vertices.
            const QPolygonF outline = face.toFillPolygon();
            // A fan of triangles from the centre: the face is convex.
            const int triangles = std::max(0, int(outline.size()) - 1);
            auto* geometry = new QSGGeometry(QSGGeometry::defaultAttributes_Point2D(), triangles * 3);
            geometry->setDrawingMode(QSGGeometry::DrawTriangles);
            QSGGeometry::Point2D* points = geometry->vertexDataAsPoint2D();
            const QPointF centre = bounds.center();
            for (int i = 0; i < triangles; ++i) {
                points[3 * i].set(float(centre.x()), float(centre.y()));
                points[3 * i + 1].set(float(outline[i].x()), float(outline[i].y()));
                points[3 * i + 2].set(float(outline[i + 1].x()), float(outline[i + 1].y()));
            }
            clip->setGeometry(geometry);
            clip->setClipRect(bounds);
            clip->markDirty(QSGNode::DirtyGeometry);
        }
        auto* node = static_cast<PictureNode*>(clip->firstChild());
        if (node->texture() != texture) node->setTexture(texture);
        node->setRect(bounds);
        return clip;
    }

private:
    // The picture, brought up to date before each frame draws it.
    class PictureNode final : public QSGSimpleTextureNode {
    public:
        // The scene graph calls preprocess only on nodes with this flag. Without it the live
        // picture would not be refreshed before drawing.
        PictureNode() { setFlag(QSGNode::UsePreprocess); }
        void preprocess() override {
            if (auto* live = qobject_cast<QSGDynamicTexture*>(texture())) live->updateTexture();
        }
    };

    QPointer<QQuickItem> picture_;
    QPointer<QSGTextureProvider> provider_;
    double radius_;
    QRectF shaped_;
    bool given_ = false;  // the content draws itself
};

// Each card surface's content (CardSurface.qml), drawn through its rounded face where the scene
// graph can clip to it.
void roundCardContent(QQuickView& view) {
    // The software renderer can be chosen by backend name, by graphics API, or show up once the
    // scene graph has started, so all three are asked. If it turns up later still, RoundedContent
    // hands the content back itself.
    const bool software = QQuickWindow::sceneGraphBackend() == QLatin1String("software") ||
                          QQuickWindow::graphicsApi() == QSGRendererInterface::Software ||
                          (view.isSceneGraphInitialized() &&
                           view.rendererInterface()->graphicsApi() == QSGRendererInterface::Software);
    if (software || !view.rootObject() || !view.engine()) return;
    const QList<QQuickItem*> contents = view.rootObject()->findChildren<QQuickItem*>(QStringLiteral("cardContent"));
    for (QQuickItem* content : contents) {
        QQuickItem* body = content->parentItem();
        if (!body || content->property("roundedByFace").toBool()) continue;
        // The status can become ready again for the same items; the mark keeps a content from
        // being wrapped twice.
        content->setProperty("roundedByFace", true);
        QQmlComponent source(view.engine());
        source.setData("import QtQuick\nShaderEffectSource { live: true; hideSource: true; visible: false }", QUrl());
        auto* picture = qobject_cast<QQuickItem*>(source.create());
        if (!picture) continue;
        // The QObject parent owns the item and the parent item puts it in the scene; both are
        // needed, here and for the rounded item below.
        picture->setParent(body);
        picture->setParentItem(body);
        picture->setProperty("sourceItem", QVariant::fromValue(content));
        auto* rounded = new RoundedContent(picture, body->property("faceRadius").toDouble());
        rounded->setParent(body);
        rounded->setParentItem(body);
        // Both items are siblings of the content, so its position and size can be copied
        // unchanged.
        auto follow = [content, picture, rounded] {
            for (QQuickItem* item : {picture, static_cast<QQuickItem*>(rounded)}) {
                item->setPosition(content->position());
                item->setSize(content->size());
            }
        };
        // With rounded as the context object, the connections end when it is destroyed.
        QObject::connect(content, &QQuickItem::xChanged, rounded, follow);
        QObject::connect(content, &QQuickItem::yChanged, rounded, follow);
        QObject::connect(content, &QQuickItem::widthChanged, rounded, follow);
        QObject::connect(content, &QQuickItem::heightChanged, rounded, follow);
        // The signals tell later changes only; this call sets the first geometry.
        follow();
    }
}

}  // namespace

SuggestionPanel::SuggestionPanel(bool clickThrough) {
    Qt::WindowFlags flags = Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                            Qt::WindowDoesNotAcceptFocus | Qt::BypassWindowManagerHint | Qt::NoDropShadowWindowHint;
    if (clickThrough) flags |= Qt::WindowTransparentForInput;
    setFlags(flags);
    // The alpha channel has to be asked for before the native window is created, since the format
    // is not applied to an existing one.
    QSurfaceFormat format = this->format();
    format.setAlphaBufferSize(8);
    setFormat(format);
    setColor(Qt::transparent);
    setResizeMode(QQuickView::SizeRootObjectToView);
    connect(this, &QQuickView::statusChanged, this, [this](QQuickView::Status status) {
        if (status == QQuickView::Ready) roundCardContent(*this);
    });
}

// A panel already on screen is still raised, in case another window has come above it.
void SuggestionPanel::orderFront() {
    if (!isVisible()) show();
    raise();
}

void SuggestionPanel::appear() {
    double seconds = Motion::panel().effective();
    // Set before the panel is shown, so that it does not flash at full opacity ahead of the fade.
    setOpacity(seconds > 0 ? 0.0 : 1.0);
    orderFront();
    if (seconds <= 0) return;
    auto* fade = new QPropertyAnimation(this, "opacity", this);
    // Seconds become whole milliseconds: 0.25 gives 250.
    fade->setDuration(int(seconds * 1000));
    fade->setStartValue(0.0);
    fade->setEndValue(1.0);
    fade->setEasingCurve(QEasingCurve::OutCubic);
    fade->start(QAbstractAnimation::DeleteWhenStopped);
}

bool SuggestionPanel::isTestRun() {
    // Read once per process; a variable changed later has no effect, and one set to an empty
    // string counts as unset.
    static const bool underTests = !qEnvironmentVariableIsEmpty("MOXEL_UNDER_TESTS");
    return underTests;
}

// When the compositing state cannot be told, the panel is treated as not composited and gets cut.
bool SuggestionPanel::composited() { return screenCompositing().value_or(false); }

void SuggestionPanel::cutToCard(QSize window, QRectF card, double radius) {
    QPainterPath face;
    face.addRoundedRect(card, radius, radius);
    cutToFace(window, face);
}

void SuggestionPanel::cutToFace(QSize window, const QPainterPath& face) {
    // An empty region removes the mask, so a cut made earlier is lifted once a compositor runs.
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
    // Index 1 is black, which a QBitmap takes as a set bit, and QRegion keeps the set bits.
    whole.setColorTable({qRgb(255, 255, 255), qRgb(0, 0, 0)});
    whole.fill(0);
    for (int y = 0; y < window.height(); ++y) {
        // Coverage runs from 0 to 255. A pixel half covered has about 128 and is left out; the
        // limit of 250 admits those about 98 % covered or more.
        const uchar* row = coverage.constScanLine(y);
        for (int x = 0; x < window.width(); ++x)
            if (row[x] >= 250) whole.setPixel(x, y, 1);
    }
    return QRegion(QBitmap::fromImage(whole));
}

void SuggestionPanel::takePointerIn(const QRegion& area) {
    // Stored even when there is no input shape, so pointerArea tells what was asked for in either
    // case.
    pointerArea_ = area;
    if (const auto& shape = inputShapeSlot()) shape->set(*this, area);
}

// Areas that panels set earlier are not passed on to the new shape here.
void SuggestionPanel::setInputShape(std::shared_ptr<InputShape> shape) { inputShapeSlot() = std::move(shape); }

std::shared_ptr<InputShape> SuggestionPanel::inputShape() { return inputShapeSlot(); }

}  // namespace moxel

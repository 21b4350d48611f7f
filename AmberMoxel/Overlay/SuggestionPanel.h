#pragma once
// The window of every floating surface at the caret: frameless, above everything, never
// focused and never decorated by the window manager; the overlay and the spinner also let
// every click through.
#include <memory>
#include <optional>

#include <QQuickView>

class QPainterPath;
class QRegion;

namespace moxel {

class InputShape;

class SuggestionPanel : public QQuickView {
    Q_OBJECT
public:
    // `clickThrough`: input passes to the windows below (the overlay and the spinner).
    explicit SuggestionPanel(bool clickThrough);

    // Fades the panel in with the panel motion (at once under Reduce Motion), never focusing it.
    void appear();
    // Shows the panel without focusing it.
    void orderFront();

    // Whether a compositor blends translucent windows on this panel's screen (X11: the
    // _NET_WM_CM_S<screen> selection has an owner). False off X11.
    static bool composited();
    // Without a compositor translucent pixels are not blended and a shadow's margins would show
    // black: the window (`window` large) is cut to the card's rounded rectangle. With one the
    // whole window shows. The card's view draws its face opaque there (`CardFace.qml`), so no
    // pixel inside the cut is translucent either: its edge would show as a black frame.
    void cutToCard(QSize window, QRectF card, double radius);
    // The same for a face of any outline (a bubble with its arrow), in the window's coordinates.
    void cutToFace(QSize window, const QPainterPath& face);
    // The cut of a window of size `window` to `face`: the pixels the face covers whole. A pixel
    // it covers only in part (along a rounded corner, or an edge off the pixel grid) is drawn
    // partly transparent, which shows dark where nothing blends it.
    static QRegion faceRegion(QSize window, const QPainterPath& face);
    // Only `area` (the window's coordinates) takes the pointer: clicks and motion over the rest
    // of the window, a shadow's margins, reach the windows beneath. Kept until set again;
    // nothing without the desktop's input shape.
    void takePointerIn(const QRegion& area);
    // The area set by `takePointerIn`; none: all of the window.
    const std::optional<QRegion>& pointerArea() const { return pointerArea_; }
    // The desktop's input shape behind `takePointerIn`, set once at start (tests put their own
    // here); none: every panel takes the pointer over all of itself.
    static void setInputShape(std::shared_ptr<InputShape> shape);
    static std::shared_ptr<InputShape> inputShape();
    // The application runs under a test harness (MOXEL_UNDER_TESTS set): owners of caret
    // panels keep them invisible and out of the pointer's way.
    static bool isTestRun();

private:
    std::optional<QRegion> pointerArea_;
};

}  // namespace moxel

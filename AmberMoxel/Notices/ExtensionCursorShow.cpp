/*
 * Turns a shape name into one or more pictures and plays them in a window at the pointer while the
 * real pointer is hidden. showCursor gets the pictures from framesOf, hides the pointer and starts
 * step, which places a picture and books the next step on a timer until endCursor puts everything
 * back. generation_ ties each booked step to the show that booked it, so a newer show or stop()
 * silences the older chain. hiddenScreens_ and placed_ record what has to be undone.
 */
#include "Notices/ExtensionCursorShow.h"

#include <QImageReader>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <QSvgRenderer>
#include <QTimer>
#include <chrono>
#include <cmath>

#include "Platform/Platform.h"
#include "Platform/SmallSeams.h"

namespace moxel {

namespace {

// A step of 0.5 / 15 s rounds to 33 ms. The timer has no context object, so the work must check
// for itself that its owner still lives.
ExtensionCursorShow::After preciseTimer() {
    return [](double seconds, std::function<void()> work) {
        QTimer::singleShot(std::chrono::milliseconds(std::lround(seconds * 1000)), Qt::PreciseTimer, std::move(work));
    };
}

QImage canvas(int side) {
    QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds uninitialised pixels, so it is cleared before anything is drawn.
    image.fill(Qt::transparent);
    return image;
}

// The smallest rectangle that holds every pixel not wholly transparent.
QRect opaqueBounds(const QImage& image) {
    // The cast to QRgb below needs 32 bits a pixel, whatever format the picture came in.
    const QImage pixels = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    int left = pixels.width(), top = pixels.height(), right = -1, bottom = -1;
    for (int y = 0; y < pixels.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(pixels.constScanLine(y));
        for (int x = 0; x < pixels.width(); ++x) {
            if (qAlpha(line[x]) == 0) continue;
            left = std::min(left, x), right = std::max(right, x);
            top = std::min(top, y), bottom = std::max(bottom, y);
        }
    }
    // right stays -1 when no pixel counted, which gives a null rectangle. Both corners are
    // inclusive: a single pixel at (3, 5) gives a 1 by 1 rectangle.
    return right < 0 ? QRect() : QRect(QPoint(left, top), QPoint(right, bottom));
}

// An arrow of our own, its tip on the wait pointer's hot spot (points).
void drawArrow(QPainter& p) {
    const QPolygonF arrow({{4, 6}, {4, 19.5}, {7.2, 16.6}, {9.4, 21.2}, {11.6, 20.2}, {9.5, 15.7}, {13.8, 15.7}});
    p.setPen(QPen(Qt::white, 1.4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::black);
    p.drawPolygon(arrow);
}

}  // namespace

ExtensionCursorShow::ExtensionCursorShow(Dependencies dependencies)
    : dependencies_(std::move(dependencies)), self_(std::make_shared<ExtensionCursorShow*>(this)) {
    if (!dependencies_.after) dependencies_.after = preciseTimer();
}

// Resetting self_ makes a step still waiting on its timer find nothing, instead of calling into a
// destroyed object.
ExtensionCursorShow::~ExtensionCursorShow() {
    // Whatever happens to the program, the pointer does not stay hidden because of a show.
    self_.reset();
    stop();
}

std::vector<ExtensionCursorShow::Frame> ExtensionCursorShow::waitFrames(const std::optional<Frame>& arrow,
                                                                         double scale) {
    // The pinwheel's quarters, turning with the frames.
    static const QColor colours[4] = {QColor(235, 64, 52), QColor(245, 197, 24), QColor(61, 181, 74),
                                      QColor(47, 123, 234)};
    const int side = int(std::lround(waitSide * scale));
    // The arrow fills the square of 18 points whose top is 2 points down, keeping its proportions.
    const QRectF arrowBox(0, 2, 18, 18);
    // The hot spot for the drawn arrow, whose tip is at (4, 6); a theme's arrow replaces it with
    // its own below.
    QPointF hot(waitHotX, waitHotY);
    QRectF arrowRect;
    QImage arrowImage;
    if (arrow && !arrow->image.isNull()) {
        // A theme's cursor stands in a larger square: the arrow itself is what fills the box.
        const QRect drawn = opaqueBounds(arrow->image);
        if (!drawn.isEmpty()) {
            arrowImage = arrow->image.copy(drawn);
            const QSizeF size = arrowImage.size();
            const double fit = std::min(arrowBox.width() / size.width(), arrowBox.height() / size.height());
            arrowRect = QRectF(arrowBox.topLeft(), size * fit);
            // The hot spot gets the same crop and scaling as the picture. A drawn part of 24 by 36
            // gives fit 0.5; with its corner at (4, 4) and the hot spot at (6, 6), the result is
            // (0, 2) + (2, 2) * 0.5 = (1, 3).
            hot = arrowBox.topLeft() + QPointF(arrow->hot - drawn.topLeft()) * fit;
        }
    }
    std::vector<Frame> frames;
    for (int i = 0; i < waitFrameCount; ++i) {
        QImage image = canvas(side);
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        // From here on drawing is in points; the frame's hot spot is scaled by hand because it is
        // kept in device pixels.
        p.scale(scale, scale);
        p.setPen(Qt::NoPen);
        // Radius 9 around (21, 21) from the top left; angles counter-clockwise from the right.
        const QRectF wheel(21 - 9, 21 - 9, 18, 18);
        for (int q = 0; q < 4; ++q) {
            p.setBrush(colours[q]);
            // Qt counts pie angles in sixteenths of a degree. Frame 1, quarter 2 starts at (45 +
            // 180) * 16 = 3600, which is 225 degrees; a ninth frame would equal the first, so the
            // loop closes without a jump.
            p.drawPie(wheel, (i * 45 + q * 90) * 16, 90 * 16);
        }
        if (arrowRect.isValid()) p.drawImage(arrowRect, arrowImage);
        else drawArrow(p);
        p.end();
        frames.push_back(Frame{image, QPoint(int(std::lround(hot.x() * scale)), int(std::lround(hot.y() * scale)))});
    }
    return frames;
}

std::optional<ExtensionCursorShow::Frame> ExtensionCursorShow::symbolFrame(const ExtensionCursor::Made& made,
                                                                           double scale) {
    if (!made.icon || made.canvas <= 0) return std::nullopt;
    const int side = int(std::lround(made.canvas * scale));
    // With canvas 32, inset 4 and scale 2 the image is 64 pixels wide and the icon gets the 48 by
    // 48 area at (8, 8).
    const QRectF area(made.inset * scale, made.inset * scale, (made.canvas - 2 * made.inset) * scale,
                      (made.canvas - 2 * made.inset) * scale);
    const QString file = QString::fromStdString(made.icon->string());
    QImage image = canvas(side);
    if (made.icon->extension() == ".svg") {
        QSvgRenderer renderer(file);
        if (!renderer.isValid()) return std::nullopt;
        renderer.setAspectRatioMode(Qt::KeepAspectRatio);
        QPainter p(&image);
        renderer.render(&p, area);
    } else {
        QImageReader reader(file);
        QImage icon = reader.read();
        if (icon.isNull()) return std::nullopt;
        icon = icon.scaled(area.size().toSize(), Qt::KeepAspectRatio, Qt::SmoothTransformation);
        QPainter p(&image);
        // The scaled icon may be narrower or lower than the area, so it is centred: 48 by 24 in
        // that area starts at y = 8 + 12 = 20.
        p.drawImage(QPointF(area.x() + (area.width() - icon.width()) / 2, area.y() + (area.height() - icon.height()) / 2),
                    icon);
    }
    return Frame{image, QPoint(int(std::lround(made.hotX * scale)), int(std::lround(made.hotY * scale)))};
}

std::optional<std::vector<ExtensionCursorShow::Frame>> ExtensionCursorShow::framesOf(const std::string& name) const {
    const auto& screen = dependencies_.screen;
    if (!screen) return std::nullopt;
    auto cursors = dependencies_.cursors ? dependencies_.cursors : Platform::cursors();
    if (!cursors) return std::nullopt;
    auto made = ExtensionCursor::make(name, *cursors);
    if (!made) return std::nullopt;
    const double scale = screen->scale() > 0 ? screen->scale() : 1;
    // This lookup also runs for "wait", so without a picture of its own that name shows nothing,
    // not even the pinwheel.
    std::optional<Frame> frame = made->icon ? symbolFrame(*made, scale) : screen->themeCursor(made->themeNames);
    if (!frame || frame->image.isNull()) return std::nullopt;
    const bool still = dependencies_.reduceMotion && dependencies_.reduceMotion();
    if (name == "wait" && !still) {
        auto arrow = ExtensionCursor::make("arrow", *cursors);
        return waitFrames(arrow ? screen->themeCursor(arrow->themeNames) : std::nullopt, scale);
    }
    return std::vector<Frame>{*frame};
}

void ExtensionCursorShow::showCursor(const std::string& name) {
    // The pictures come first: a name without any returns before generation_ changes, and a show
    // already running goes on.
    auto frames = framesOf(name);
    if (!frames || frames->empty()) return;
    ++generation_;
    frames_ = std::move(*frames);
    // During a running show the pointer is already hidden, and the list of screens to restore must
    // be kept.
    if (hiddenScreens_.empty()) hidePointer();
    step(generation_, 0);
}

void ExtensionCursorShow::step(uint64_t generation, int index) {
    if (generation != generation_) return;
    if (index >= steps) return endCursor();
    // Fifteen steps over eight frames end on index 14, frame 6. A single picture is placed again
    // at each step so that it follows the pointer.
    placeCursor(frames_[std::size_t(index) % frames_.size()]);
    std::weak_ptr<ExtensionCursorShow*> self = self_;
    dependencies_.after(duration / steps, [self, generation, index] {
        if (auto show = self.lock()) (*show)->step(generation, index + 1);
    });
}

void ExtensionCursorShow::placeCursor(const Frame& frame) {
    // When the position is unknown this step is skipped, and a window already placed stays where
    // it was.
    auto at = dependencies_.screen->pointer();
    if (!at) return;
    dependencies_.screen->place(frame, *at - frame.hot);
    placed_ = true;
}

void ExtensionCursorShow::hidePointer() { hiddenScreens_ = dependencies_.screen->hidePointer(); }

// Safe to repeat: each part is undone only if it was done, and the records are then cleared.
void ExtensionCursorShow::endCursor() {
    if (!dependencies_.screen) return;
    if (placed_) dependencies_.screen->close();
    placed_ = false;
    if (!hiddenScreens_.empty()) dependencies_.screen->showPointer(hiddenScreens_);
    hiddenScreens_.clear();
    frames_.clear();
}

void ExtensionCursorShow::stop() {
    ++generation_;
    endCursor();
}

}  // namespace moxel

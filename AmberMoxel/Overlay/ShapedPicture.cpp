#include "Overlay/ShapedPicture.h"

#include <QBitmap>
#include <QPainter>
#include <QRegion>

#include "Overlay/ShapedPictureScreen.h"

namespace moxel {

ShapedPicture::ShapedPicture() : store_(this), screen_(shapedPictureScreen()) {
    setSurfaceType(QSurface::RasterSurface);
    setFlags(Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus |
             Qt::BypassWindowManagerHint | Qt::NoDropShadowWindowHint | Qt::WindowTransparentForInput);
}

ShapedPicture::~ShapedPicture() = default;

void ShapedPicture::present(const QRect& geometry, const QImage& picture, const QRect& room,
                            const std::optional<QRect>& cover) {
    // What the screen shows under the cover, read before anything changes: this window's own
    // pixels are its last picture, not the window below.
    const QRegion own = isVisible() ? cut_.translated(placed_.topLeft()) : QRegion();
    const PlainColour plainColour = [&](const QRect& area) { return screen_->plainColour(area, own); };
    std::optional<QRgb> coverColour;
    QRect held = cover ? (*cover & geometry) : QRect();
    if (screen_ && !held.isEmpty()) {
        if (auto plain = plainRows(held, plainColour)) {
            held = plain->first;
            coverColour = plain->second;
        }
    }
    const bool stays = isVisible() && placed_.contains(geometry);
    // While the line fits its window the window stays: a move would show the old picture at the
    // new place until the new one is drawn, and uncover pixels the host must draw again.
    if (!isVisible() || !placed_.contains(geometry)) placed_ = room.united(geometry);
    QImage canvas(placed_.size(), QImage::Format_ARGB32_Premultiplied);
    canvas.fill(Qt::transparent);
    {
        QPainter p(&canvas);
        p.setCompositionMode(QPainter::CompositionMode_Source);
        p.drawImage(geometry.topLeft() - placed_.topLeft(), picture);
        if (coverColour) {
            // Behind the picture's own pixels: its letters stay as drawn.
            p.setCompositionMode(QPainter::CompositionMode_DestinationOver);
            p.fillRect(held.translated(-placed_.topLeft()), QColor::fromRgb(*coverColour));
        }
    }
    const QRegion cut(QBitmap::fromImage(canvas.createAlphaMask(Qt::MonoOnly)));
    if (screen_ && stays && serverDrawn_ && coverColour) giveBackPlain(canvas, cut, held, *coverColour, plainColour);
    picture_ = canvas;
    cut_ = cut;
    if (screen_) {
        // Qt keeps its own record of the place; it is told while the window is unmapped, and
        // learns later moves from the server.
        if (!isVisible()) setGeometry(placed_);
        serverDrawn_ = screen_->present(*this, placed_, canvas, cut);
        if (serverDrawn_) {
            if (!isVisible()) show();
            raise();
            return;
        }
    }
    if (placed_ != this->geometry()) setGeometry(placed_);
    setMask(cut);
    if (!isVisible()) show();
    raise();
    paintNow();
}

// Pixels a new cut gives up show, until the window below draws them again, what the screen last
// held there: this picture's own pixels where the window below draws what it gets back only at
// its next frame. Right of the caret they would be the old line's grey beside the new one where
// the moved line's letters fall on other pixels than before (the same letter a pixel to the
// side, from a start rounded otherwise). Those, in the cover's rows and where the screen round
// them shows the cover's colour, are drawn in that colour first, in a step of their own, with the
// new picture beside them. The cell of the letter just typed (left of the cover) is left as it
// is: its old grey stands until the host draws the letter there.
void ShapedPicture::giveBackPlain(const QImage& canvas, const QRegion& cut, const QRect& held, QRgb colour,
                                  const PlainColour& plainColour) {
    const QRect further(held.topLeft(), QPoint(placed_.right(), held.bottom()));
    QRegion given = (cut_ - cut).translated(placed_.topLeft()) & further;
    if (given.isEmpty() || plainColour(given.boundingRect()) != std::optional<QRgb>(colour)) return;
    given.translate(-placed_.topLeft());
    QImage between = canvas;
    {
        QPainter p(&between);
        p.setCompositionMode(QPainter::CompositionMode_Source);
        for (const QRect& r : given) p.fillRect(r, QColor::fromRgb(colour));
    }
    screen_->present(*this, placed_, between, cut | given);
}

std::optional<std::pair<QRect, QRgb>> ShapedPicture::plainRows(const QRect& area, const PlainColour& plainColour) {
    if (area.isEmpty()) return std::nullopt;
    if (auto colour = plainColour(area)) return std::pair{area, *colour};
    const int most = std::min(maxTrimmedRows, (area.height() - 1) / 4);
    if (most <= 0) return std::nullopt;
    auto trimmed = [&](int top, int bottom) { return area.adjusted(0, top, 0, -bottom); };
    // Every other choice holds the most trimmed one: where that is not plain, none is.
    if (!plainColour(trimmed(most, most))) return std::nullopt;
    for (int rows = 1; rows <= 2 * most; ++rows)
        for (int top = std::max(0, rows - most); top <= std::min(rows, most); ++top) {
            const QRect choice = trimmed(top, rows - top);
            if (auto colour = plainColour(choice)) return std::pair{choice, *colour};
        }
    return std::nullopt;
}

void ShapedPicture::exposeEvent(QExposeEvent*) { paintNow(); }

bool ShapedPicture::event(QEvent* event) {
    if (event->type() == QEvent::UpdateRequest) paintNow();
    return QWindow::event(event);
}

void ShapedPicture::paintNow() {
    // The server draws its own copy of the pixels.
    if (serverDrawn_ || !isExposed() || picture_.isNull()) return;
    const QRect all(QPoint(), size());
    store_.resize(size());
    store_.beginPaint(all);
    {
        QPainter p(store_.paintDevice());
        p.setCompositionMode(QPainter::CompositionMode_Source);
        p.fillRect(all, Qt::transparent);
        p.drawImage(0, 0, picture_);
    }
    store_.endPaint();
    store_.flush(all);
}

}  // namespace moxel

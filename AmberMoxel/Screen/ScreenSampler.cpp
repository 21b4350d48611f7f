#include "Screen/ScreenSampler.h"

#include <cmath>
#include <cstring>

#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>

namespace moxel {

ScreenSampler::Capture ScreenSampler::capture(const Rect& area) {
    if (!QGuiApplication::instance() || area.isEmpty()) return Capture::none();
    QPoint centre(int(area.midX()), int(area.midY()));
    QScreen* screen = QGuiApplication::screenAt(centre);
    if (!screen) screen = QGuiApplication::primaryScreen();
    if (!screen) return Capture::none();
    QRect g = screen->geometry();
    int x = int(std::floor(area.minX())), y = int(std::floor(area.minY()));
    int w = int(std::ceil(area.maxX())) - x, h = int(std::ceil(area.maxY())) - y;
    QPixmap shot = screen->grabWindow(0, x - g.x(), y - g.y(), w, h);
    if (shot.isNull()) return Capture::failure();
    QImage image = shot.toImage().convertToFormat(QImage::Format_RGBA8888_Premultiplied);
    auto frame = std::make_shared<ScreenFrame>();
    frame->width = image.width();
    frame->height = image.height();
    frame->scale = double(image.width()) / double(std::max(w, 1));
    frame->origin = {double(x), double(y)};
    frame->pixels.resize(size_t(image.width() * image.height() * 4));
    for (int row = 0; row < image.height(); ++row)
        std::memcpy(&frame->pixels[size_t(row * image.width() * 4)], image.constScanLine(row), size_t(image.width() * 4));
    return Capture::of(frame);
}

bool ScreenSampler::grantedRecently() {
    return QGuiApplication::instance() && QGuiApplication::platformName() == "xcb";
}

}  // namespace moxel

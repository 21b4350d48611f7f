#pragma once
// Text rendered by an outside renderer (pango-view, at 96 dpi, the test application's
// resolution) as a captured frame, and the command runner the screen tests share.
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <unistd.h>

#include <QImage>

#include "Geometry/ScreenFrame.h"

namespace moxel::testing {

// Runs a shell command and answers its standard output.
inline std::string output(const std::string& command) {
    std::string out;
    if (FILE* p = ::popen(command.c_str(), "r")) {
        char buffer[512];
        while (size_t n = std::fread(buffer, 1, sizeof buffer, p)) out.append(buffer, n);
        ::pclose(p);
    }
    return out;
}

inline bool havePango() { return !output("command -v pango-view").empty(); }

struct PangoFrame {
    std::shared_ptr<ScreenFrame> frame;
    Rect tail;  // the text's logical extent: the pen at its left, the caret at its right
};

// `text` in `font` ("DejaVu Sans 14"), drawn with a margin of `pad` background pixels round a
// 10-pixel margin, the frame's top left at `origin`.
inline std::optional<PangoFrame> pango(const std::string& font, const std::string& text, Point origin,
                                       const std::string& fg = "black", const std::string& bg = "white", int pad = 20) {
    const auto png = std::filesystem::temp_directory_path() / ("moxel-pango-" + std::to_string(::getpid()) + ".png");
    output("pango-view -q --dpi=96 --margin=10 --font='" + font + "' --text='" + text + "' --foreground='" + fg +
           "' --background='" + bg + "' -o " + png.string() + " 2>/dev/null");
    QImage image(QString::fromStdString(png.string()));
    std::filesystem::remove(png);
    if (image.isNull()) return std::nullopt;
    image = image.convertToFormat(QImage::Format_RGBA8888_Premultiplied);
    QImage framed(image.width() + 2 * pad, image.height() + 2 * pad, QImage::Format_RGBA8888_Premultiplied);
    framed.fill(image.pixelColor(0, 0));
    for (int y = 0; y < image.height(); ++y)
        std::memcpy(framed.scanLine(y + pad) + pad * 4, image.constScanLine(y), size_t(image.width()) * 4);
    auto frame = std::make_shared<ScreenFrame>();
    frame->width = framed.width();
    frame->height = framed.height();
    frame->origin = origin;
    for (int y = 0; y < framed.height(); ++y)
        frame->pixels.insert(frame->pixels.end(), framed.constScanLine(y), framed.constScanLine(y) + framed.width() * 4);
    return PangoFrame{frame, Rect{origin.x + pad + 10, origin.y + pad + 10, double(image.width() - 20), double(image.height() - 20)}};
}

}  // namespace moxel::testing

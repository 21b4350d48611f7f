#pragma once
// How far two pictures differ: the share of pixels whose colour differs by more than `tolerance`
// in a channel (1 when their sizes differ). For comparing screenshots with reviewed references.
#include <QImage>
#include <cstdlib>

namespace moxel::testing {

inline double differing(const QImage& a, const QImage& b, int tolerance) {
    if (a.size() != b.size()) return 1;
    const QImage x = a.convertToFormat(QImage::Format_RGB32), y = b.convertToFormat(QImage::Format_RGB32);
    long count = 0;
    for (int row = 0; row < x.height(); ++row) {
        auto* pa = reinterpret_cast<const QRgb*>(x.constScanLine(row));
        auto* pb = reinterpret_cast<const QRgb*>(y.constScanLine(row));
        for (int col = 0; col < x.width(); ++col)
            if (std::abs(qRed(pa[col]) - qRed(pb[col])) > tolerance || std::abs(qGreen(pa[col]) - qGreen(pb[col])) > tolerance ||
                std::abs(qBlue(pa[col]) - qBlue(pb[col])) > tolerance)
                ++count;
    }
    return double(count) / (double(x.width()) * x.height());
}

}  // namespace moxel::testing

/*
 * Turns a raw progress share and byte count into checked display figures, refusing bad input
 * before any conversion to an integer.
 */
#include "Kit/DownloadFigures.h"

#include <QLocale>
#include <algorithm>
#include <cmath>

#include "Models/ByteCount.h"

namespace moxel {

std::optional<DownloadFigures> DownloadFigures::make(double progress, double bytes) {
    // The upper limit stays below the largest int64_t, about 9.22e18; converting a double beyond
    // it is undefined.
    if (!std::isfinite(progress) || !std::isfinite(bytes) || bytes < 0 || bytes > 9.2e18) return std::nullopt;
    DownloadFigures f;
    f.fraction = std::clamp(progress, 0.0, 1.0);
    f.total = int64_t(bytes);
    f.received = int64_t(f.fraction * double(f.total));
    f.percent = int(std::round(f.fraction * 100));
    return f;
}

QString DownloadFigures::percentText() const {
    QLocale locale;
    return locale.toString(percent) + locale.percent();
}

QString DownloadFigures::byteText(int64_t count) { return QString::fromStdString(ByteCount::file(count)); }

}  // namespace moxel

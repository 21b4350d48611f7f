#include "Kit/DownloadFigures.h"

#include <QLocale>
#include <algorithm>
#include <cmath>

namespace moxel {

std::optional<DownloadFigures> DownloadFigures::make(double progress, double bytes) {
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

QString DownloadFigures::byteText(int64_t count) {
    QLocale locale;
    if (count == 0) return QStringLiteral("Zero KB");
    if (count == 1) return QStringLiteral("1 byte");
    if (count < 1000) return locale.toString(qlonglong(count)) + QStringLiteral(" bytes");
    static const char* units[] = {"KB", "MB", "GB", "TB", "PB", "EB"};
    double value = double(count);
    int unit = -1;
    do {
        value /= 1000;
        ++unit;
    } while (value >= 999.95 && unit < 5);
    int digits = unit == 0 ? 0 : unit == 1 ? 1 : 2;
    QString text = locale.toString(value, 'f', digits);
    if (digits > 0) {  // no trailing zeros: "1.1 GB", "2 GB"
        QChar point = locale.decimalPoint().at(0);
        while (text.endsWith(QLatin1Char('0')) && text.contains(point)) text.chop(1);
        if (text.endsWith(point)) text.chop(1);
    }
    return text + QLatin1Char(' ') + QLatin1String(units[unit]);
}

}  // namespace moxel

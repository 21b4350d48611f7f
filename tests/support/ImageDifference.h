#pragma once
// How far two pictures differ: the share of pixels whose colour differs by more than `tolerance`
// in a channel (1 when their sizes differ). For comparing screenshots with reviewed references.
#include <QFileInfo>
#include <QImage>
#include <QString>
#include <cstdlib>
#include <gtest/gtest.h>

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

// A picture against its reviewed reference at `path`: at most 1% of the pixels may differ by more
// than 24 in a channel. With MOXEL_UPDATE_REFERENCES=1 the picture is written as the reference
// instead (to be looked at before it is kept). A picture that differs is saved in the test's
// temporary folder.
inline ::testing::AssertionResult looksAsReviewed(const QImage& shot, const QString& path) {
    if (shot.isNull()) return ::testing::AssertionFailure() << "no picture for " << path.toStdString();
    if (qEnvironmentVariableIntValue("MOXEL_UPDATE_REFERENCES") == 1) {
        if (!shot.save(path)) return ::testing::AssertionFailure() << "could not write " << path.toStdString();
        return ::testing::AssertionSuccess();
    }
    const QImage reference(path);
    if (reference.isNull()) return ::testing::AssertionFailure() << "no reference image " << path.toStdString();
    const double share = differing(shot, reference, 24);
    if (share <= 0.01) return ::testing::AssertionSuccess();
    const QString kept = QString::fromStdString(::testing::TempDir()) + "/" + QFileInfo(path).fileName();
    shot.save(kept);
    return ::testing::AssertionFailure() << QFileInfo(path).fileName().toStdString() << ": " << share * 100
                                         << "% of the pixels differ; this run's picture is " << kept.toStdString();
}

}  // namespace moxel::testing

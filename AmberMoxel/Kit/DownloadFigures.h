#pragma once
// The numbers a download meter shows: the fraction done clamped to 0…1, the bytes received,
// the percentage in the user's locale and byte counts in the file style ("1.1 GB"). A fraction
// or byte count that is not a finite number, or a negative byte count, is refused (no figures),
// never turned into a number. Pure; any thread.
#include <QString>
#include <cstdint>
#include <optional>

namespace moxel {

struct DownloadFigures {
    double fraction = 0;   // 0…1
    int64_t received = 0;  // fraction × total, truncated
    int64_t total = 0;
    int percent = 0;       // fraction × 100, halves away from zero

    static std::optional<DownloadFigures> make(double progress, double bytes);
    QString percentText() const;          // "42%"
    static QString byteText(int64_t count);  // "Zero KB", "1 byte", "999 bytes", "12 KB", "999.9 MB", "1.1 GB"
};

}  // namespace moxel

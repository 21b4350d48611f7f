#pragma once
// Byte counts written for people, in the platform's file style: decimal units of 1,000 bytes,
// "Zero KB" for nothing, "1 byte" and "N bytes" below a kilobyte, whole kilobytes, one decimal
// for megabytes and two above, trailing zeros dropped ("1.1 GB", "2 GB"). A count that would
// round up to 1,000 of a unit is written in the next one ("1 MB", not "1,000 KB"). Pure.
#include <cstdint>
#include <string>

namespace moxel {

class ByteCount {
public:
    ByteCount() = delete;
    // The count in the file style; a negative count reads as zero.
    static std::string file(int64_t bytes);
};

}  // namespace moxel

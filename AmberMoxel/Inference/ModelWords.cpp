/*
 * Words a model's size and memory need, and sorts download problems into hub-unreachable and
 * others by comparing text.
 */
#include "Inference/ModelWords.h"

#include <algorithm>
#include <cctype>

#include "Models/ByteCount.h"
#include "Models/ModelFiles.h"

namespace moxel::ModelWords {

QString sizeText(int64_t bytes) { return QString::fromStdString(ByteCount::file(bytes)); }

QString memoryLine(int memoryGB) {
    // 8 or less gives the fixed 8 GB sentence, while 9 gives "Best with 9 GB of memory or more".
    return memoryGB <= 8 ? QStringLiteral("Runs on any computer with 8 GB")
                         : QStringLiteral("Best with %1 GB of memory or more").arg(memoryGB);
}

bool unreachable(const std::string& problem) {
    // The download's own short forms for a hub that gave nothing, or went away part-way.
    using Kind = ModelDownloadError::Kind;
    for (Kind kind : {Kind::unavailable, Kind::interrupted, Kind::hostNotFound, Kind::cannotConnect})
        if (problem == ModelDownloadError::brief(kind)) return true;
    std::string lower = problem;
    // The cast to `unsigned char` matters: `std::tolower` is undefined for negative values, which
    // bytes of non-ASCII text can be.
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    for (const char* sign : {"couldn't connect", "could not connect", "couldn’t connect", "resolve", "connection",
                             "network", "timed out", "timeout", "unreachable", "proxy"})
        if (lower.find(sign) != std::string::npos) return true;
    return false;
}

}  // namespace moxel::ModelWords

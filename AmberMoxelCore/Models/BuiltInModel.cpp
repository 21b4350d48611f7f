#include "Models/BuiltInModel.h"

namespace moxel {

ModelSource ModelSource::gateway(std::string base) {
    ModelSource source;
    source.kind = Kind::gateway;
    source.gatewayBase = std::move(base);
    return source;
}

ModelSource ModelSource::huggingFace() { return ModelSource{}; }

bool operator==(const ModelSource& a, const ModelSource& b) {
    if (a.kind != b.kind) return false;
    return a.kind == ModelSource::Kind::huggingFace || a.gatewayBase == b.gatewayBase;
}

}  // namespace moxel

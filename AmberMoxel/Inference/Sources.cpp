// The sources the application offers, each engine in its own file.
#include "Inference/SourceEngine.h"

namespace moxel {

std::unique_ptr<SourceEngine> makeBuiltInSource(InferenceCenter& center);
std::unique_ptr<SourceEngine> makeOllamaSource(InferenceCenter& center);
std::unique_ptr<SourceEngine> makeCloudSource(InferenceCenter& center);
std::unique_ptr<SourceEngine> makeSystemSource(InferenceCenter& center);

std::vector<SourceMaker> standardSources() {
    return {makeBuiltInSource, makeOllamaSource, makeCloudSource, makeSystemSource};
}

}  // namespace moxel

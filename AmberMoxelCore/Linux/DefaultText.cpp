// Default of Platform::text(): ICU-based analysis.
#include "Linux/IcuTextAnalysis.h"
#include "Platform/Platform.h"

namespace moxel::platform_defaults {

std::shared_ptr<TextAnalysis> text() { return std::make_shared<IcuTextAnalysis>(); }

}  // namespace moxel::platform_defaults

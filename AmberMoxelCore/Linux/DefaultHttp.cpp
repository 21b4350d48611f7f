// Default of Platform::http(): libcurl.
#include "Linux/CurlHTTPStreaming.h"
#include "Platform/Platform.h"

namespace moxel::platform_defaults {

std::shared_ptr<HTTPStreaming> http() { return std::make_shared<CurlHTTPStreaming>(); }

}  // namespace moxel::platform_defaults

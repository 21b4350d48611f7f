// Default of Platform::scripts(): JavaScriptCore from WebKitGTK.
#include "Linux/JavaScriptCoreEngine.h"
#include "Platform/Platform.h"

namespace moxel::platform_defaults {

std::shared_ptr<ScriptEngine> scripts() { return std::make_shared<JavaScriptCoreEngine>(); }

}  // namespace moxel::platform_defaults

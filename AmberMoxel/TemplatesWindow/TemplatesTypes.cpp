#include "TemplatesWindow/TemplatesTypes.h"

#include <QtQml>
#include <mutex>

#include "TemplatesWindow/ClampedParagraph.h"

namespace moxel {

void registerTemplatesWindowTypes() {
    static std::once_flag once;
    std::call_once(once, [] { qmlRegisterType<ClampedParagraph>("AmberMoxel.TemplatesWindow", 1, 0, "ClampedParagraph"); });
}

}  // namespace moxel

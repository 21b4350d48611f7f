/*
 * Makes the paragraph item known to QML once, however often a view asks, and passes on to the
 * ghost field types.
 */
#include "TemplatesWindow/TemplatesTypes.h"

#include <QQmlEngine>
#include <mutex>

#include "Ghost/GhostFieldModels.h"
#include "TemplatesWindow/ClampedParagraph.h"

namespace moxel {

void registerTemplatesWindowTypes() {
    static std::once_flag once;
    std::call_once(once, [] { qmlRegisterType<ClampedParagraph>("AmberMoxel.TemplatesWindow", 1, 0, "ClampedParagraph"); });
    registerGhostTypes();  // the sidebar's search field
}

}  // namespace moxel

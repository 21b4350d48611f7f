#include "AddOns/AddOnsTypes.h"

#include <QQmlEngine>
#include <mutex>

#include "AddOns/EvenGrid.h"
#include "AddOns/StageColumns.h"

namespace moxel {

void registerAddOnsTypes() {
    static std::once_flag once;
    std::call_once(once, [] {
        qmlRegisterType<EvenGrid>("AmberMoxel.AddOns", 1, 0, "EvenGrid");
        qmlRegisterType<StageColumns>("AmberMoxel.AddOns", 1, 0, "StageColumns");
    });
}

}  // namespace moxel

#include "MarkCanvas/MarkCanvasTypes.h"

#include <mutex>

#include <QQmlEngine>

#include "MarkCanvas/PencilStrokes.h"
#include "Mascot/MoxelPictures.h"

namespace moxel::markcanvas {

void registerTypes() {
    static std::once_flag once;
    std::call_once(once, [] { qmlRegisterType<PencilStrokes>("AmberMoxel.MarkCanvas", 1, 0, "PencilStrokes"); });
    Mascot::registerTypes();  // a mark's tip shows the mascot
}

}  // namespace moxel::markcanvas

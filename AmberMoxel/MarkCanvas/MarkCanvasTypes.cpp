#include "MarkCanvas/MarkCanvasTypes.h"

#include <mutex>

#include <QtQml>

#include "MarkCanvas/PencilStrokes.h"

namespace moxel::markcanvas {

void registerTypes() {
    static std::once_flag once;
    std::call_once(once, [] { qmlRegisterType<PencilStrokes>("AmberMoxel.MarkCanvas", 1, 0, "PencilStrokes"); });
}

}  // namespace moxel::markcanvas

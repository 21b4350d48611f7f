#pragma once
// The warnings a view logged while it was made and used, without the machine's own notes.
#include "kit/KitScene.h"

namespace moxel::kittest {

// What a view logged, without the machine's own notes (no runtime folder in the environment).
inline QStringList warnings(const Messages& messages) {
    QStringList out;
    for (const QString& line : messages.all())
        if (!line.startsWith("QStandardPaths:") && line != "This plugin does not support raise()") out << line;
    return out;
}

}  // namespace moxel::kittest


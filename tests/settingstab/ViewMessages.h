#pragma once
// What a view logged, without the offscreen platform's own notes (on window calls it can't carry
// out, and on the runtime folder the environment lacks).
#include "kit/KitScene.h"

namespace moxel::kittest {

inline QStringList viewMessages(const Messages& messages) {
    QStringList views;
    for (const QString& m : messages.all())
        if (!m.startsWith("This plugin does not support") && !m.startsWith("QStandardPaths:")) views << m;
    return views;
}

}  // namespace moxel::kittest

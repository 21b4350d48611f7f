#pragma once
// The main window's tests wait for its views and find their items by object name.
#include "kit/KitScene.h"

namespace moxel::shelltest {

// Lets the queued events run: ten rounds unless told, for a window and its menus to settle.
inline void settle(int rounds = 10) { kittest::settle(rounds); }

inline QQuickItem* findItem(QQuickItem* from, const QString& name) { return kittest::Scene::find(from, name); }

}  // namespace moxel::shelltest

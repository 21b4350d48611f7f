#pragma once
// For our own typing on X11: the keys a tap holds after a swallowed key are let go before keys
// are posted or the server is asked which keys are down (X11KeyTap::letHeldKeysGo). Kept apart
// from X11KeyTap.h, whose key names clash with X11's in the posters' files.

namespace moxel {

void letKeysHeldByTheTapGo();

}  // namespace moxel

#pragma once
// Tells focus notifications that change something from those that only repeat the focus the
// application already had. A GTK window gives up its focus while another client grabs the
// keyboard (as the key tap does for an accept key or a key typed through a suggestion) and
// takes it back once the grab ends, reporting its window active and the same element focused
// again; nothing moved, and the suggestion must live on.
#include <array>
#include <map>
#include <string>
#include <sys/types.h>

#include "Accessibility/FocusObserver.h"

namespace moxel {

class FocusRepeats {
public:
    // Records a focus or activation event; true when it names the process, and the element
    // (focused) or window (activated), that the last one of its kind named, with no other
    // process in between. Window moves and resizes, and events without an identity, never
    // repeat.
    bool repeats(FocusObserver::Event::Kind kind, pid_t pid, const std::string& identity);
    // Records that a window of `pid` stopped being active. The window becomes the known one
    // unless another is known already: its activation after the loss is then a repeat.
    void deactivated(pid_t pid, const std::string& identity);
    // Records the place and size on screen of a window whose bounds were reported; true when
    // they differ from the last ones recorded for it, or none were. Toolkits report a window's
    // bounds whenever they lay it out again (GTK does so as a text view takes a key), which
    // moves nothing.
    bool boundsChanged(const std::string& identity, int x, int y, int width, int height);

private:
    void sameProcess(pid_t pid);

    pid_t pid_ = 0;
    std::string element_;
    std::string window_;
    std::map<std::string, std::array<int, 4>> bounds_;
};

}  // namespace moxel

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
#include <vector>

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
    // Records where a window lies before any report of its bounds (asked as a field of it took
    // the focus), in each of the forms its toolkit may report them in (on the screen, in the
    // window's own or its parent's coordinates): its first report then tells a move only when
    // its place is none of them. (Its size is not judged then: toolkits tell a window's size
    // with or without parts of its frame.) A toolkit may report a window first when it lays out
    // a field typed into (an office suite does as the editor of a cell comes up), which moves
    // nothing.
    void placed(const std::string& identity, const std::vector<std::array<int, 4>>& places);
    // Whether the place or bounds of this window are known.
    bool knowsPlace(const std::string& identity) const { return bounds_.count(identity) > 0; }

private:
    void sameProcess(pid_t pid);

    pid_t pid_ = 0;
    std::string element_;
    std::string window_;
    // Per window: its last reported bounds, or the places it was found at before any report.
    struct Known {
        std::vector<std::array<int, 4>> bounds;
        bool reported = false;
    };
    std::map<std::string, Known> bounds_;
};

// Holds back the focus events that follow a window's deactivation. While another client grabs
// the keyboard (the key tap does, for a key it claims) some toolkits report their window
// deactivated and move focus through their own panes before they give it back to the field it
// left; that round trip is no focus change. Events of the same process are held until focus is
// back on the field (then they are dropped), until a moment has passed, or until another
// process speaks up (then they go out, in order, as the changes they are).
class FocusChurn {
public:
    static constexpr double settle = 0.6;  // seconds

    enum class Verdict { pass, hold, drop };
    struct Judgement {
        Verdict verdict = Verdict::pass;
        bool releaseHeld = false;  // the events held so far go out before this one
    };

    // A window of `pid` stopped being active while `field` (an element identity; empty when
    // none is known) had the focus. Seconds of any steady clock.
    void deactivated(pid_t pid, std::string field, double now);
    Judgement judge(FocusObserver::Event::Kind kind, pid_t pid, const std::string& identity, double now);
    // True once the hold has run out at `now` (it ends: what it held goes out).
    bool expired(double now);
    bool holding() const { return pid_ != 0; }
    pid_t heldProcess() const { return pid_; }

private:
    pid_t pid_ = 0;
    std::string field_;
    double until_ = 0;
};

// Holds a focus event that names a container (a document, a frame, a window) rather than a
// field. Some toolkits move focus to the document while another client grabs the keyboard and
// back to the field once the grab ends, without reporting their window deactivated; the
// document's focus is then only a passage. A focus event of the same process within a moment
// drops it; otherwise it goes out when the moment has passed or another process speaks up.
class FocusPassage {
public:
    static constexpr double settle = 0.6;  // seconds

    struct Judgement {
        bool hold = false;         // the caller keeps this event back
        bool releaseHeld = false;  // the event held so far goes out before this one
        bool dropHeld = false;     // the event held so far is forgotten
    };

    // `container`: the event names a document or window rather than a field. Seconds of any
    // steady clock.
    Judgement judge(FocusObserver::Event::Kind kind, pid_t pid, bool container, double now);
    // True once the hold has run out at `now` (it ends: what it held goes out).
    bool expired(double now);
    bool holding() const { return pid_ != 0; }

private:
    pid_t pid_ = 0;
    double until_ = 0;
};

}  // namespace moxel

#pragma once
// What a desktop test sees of the X display without help from the programs on it: the mapped
// top-level windows of a process, the pixels of a screen rectangle, and keys typed through
// xdotool as a user would type them. Opens its own connection to $DISPLAY.
#include <sys/types.h>

#include <optional>
#include <string>
#include <vector>

namespace moxel::test {

struct ScreenRect {
    int x = 0, y = 0, width = 0, height = 0;
    int maxX() const { return x + width; }
    int maxY() const { return y + height; }
    bool operator==(const ScreenRect&) const = default;
};

struct ScreenWindow {
    unsigned long id = 0;
    std::string title;             // _NET_WM_NAME, else WM_NAME
    std::optional<pid_t> pid;      // _NET_WM_PID
    bool overrideRedirect = false;
    bool viewable = false;
    ScreenRect frame;              // on the root window
};

class ScreenProbe {
public:
    ScreenProbe();
    ~ScreenProbe();
    ScreenProbe(const ScreenProbe&) = delete;
    ScreenProbe& operator=(const ScreenProbe&) = delete;

    bool connected() const { return display_ != nullptr; }
    // Every top-level window, mapped or not, in stacking order (bottom first).
    std::vector<ScreenWindow> windows();
    // The viewable windows of `pid` (or titled `title` when the window carries no process id).
    std::vector<ScreenWindow> viewableWindows(pid_t pid, const std::string& title = {});

    // Pixels of a grey suggestion in `area`: channels within 12 of each other, between the
    // text's black and the field's white. Clipped to the screen.
    int greyPixels(const ScreenRect& area);
    // Pixels of `area` that are not the field's white.
    int inkPixels(const ScreenRect& area);

private:
    template <typename Count>
    int countPixels(const ScreenRect& area, Count count);

    void* display_ = nullptr;
};

// Runs xdotool with these arguments (a shell word list); true on success.
bool xdotool(const std::string& arguments);
// Quotes a text as one shell word.
std::string shellWord(const std::string& text);

}  // namespace moxel::test

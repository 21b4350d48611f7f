#pragma once
// Reads of a drawable's pixels, converted once into a frame (red, green, blue, opaque alpha):
// through one shared-memory segment (MIT-SHM) while the server offers it to this client, else
// with XGetImage. Errors are trapped while reading and answer nothing. One reader a display
// connection; callers serialise (the owner's lock).
#include <cstddef>
#include <optional>

#include "Geometry/ScreenFrame.h"

// X11 after ours.
#include <X11/Xlib.h>
#include <X11/extensions/XShm.h>

namespace moxel {

// Counts X errors instead of ending the program while it lives; the previous handler comes back
// after. Process-wide, like Xlib's handler itself.
class XErrorTrap {
public:
    XErrorTrap();
    ~XErrorTrap();
    XErrorTrap(const XErrorTrap&) = delete;
    XErrorTrap& operator=(const XErrorTrap&) = delete;
    // Errors since the trap was set (after an XSync, every request sent so far has answered).
    int errors() const;

private:
    XErrorHandler previous_;
    int start_;
};

class XImageReader {
public:
    // Segments above this many bytes are not made; such reads go through XGetImage.
    static constexpr std::size_t sharedLimit = 32u << 20;

    explicit XImageReader(Display* display);
    ~XImageReader();
    XImageReader(const XImageReader&) = delete;
    XImageReader& operator=(const XImageReader&) = delete;

    // The pixels of the rectangle (drawable coordinates) of a drawable of that visual and depth;
    // origin and scale are left to the caller. Nothing when the server refuses the read.
    std::optional<ScreenFrame> read(Drawable drawable, Visual* visual, int depth, int x, int y, unsigned width,
                                    unsigned height);
    // Whether reads go through shared memory (until the server refuses it once).
    bool sharedMemory() const { return shared_; }

private:
    std::optional<ScreenFrame> readShared(Drawable drawable, Visual* visual, int depth, int x, int y, unsigned width,
                                          unsigned height);
    bool ensureSegment(std::size_t bytes);
    void dropSegment();

    Display* display_;
    bool shared_ = false;
    XShmSegmentInfo segment_{};
    std::size_t segmentBytes_ = 0;
};

// An image of the server's in the frame's form.
ScreenFrame frameOf(const XImage& image);

}  // namespace moxel

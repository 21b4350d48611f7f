#include "Linux/X11Prelude.h"  // first, before X11's macros meet anything (see there)
#include "Linux/XshmImage.h"

#include <atomic>
#include <cstring>
#include <sys/ipc.h>
#include <sys/shm.h>

// X11 after ours.
#include <X11/Xutil.h>

namespace moxel {

namespace {

std::atomic<int> trapped{0};

int countingHandler(Display*, XErrorEvent*) {
    trapped.fetch_add(1);
    return 0;
}

}  // namespace

XErrorTrap::XErrorTrap() : previous_(XSetErrorHandler(countingHandler)), start_(trapped.load()) {}

XErrorTrap::~XErrorTrap() { XSetErrorHandler(previous_); }

int XErrorTrap::errors() const { return trapped.load() - start_; }

ScreenFrame frameOf(const XImage& image) {
    ScreenFrame frame;
    frame.width = image.width;
    frame.height = image.height;
    frame.pixels.resize(std::size_t(frame.width) * std::size_t(frame.height) * 4);
    const bool direct = image.bits_per_pixel == 32 && image.red_mask == 0xff0000 && image.green_mask == 0xff00 &&
                        image.blue_mask == 0xff && image.byte_order == LSBFirst;
    auto* source = const_cast<XImage*>(&image);
    for (int row = 0; row < image.height; ++row) {
        uint8_t* out = &frame.pixels[std::size_t(row) * std::size_t(frame.width) * 4];
        const char* in = image.data + std::size_t(row) * std::size_t(image.bytes_per_line);
        for (int col = 0; col < image.width; ++col, out += 4) {
            unsigned long p;
            if (direct) {
                uint32_t v;
                std::memcpy(&v, in + col * 4, 4);
                p = v;
            } else {
                p = XGetPixel(source, col, row);
            }
            out[0] = uint8_t((p >> 16) & 0xff);
            out[1] = uint8_t((p >> 8) & 0xff);
            out[2] = uint8_t(p & 0xff);
            out[3] = 255;
        }
    }
    return frame;
}

XImageReader::XImageReader(Display* display) : display_(display) {
    int major = 0, minor = 0;
    Bool pixmaps = False;
    shared_ = display_ && XShmQueryExtension(display_) && XShmQueryVersion(display_, &major, &minor, &pixmaps);
}

XImageReader::~XImageReader() { dropSegment(); }

void XImageReader::dropSegment() {
    if (!segmentBytes_) return;
    XErrorTrap trap;
    XShmDetach(display_, &segment_);
    XSync(display_, False);
    shmdt(segment_.shmaddr);
    segment_ = {};
    segmentBytes_ = 0;
}

bool XImageReader::ensureSegment(std::size_t bytes) {
    if (segmentBytes_ >= bytes) return true;
    dropSegment();
    // Round up so that a caret moving along a line does not make a new segment each time.
    const std::size_t size = std::min(sharedLimit, std::max<std::size_t>(bytes, 1u << 20));
    if (size < bytes) return false;
    int id = shmget(IPC_PRIVATE, size, IPC_CREAT | 0600);
    if (id < 0) return false;
    void* address = shmat(id, nullptr, 0);
    if (address == reinterpret_cast<void*>(-1)) {
        shmctl(id, IPC_RMID, nullptr);
        return false;
    }
    segment_.shmid = id;
    segment_.shmaddr = static_cast<char*>(address);
    segment_.readOnly = False;
    XErrorTrap trap;
    const bool attached = XShmAttach(display_, &segment_);
    XSync(display_, False);
    // Removed at once: the segment lives while this process and the server are attached.
    shmctl(id, IPC_RMID, nullptr);
    if (!attached || trap.errors() > 0) {
        shmdt(address);
        segment_ = {};
        shared_ = false;  // a server that cannot reach our memory (another machine or namespace)
        return false;
    }
    segmentBytes_ = size;
    return true;
}

std::optional<ScreenFrame> XImageReader::readShared(Drawable drawable, Visual* visual, int depth, int x, int y,
                                                     unsigned width, unsigned height) {
    XImage* image = XShmCreateImage(display_, visual, unsigned(depth), ZPixmap, nullptr, &segment_, width, height);
    if (!image) return std::nullopt;
    const std::size_t bytes = std::size_t(image->bytes_per_line) * std::size_t(image->height);
    if (!ensureSegment(bytes)) {
        XDestroyImage(image);
        return std::nullopt;
    }
    image->data = segment_.shmaddr;
    std::optional<ScreenFrame> frame;
    XErrorTrap trap;
    if (XShmGetImage(display_, drawable, image, x, y, AllPlanes) && trap.errors() == 0) frame = frameOf(*image);
    image->data = nullptr;  // the segment is ours, not the image's
    XDestroyImage(image);
    return frame;
}

std::optional<ScreenFrame> XImageReader::read(Drawable drawable, Visual* visual, int depth, int x, int y,
                                              unsigned width, unsigned height) {
    if (!display_ || width == 0 || height == 0) return std::nullopt;
    if (shared_ && visual)
        if (auto frame = readShared(drawable, visual, depth, x, y, width, height)) return frame;
    XErrorTrap trap;
    XImage* image = XGetImage(display_, drawable, x, y, width, height, AllPlanes, ZPixmap);
    if (!image) return std::nullopt;
    ScreenFrame frame = frameOf(*image);
    XDestroyImage(image);
    if (trap.errors() > 0) return std::nullopt;
    return frame;
}

}  // namespace moxel

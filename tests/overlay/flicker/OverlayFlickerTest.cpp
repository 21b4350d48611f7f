// Typing along the grey text in GTK 3 editors on a desktop without a compositor: the screen
// round the caret is grabbed without pause while each next letter of the suggestion is typed,
// and no grabbed picture shows the grey line twice, at two offsets (the old picture at the new
// place, or the new line over what the old one left), nor the letter just typed under the old
// grey (the application drew the key before the program took the letter's grey away).
//
// Each key is judged between two settled pictures: before the key (old) and after it (new).
// What changes between them is split into the old grey's own pixels, the new grey's own pixels
// and the new dark ink (the letter and the caret); grey where neither picture has any is the
// line at another offset.
#include <gtest/gtest.h>

#include <sys/ipc.h>
#include <sys/shm.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <thread>

#include "reach/ReachDesk.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>

namespace moxel::test::reach {
namespace {

using Clock = std::chrono::steady_clock;

struct Frame {
    Clock::time_point first, last;  // when it was first and last grabbed
    std::vector<uint32_t> rgb;      // 0xRRGGBB, row by row
};

// Grabs one screen rectangle over and over on a connection of its own (MIT-SHM) and keeps
// every picture that differs from the one before it.
class FrameGrabber {
public:
    explicit FrameGrabber(ScreenRect area) : area_(area) {
        display_ = XOpenDisplay(nullptr);
        if (!display_ || !XShmQueryExtension(display_)) return;
        const int screen = DefaultScreen(display_);
        image_ = XShmCreateImage(display_, DefaultVisual(display_, screen), unsigned(DefaultDepth(display_, screen)),
                                 ZPixmap, nullptr, &segment_, unsigned(area.width), unsigned(area.height));
        if (!image_) return;
        segment_.shmid = shmget(IPC_PRIVATE, size_t(image_->bytes_per_line) * size_t(image_->height), IPC_CREAT | 0600);
        if (segment_.shmid < 0) return;
        segment_.shmaddr = image_->data = static_cast<char*>(shmat(segment_.shmid, nullptr, 0));
        segment_.readOnly = False;
        attached_ = XShmAttach(display_, &segment_);
        XSync(display_, False);
        shmctl(segment_.shmid, IPC_RMID, nullptr);
        if (attached_) thread_ = std::thread([this] { run(); });
    }
    ~FrameGrabber() {
        stop_ = true;
        if (thread_.joinable()) thread_.join();
        if (attached_) XShmDetach(display_, &segment_);
        if (image_) {
            image_->data = nullptr;
            XDestroyImage(image_);
        }
        if (segment_.shmaddr) shmdt(segment_.shmaddr);
        if (display_) XCloseDisplay(display_);
    }
    bool running() const { return thread_.joinable(); }
    const ScreenRect& area() const { return area_; }

    // The pictures kept since the last call (the newest stays as the first of the next call).
    std::vector<Frame> take() {
        std::lock_guard lock(mutex_);
        std::vector<Frame> out = std::move(frames_);
        frames_.clear();
        if (!out.empty()) frames_.push_back(out.back());
        return out;
    }
    // The newest picture and how many grabs in a row have shown it.
    std::pair<Frame, uint64_t> newest() {
        std::lock_guard lock(mutex_);
        if (frames_.empty()) return {};
        return {frames_.back(), same_};
    }
    uint64_t grabs() const { return grabs_; }

private:
    void run() {
        std::vector<uint32_t> rgb(size_t(area_.width) * size_t(area_.height));
        const Window root = DefaultRootWindow(display_);
        while (!stop_) {
            if (!XShmGetImage(display_, root, image_, area_.x, area_.y, AllPlanes)) break;
            const auto now = Clock::now();
            for (int y = 0; y < area_.height; ++y)
                for (int x = 0; x < area_.width; ++x) {
                    unsigned long p = XGetPixel(image_, x, y);
                    rgb[size_t(y * area_.width + x)] = uint32_t(p & 0xFFFFFF);
                }
            ++grabs_;
            std::lock_guard lock(mutex_);
            if (!frames_.empty() && frames_.back().rgb == rgb) {
                frames_.back().last = now;
                ++same_;
            } else {
                frames_.push_back(Frame{now, now, rgb});
                same_ = 1;
            }
        }
    }

    ScreenRect area_;
    Display* display_ = nullptr;
    XImage* image_ = nullptr;
    XShmSegmentInfo segment_{};
    bool attached_ = false;
    std::atomic<bool> stop_{false};
    std::atomic<uint64_t> grabs_{0};
    std::mutex mutex_;
    std::vector<Frame> frames_;
    uint64_t same_ = 0;
    std::thread thread_;
};

int luma(uint32_t v) { return (int(v >> 16) * 299 + int(v >> 8 & 0xFF) * 587 + int(v & 0xFF) * 114) / 1000; }

// The suggestion's colour: the commonest colour of the overlay's pixels that is not the field's.
uint32_t greyOf(const Frame& settled, const ScreenRect& area, const Placement& shown) {
    std::map<uint32_t, int> counts;
    for (int y = shown.grey.y; y < shown.grey.maxY(); ++y)
        for (int x = shown.grey.x; x < shown.grey.maxX(); ++x) {
            int ax = x - area.x, ay = y - area.y;
            if (ax < 0 || ay < 0 || ax >= area.width || ay >= area.height) continue;
            ++counts[settled.rgb[size_t(ay * area.width + ax)]];
        }
    std::vector<std::pair<int, uint32_t>> byCount;
    for (auto [colour, n] : counts) byCount.push_back({n, colour});
    std::sort(byCount.rbegin(), byCount.rend());
    // The first is the field's background.
    for (auto [n, colour] : byCount)
        if (luma(colour) < 230 && luma(colour) > 60) return colour;
    return 0x808080;
}

// `twice`: the grey line at two offsets; `underGrey`: the letter just typed under the old grey.
enum class Look { old, fresh, twice, underGrey, other };

const char* nameOf(Look look) {
    switch (look) {
        case Look::old: return "old";
        case Look::fresh: return "new";
        case Look::twice: return "grey twice";
        case Look::underGrey: return "letter under old grey";
        case Look::other: return "other";
    }
    return "?";
}

// Judges the pictures between two settled ones. The old grey's own pixels are those grey before
// the key and not after it (the letter typed, where the host now draws it dark; the old line
// where the new one stands elsewhere); the new grey's own, those grey after and not before; the
// new ink, the pixels dark after and not before (the letter, the caret's new place). Grey where
// neither picture has any is a copy of the line at another offset.
class Judge {
public:
    Judge(const Frame& before, const Frame& after, uint32_t grey) : grey_(grey) {
        const size_t n = before.rgb.size();
        for (size_t i = 0; i < n; ++i) {
            bool ga = isGrey(before.rgb[i]), gb = isGrey(after.rgb[i]);
            if (ga && !gb) oldGrey_.push_back(i);
            if (gb && !ga) newGrey_.push_back(i);
            if (!ga && !gb) elsewhere_.push_back(i);
            if (isDark(after.rgb[i]) && !isDark(before.rgb[i])) newInk_.push_back(i);
        }
    }
    // Whether the key changed the grey text at all (a space typed along changes only the caret).
    bool greyChanged() const { return oldGrey_.size() >= 6 || newGrey_.size() >= 6; }

    Look look(const Frame& f) const {
        const Shares s = shares(f);
        // A line moved by a whole cell of a fixed-width face lands on its own letters but the
        // first; new grey of its own is then only a few pixels at the end, drawn further.
        const bool moved = newGrey_.size() >= std::max<size_t>(10, oldGrey_.size());
        const bool twice = s.stray >= std::max<size_t>(6, oldGrey_.size() * 3 / 10) ||
                           (moved && s.oldGrey >= 0.3 && s.newGrey >= 0.3);
        if (twice) return Look::twice;
        if (s.oldGrey >= 0.3 && s.newInk >= 0.3) return Look::underGrey;
        if (s.newInk >= 0.7 && (oldGrey_.size() < 6 || s.oldGrey < 0.3) && (newGrey_.size() < 6 || s.newGrey >= 0.7))
            return Look::fresh;
        if (s.newInk < 0.3 && (oldGrey_.size() < 6 || s.oldGrey >= 0.7) && (newGrey_.size() < 6 || s.newGrey < 0.3))
            return Look::old;
        return Look::other;
    }
    std::string describe(const Frame& f) const {
        const Shares s = shares(f);
        char text[128];
        std::snprintf(text, sizeof text, "old grey %.2f of %zu, new grey %.2f of %zu, new ink %.2f of %zu, stray grey %zu",
                      s.oldGrey, oldGrey_.size(), s.newGrey, newGrey_.size(), s.newInk, newInk_.size(), s.stray);
        return text;
    }

private:
    struct Shares {
        double oldGrey = 0, newGrey = 0, newInk = 0;
        size_t stray = 0;
    };
    Shares shares(const Frame& f) const {
        Shares s;
        s.oldGrey = share(f, oldGrey_, true);
        s.newGrey = share(f, newGrey_, true);
        s.newInk = share(f, newInk_, false);
        for (size_t i : elsewhere_) s.stray += isGrey(f.rgb[i]);
        return s;
    }
    bool isGrey(uint32_t v) const {
        for (int shift : {0, 8, 16})
            if (std::abs(int(v >> shift & 0xFF) - int(grey_ >> shift & 0xFF)) > 6) return false;
        return true;
    }
    bool isDark(uint32_t v) const { return luma(v) < luma(grey_) - 40; }
    double share(const Frame& f, const std::vector<size_t>& pixels, bool grey) const {
        if (pixels.empty()) return 0;
        size_t n = 0;
        for (size_t i : pixels) n += grey ? isGrey(f.rgb[i]) : isDark(f.rgb[i]);
        return double(n) / double(pixels.size());
    }

    uint32_t grey_;
    std::vector<size_t> oldGrey_, newGrey_, elsewhere_, newInk_;
};

// Mixed pictures are written to $MOXEL_FLICKER_SHOTS when it is set; with MOXEL_FLICKER_ALL set
// too, every picture grabbed while a key is judged.
void savePicture(const Frame& f, const ScreenRect& area, const std::string& name) {
    const char* folder = std::getenv("MOXEL_FLICKER_SHOTS");
    if (!folder || !*folder) return;
    std::ofstream out(std::filesystem::path(folder) / (name + ".ppm"), std::ios::binary);
    out << "P6\n" << area.width << " " << area.height << "\n255\n";
    for (uint32_t v : f.rgb) out.put(char(v >> 16)).put(char(v >> 8 & 0xFF)).put(char(v & 0xFF));
}

bool composited() {
    Display* d = XOpenDisplay(nullptr);
    if (!d) return false;
    std::string name = "_NET_WM_CM_S" + std::to_string(DefaultScreen(d));
    bool owned = XGetSelectionOwner(d, XInternAtom(d, name.c_str(), False)) != None;
    XCloseDisplay(d);
    return owned;
}

class OverlayFlicker : public ::testing::Test {
protected:
    // Waits until the grabbed picture has stopped changing: the same picture in a good run of
    // grabs and through several looks. Nothing when it still changed at the bound.
    static std::optional<Frame> settled(FrameGrabber& grabber, std::chrono::milliseconds limit) {
        const auto deadline = Clock::now() + limit;
        std::vector<uint32_t> last;
        int looks = 0;
        while (Clock::now() < deadline) {
            auto [frame, same] = grabber.newest();
            if (!frame.rgb.empty() && frame.rgb == last && same >= 200) {
                if (++looks >= 6) return frame;
            } else {
                looks = 0;
            }
            last = frame.rgb;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return std::nullopt;
    }

    void typeAlong(const std::string& application) {
        auto app = reach::application(application);
        ASSERT_TRUE(app) << "no application " << application;
        ReachDesk desk(*app);
        // A steady caret: a blinking one would change the pictures by itself.
        std::filesystem::create_directories(desk.folder() / "config" / "gtk-3.0");
        std::ofstream(desk.folder() / "config" / "gtk-3.0" / "settings.ini") << "[Settings]\ngtk-cursor-blink=false\n";
        if (auto problem = desk.start()) FAIL() << *problem << desk.diagnostics();
        ASSERT_FALSE(composited()) << "this case is about a desktop without a compositor";
        ASSERT_TRUE(desk.awaitReady("")) << "the program never showed a suggestion" << desk.diagnostics();
        ASSERT_TRUE(desk.type(typed));
        ASSERT_EQ(desk.textOnce(typed), typed) << desk.diagnostics();
        auto shown = desk.awaitSuggestion();
        ASSERT_TRUE(shown) << "no grey text after the typed words" << desk.diagnostics();

        // The line from a little before the caret to past the grey text's end.
        auto caret = desk.caretBox();
        ASSERT_TRUE(caret);
        const int top = std::min(caret->y, shown->grey.y) - 4;
        const int bottom = std::max(caret->maxY(), shown->grey.maxY()) + 4;
        ScreenRect area{caret->x - 16, top, shown->grey.maxX() + 48 - (caret->x - 16), bottom - top};
        FrameGrabber grabber(area);
        ASSERT_TRUE(grabber.running()) << "no shared-memory grabs on this display";
        auto before = settled(grabber, std::chrono::seconds(10));
        ASSERT_TRUE(before) << "the line never stood still";
        const uint32_t grey = greyOf(*before, area, *shown);

        const std::string along = reply.substr(0, 14);  // " lovely spring"
        std::string expected = typed;
        int twice = 0, underGrey = 0, judged = 0;
        std::string log;
        for (size_t k = 0; k < along.size(); ++k) {
            const std::string letter = along.substr(k, 1);
            grabber.take();
            const auto pressed = Clock::now();
            ASSERT_TRUE(desk.type(letter));
            expected += letter;
            ASSERT_EQ(desk.textOnce(expected), expected) << desk.diagnostics();
            auto after = settled(grabber, std::chrono::seconds(10));
            ASSERT_TRUE(after) << "the line never stood still after '" << letter << "'";
            auto frames = grabber.take();
            Judge judge(*before, *after, grey);
            if (judge.greyChanged()) ++judged;
            std::map<Look, double> ms;
            std::map<Look, int> count;
            for (size_t i = 0; i < frames.size(); ++i) {
                const Look look = judge.look(frames[i]);
                const auto end = i + 1 < frames.size() ? frames[i + 1].first : frames[i].last;
                ms[look] += std::chrono::duration<double, std::milli>(end - frames[i].first).count();
                ++count[look];
                if (look == Look::twice || look == Look::underGrey || std::getenv("MOXEL_FLICKER_ALL"))
                    savePicture(frames[i], area, application + "-" + std::to_string(k) + "-" + std::to_string(i));
            }
            twice += count[Look::twice];
            underGrey += count[Look::underGrey];
            // Times are told, never judged: they say how long a mixed picture stood.
            char line[240];
            std::snprintf(line, sizeof line,
                          "'%s': %zu pictures; grey twice %d (%.1f ms), letter under old grey %d (%.1f ms), other %.1f ms\n",
                          letter.c_str(), frames.size(), count[Look::twice], ms[Look::twice], count[Look::underGrey],
                          ms[Look::underGrey], ms[Look::other]);
            log += line;
            if (count[Look::twice] + count[Look::underGrey] > 0)
                for (const Frame& f : frames) {
                    std::snprintf(line, sizeof line, "    %+.1f ms %s: ", std::chrono::duration<double, std::milli>(f.first - pressed).count(),
                                  nameOf(judge.look(f)));
                    log += line + judge.describe(f) + "\n";
                }
            before = after;
        }
        std::printf("%s: %llu grabs\n%s", application.c_str(), (unsigned long long)grabber.grabs(), log.c_str());
        EXPECT_GE(judged, int(along.size()) / 2) << "the grey text changed with too few keys\n" << log;
        EXPECT_EQ(twice, 0) << "pictures showed the grey line twice, at two offsets\n" << log;
        EXPECT_EQ(underGrey, 0) << "pictures showed the letter just typed under the old grey\n" << log;
    }
};

// A GTK 3 code editor, the GTK 3 plain editor beside it, and a GTK 3 code editor that draws its
// text itself through Scintilla; each on a desktop of its own.
class OverlayFlickerCodeEditor : public OverlayFlicker {};
class OverlayFlickerPlainEditor : public OverlayFlicker {};
class OverlayFlickerScintillaEditor : public OverlayFlicker {};
TEST_F(OverlayFlickerCodeEditor, TypingAlongShowsNoMixedPicture) { typeAlong("gedit"); }
TEST_F(OverlayFlickerPlainEditor, TypingAlongShowsNoMixedPicture) { typeAlong("mousepad"); }
TEST_F(OverlayFlickerScintillaEditor, TypingAlongShowsNoMixedPicture) { typeAlong("geany"); }

}  // namespace
}  // namespace moxel::test::reach

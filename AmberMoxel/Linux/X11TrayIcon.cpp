// The status icon docked in an XEmbed tray: a small window of our own, on a display connection of
// our own, handed to the owner of _NET_SYSTEM_TRAY_S<screen> with SYSTEM_TRAY_REQUEST_DOCK; the
// tray reparents it, maps it and gives it its size. The window draws the icon for that size: on
// the tray's ARGB visual when the tray names one (_NET_SYSTEM_TRAY_VISUAL), else over the tray's
// own background (the window's background is its parent's). Presses are the clicks; the pointer
// resting on it shows the tooltip. Its place on screen is told whenever it changes: the window
// moves inside the tray (an icon came or went beside it), or the tray, or the frame a window
// manager put around the tray, moves (each window between ours and the root is watched for
// that). When the tray goes, the window (handed back to the root by
// the tray's save set) is taken off the screen; a new tray gets a new icon.
#include "Linux/X11Prelude.h"  // first, before X11's macros meet anything (see there)
#include "Linux/X11TrayIcon.h"

#include <QAbstractEventDispatcher>
#include <QCursor>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QPainter>
#include <QPalette>
#include <QPixmap>
#include <QRasterWindow>
#include <QScreen>
#include <QSocketNotifier>
#include <QTimer>
#include <algorithm>
#include <bit>
#include <cctype>
#include <cstdlib>
#include <string>
#include <vector>

#include "Linux/XshmImage.h"

// X11 after ours.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace moxel {

namespace {

constexpr long trayRequestDock = 0;
constexpr long xembedMapped = 1 << 0;
constexpr int trayIconSide = 22;
// The pause of the pointer on the icon before its tooltip shows.
constexpr int trayTipDelayMs = 700;

// A colour channel (0-255) into the bits of `mask`, and back.
unsigned long channelInto(int value, unsigned long mask) {
    if (mask == 0) return 0;
    const int shift = std::countr_zero(mask);
    const unsigned long top = mask >> shift;
    return ((static_cast<unsigned long>(value) * top + 127) / 255) << shift;
}

int channelOf(unsigned long pixel, unsigned long mask) {
    if (mask == 0) return 0;
    const int shift = std::countr_zero(mask);
    const unsigned long top = mask >> shift;
    return int(((pixel & mask) >> shift) * 255 / top);
}

// The tooltip, in the desktop's tooltip colours, beside the pointer.
class TrayTipWindow final : public QRasterWindow {
public:
    TrayTipWindow() {
        setFlags(Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus |
                 Qt::WindowTransparentForInput);
    }

    void showText(const QString& text, const QPoint& pointer) {
        text_ = text;
        QRect area = QRect(pointer, QSize(1, 1));
        if (auto* screen = QGuiApplication::screenAt(pointer)) area = screen->availableGeometry();
        layout_ = layTrayTip(text_, QGuiApplication::font(), pointer, area);
        setGeometry(layout_.frame);
        show();
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        const QPalette palette = QGuiApplication::palette();
        p.fillRect(QRect(QPoint(0, 0), size()), palette.color(QPalette::ToolTipBase));
        p.setPen(palette.color(QPalette::ToolTipText));
        p.drawRect(QRect(0, 0, width() - 1, height() - 1));
        p.setFont(QGuiApplication::font());
        p.drawText(layout_.text, layout_.flags, text_);
    }

private:
    QString text_;
    TrayTipLayout layout_;
};

class X11TrayIcon final : public StatusIcon {
public:
    explicit X11TrayIcon(Display* display) : display_(display), root_(DefaultRootWindow(display)) {
        tipTimer_.setSingleShot(true);
        tipTimer_.setInterval(trayTipDelayMs);
        connect(&tipTimer_, &QTimer::timeout, this, [this] {
            if (!tip_.isEmpty()) tipWindow().showText(tip_, QCursor::pos());
        });
    }

    ~X11TrayIcon() override {
        tipWindow_.reset();
        notifier_.reset();
        if (window_) {
            XErrorTrap trap;
            XDestroyWindow(display_, window_);
            XSync(display_, False);
        }
        if (gc_) XFreeGC(display_, gc_);
        if (colormap_) XFreeColormap(display_, colormap_);
        XCloseDisplay(display_);
    }

    // Asks the tray of the screen to take the icon in; false when no tray owns the selection.
    bool dock() {
        const int screen = DefaultScreen(display_);
        const std::string name = "_NET_SYSTEM_TRAY_S" + std::to_string(screen);
        const Atom selection = XInternAtom(display_, name.c_str(), False);
        XErrorTrap trap;
        XGrabServer(display_);
        manager_ = XGetSelectionOwner(display_, selection);
        // Told when the tray's window goes.
        if (manager_) XSelectInput(display_, manager_, StructureNotifyMask);
        XUngrabServer(display_);
        XSync(display_, False);
        if (!manager_ || trap.errors() > 0) return false;
        chooseVisual(screen);

        XSetWindowAttributes attributes{};
        unsigned long mask = CWEventMask | CWBorderPixel;
        attributes.event_mask = ExposureMask | ButtonPressMask | EnterWindowMask | LeaveWindowMask | StructureNotifyMask;
        attributes.border_pixel = 0;
        if (argb_) {
            attributes.colormap = colormap_;
            attributes.background_pixel = 0;
            mask |= CWColormap | CWBackPixel;
        } else {
            attributes.background_pixmap = ParentRelative;
            mask |= CWBackPixmap;
        }
        window_ = XCreateWindow(display_, root_, 0, 0, trayIconSide, trayIconSide, 0, depth_, InputOutput, visual_,
                                mask, &attributes);
        width_ = height_ = trayIconSide;
        gc_ = XCreateGC(display_, window_, 0, nullptr);
        nameWindow();
        const Atom info = XInternAtom(display_, "_XEMBED_INFO", False);
        const long embedInfo[2] = {0, xembedMapped};
        XChangeProperty(display_, window_, info, info, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(embedInfo), 2);

        XEvent request{};
        request.xclient.type = ClientMessage;
        request.xclient.window = manager_;
        request.xclient.message_type = XInternAtom(display_, "_NET_SYSTEM_TRAY_OPCODE", False);
        request.xclient.format = 32;
        request.xclient.data.l[0] = CurrentTime;
        request.xclient.data.l[1] = trayRequestDock;
        request.xclient.data.l[2] = long(window_);
        XSendEvent(display_, manager_, False, NoEventMask, &request);
        XSync(display_, False);
        if (trap.errors() > 0) return false;

        notifier_ = std::make_unique<QSocketNotifier>(ConnectionNumber(display_), QSocketNotifier::Read);
        connect(notifier_.get(), &QSocketNotifier::activated, this, [this] { readEvents(); });
        // Replies read events into Xlib's queue without the socket telling: the loop looks there
        // before it waits.
        if (auto* dispatcher = QAbstractEventDispatcher::instance())
            connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, this, [this] {
                if (XQLength(display_) > 0) readEvents();
            });
        readEvents();
        return true;
    }

    void setIcon(const QIcon& icon) override {
        icon_ = icon;
        draw();
    }

    void setToolTip(const QString& text) override {
        tip_ = text;
        if (tipWindow_ && tipWindow_->isVisible()) {
            if (tip_.isEmpty()) tipWindow_->hide();
            else tipWindow_->showText(tip_, QCursor::pos());
        }
    }

    QRect geometry() const override {
        if (!window_ || !mapped_ || !embedded_) return {};
        XErrorTrap trap;
        int x = 0, y = 0;
        Window child = 0;
        const bool known = XTranslateCoordinates(display_, window_, root_, 0, 0, &x, &y, &child);
        XSync(display_, False);
        if (!known || trap.errors() > 0) return {};
        const double ratio = qGuiApp ? qGuiApp->devicePixelRatio() : 1.0;
        return QRect(int(x / ratio), int(y / ratio), int(width_ / ratio), int(height_ / ratio));
    }

private:
    void chooseVisual(int screen) {
        visual_ = DefaultVisual(display_, screen);
        depth_ = DefaultDepth(display_, screen);
        const Atom property = XInternAtom(display_, "_NET_SYSTEM_TRAY_VISUAL", False);
        Atom type = 0;
        int format = 0;
        unsigned long count = 0, left = 0;
        unsigned char* data = nullptr;
        if (XGetWindowProperty(display_, manager_, property, 0, 1, False, XA_VISUALID, &type, &format, &count, &left,
                               &data) != Success)
            return;
        VisualID id = 0;
        if (data && type == XA_VISUALID && format == 32 && count == 1) id = VisualID(*reinterpret_cast<unsigned long*>(data));
        if (data) XFree(data);
        if (!id) return;
        XVisualInfo wanted{};
        wanted.visualid = id;
        int found = 0;
        XVisualInfo* info = XGetVisualInfo(display_, VisualIDMask, &wanted, &found);
        if (!info) return;
        // Only the plain 32-bit ARGB layout is drawn straight; anything else over the background.
        if (found > 0 && info->depth == 32 && info->red_mask == 0xff0000 && info->green_mask == 0xff00 &&
            info->blue_mask == 0xff) {
            visual_ = info->visual;
            depth_ = 32;
            colormap_ = XCreateColormap(display_, root_, visual_, AllocNone);
            argb_ = true;
        }
        XFree(info);
    }

    void nameWindow() {
        const QByteArray title = QGuiApplication::applicationDisplayName().toUtf8();
        const QByteArray name = QGuiApplication::applicationName().toUtf8();
        XStoreName(display_, window_, title.constData());
        XClassHint hint{};
        QByteArray className = name;
        if (!className.isEmpty()) className[0] = char(std::toupper(static_cast<unsigned char>(className[0])));
        hint.res_name = const_cast<char*>(name.constData());
        hint.res_class = const_cast<char*>(className.constData());
        XSetClassHint(display_, window_, &hint);
        // The size asked of the tray: a tray that sizes its icons by their hints gives a
        // window of one pixel to an icon with none.
        XSizeHints size{};
        size.flags = PMinSize | PBaseSize;
        size.min_width = size.base_width = trayIconSide;
        size.min_height = size.base_height = trayIconSide;
        XSetWMNormalHints(display_, window_, &size);
    }

    void readEvents() {
        while (XPending(display_) > 0) {
            XEvent event;
            XNextEvent(display_, &event);
            handle(event);
        }
        XFlush(display_);
    }

    void handle(const XEvent& event) {
        switch (event.type) {
        case Expose:
            if (event.xexpose.window == window_ && event.xexpose.count == 0) draw();
            break;
        case ConfigureNotify:
            if (event.xconfigure.window == window_ &&
                (event.xconfigure.width != width_ || event.xconfigure.height != height_)) {
                width_ = event.xconfigure.width;
                height_ = event.xconfigure.height;
                draw();
            }
            // Ours, or a window it stands in, moved or took another size.
            if (event.xconfigure.window == window_ || isAncestor(event.xconfigure.window)) tellPlace();
            break;
        case MapNotify:
            if (event.xmap.window == window_) {
                mapped_ = true;
                draw();
                tellPlace();
            }
            break;
        case UnmapNotify:
            if (event.xunmap.window == window_) mapped_ = false;
            break;
        case ReparentNotify:
            if (event.xreparent.window == window_) {
                embedded_ = event.xreparent.parent != root_;
                watchAncestors();
                // Handed back to the root by a tray that went: off the screen until a tray takes it.
                if (!embedded_) withdraw();
                else tellPlace();
            } else if (isAncestor(event.xreparent.window)) {
                // The tray went into a frame of the window manager's, or out of one.
                watchAncestors();
                tellPlace();
            }
            break;
        case DestroyNotify:
            if (event.xdestroywindow.window == manager_) {
                manager_ = 0;
                withdraw();
            }
            break;
        case ButtonPress:
            if (event.xbutton.window != window_) break;
            hideTip();
            if (event.xbutton.button == Button1) emit pressed(Press::primary);
            else if (event.xbutton.button == Button2) emit pressed(Press::middle);
            else if (event.xbutton.button == Button3) emit pressed(Press::secondary);
            break;
        case EnterNotify:
            if (event.xcrossing.window == window_) tipTimer_.start();
            break;
        case LeaveNotify:
            if (event.xcrossing.window == window_) hideTip();
            break;
        default: break;
        }
    }

    // Asks each window between ours and the root to tell of its moves (on our own connection: the
    // tray's own event masks stay as they are), and stops listening to windows no longer there.
    void watchAncestors() {
        std::vector<Window> chain;
        {
            XErrorTrap trap;
            Window at = window_;
            // A bound against a tree that changes while it is walked.
            for (int depth = 0; embedded_ && depth < 64; ++depth) {
                Window root = 0, parent = 0;
                Window* children = nullptr;
                unsigned int count = 0;
                if (!XQueryTree(display_, at, &root, &parent, &children, &count)) break;
                if (children) XFree(children);
                if (!parent || parent == root) break;
                chain.push_back(parent);
                at = parent;
            }
            for (Window gone : ancestors_)
                if (gone != manager_ && std::find(chain.begin(), chain.end(), gone) == chain.end())
                    XSelectInput(display_, gone, NoEventMask);
            for (Window window : chain) XSelectInput(display_, window, StructureNotifyMask);
            XSync(display_, False);
        }
        ancestors_ = std::move(chain);
    }

    bool isAncestor(Window window) const {
        return std::find(ancestors_.begin(), ancestors_.end(), window) != ancestors_.end();
    }

    // Tells the icon's place when it differs from the one told last.
    void tellPlace() {
        const QRect place = geometry();
        if (place == toldPlace_) return;
        toldPlace_ = place;
        if (!place.isEmpty()) emit moved();
    }

    void withdraw() {
        hideTip();
        XErrorTrap trap;
        XUnmapWindow(display_, window_);
        XSync(display_, False);
        mapped_ = false;
        toldPlace_ = {};
    }

    void hideTip() {
        tipTimer_.stop();
        if (tipWindow_) tipWindow_->hide();
    }

    TrayTipWindow& tipWindow() {
        if (!tipWindow_) tipWindow_ = std::make_unique<TrayTipWindow>();
        return *tipWindow_;
    }

    // The icon's picture for the window's size, centred, over the background.
    void draw() {
        if (!window_ || !mapped_ || width_ <= 0 || height_ <= 0) return;
        const int side = std::min(width_, height_);
        QImage picture(width_, height_, QImage::Format_ARGB32_Premultiplied);
        picture.fill(Qt::transparent);
        {
            QPainter p(&picture);
            p.setRenderHint(QPainter::SmoothPixmapTransform);
            QImage image = icon_.pixmap(QSize(side, side)).toImage();
            if (!image.isNull()) {
                if (image.width() > side || image.height() > side)
                    image = image.scaled(side, side, Qt::KeepAspectRatio, Qt::SmoothTransformation);
                p.drawImage((width_ - image.width()) / 2, (height_ - image.height()) / 2, image);
            }
        }
        XErrorTrap trap;
        XImage* out = nullptr;
        if (argb_) {
            out = XCreateImage(display_, visual_, 32, ZPixmap, 0, nullptr, width_, height_, 32, 0);
            if (out) out->data = static_cast<char*>(std::malloc(std::size_t(out->bytes_per_line) * height_));
            if (out && out->data)
                for (int y = 0; y < height_; ++y) {
                    const auto* row = reinterpret_cast<const QRgb*>(picture.constScanLine(y));
                    for (int x = 0; x < width_; ++x) XPutPixel(out, x, y, row[x]);
                }
        } else {
            // The tray's background as the window shows it, with the picture laid over it.
            XClearWindow(display_, window_);
            QImage composed(width_, height_, QImage::Format_RGB32);
            composed.fill(QGuiApplication::palette().color(QPalette::Window));
            if (XImage* under = XGetImage(display_, window_, 0, 0, width_, height_, AllPlanes, ZPixmap)) {
                for (int y = 0; y < height_; ++y) {
                    auto* row = reinterpret_cast<QRgb*>(composed.scanLine(y));
                    for (int x = 0; x < width_; ++x) {
                        const unsigned long pixel = XGetPixel(under, x, y);
                        row[x] = qRgb(channelOf(pixel, under->red_mask), channelOf(pixel, under->green_mask),
                                      channelOf(pixel, under->blue_mask));
                    }
                }
                XDestroyImage(under);
            }
            {
                QPainter p(&composed);
                p.drawImage(0, 0, picture);
            }
            out = XCreateImage(display_, visual_, depth_, ZPixmap, 0, nullptr, width_, height_, 32, 0);
            if (out) out->data = static_cast<char*>(std::malloc(std::size_t(out->bytes_per_line) * height_));
            if (out && out->data) {
                const unsigned long red = visual_->red_mask, green = visual_->green_mask, blue = visual_->blue_mask;
                for (int y = 0; y < height_; ++y) {
                    const auto* row = reinterpret_cast<const QRgb*>(composed.constScanLine(y));
                    for (int x = 0; x < width_; ++x)
                        XPutPixel(out, x, y,
                                  channelInto(qRed(row[x]), red) | channelInto(qGreen(row[x]), green) |
                                      channelInto(qBlue(row[x]), blue));
                }
            }
        }
        if (out && out->data) XPutImage(display_, window_, gc_, out, 0, 0, 0, 0, width_, height_);
        if (out) XDestroyImage(out);
        XSync(display_, False);
    }

    Display* display_;
    Window root_;
    Window manager_ = 0;
    Window window_ = 0;
    GC gc_ = nullptr;
    Visual* visual_ = nullptr;
    int depth_ = 0;
    Colormap colormap_ = 0;
    bool argb_ = false;
    bool mapped_ = false;
    bool embedded_ = false;
    int width_ = 0;
    int height_ = 0;
    QIcon icon_;
    QString tip_;
    QTimer tipTimer_;
    std::unique_ptr<TrayTipWindow> tipWindow_;
    std::unique_ptr<QSocketNotifier> notifier_;
    // The windows between ours and the root, nearest first, and the place told last.
    std::vector<Window> ancestors_;
    QRect toldPlace_;
};

}  // namespace

TrayTipLayout layTrayTip(const QString& text, const QFont& font, QPoint pointer, QRect area) {
    constexpr int margin = 4;
    const QFontMetrics metrics(font);
    // A line of about sixty characters reads at a glance; a narrow screen narrows it.
    const int reading = metrics.averageCharWidth() * 60;
    const int room = std::max(metrics.averageCharWidth() * 8, area.width() - 2 * margin - 2);
    const int line = std::min(reading, room);
    int flags = Qt::AlignLeft | Qt::AlignTop;
    if (metrics.horizontalAdvance(text) > line) {
        int widestWord = 0;
        for (const QString& word : text.split(QLatin1Char(' '), Qt::SkipEmptyParts))
            widestWord = std::max(widestWord, metrics.horizontalAdvance(word));
        flags |= widestWord > line ? Qt::TextWrapAnywhere : Qt::TextWordWrap;
    }
    QSize textSize = metrics.boundingRect(QRect(0, 0, line, 1 << 20), flags, text).size();
    textSize.setWidth(std::min(textSize.width(), line));
    const QSize size(textSize.width() + 2 * margin + 2, textSize.height() + 2 * margin);
    // Under the pointer, or over it at the foot of the screen; inside the screen.
    QPoint at(pointer.x() + 2, pointer.y() + 20);
    if (at.y() + size.height() > area.bottom()) at.setY(pointer.y() - size.height() - 4);
    at.setX(std::clamp(at.x(), area.left(), std::max(area.left(), area.right() + 1 - size.width())));
    at.setY(std::max(at.y(), area.top()));
    return {QRect(at, size), QRect(margin + 1, margin, textSize.width(), textSize.height()), flags};
}

std::unique_ptr<StatusIcon> makeX11TrayIcon() {
    if (!qGuiApp || QGuiApplication::platformName() != QLatin1String("xcb")) return nullptr;
    Display* display = XOpenDisplay(nullptr);
    if (!display) return nullptr;
    auto icon = std::make_unique<X11TrayIcon>(display);
    if (!icon->dock()) return nullptr;
    return icon;
}

}  // namespace moxel

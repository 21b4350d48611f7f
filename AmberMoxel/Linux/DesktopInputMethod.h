#pragma once
// Whether the desktop's input method framework holds the keys typed: an input method (a
// Japanese, Chinese or Korean engine, a transliteration) composes the text in the application
// and commits it there itself, so nothing of ours may read the half-made text or type into it.
// A plain keyboard layout holds nothing. Asked of Fcitx 5 on the session bus and of IBus on its
// own bus (IBUS_ADDRESS, else the address file the daemon writes for this display); a desktop
// without either holds nothing. Any thread; every question is bounded by a short time limit,
// and a framework that does not answer in time is left alone for a while.
#include <chrono>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

typedef struct _GDBusConnection GDBusConnection;

namespace moxel {

class DesktopInputMethod {
public:
    DesktopInputMethod();
    ~DesktopInputMethod();
    DesktopInputMethod(const DesktopInputMethod&) = delete;
    DesktopInputMethod& operator=(const DesktopInputMethod&) = delete;

    // An input method, not a keyboard layout, takes the keys typed now.
    bool requiresHostControl();

    // The names each framework gives its plain keyboard layouts.
    static bool isFcitxLayout(const std::string& inputMethod);  // "keyboard-us", "keyboard-de-nodeadkeys"
    static bool isIBusLayout(const std::string& engine);        // "xkb:us::eng"

    // Where IBus listens for this display: IBUS_ADDRESS, else the IBUS_ADDRESS line of the file
    // `folder`/<machine id>-<host or "unix">-<display number> (`folder` is the user's
    // configuration folder's "ibus/bus").
    static std::optional<std::string> ibusAddress();

private:
    std::optional<std::string> fcitxInputMethod();
    std::optional<std::string> ibusEngine();
    bool restingAfterSilence(std::chrono::steady_clock::time_point& until);

    std::mutex mutex_;
    GDBusConnection* session_ = nullptr;
    GDBusConnection* ibus_ = nullptr;
    std::string ibusAt_;  // the address `ibus_` was opened on
    std::chrono::steady_clock::time_point fcitxQuietUntil_{}, ibusQuietUntil_{};
};

}  // namespace moxel

#pragma once
// The session's accessibility bus over D-Bus (GDBus, in Linux/GDBusA11yBus.cpp): whether it is
// reachable, whether toolkit accessibility is switched on (org.a11y.Status "IsEnabled", the
// desktop's "toolkit-accessibility" setting where it exists), switching it, and a real read of
// the desktop's accessible children. Every call opens its own private connection, so any thread
// may call, and a bus that restarts is found again.
#include <optional>
#include <string>

namespace moxel::A11yBus {

// The accessibility bus's address (org.a11y.Bus GetAddress), or nothing when the session bus
// or the bus launcher does not answer within `timeoutMs`.
std::optional<std::string> address(int timeoutMs);
// org.a11y.Status "IsEnabled", or nothing when it cannot be read.
std::optional<bool> isEnabled(int timeoutMs);
// org.gnome.desktop.interface "toolkit-accessibility", or nothing where the setting is absent.
std::optional<bool> toolkitAccessibility();
// Switched on for the session: "IsEnabled" where it can be read, else the desktop setting.
bool switchedOn(int timeoutMs);
// Sets "IsEnabled" (and the desktop setting where present); answers whether the bus took it.
bool setEnabled(bool on, int timeoutMs);

enum class Probe { allowed, denied, unavailable };
// Reads the desktop's accessible children on the accessibility bus within `timeoutMs`:
// `allowed` when they come back; `denied` when the bus is unreachable or accessibility is
// switched off for the session; `unavailable` for a slow or odd answer.
Probe probeDesktop(int timeoutMs);

// Whether a notification server owns org.freedesktop.Notifications on the session bus.
bool notificationServerPresent(int timeoutMs);
// Asks the file manager to show `path` selected (org.freedesktop.FileManager1); true when sent.
bool showInFileManager(const std::string& path, int timeoutMs);

}  // namespace moxel::A11yBus

#pragma once
// What the app model needs of the desktop it runs on: its own process, the beep, the system
// activity that keeps it awake while the user types, the Globe key's usage, the login item, the
// desktop's own typing and spelling aids, key monitors on its own windows, the wall clock, the
// clipboard and the desktop's light or dark look.
// StandardDesktop (App/Ports) is the desktop's own; the shell and tests derive from it to replace
// a piece.
//
// Main thread only.
#include <functional>
#include <optional>
#include <string>

#include "Keyboard/ShowKeyWords.h"
#include "Keys/KeyEvent.h"
#include "Pipeline/ClipboardContext.h"

namespace moxel {

class AppDesktop {
public:
    virtual ~AppDesktop() = default;

    virtual int ownPID() = 0;
    virtual void beep() = 0;
    // Keeps the system from idling while the user types in another application (or lets it).
    virtual void setTypingActivity(bool wanted) = 0;
    virtual FnUsage fnUsage() = 0;
    virtual bool loginItemEnabled() = 0;
    // Registers (true) or unregisters the login item; answers the failure's description.
    virtual std::optional<std::string> registerLoginItem(bool on) = 0;
    // The desktop's inline typing aids and spelling correction, by settings key.
    virtual std::optional<bool> readSystemTyping(const std::string& key) = 0;
    virtual void writeSystemTyping(const std::string& key, std::optional<bool> value) = 0;
    virtual std::optional<bool> readSystemSpelling(const std::string& key) = 0;
    virtual void writeSystemSpelling(const std::string& key, std::optional<bool> value) = 0;
    // A monitor of key downs in the application's own windows: the handler answers true to
    // swallow. Answers an identifier for removal.
    virtual int installKeyMonitor(std::function<bool(const KeyEvent&)> handler) = 0;
    virtual void removeKeyMonitor(int id) = 0;
    // Seconds since 1970.
    virtual double now() = 0;
    // What the clipboard holds now (its text and the types it offers), or nothing.
    virtual std::optional<ClipboardContents> readClipboard() = 0;
    // The desktop shows applications dark (its own choice, whatever this application's look).
    virtual bool systemIsDark() = 0;
};

}  // namespace moxel

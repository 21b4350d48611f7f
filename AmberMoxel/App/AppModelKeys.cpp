// The recorded keys: accept keys, the selection shortcut, the show key and their recording.
#include <algorithm>

#include <QString>

#include "App/AppDesktop.h"
#include "App/AppModel.h"
#include "App/AppModelPrivate.h"
#include "App/Ports/OverlayDisplay.h"
#include "Settings/AppSettings.h"

namespace moxel {

namespace {

// Modifiers must match exactly, so the same key code with and without Shift counts as two
// different keys.
bool sameKey(uint16_t codeA, KeyFlags modsA, uint16_t codeB, KeyFlags modsB) {
    return codeA == codeB && modsA == modsB;
}

}  // namespace

void AppModel::setWordAccept(AcceptKey value) {
    if (d_->settings_->setWordAccept(std::move(value))) applyKeyHelp();
}

void AppModel::setAllAccept(AcceptKey value) {
    if (d_->settings_->setAllAccept(std::move(value))) applyKeyHelp();
}

void AppModel::setSelectionShortcut(KeyShortcut value) { d_->settings_->setSelectionShortcut(std::move(value)); }

void AppModel::setShowKey(ShowKey value) {
    // The watcher takes key and delay together, so a change to either passes both. The key is read
    // back through showKey() because value has been moved from.
    if (d_->settings_->setShowKey(std::move(value))) d_->holdWatcher_->configure(showKey(), showDelay());
}

void AppModel::setShowDelay(ShowDelay value) {
    if (d_->settings_->setShowDelay(value)) d_->holdWatcher_->configure(showKey(), showDelay());
}

// Three answers: true takes the whole suggestion, false takes one word, and nullopt means the key
// is neither, so callers must not treat an empty result as false. One extra modifier in flags is
// enough for a miss.
std::optional<bool> AppModel::acceptsAll(int64_t keyCode, uint64_t flags) const {
    if (keyCode == allAccept().keyCode && flags == allAccept().modifiers) return true;
    if (keyCode == wordAccept().keyCode && flags == wordAccept().modifiers) return false;
    return std::nullopt;
}

// Returns false and changes nothing when the key is already the show chord or the other accept
// key. Recording the key this setting already has is allowed, since only the other one is
// compared.
bool AppModel::takeAcceptKey(const AcceptKey& key, bool all) {
    if (showKey().isChord() && sameKey(showKey().chord.keyCode, showKey().chord.modifiers, key.keyCode, key.modifiers))
        return false;
    const AcceptKey& other = all ? wordAccept() : allAccept();
    if (sameKey(other.keyCode, other.modifiers, key.keyCode, key.modifiers)) return false;
    if (all) setAllAccept(key);
    else setWordAccept(key);
    return true;
}

bool AppModel::takenByAnotherKey(const KeyShortcut& shortcut) const {
    if (shortcut == selectionShortcut()) return true;
    return sameKey(shortcut.keyCode, shortcut.modifiers, wordAccept().keyCode, wordAccept().modifiers) ||
           sameKey(shortcut.keyCode, shortcut.modifiers, allAccept().keyCode, allAccept().modifiers);
}

void AppModel::recordShortcut(ShortcutCapture which) {
    // Copied before the stop below clears it. Asking again for the kind being recorded therefore
    // just ends the recording, while asking for another kind ends the old one and starts anew.
    auto noted = d_->recordingShortcut_;
    stopRecordingShortcut();
    if (noted == which) return;
    d_->recordingShortcut_ = which;
    emit recordingChanged();
    d_->showCapture_ = ShowKeyCapture{};
    std::weak_ptr<bool> alive = d_->alive_;
    d_->shortcutMonitor_ = d_->desktop_->installKeyMonitor([this, alive, which](const KeyEvent& event) {
        auto lock = alive.lock();
        if (!lock || !*lock) return false;
        return handleRecordingEvent(which, event);
    });
}

// Does nothing when no recording runs, and the signal goes out only if one was under way.
void AppModel::stopRecordingShortcut() {
    if (d_->shortcutMonitor_) d_->desktop_->removeKeyMonitor(*d_->shortcutMonitor_);
    d_->shortcutMonitor_.reset();
    if (d_->recordingShortcut_) {
        d_->recordingShortcut_.reset();
        emit recordingChanged();
    }
}

// Returns true when the event is used up here. Modifier changes and key releases pass through.
bool AppModel::handleRecordingEvent(ShortcutCapture which, const KeyEvent& event) {
    if (event.type == KeyEvent::Type::flagsChanged) {
        if (which == ShortcutCapture::show) {
            if (auto key = d_->showCapture_.modifiers(ShowKey::down(event.flags))) {
                setShowKey(*key);
                stopRecordingShortcut();
            }
        }
        return false;
    }
    if (event.type != KeyEvent::Type::keyDown) return false;
    // Tested before the kinds are told apart, so Escape ends any recording with the setting
    // unchanged and can't itself be recorded, whatever modifiers are held.
    if (event.keyCode == KeyCode::escape) {
        stopRecordingShortcut();
        return true;
    }
    switch (which) {
    case ShortcutCapture::word:
    case ShortcutCapture::all: {
        auto key = AcceptKey::fromEvent(event);
        // A refused key only beeps; recording goes on until a usable key or Escape.
        if (key && takeAcceptKey(*key, which == ShortcutCapture::all)) stopRecordingShortcut();
        else d_->desktop_->beep();
        break;
    }
    case ShortcutCapture::selection: {
        KeyFlags m = event.flags;
        std::string c = QString::fromStdString(event.charactersIgnoringModifiers).toUpper().toStdString();
        QString qc = QString::fromStdString(c);
        // Counted in code points after upper-casing: "c" becomes "C" and passes, while "ß" becomes
        // "SS", two scalars, and is refused.
        auto scalars = qc.toUcs4();
        bool accepted = (m & KeyFlag::controlOptionOrCommand) != 0 && scalars.size() == 1;
        for (char32_t u : scalars)
            if (u <= 0x20 || u == 0x7F || (u >= 0xF700 && u <= 0xF8FF)) accepted = false;
        // Shift is outside this mask, so a reserved letter is refused with Command+Shift as well
        // as with Command alone. Adding Control or Option skips the check.
        if (accepted && (m & KeyFlag::controlOptionOrCommand) == KeyFlag::command) {
            const auto& reserved = KeyShortcut::reserved();
            if (std::find(reserved.begin(), reserved.end(), c) != reserved.end()) accepted = false;
        }
        // ownKeyDown reduces the flags of a pressed key in the same way before comparing, so the
        // stored modifiers must be in this form to match.
        KeyFlags kept = KeyFlag::set(m);
        // A key the tap could never take (no code of its own, as é on some layouts), or one the
        // stored setting would not load again.
        if (accepted && KeyShortcut::refused(event.keyCode, kept, c)) accepted = false;
        if (accepted && showKey().isChord() && sameKey(showKey().chord.keyCode, showKey().chord.modifiers, event.keyCode, kept))
            accepted = false;
        if (accepted) {
            setSelectionShortcut(KeyShortcut(event.keyCode, kept, c));
            stopRecordingShortcut();
        } else {
            d_->desktop_->beep();
        }
        break;
    }
    case ShortcutCapture::show: {
        // Set before the chord is judged, so even a refused chord is noted for the modifier
        // changes that follow.
        d_->showCapture_.keyed = true;
        auto shortcut = KeyShortcut::fromHeldKeyEvent(event);
        if (!shortcut || takenByAnotherKey(*shortcut)) {
            d_->desktop_->beep();
        } else {
            setShowKey(ShowKey::ofChord(*shortcut));
            stopRecordingShortcut();
        }
        break;
    }
    }
    // Refused keys are used up too, so nothing pressed while recording acts on the window.
    return true;
}

void AppModel::applyKeyHelp() {
    if (d_->display_) d_->display_->applyKeyHelp();
}

void AppModel::refreshFnUsage() {
    FnUsage usage = d_->desktop_->fnUsage();
    if (usage != d_->fnUsage_) {
        d_->fnUsage_ = usage;
        emit fnUsageChanged();
    }
}

}  // namespace moxel

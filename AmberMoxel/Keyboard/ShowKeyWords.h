#pragma once
// Choosing the show key by pressing it, and the sentences that say what it will do, naming keys
// in words as Linux keyboards label them ("Ctrl", "Fn"), never by a glyph.
#include <functional>
#include <optional>
#include <string>

#include "Keys/ShowKey.h"

namespace moxel {

struct ShowKeyCapture {
    ShowKey::Modifiers peak;
    bool keyed = false;  // a key that is not a modifier went down during the press

    // Given the modifiers now down: the show key once every modifier is released, or nothing.
    std::optional<ShowKey> modifiers(ShowKey::Modifiers down);
};

// What the desktop itself does with the Globe (Fn) key.
enum class FnUsage { doNothing, changeInputSource, emoji, dictation, unknown };

namespace FnUsages {
// The usage of a stored setting value: 0 to 3 give the matching case, anything else `unknown`.
FnUsage fromSetting(const std::optional<long long>& value);
// The desktop's current Globe-key usage. X11 desktops give the Fn key no action of their
// own (it rarely reaches them at all), so this answers `doNothing`.
FnUsage read();
}  // namespace FnUsages

struct ShowKeyWords {
    ShowKey key = ShowKey::standard();
    ShowDelay delay = ShowDelay::half;
    FnUsage fnUsage = FnUsage::unknown;
    bool globeSeen = false;

    std::optional<std::string> note() const;
    std::string quickPress() const;
    bool warns() const;

private:
    bool isGlobeKey() const;
    bool delayed() const { return delay != ShowDelay::immediately; }
};

}  // namespace moxel

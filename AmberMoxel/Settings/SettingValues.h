#pragma once
// The value types of the user's settings and their defaults.
#include <optional>
#include <string>
#include <vector>

#include "Keys/AcceptKey.h"
#include "Routes/MainTab.h"

namespace moxel {

// The grey text's colour: sRGB components in 0...1, opacity 1.
struct SuggestionColor {
    double red = 0, green = 0, blue = 0;
    bool operator==(const SuggestionColor&) const = default;
};

enum class SuggestionPhrase { three = 3, four = 4, five = 5, six = 6, paragraph = 0 };
enum class SuggestionContext { one, two, three, five, page };
const char* rawValue(SuggestionContext context);

// The main window's tab shown first.
MainTab defaultMainTab();  // write

// The default accept keys and selection shortcut.
AcceptKey defaultWordAccept();
AcceptKey defaultAllAccept();
KeyShortcut defaultSelectionShortcut();

// The standard writing tones followed by the user's own, without repeats.
std::vector<std::string> writingTones(const std::vector<std::string>& custom);

}  // namespace moxel

#pragma once
// Turning the font names met in host applications into family names that can be loaded:
// installed families, or web font families that the system knows to exist.
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace moxel {

namespace FontNames {

using Families = std::set<std::string>;

// A host's font name with a trailing label in parentheses removed ("Menlo (Monospace)" → "Menlo";
// "Default (Helvetica Neue)" → "Helvetica Neue").
std::string clean(std::string_view name);

// Installed, or a known web font family. Names are compared exactly.
bool isFamily(const std::string& name, const Families& installed);

// The known web font families: the shipped list unless replaced.
Families googleFamilies();
void setGoogleFamilies(Families families);
void useShippedGoogleFamilies();

// The family that the text of a font control names, or nothing. `labeledFont`: the control's
// label says it names a font.
std::optional<std::string> family(std::string_view text, const Families& installed, bool labeledFont);

// The names of a style sheet's font family list, unquoted, in order.
std::vector<std::string> cssFamilies(std::string_view value);

// The known family that a font file belongs to ("Inter-Bold.ttf" → "Inter"), or nothing.
std::optional<std::string> family(std::string_view fileName, const std::vector<std::string>& known);

// The address of a web font family's style sheet, optionally with italic and bold.
std::optional<std::string> googleCSSAddress(std::string_view family, bool axes);

}  // namespace FontNames

namespace GoogleFontFamilies {

// The shipped family names, made once.
const std::set<std::string>& shipped();
// The names of a list text: one a line; "#" lines, blank lines and lines over 80 characters dropped.
std::vector<std::string> parse(std::string_view text);
// The shipped list text.
const char* shippedText();

}  // namespace GoogleFontFamilies

}  // namespace moxel

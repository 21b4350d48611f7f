#pragma once
// Whether a host read from the screen draws its typed text in a face whose characters are all
// one width (a terminal's), told from how far its caret moves for the keys typed: in such a
// face an "i" moves it as far as an "m", in any other the moves follow the letters' widths.
// The grey text is then drawn in a face of the same kind. Main thread.
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace moxel {

class TypedPitch {
public:
    // `width` measures a text in a face of varying widths (any size: only ratios count); the
    // program's system face when none is given.
    explicit TypedPitch(std::function<double(const std::string&)> width = {});

    // The caret was found at screen x `caretX` on the line whose top is `lineTop` (screen
    // points, the line `lineHeight` tall) once `typed` had been typed since the field's caret
    // was last put somewhere.
    void caretAt(const std::string& typed, double caretX, double lineTop, double lineHeight);
    // The caret was put somewhere else in the same field: the moves seen still count.
    void caretMoved() { last_.reset(); }
    // Another field: nothing seen counts.
    void forget();

    // One width for all, widths that vary, or nothing while the moves seen cannot tell (no two
    // of them over characters of clearly different widths).
    std::optional<bool> fixedPitch() const;

private:
    struct Mark {
        std::string typed;
        double x = 0, top = 0;
    };
    struct Step {
        double advance = 0;    // the caret's move per character, screen points
        double reference = 0;  // the same characters' width per character in the varying face
    };
    std::function<double(const std::string&)> width_;
    std::optional<Mark> last_;
    std::vector<Step> steps_;
};

}  // namespace moxel

#pragma once
// Reads a captured frame as text: the caret's line up to the caret and the lines above it, in
// screen points; and which part of a recognised line stood there before the user typed.
// Stateless; any thread (recognition blocks).
#include <optional>
#include <string>
#include <vector>

#include "Geometry/Geometry.h"
#include "Geometry/ScreenFrame.h"
#include "Screen/TextRecognition.h"

namespace moxel {

class ScreenText {
public:
    struct Reading {
        std::vector<std::string> above;  // top to bottom, at most 12
        std::string line;                // the caret line before the caret
        Rect lineBounds;
        bool operator==(const Reading&) const = default;
    };
    static constexpr size_t aboveLimit = 12;

    static std::optional<Reading> read(TextRecognition& recognition, const ScreenFrame& frame, const Rect& caret,
                                       std::optional<double> lineStart, std::stop_token stop = {});
    // The reading from recognised lines whose boxes are in screen points.
    static std::optional<Reading> arrange(const std::vector<TextRecognition::Line>& lines, const Rect& caret);
    // The frame with the caret's stroke painted over by the pixels two columns right of it.
    static ScreenFrame blanked(ScreenFrame frame, const Rect& caret);
    // The part of `line` that was there before `typed` was typed.
    static std::string existing(const std::string& line, const std::string& typed);
};

}  // namespace moxel

#pragma once
// Text recognition of an image: the lines of text it shows, each with its box normalised to the
// image (0 to 1, origin at the top left). Blocking; any thread; one recognition at a time per
// object (calls are serialised inside).
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

#include "Geometry/Geometry.h"
#include "Geometry/ScreenFrame.h"

namespace moxel {

class TextRecognition {
public:
    struct Line {
        std::string text;
        Rect box;  // normalised, top-left origin
        bool operator==(const Line&) const = default;
    };
    virtual ~TextRecognition() = default;
    // The recognised lines in reading order; nothing when recognition failed or `stop` was
    // requested (a recognition under way ends early).
    virtual std::optional<std::vector<Line>> recognise(const ScreenFrame& image, std::stop_token stop = {}) = 0;
};

// Tesseract with the English data, started on first use (a recognition that cannot start fails).
std::shared_ptr<TextRecognition> makeTesseractTextRecognition();

}  // namespace moxel

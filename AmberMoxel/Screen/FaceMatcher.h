#pragma once
// Finding the face, size and baseline a host drew its text in, from the ink of the words just
// typed in a capture of the screen.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QFont>

#include "Screen/Geometry.h"
#include "Screen/ScreenFrame.h"

namespace moxel {

struct FaceQuery {
    std::shared_ptr<const ScreenFrame> frame;
    std::string tail;             // the typed text whose ink is compared
    Rect tailBounds;              // where that text lies (top-left points)
    double caretX = 0;
    std::optional<Rect> clip;     // the field's frame
    std::optional<QFont> only;    // a face to try alone
    bool inkLeft = false;
    std::optional<double> reportedSize;
    bool unknown = false;         // nothing is known of the host's face
    std::vector<QFont> evidence;  // faces the host is known to use
    std::optional<bool> fixedPitch;
    double penSearch = 0;         // points the pen position may be off
};

struct FaceMatch {
    QFont font;                 // the matched face at the matched size
    double baseline = 0;        // the candidate's baseline (top-left y)
    double inkBaseline = 0;     // the baseline found in the ink
    double score = 0;           // at most 1, higher is better
    double backgroundLuma = 1;  // 0 black to 1 white
    double penShift = 0;        // points between the ink's start and the tail rectangle
};

class FaceMatching {
public:
    virtual ~FaceMatching() = default;
    // Nothing when no candidate could be rendered or compared.
    virtual std::optional<FaceMatch> match(const FaceQuery& query) = 0;
};

namespace FaceMatcher {
// The matcher in use (rendering candidates with Qt unless replaced).
std::shared_ptr<FaceMatching> shared();
void setShared(std::shared_ptr<FaceMatching> matcher);
std::shared_ptr<FaceMatching> makeRendering();
}  // namespace FaceMatcher

}  // namespace moxel

#pragma once
// Finding the face, size and baseline a host drew its text in, from the ink of the words just
// typed in a capture of the screen.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QFont>

#include "Geometry/Geometry.h"
#include "Geometry/ScreenFrame.h"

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

// Ratios between a reported size and the size on screen, in the order they are tried.
extern const std::vector<double> zoomSteps;
// Families whose style is distinctive: a small penalty, and never taken on score alone when
// nothing is known of the host's face.
extern const std::vector<std::string> stylised;
// The families whose regular members make up the candidate pool after the system faces.
extern const std::vector<std::string> families;

// The candidate faces at 100 points: the system faces, then the members of the installed
// listed families; one entry a face name. Built once (under a lock) and kept until `dropFaces`.
std::vector<QFont> faces();
// Forgets the pool, so that faces registered since join it on the next `faces()`.
void dropFaces();
// The usable members of an installed family at 100 points: weights regular to extra bold,
// italics kept, narrow, wide and decorated members left out.
std::vector<QFont> members(const std::string& family);
// The face of that name (`Faces::name`) at 100 points, or nothing.
std::optional<QFont> face(const std::string& name);
// The font has glyphs for the text's ASCII letters and digits (true when there are none).
bool draws(const std::string& text, const QFont& font);
bool same(const QFont& a, const QFont& b);
// One of the system's own text or fixed-pitch faces.
bool isSystem(const QFont& font);
// The text's advance on one line, points.
double advance(const std::string& text, const QFont& font);
// The style penalty of a face: negative for the system faces, positive for slanted, heavy and
// stylised ones.
double prior(const QFont& font);
// The face's letters carry serifs, as its family's name tells (a "Serif", a Roman, a Times and
// the common book faces).
bool isSerif(const QFont& font);

// The kind of face typed ink is set in: serif or sans-serif, and the installed plain face of
// that kind that fits the ink best (at 100 points).
struct InkKind {
    bool serif = false;
    QFont face;
};
// The query's tail fitted in the upright regular members of the pool of each kind: the kind
// whose best one fits clearly better. Nothing without ink, without faces of both kinds, or
// when neither kind stands out.
std::optional<InkKind> inkKind(const FaceQuery& query);

// `size` moved onto the nearest zoom step of `reported` when it lies within 6% (in log terms).
double snap(double size, double reported);
}  // namespace FaceMatcher

}  // namespace moxel

#pragma once
// How the grey suggestion must look to sit in the host's text, and the exact place, font,
// colour and clip the overlay draws it with.
#include <memory>
#include <optional>

#include <QColor>
#include <QFont>

#include "Accessibility/FieldSnapshot.h"
#include "Screen/HostHints.h"
#include "Screen/Screens.h"

namespace moxel {

class TextRecognition;

struct SuggestionRenderPlan {
    double x = 0;         // where the first glyph starts
    double baseline = 0;  // y of the text baseline, on the device pixel grid
    QFont font;
    QColor color;
    std::optional<double> clipMaxX;  // nothing is drawn right of it
    std::optional<double> backgroundLuma;
};

struct SuggestionStyle {
    QFont font;
    double baselineOffset = 0;  // from the caret's top down to the baseline
    QColor color;
    bool measured = false;      // from the screen rather than estimated
    double xShift = 0;          // added to the caret's x for estimated geometry
    std::optional<double> backgroundLuma;

    // The grey of a measured style over a background of that brightness, and of an estimate.
    static QColor measuredGrey(double backgroundLuma);
    static QColor estimatedGrey();

    // The style matched against the ink of the typed tail, else read from recognised text,
    // else nothing; on a canvas, fitted to its character cells, and a serif face for serif ink
    // where no one names the face. Runs off the main thread; may forget or record the
    // application's faces.
    static std::optional<SuggestionStyle> measure(const FieldSnapshot& snapshot, std::shared_ptr<const ScreenFrame> frame,
                                                  const HostHints& hints);
    // The same, as matched against the ink alone.
    static std::optional<SuggestionStyle> measureInk(const FieldSnapshot& snapshot, std::shared_ptr<const ScreenFrame> frame,
                                                     const HostHints& hints);
    static std::optional<SuggestionStyle> measureTail(const FieldSnapshot& snapshot,
                                                      std::shared_ptr<const ScreenFrame> frame, const HostHints& hints);
    // Canvas fields that name an installed font: the face matched against the line read from
    // the frame by text recognition. Nothing without a recogniser (see `setTextRecognition`).
    static std::optional<SuggestionStyle> recognizedStyle(const FieldSnapshot& snapshot,
                                                          std::shared_ptr<const ScreenFrame> frame);
    // The recogniser the measurements read screen text with (none: no text is read). Set by
    // the composition root; any thread.
    static void setTextRecognition(std::shared_ptr<TextRecognition> recognition);
    static std::shared_ptr<TextRecognition> textRecognition();
    // From what the accessibility interface reports; on a canvas whose face no one names, in
    // the face last measured there.
    static std::optional<SuggestionStyle> estimate(const FieldSnapshot& snapshot);
    // Forgets the faces measured on canvases and the cells they were seen on.
    static void forgetCanvasFaces();
    // The estimate only when the caret's height agrees with its font.
    static std::optional<SuggestionStyle> confirmedEstimate(const FieldSnapshot& snapshot);

    // The face for text on a grid of character cells `cell` points wide: `font` when its
    // characters are all one width, else the system's fixed-pitch face at the size whose
    // characters are about a cell wide; spaced so that every character takes exactly a cell.
    static QFont onCells(const QFont& font, double cell);

    SuggestionRenderPlan plan(const FieldSnapshot& snapshot, const Screens& screens) const;
    SuggestionRenderPlan plan(const FieldSnapshot& snapshot) const { return plan(snapshot, *Screens::qt()); }
    // Pixels a point of the screen under a point: the main screen's when none holds it, 2 without screens.
    static double scale(Point at, const Screens& screens);
};

}  // namespace moxel

#pragma once
// Drawing the Tab hint key into any painter: a 1-point outline (same radius as the face), the
// key face, a 1.5-point shade along the face's lower edge (following its corners), and the label
// with the middle of its tall letters 0.75 point above the face's centre, the baseline snapped to
// the device pixel grid. Colours from the palette in the look given: the overlay passes the
// desktop's look (or a forced dark or light one), the application's own views their own.
#include <QFont>
#include <QPainter>
#include <QRectF>
#include <QString>

#include "Design/Palette.h"
#include "Design/TabHintKey.h"

namespace moxel::TabHintKeyDrawing {

void draw(QPainter& painter, const QRectF& face, double radius, const QString& label, const QFont& labelFont,
          Palette::Look look);
// A sized key: the semibold system font of its label size.
void draw(QPainter& painter, const TabHintKey& key, const QRectF& face, Palette::Look look);
// The baseline of the label in a face, for a device scale (1 or more).
double labelBaseline(const QRectF& face, const QFont& labelFont, double deviceScale);
// The top of "h" above the baseline.
double tallLetters(const QFont& font);
// How far a text view showing "tab" centred by its line box moves up to sit where `draw` puts it.
double labelLift(const QFont& labelFont);
// The semibold system font of a label size (points).
QFont labelFont(double size);

}  // namespace moxel::TabHintKeyDrawing

#pragma once
// The QML types of the marks' windows (module AmberMoxel.MarkCanvas); registered once. And the
// shape a card's window is cut to where no compositor draws its transparent margins.
#include <QRegion>
#include <QSize>
#include <QString>

class QQuickItem;

namespace moxel::markcanvas {
void registerTypes();

// The window's region of the item named `face` under `root`, its corners rounded by `radius`,
// joined by the item named `arrow` as it is drawn (turned); nothing of the margins beside them,
// nor a pixel they cover only in part (`SuggestionPanel::faceRegion`).
QRegion cardShape(QQuickItem* root, QSize window, const QString& face, double radius, const QString& arrow = {});
}  // namespace moxel::markcanvas

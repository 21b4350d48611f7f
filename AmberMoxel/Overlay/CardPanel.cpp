/*
 * Hosts a QML view in a SuggestionPanel, gives it this object as `card`, and shows it where the
 * placement puts it.
 */
#include "Overlay/CardPanel.h"

#include <QQmlContext>

namespace moxel {

CardPanel::CardPanel(const QUrl& view, QObject* parent) : QObject(parent), panel_(std::make_unique<SuggestionPanel>(false)) {
    // Set before the source loads, so the view's bindings find `card` at once.
    panel_->rootContext()->setContextProperty("card", this);
    panel_->setSource(view);
}

CardPanel::~CardPanel() = default;

bool CardPanel::open(const Rect& caret, Size size, double room, bool preferAbove, const Screens& screens) {
    if (!placement.place(caret, size, room, preferAbove, screens)) return false;
    // Grows the frame by the shadow's room on every side: a 300 wide card gets a 348 wide window.
    Rect f = placement.frame(size).insetBy(-surfaceMargin, -surfaceMargin);
    panel_->setGeometry(int(std::floor(f.x)), int(std::floor(f.y)), int(std::ceil(f.width)), int(std::ceil(f.height)));
    panel_->appear();
    return true;
}

void CardPanel::close() { panel_->hide(); }

void CardPanel::setSolid(bool solid) {
    if (solid == solid_) return;
    solid_ = solid;
    emit solidChanged();
}

}  // namespace moxel

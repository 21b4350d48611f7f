/*
 * Maps each entered region to its wanted shape and sets the cursor again from the whole map after
 * every recorded change.
 */
#include "Kit/Pointer.h"

#include <QGuiApplication>

namespace moxel {

Pointer::Pointer() {
    // The connections are made only here, so the first call of shared() must come after the
    // application object exists, or nothing empties the map.
    if (qGuiApp) {
        connect(qGuiApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
            if (state != Qt::ApplicationActive) reset();
        });
        connect(qGuiApp, &QGuiApplication::focusWindowChanged, this, [this] { reset(); });
    }
}

Pointer& Pointer::shared() {
    static Pointer* pointer = new Pointer;
    return *pointer;
}

PanelCursor Pointer::shape() const {
    PanelCursor best = PanelCursor::arrow;
    // The enum's order is the ranking: hand 0 beats iBeam 1, which beats arrow 2.
    for (const auto& [region, shape] : over_)
        if (int(shape) < int(best)) best = shape;
    return best;
}

void Pointer::enter(quint64 region, PanelCursor shape, QWindow* window) {
    over_[region] = shape;
    if (window) window_ = window;
    apply();
}

void Pointer::leave(quint64 region) {
    if (!over_.erase(region)) return;
    apply();
}

void Pointer::apply() {
    if (!window_) return;
    switch (shape()) {
    case PanelCursor::hand: window_->setCursor(Qt::PointingHandCursor); break;
    case PanelCursor::iBeam: window_->setCursor(Qt::IBeamCursor); break;
    case PanelCursor::arrow: window_->setCursor(Qt::ArrowCursor); break;
    }
}

}  // namespace moxel

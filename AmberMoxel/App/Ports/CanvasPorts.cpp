#include "App/Ports/CanvasPorts.h"

#include <QTimer>

#include "Accessibility/AccessibilityReader.h"
#include "Accessibility/ReadToken.h"
#include "App/AppModel.h"
#include "App/Ports/OverlayDisplay.h"
#include "Screen/ScreenSampler.h"

namespace moxel {

void QtCanvasTimer::after(double seconds, std::function<void()> work) {
    QTimer::singleShot(std::chrono::milliseconds(int64_t(std::max(0.0, seconds) * 1000)), std::move(work));
}

std::optional<pid_t> AppCanvasFields::frontPID() { return model_.frontPID(); }

void AppCanvasFields::read(std::function<void(FieldRead)> done) {
    std::weak_ptr<bool> alive = model_.alive_;
    model_.reader_->read(std::nullopt, model_.apps_->excluded(), std::make_shared<ReadToken>(),
                         [alive, done = std::move(done)](FieldRead read) {
                             if (auto a = alive.lock(); a && *a && done) done(std::move(read));
                         });
}

bool AppCanvasFields::granted() { return ScreenSampler::grantedRecently(); }

bool AppCanvasFields::secure() { return model_.passwordFocused(); }

bool AppCanvasFields::styleKnown() { return model_.display_ && model_.display_->styleMeasured(); }

void AppCanvasFields::readable(const FieldSnapshot& snapshot) { model_.editEvidence().admits(snapshot, ""); }

}  // namespace moxel

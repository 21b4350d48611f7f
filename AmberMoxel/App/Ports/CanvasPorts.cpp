/*
 * Forwards the canvas reader's waits and questions to Qt and the app's services, and drops a field
 * read's answer once the app model is gone.
 */
#include "App/Ports/CanvasPorts.h"

#include <QTimer>

#include "Accessibility/AccessibilityReader.h"
#include "Accessibility/ReadToken.h"
#include "AppRecords/AppRecords.h"
#include "Accessibility/EditEvidence.h"
#include "App/FrontApplication.h"
#include "App/PasswordFocus.h"
#include "App/Ports/OverlayDisplay.h"
#include "Screen/ScreenSampler.h"

namespace moxel {

void QtCanvasTimer::after(double seconds, std::function<void()> work) {
    // A negative wait counts as zero and fractions of a millisecond are cut: 0.0015 s waits 1 ms.
    // No receiver object is tied to the timer, so `work` itself must check that what it uses still
    // exists.
    QTimer::singleShot(std::chrono::milliseconds(int64_t(std::max(0.0, seconds) * 1000)), std::move(work));
}

std::optional<pid_t> AppCanvasFields::frontPID() { return s_.front->pid(); }

void AppCanvasFields::read(std::function<void(FieldRead)> done) {
    std::weak_ptr<const bool> alive = s_.alive;
    s_.reader->read(std::nullopt, s_.apps->excluded(), std::make_shared<ReadToken>(),
                    [alive, done = std::move(done)](FieldRead read) {
                        // A dropped answer is not reported: `done` is then never called.
                        if (auto a = alive.lock(); a && *a && done) done(std::move(read));
                    });
}

bool AppCanvasFields::granted() { return ScreenSampler::grantedRecently(); }

bool AppCanvasFields::secure() { return s_.password->focused(); }

bool AppCanvasFields::styleKnown() { return s_.display && s_.display->styleMeasured(); }

void AppCanvasFields::readable(const FieldSnapshot& snapshot) { evidence_.admits(snapshot, ""); }

}  // namespace moxel

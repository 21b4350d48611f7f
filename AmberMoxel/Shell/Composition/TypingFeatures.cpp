// The typing services: the typing rhythm every typed key moves, the take-back typing of a fix,
// and typo fixing as the user types, with its checks through the accessibility reader.
#include "Shell/Composition/TypingFeatures.h"

#include <string>
#include <string_view>

#include "Accessibility/AccessibilityReader.h"
#include "App/AppModelOptions.h"
#include "App/AppModelSeamsTyping.h"
#include "App/Ports/AppTypoNeeds.h"
#include "App/Ports/ReaderTypoField.h"
#include "Keyboard/TypingRhythm.h"
#include "Scheduling/DelayedWork.h"
#include "Typing/TakeBackTyping.h"
#include "Typing/TypoChecks.h"
#include "Typing/TypoFixes.h"

namespace moxel {

namespace {

// Typo fixes are typed back into the process in front through the take-back typing.
class TakeBackWriter final : public TypoFixes::Writer {
public:
    TakeBackWriter(std::function<std::optional<pid_t>()> frontPID, std::weak_ptr<TakeBackTyping> takeBack)
        : frontPID_(std::move(frontPID)), takeBack_(std::move(takeBack)) {}
    std::optional<pid_t> frontPID() override { return frontPID_ ? frontPID_() : std::nullopt; }
    bool typeNow(std::string_view text, int64_t deleting, pid_t pid) override {
        auto takeBack = takeBack_.lock();
        return takeBack && takeBack->type(text, deleting, pid);
    }

private:
    std::function<std::optional<pid_t>()> frontPID_;
    std::weak_ptr<TakeBackTyping> takeBack_;
};

}  // namespace

TypingFeatures buildTyping(const TypingServices& services) {
    AppModel& model = services.model;
    TypingFeatures features;
    features.rhythm = std::make_shared<TypingRhythm>();

    // Take-backs wait for the user's Backspace to come up before they are typed, on the
    // reader's queue, where the text waits until the field shows its deletions. A key or click
    // of the user's meanwhile has reached the field first: nothing is typed over it.
    std::weak_ptr<AccessibilityReader> reader = services.reader;
    features.takeBack = std::make_shared<TakeBackTyping>(
        [reader](std::string_view text, int64_t deleting, pid_t pid) {
            auto r = reader.lock();
            if (!r) return false;
            const int64_t inputs = SessionInputs::count();
            r->typeBack(std::string(text), deleting, pid, [inputs] { return SessionInputs::count() == inputs; });
            return true;
        },
        DelayedWork::qt(),
        [reader](std::string_view text, int64_t deleting, pid_t pid) {
            auto r = reader.lock();
            return r && r->mayTypeBack(std::string(text), deleting, pid);
        });

    // Typo fixing as the user types.
    std::shared_ptr<TypoFixes::Writer> typoWriter = services.seams.typoWriter;
    if (!typoWriter) typoWriter = std::make_shared<TakeBackWriter>(services.frontPID, features.takeBack);
    features.typos = std::make_shared<TypoFixes>(std::move(typoWriter), DelayedWork::qt(), services.clock);
    auto typoField = std::make_shared<ReaderTypoField>(
        model, ReaderTypoField::Services{services.reader, services.apps, services.main, services.front, services.claims});
    // A fix's time saved goes to the recorder the fill road keeps (made with the road's features).
    auto typoNeeds = std::make_shared<AppTypoNeeds>(model, services.timeBack, services.main);
    features.typoChecks = std::make_unique<TypoChecks>(*features.typos, std::move(typoField),
                                                       TypoChecks::Needs{typoNeeds, typoNeeds, nullptr, typoNeeds},
                                                       DelayedWork::qt(), services.preferences);
    return features;
}

void addTypingComposition(AppModelSeams& seams) {
    if (!seams.buildTyping) seams.buildTyping = buildTyping;
}

}  // namespace moxel

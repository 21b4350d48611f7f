// The actions on selected text run with the action notice showing them (the action menu itself
// is built by the composition root, Shell/Composition/ActionMenuFeatures.cpp).
#include "App/AppModel.h"
#include "App/AppModelPrivate.h"
#include "Extensions/CommandSelection.h"

namespace moxel {

void AppModel::runSelectionAction(const SelectionAction& action, std::optional<std::string> argument,
                                  std::optional<std::string> note, std::string text, double remaining,
                                  std::function<void(std::optional<std::string>, std::exception_ptr)> done) {
    std::weak_ptr<bool> alive = d_->alive_;
    auto live = [alive] {
        auto a = alive.lock();
        return a && *a;
    };
    if (!d_->selectionRuns_) return done(std::nullopt, nullptr);
    setActionNotice(ActionNotice{action.title + "\u2026", true});
    d_->noticeBeforeLoading_.reset();
    d_->selectionRuns_->run(action, std::move(argument), std::move(note), std::move(text), remaining,
                        [this, live, done, title = action.title](std::optional<std::string> result,
                                                                 std::exception_ptr error) {
                            if (live() && (!result || error)) {
                                // The failure's sentence on the status line for a while; the mascot refuses.
                                std::string message = title + " failed";
                                try {
                                    if (error) std::rethrow_exception(error);
                                } catch (const std::exception& e) {
                                    if (*e.what()) message = e.what();
                                } catch (...) {
                                }
                                showActionFailure(message);
                                d_->notices_->react(MoxelReaction::refused);
                            } else if (live()) {
                                setActionNotice(std::nullopt);
                            }
                            done(std::move(result), error);
                        });
}

}  // namespace moxel

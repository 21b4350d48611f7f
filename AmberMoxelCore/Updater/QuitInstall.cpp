/*
 * Runs the stored install once and holds the quit back meanwhile; relaunching(), failed() and the
 * timeout all end in answer(), where answering_ lets only the first of them reply.
 */
#include "Updater/QuitInstall.h"

namespace moxel {

QuitInstall::Reply QuitInstall::quitting(bool systemEnding, bool replacementStarted) {
    if (systemEnding || replacementStarted || !install_) return Reply::now;
    auto install = std::move(install_);
    install_ = nullptr;
    // Set before the install runs, because answer() ignores a failure reported from within that
    // call otherwise.
    answering_ = true;
    install();
    std::weak_ptr<bool> alive = alive_;
    if (answering_ && s_.after)
        cancelTimeout_ = s_.after(patience, [this, alive] {
            if (alive.lock()) answer();
        });
    return Reply::later;
}

void QuitInstall::relaunching() {
    std::weak_ptr<bool> alive = alive_;
    if (s_.after)
        s_.after(0, [this, alive] {
            if (alive.lock()) answer();
        });
    else
        answer();
}

void QuitInstall::answer() {
    if (!answering_) return;
    answering_ = false;
    if (auto cancel = std::move(cancelTimeout_)) cancel();
    cancelTimeout_ = nullptr;
    if (s_.reply) s_.reply(true);
}

}  // namespace moxel

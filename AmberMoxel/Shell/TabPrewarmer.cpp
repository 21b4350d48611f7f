/*
 * Steps through a fixed list of pages as a chain of timer callbacks. page() passes a page straight
 * to warm() when input is already quiet, else to wait(), which polls until warm() may run; warm()
 * then goes back to page() with the next index. One shared Run carries the caller's settings along
 * the chain.
 */
#include "Shell/TabPrewarmer.h"

#include <iterator>
#include <stdexcept>

namespace moxel {

namespace {

constexpr MainTab pages[] = {MainTab::settings, MainTab::templates};

}  // namespace

struct TabPrewarmer::Run {
    std::function<MainTab()> shown;
    double quiet = 0, step = 0, patience = 0;
};

TabPrewarmer::TabPrewarmer(std::shared_ptr<InputIdle> idle, std::shared_ptr<DelayedWork> timers, Build build)
    : idle_(std::move(idle)), timers_(std::move(timers)), build_(std::move(build)) {
    if (!idle_ || !timers_) throw std::invalid_argument("TabPrewarmer: the input idle time and the timers are required.");
}

// Pending timer callbacks hold this flag weakly and test it before they touch the object.
TabPrewarmer::~TabPrewarmer() { *alive_ = false; }

void TabPrewarmer::start(std::function<MainTab()> shown, double quiet, double step, double patience) {
    if (started_) return;
    started_ = true;
    auto run = std::make_shared<Run>(Run{std::move(shown), quiet, step, patience});
    std::weak_ptr<bool> alive = alive_;
    timers_->after(0, [this, alive, run] {
        if (alive.lock() && *alive.lock()) page(run, 0);
    });
}

void TabPrewarmer::page(std::shared_ptr<Run> run, size_t index) {
    if (index >= std::size(pages)) return;
    if (idle_->inputAge() >= run->quiet) return warm(run, index);
    wait(run, index, 0);
}

void TabPrewarmer::wait(std::shared_ptr<Run> run, size_t index, double waited) {
    // Counted in steps rather than clock time, and from zero for each page: step 0.25 and patience
    // 120 allow 480 polls. A NaN ends the wait too.
    if (!(waited < run->patience)) return;  // out of patience: this page and the rest stay cold
    std::weak_ptr<bool> alive = alive_;
    timers_->after(run->step, [this, alive, run, index, waited] {
        auto live = alive.lock();
        if (!live || !*live) return;
        if (idle_->inputAge() >= run->quiet) return warm(run, index);
        wait(run, index, waited + run->step);
    });
}

void TabPrewarmer::warm(std::shared_ptr<Run> run, size_t index) {
    const MainTab tab = pages[index];
    // With no `shown` function the page counts as off screen and is built.
    if (!run->shown || run->shown() != tab) {
        if (build_) build_(tab);
    }
    page(run, index + 1);  // while it is still quiet, the next page follows at once
}

}  // namespace moxel

#pragma once
// The spinner at the caret while a line command runs (another application's, or an own editor's). Each command takes the
// next epoch when it starts and, when it ends, closes it only if no newer command took one
// since, so a finished or superseded command never touches a newer command's spinner. Scripts
// ask for the spinner from their own threads through `hook()`: the epoch is read there and
// compared again on the main queue, and only the running command's asks are heard.
//
// Main thread, except the hook (any thread).
#include <functional>
#include <memory>
#include <optional>

#include <QPointer>
#include <QQuickItem>

#include "Geometry/Geometry.h"
#include "Platform/MainQueue.h"

namespace moxel {

class CaretLoadEpoch;
class CaretSpinner;

class CommandSpinner {
public:
    explicit CommandSpinner(std::shared_ptr<MainQueue> main);
    ~CommandSpinner();

    // A command starts at this caret (top-left screen coordinates; none when it is not known,
    // and then no spinner shows); answers its epoch.
    int open(const std::optional<Rect>& caret);
    // A command starts in an own editor's text item: the spinner stands inside the view, after
    // the caret, and goes with the view; `caret` serves when the item is gone.
    int open(QQuickItem* view, const std::optional<Rect>& caret);
    // The command of that epoch ended: the spinner goes unless a newer command runs.
    void close(int epoch);
    // Shows or hides the spinner for the running command; nothing when none runs.
    void set(bool on);
    // The spinner is on screen.
    bool loading() const { return loading_; }
    // The spinner itself, once made.
    const CaretSpinner* caretSpinner() const { return spinner_.get(); }
    // What a script calls (on its own thread) to show or hide the spinner.
    std::function<void(bool)> hook();

private:
    std::shared_ptr<MainQueue> main_;
    std::shared_ptr<CaretLoadEpoch> epoch_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    bool open_ = false;
    bool loading_ = false;
    std::optional<Rect> anchor_;
    QPointer<QQuickItem> view_;
    std::unique_ptr<CaretSpinner> spinner_;  // made on first use
};

}  // namespace moxel

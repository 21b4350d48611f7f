#pragma once
// The nearby text of a field read from the screen, for windows whose accessibility tree shows
// little prose: the host's window is captured, its text recognised, and the pieces near the
// field chosen as the tree's pieces are. `read` blocks (capture and recognition) on the calling
// thread; `readLater` runs it on a worker of its own, one window at a time, and answers through
// the main queue. The worker stops with the object.
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

#include "Accessibility/AccessibilityReaderQueue.h"
#include "Accessibility/NearbyText.h"
#include "Platform/MainQueue.h"
#include "Screen/TextRecognition.h"
#include "Screen/WindowCapture.h"

namespace moxel {

class NearbyScreen {
public:
    NearbyScreen(std::shared_ptr<WindowCapture> windows, std::shared_ptr<TextRecognition> recognition,
                 std::shared_ptr<MainQueue> main);
    ~NearbyScreen();
    NearbyScreen(const NearbyScreen&) = delete;
    NearbyScreen& operator=(const NearbyScreen&) = delete;

    // The recognised lines of a frame as pieces on screen, in points (their texts as recognised).
    static std::vector<NearbyText::Piece> pieces(const std::vector<TextRecognition::Line>& lines,
                                                 const ScreenFrame& frame);
    // The screen's text around the field of `walk`: nothing when its window could not be
    // captured or read.
    std::optional<std::string> read(const NearbyText::Walk& walk, std::stop_token stop = {});
    // `read` on the worker; `done` gets the finished nearby text (the longer of the tree's and
    // the screen's) on the main queue, unless `stop` was requested by then.
    void readLater(NearbyText::Walk walk, std::stop_token stop, std::function<void(std::string)> done);

private:
    std::shared_ptr<WindowCapture> windows_;
    std::shared_ptr<TextRecognition> recognition_;
    std::shared_ptr<MainQueue> main_;
    SerialQueue worker_{"nearby screen"};
};

}  // namespace moxel

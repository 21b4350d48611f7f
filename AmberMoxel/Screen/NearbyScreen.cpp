#include "Screen/NearbyScreen.h"

namespace moxel {

NearbyScreen::NearbyScreen(std::shared_ptr<WindowCapture> windows, std::shared_ptr<TextRecognition> recognition,
                           std::shared_ptr<MainQueue> main)
    : windows_(std::move(windows)), recognition_(std::move(recognition)), main_(std::move(main)) {}

NearbyScreen::~NearbyScreen() { worker_.stop(); }

std::vector<NearbyText::Piece> NearbyScreen::pieces(const std::vector<TextRecognition::Line>& lines,
                                                    const ScreenFrame& frame) {
    std::vector<NearbyText::Piece> out;
    const double s = frame.scale > 0 ? frame.scale : 1;
    const double w = frame.width / s, h = frame.height / s;
    for (const auto& line : lines) {
        if (line.text.empty()) continue;
        out.push_back({line.text,
                       Rect{frame.origin.x + line.box.x * w, frame.origin.y + line.box.y * h, line.box.width * w,
                            line.box.height * h},
                       false});
    }
    return out;
}

std::optional<std::string> NearbyScreen::read(const NearbyText::Walk& walk, std::stop_token stop) {
    if (!walk.screenWanted || !walk.window || !windows_ || !recognition_ || stop.stop_requested()) return std::nullopt;
    // The whole window, not only the dialog: the text around a dialog tells what it is about.
    auto shot = windows_->capture(*walk.window, walk.pid);
    if (shot.kind != ScreenSampler::Capture::Kind::frame || !shot.frame) return std::nullopt;
    auto lines = recognition_->recognise(*shot.frame, stop);
    if (!lines) return std::nullopt;
    return NearbyText::fromScreen(walk, pieces(*lines, *shot.frame));
}

void NearbyScreen::readLater(NearbyText::Walk walk, std::stop_token stop, std::function<void(std::string)> done) {
    worker_.async([this, walk = std::move(walk), stop, done = std::move(done)] {
        std::string text = NearbyText::finish(walk, read(walk, stop));
        if (stop.stop_requested()) return;
        main_->post([stop, done, text = std::move(text)]() mutable {
            if (!stop.stop_requested() && done) done(std::move(text));
        });
    });
}

}  // namespace moxel

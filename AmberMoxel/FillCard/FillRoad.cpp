#include "FillCard/FillRoad.h"

#include "FillCard/FillPanel.h"
#include "Inference/InferenceCenter.h"
#include "Keys/KeyCodes.h"
#include "TemplateStore/TemplateStore.h"

namespace moxel {

// ---- The window

FillCardWindow::FillCardWindow() = default;
FillCardWindow::~FillCardWindow() = default;

bool FillCardWindow::show(const FillSession& session, const std::string& name, const std::optional<std::string>& title,
                          const Rect& caret) {
    if (!panel_) {
        panel_ = std::make_unique<FillPanel>();
        panel_->onChoose = [this](int row) {
            if (fill_ && row >= 0) fill_->choose(static_cast<std::size_t>(row));
        };
        panel_->onFocus = [this](int field) {
            if (fill_ && field >= 0) fill_->focus(static_cast<std::size_t>(field));
        };
        panel_->onInsert = [this] {
            if (fill_) fill_->commit();
        };
    }
    return panel_->show(session, name, title, caret);
}

void FillCardWindow::hide() {
    if (panel_) panel_->hide();
}

// ---- The model

bool InferenceFillModel::mayAsk(const std::optional<std::string>& bundleID) {
    if (!center_ || !center_->ready()) return false;
    return !center_->usesRemote() || center_->remoteAccessPolicy().allows(bundleID);
}

void InferenceFillModel::send(const ComposeRequest::Prompt& prompt, int maxTokens, double seconds,
                              std::function<void(std::optional<std::string>)> done) {
    ComposePrompt request;
    request.system = prompt.system;
    for (const auto& turn : prompt.examples) request.examples.push_back({turn.user, turn.reply});
    request.user = prompt.user;
    center_->send(request, maxTokens, seconds, true,
                  [done](std::optional<std::string> text, std::exception_ptr error) {
                      done(error ? std::nullopt : std::move(text));
                  });
}

// ---- The road

FillRoad::FillRoad(Dependencies d) : fill_(d.fill), road_(d.road), templates_(std::move(d.templates)) {
    fill_.onCommit = [this](const BlankFill::Target& target, const std::string& text, int64_t,
                            const BlankFill::Count&) {
        RoadTemplate typed;
        typed.text = text;
        road_.field->replace(typed, target.deleting, target.field, [this](bool inserted, bool) {
            if (road_.feedback) road_.feedback->react(inserted ? MoxelReaction::expanded : MoxelReaction::refused);
        });
    };
}

bool FillRoad::presentFill(const RoadTemplate& text, const FieldSnapshot& field, int64_t deleting,
                           const std::string& note, int keys) {
    if (!text.snippet || !text.snippet->isFillable()) return false;
    std::optional<FillOrigin> origin;
    if (text.origin && templates_) {
        for (const auto& t : templates_->searchable()) {
            if (t.id != text.origin->templateID) continue;
            origin = FillOrigin(t, true);
            origin->pack = text.origin->packID;
            break;
        }
    }
    return fill_.present(*text.snippet, origin, BlankFill::Target{field, deleting}, note, keys);
}

KeyVerdict FillRoad::keyDown(const KeyDown& key) {
    if (!fill_.isOpen()) return KeyVerdict::next;
    if (key.modifiers & (KeyFlag::control | KeyFlag::command)) return KeyVerdict::next;
    fill_.handleKey(key.code, key.text, (key.modifiers & KeyFlag::shift) != 0, (key.modifiers & KeyFlag::option) != 0);
    return KeyVerdict::swallow;
}

void FillRoad::focusStep(FocusStep step) {
    if (step == FocusStep::endTemplateWalk) fill_.close();
}

}  // namespace moxel

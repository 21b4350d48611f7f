// The platform's on-device model as a source. While it answers (chosen, or standing in for the
// built-in model) the center routes to it before any source; chosen and unavailable, its requests
// fail with the reason.
#include "Inference/InferenceCenter.h"
#include "Inference/SourceEngine.h"
#include "Completion/ModelErrors.h"

namespace moxel {

namespace {

class SystemSource final : public SourceEngine {
public:
    explicit SystemSource(InferenceCenter& center) : center_(center) {}

    InferenceSource kind() const override { return InferenceSource::system; }

    void start() override {
        center_.setLoading(false);
        const SystemModelAvailability now = availability();
        center_.setReady(now.isAvailable());
        if (now.isAvailable()) center_.setStatus(center_.systemModelName() + " is ready.");
        else center_.setStatus(now.explanation().value_or(""));
        emit center_.answeringChanged();
        if (center_.ready()) center_.reportReady(InferenceSource::system);
    }

    Job completion(const CompletionRequest&) const override {
        return failingJob(SystemModelError::unavailable(availability()));
    }

    void instruct(const std::shared_ptr<CenterTask>& task, const ComposePrompt&, int, double, bool,
                  Answer done) override {
        center_.runRequest(task, failingJob(SystemModelError::unavailable(availability())), std::move(done));
    }

    std::string activeName() const override { return center_.systemModelName(); }

    std::string servingModel() const override {
        const auto& model = center_.systemModel();
        return model ? model->id() : std::string("none");
    }

private:
    SystemModelAvailability availability() const {
        const auto& model = center_.systemModel();
        return model ? model->availability() : SystemModelAvailability(SystemModelAvailability::olderSystem);
    }

    InferenceCenter& center_;
};

}  // namespace

std::unique_ptr<SourceEngine> makeSystemSource(InferenceCenter& center) {
    return std::make_unique<SystemSource>(center);
}

}  // namespace moxel

#pragma once
// The road's model, through the inference center: its readiness and admission, one suggestion
// request carried whole onto the center's worker, the warm-up of the built-in model with the
// very prompt a request sends (on threads of its own, a newer one stopping the older), and the
// names the road tells the user.
#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include "Pipeline/ModelPort.h"

namespace moxel {

class InferenceCenter;

class InferenceModelPort final : public ModelPort {
public:
    explicit InferenceModelPort(std::shared_ptr<InferenceCenter> inference) : inference_(std::move(inference)) {}
    ~InferenceModelPort() override;

    bool ready() override;
    std::optional<ModelFailure> admit(const std::optional<std::string>& bundleID) override;
    RoadCancel complete(CompletionRequest request, ModelAnswer done) override;
    void warm(const CompletionRequest& request) override;
    void warmInstructions() override;
    void reload() override;
    std::string label() override;
    std::string source() override;
    bool remote() override;
    bool systemAnswers() override;

    // Stops and joins the warm-ups under way.
    void stop();
    // How a failed request reads to the road.
    static ModelFailure failureOf(std::exception_ptr error);

private:
    std::shared_ptr<InferenceCenter> inference_;
    struct Warming {
        std::jthread thread;
        std::shared_ptr<std::atomic<bool>> done;
    };
    std::vector<Warming> warming_;
};

}  // namespace moxel

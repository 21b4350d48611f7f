#include "Inference/InferenceEngines.h"

namespace moxel {

struct InferenceEngines::Release {};
struct InferenceEngines::Start {};

void EngineStart::wait(std::stop_token) const {}
bool EngineStart::ended() const { return true; }
void EngineStart::finish(std::exception_ptr) {}
std::shared_ptr<LocalInferenceRuntime> PendingEngine::wait(std::stop_token) const { return runtime; }

InferenceEngines::InferenceEngines(InferenceCenterLink& center, Setup setup, QObject* parent)
    : QObject(parent), center_(center), setup_(std::move(setup)), alive_(std::make_shared<int>(0)) {}
InferenceEngines::~InferenceEngines() = default;

std::optional<BuiltInModel> InferenceEngines::served(const LocalInferenceRuntime&) { return std::nullopt; }
void InferenceEngines::setExtensionModels(std::function<std::vector<BuiltInModel>()> models) {
    extensionModels_ = std::move(models);
}
std::vector<BuiltInModel> InferenceEngines::extensionModels() const { return {}; }
std::optional<BuiltInModel> InferenceEngines::chosenWritingModel() const { return std::nullopt; }
void InferenceEngines::setToolModelID(const std::string& id) { toolModelID_ = id; }
std::vector<BuiltInModel> InferenceEngines::toolModels() const { return {}; }
std::optional<BuiltInModel> InferenceEngines::toolModel(const std::optional<std::string>&) const { return std::nullopt; }
void InferenceEngines::useToolModel(const BuiltInModel&) {}
std::optional<BuiltInModel> InferenceEngines::instructionModel() const { return std::nullopt; }
std::optional<std::string> InferenceEngines::fillModelID() const { return std::nullopt; }
PendingEngine InferenceEngines::instructionEngine() { return {setup_.writing, nullptr, true}; }
PendingEngine InferenceEngines::fillEngine() { return {setup_.writing, nullptr, true}; }
void InferenceEngines::warmInstructionEngine() {}
void InferenceEngines::releaseToolLater() {}
void InferenceEngines::releaseInstructionModelLater() {}
void InferenceEngines::cancelToolRelease() {}
void InferenceEngines::cancelInstructionRelease() {}
void InferenceEngines::cancelInstructionStart() {}
void InferenceEngines::stop() {}

}  // namespace moxel

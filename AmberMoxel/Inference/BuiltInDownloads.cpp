#include "Inference/BuiltInDownloads.h"

namespace moxel {

struct BuiltInDownloads::Preparation {};

BuiltInDownloads::BuiltInDownloads(InferenceCenterLink& center, InferenceEngines& engines, Setup setup,
                                   QObject* parent)
    : QObject(parent), center_(center), engines_(engines), setup_(std::move(setup)), alive_(std::make_shared<int>(0)) {}

BuiltInDownloads::~BuiltInDownloads() = default;

std::vector<BuiltInModel> BuiltInDownloads::knownModels() const { return {}; }
void BuiltInDownloads::useBuiltIn(const BuiltInModel&) {}
void BuiltInDownloads::download(const BuiltInModel&) {}
void BuiltInDownloads::downloadFirst(const std::string&, double) {}
void BuiltInDownloads::resumeDownload() {}
void BuiltInDownloads::cancelDownload() {}
void BuiltInDownloads::remove(const BuiltInModel&) {}
void BuiltInDownloads::findLeftovers() {}
bool BuiltInDownloads::downloadingChosen() const { return false; }
QVariantList BuiltInDownloads::leftoverRows() const { return {}; }
void BuiltInDownloads::setWizardModelID(const std::string& id) { wizardModelID_ = id; }
void BuiltInDownloads::setWizardSystemModel(bool value) { wizardSystemModel_ = value; }

}  // namespace moxel

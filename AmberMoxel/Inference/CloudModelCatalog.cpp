#include "Inference/CloudModelCatalog.h"

namespace moxel {

CloudModelCatalog::Fetch CloudModelCatalog::published() {
    return [](std::stop_token stop) { return CloudModelList::fetch(std::nullopt, stop); };
}

std::filesystem::path CloudModelCatalog::file(const std::filesystem::path& storage) {
    return storage / std::string(CloudModelList::fileName);
}

CloudModelCatalog::CloudModelCatalog(std::shared_ptr<Preferences> preferences, std::filesystem::path file, Fetch fetch,
                                     std::shared_ptr<MainQueue> queue, QObject* parent)
    : QObject(parent),
      preferences_(std::move(preferences)),
      file_(std::move(file)),
      fetch_(std::move(fetch)),
      queue_(std::move(queue)),
      list_(CloudModelList::builtIn()),
      alive_(std::make_shared<int>(0)) {}

CloudModelCatalog::~CloudModelCatalog() = default;

QVariantMap CloudModelCatalog::listMap() const { return {}; }

void CloudModelCatalog::refreshIfDue(WallTime, std::function<void()> done) {
    if (done) done();
}

void CloudModelCatalog::finish(WallTime, std::optional<CloudModelList>) {}

}  // namespace moxel

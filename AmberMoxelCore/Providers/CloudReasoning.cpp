#include "Providers/CloudReasoning.h"

#include <mutex>

namespace moxel::CloudReasoning {
namespace {

struct Models {
    std::mutex mutex;
    std::set<std::string, std::less<>> listed;
    std::set<std::string, std::less<>> learned;
};

Models& models() {
    static Models* shared = new Models;  // used until the process ends
    return *shared;
}

}  // namespace

bool mandatory(std::string_view model) {
    std::lock_guard lock(models().mutex);
    return models().listed.find(model) != models().listed.end() ||
           models().learned.find(model) != models().learned.end();
}

void setListed(std::set<std::string> listed) {
    std::lock_guard lock(models().mutex);
    models().listed = std::set<std::string, std::less<>>(listed.begin(), listed.end());
}

void learn(const std::string& model) {
    std::lock_guard lock(models().mutex);
    models().learned.insert(model);
}

void forgetLearned() {
    std::lock_guard lock(models().mutex);
    models().learned.clear();
}

}  // namespace moxel::CloudReasoning

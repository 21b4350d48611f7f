#pragma once
// A template store over a real temporary folder, with settings in memory, a manual clock and
// main queue, and optional stand-ins for the team service and the contact card.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <random>

#include "Platform/Clock.h"
#include "Platform/MainQueue.h"
#include "Platform/MemoryPreferences.h"
#include "TemplateStore/TemplateStore.h"
#include "templates/TemplateTestSupport.h"
#include "support/TemporaryFolder.h"

namespace moxel::test {

struct StoreRig {
    TemporaryFolder folder{"moxel-templates"};
    std::shared_ptr<MemoryPreferences> preferences = std::make_shared<MemoryPreferences>();
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
    std::shared_ptr<ManualMainQueue> queue = std::make_shared<ManualMainQueue>();
    Date wall = sampleMoment().now;
    std::vector<std::string> errors;
    int edits = 0, changes = 0;
    std::unique_ptr<TemplateStore> store;

    std::filesystem::path storage() const { return folder.path() / "storage"; }

    TemplateStore::Dependencies dependencies() {
        TemplateStore::Dependencies d;
        d.preferences = preferences;
        d.storageRoot = storage();
        d.mainQueue = queue;
        d.clock = clock;
        d.now = [this] { return wall; };
        d.shippedFolder = folder.path() / "shipped";
        return d;
    }
    // Makes the store; `adjust` may change the dependencies first.
    TemplateStore& make(std::function<void(TemplateStore::Dependencies&)> adjust = {}) {
        auto d = dependencies();
        if (adjust) adjust(d);
        store = std::make_unique<TemplateStore>(std::move(d));
        store->onError = [this](const std::string& s) { errors.push_back(s); };
        store->onEdit = [this] { ++edits; };
        store->onChange = [this] { ++changes; };
        return *store;
    }
    // Made and loaded synchronously.
    TemplateStore& loaded(std::function<void(TemplateStore::Dependencies&)> adjust = {}) {
        make(std::move(adjust));
        store->load();
        return *store;
    }
    // Starts the store and runs the main queue until the first load is applied.
    void started() {
        store->start();
        for (int i = 0; i < 1000 && !store->loaded(); ++i) queue->runNext();
        ASSERT_TRUE(store->loaded());
        queue->drain();
    }
};

inline std::vector<std::string> triggersOf(const TemplatePack& pack) {
    std::vector<std::string> out;
    for (const auto& t : pack.templates) out.push_back(t.trigger);
    return out;
}

}  // namespace moxel::test

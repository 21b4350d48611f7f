#pragma once
// The extension store and the library catalogue as the application owns them: made together,
// wired to each other (the store's account of a package's network use comes from the
// catalogue's uses file) and to the application's writing tones, loaded when the application
// starts and stopped with it. Main thread.
#include <functional>
#include <map>
#include <memory>

#include "ExtensionStore/ExtensionStore.h"
#include "Library/LibraryCatalog.h"

namespace moxel {

class ExtensionServices {
public:
    struct Dependencies {
        std::shared_ptr<Preferences> preferences;
        ExtensionRegistry::Keys keys;  // the library's public keys by source
        std::shared_ptr<Folders> folders;
        std::filesystem::path storageRoot;
        std::shared_ptr<MainQueue> mainQueue;
        // The values the application gives every package ("app.tone", "app.tones", "app.voice").
        std::function<ExtensionPackage::Values()> appValues;
        // The company policy in force, when a company set this computer up.
        std::function<std::optional<CompanyPolicy>()> policy;
    };

    // The application's values for its chosen tone and all its tones.
    static ExtensionPackage::Values appValues(const std::string& tone, const std::vector<std::string>& tones);

    explicit ExtensionServices(Dependencies dependencies);
    ~ExtensionServices();

    ExtensionStore& store() const { return *store_; }
    LibraryCatalog& catalog() const { return *catalog_; }

    // Calls `observer` after every change of the store or the catalogue; the number forgets it.
    int observe(std::function<void()> observer);
    void forget(int observer);

    // Loads the store (its files and scripts are read off the main thread).
    void start(std::function<void()> loaded = {});
    void stop();

private:
    std::unique_ptr<LibraryCatalog> catalog_;
    std::unique_ptr<ExtensionStore> store_;
    std::map<int, std::function<void()>> observers_;
    int nextObserver_ = 0;
    void changed();
};

}  // namespace moxel

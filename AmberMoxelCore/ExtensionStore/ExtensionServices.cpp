/*
 * Creates the library catalogue and the extension store, connects them and passes the changes of
 * either on to numbered observers. The catalogue is made first because the store's network lookup
 * reads from it.
 */
#include "ExtensionStore/ExtensionServices.h"

#include "Extensions/WritingTone.h"
#include "Platform/Log.h"

namespace moxel {

ExtensionPackage::Values ExtensionServices::appValues(const std::string& tone, const std::vector<std::string>& tones) {
    // A tone without a voice gives an empty text, so the key is present either way.
    return {{ExtensionPackage::appTone, SettingValue::text(tone)},
            {ExtensionPackage::appTones, SettingValue::choices(tones)},
            {ExtensionPackage::appVoice, SettingValue::text(WritingTone::voice(tone).value_or(""))}};
}

ExtensionServices::ExtensionServices(Dependencies dependencies) {
    LibraryCatalog::Dependencies library;
    // What both sides need is copied here and moved only into the store's dependencies below;
    // moving it here would leave the store with empty pointers.
    library.preferences = dependencies.preferences;
    library.keys = std::move(dependencies.keys);
    library.folders = dependencies.folders;
    library.mainQueue = dependencies.mainQueue;
    catalog_ = std::make_unique<LibraryCatalog>(std::move(library));

    ExtensionStore::Dependencies extensions;
    extensions.preferences = std::move(dependencies.preferences);
    extensions.policy = std::move(dependencies.policy);
    extensions.storageRoot = std::move(dependencies.storageRoot);
    extensions.folders = std::move(dependencies.folders);
    extensions.deviceWord = "computer";
    extensions.mainQueue = std::move(dependencies.mainQueue);
    store_ = std::make_unique<ExtensionStore>(std::move(extensions));

    // The plain pointer stays valid for the store's whole life, since `catalog_` is declared
    // before `store_` and so destroyed after it.
    LibraryCatalog* catalog = catalog_.get();
    store_->networkUse = [catalog](const std::string& id) -> std::optional<ExtensionNetworkUse> {
        const auto& uses = catalog->uses();
        auto found = uses.find(id);
        if (found == uses.end()) return std::nullopt;
        return found->second.network;
    };
    store_->appValues = std::move(dependencies.appValues);
    store_->onError = [](const std::string& sentence) { Log::warning("EXTENSIONS", sentence); };
    store_->onChange = [this](ExtensionStore::Change) { changed(); };
    catalog_->setOnChange([this](LibraryCatalog::Change) { changed(); });
}

int ExtensionServices::observe(std::function<void()> observer) {
    // Numbers only count upwards, so a forgotten one is not given to a later observer.
    observers_[nextObserver_] = std::move(observer);
    return nextObserver_++;
}

void ExtensionServices::forget(int observer) { observers_.erase(observer); }

void ExtensionServices::changed() {
    // An observer may forget itself (or another) while told.
    const auto observers = observers_;
    // Walking the copy keeps the loop and the running function valid when `observers_` changes. An
    // observer added meanwhile is first told of the next change.
    for (const auto& [number, observer] : observers)
        if (observers_.count(number)) observer();
}

ExtensionServices::~ExtensionServices() { stop(); }

void ExtensionServices::start(std::function<void()> loaded) { store_->load(std::move(loaded)); }

void ExtensionServices::stop() {
    store_->stop();
    catalog_->stop();
}

}  // namespace moxel

#pragma once
// Extension store fixtures: script and phrasebook files, a storage folder with a built-in
// folder beside it, the settings in memory and the main queue run by hand.
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "ExtensionStore/ExtensionStore.h"
#include "Platform/MemoryPreferences.h"
#include "models/FeedKeys.h"

namespace moxel::test {

// A script whose header and `moxel.define` describe package `id`; `members` are more members
// of the definition, `header` more fields of the header line, `before` code that runs first.
inline std::string script(const std::string& id, const std::string& version = "1.0.0",
                          const std::string& members = "commands: { go: { title: 'Go', run: () => 'done' } }",
                          nlohmann::json header = nlohmann::json::object(), const std::string& before = "") {
    nlohmann::json fields = {{"id", id}, {"name", id + " name"}, {"version", version}, {"author", "Ana"},
                             {"description", "What " + id + " does."}};
    for (auto it = header.begin(); it != header.end(); ++it) fields[it.key()] = it.value();
    return "// moxel " + fields.dump() + "\n" + before + "moxel.define({ id: '" + id + "', name: '" + id +
           " name', version: '" + version + "', author: 'Ana', description: 'What " + id + " does.'" +
           (members.empty() ? "" : ", " + members) + " });\n";
}

// A phrasebook package file.
inline std::string phrasebook(const std::string& id, const std::string& version = "1.0.0",
                              std::vector<std::string> terms = {"tort", "lien"}) {
    return nlohmann::json{{"schemaVersion", 3}, {"id", id}, {"name", id + " name"}, {"version", version},
                          {"author", "Ana"}, {"description", "Words of " + id + "."}, {"domain", "law"},
                          {"terms", terms}}
        .dump();
}

// Folders whose resource "Extensions" is a folder of the test's.
class TestFolders final : public Folders {
public:
    explicit TestFolders(std::filesystem::path resources) : resources_(std::move(resources)) {}
    std::optional<std::filesystem::path> resource(const std::string& name) const override {
        auto path = resources_ / name;
        if (!std::filesystem::exists(path)) return std::nullopt;
        return path;
    }

private:
    std::filesystem::path resources_;
};

struct StoreBench {
    TemporaryFolder folder;
    std::filesystem::path root = folder.path() / "storage";
    std::filesystem::path resources = folder.path() / "resources";
    std::shared_ptr<MemoryPreferences> preferences = std::make_shared<MemoryPreferences>();
    std::shared_ptr<ManualMainQueue> queue = std::make_shared<ManualMainQueue>();
    std::optional<CompanyPolicy> policy;
    std::unique_ptr<ExtensionStore> store;
    int edits = 0;
    std::vector<std::string> errors;
    std::vector<Consent> asked;
    // Answers questions at once with this, or holds them when unset.
    std::optional<bool> answer = true;
    std::vector<std::function<void(bool)>> held;

    StoreBench() {
        std::filesystem::create_directories(resources / "Extensions");
        make();
    }
    ~StoreBench() {
        if (store) store->stop();
    }

    void make() {
        if (store) store->stop();
        ExtensionStore::Dependencies d;
        d.preferences = preferences;
        d.policy = [this] { return policy; };
        d.storageRoot = root;
        d.folders = std::make_shared<TestFolders>(resources);
        d.deviceWord = "computer";
        d.mainQueue = queue;
        store = std::make_unique<ExtensionStore>(std::move(d));
        store->onEdit = [this] { ++edits; };
        store->onError = [this](const std::string& text) { errors.push_back(text); };
        store->ask = [this](const Consent& consent, std::function<void(bool)> reply) {
            asked.push_back(consent);
            if (answer) reply(*answer);
            else held.push_back(std::move(reply));
        };
    }

    void write(const std::filesystem::path& file, const std::string& bytes) {
        std::filesystem::create_directories(file.parent_path());
        std::ofstream(file, std::ios::binary) << bytes;
    }
    void builtIn(const std::string& name, const std::string& bytes) { write(resources / "Extensions" / name, bytes); }
    void user(const std::string& name, const std::string& bytes) { write(root / "Extensions" / name, bytes); }
    void phrases(const std::string& name, const std::string& bytes) { write(root / "Phrases" / name, bytes); }

    // Runs the main queue until `done` was called.
    void wait(const std::function<bool()>& done) {
        while (!done()) queue->runNext();
    }
    void load() {
        bool ended = false;
        store->load([&] { ended = true; });
        wait([&] { return ended; });
    }
    ExtensionStore::InstallResult install(const std::string& bytes, ExtensionStore::Origin origin) {
        std::optional<ExtensionStore::InstallResult> result;
        store->install(bytes, origin, [&](ExtensionStore::InstallResult r) { result = std::move(r); });
        wait([&] { return result.has_value() || !held.empty(); });
        return result.value_or(ExtensionStore::InstallResult{std::optional<ExtensionStore::Installed>()});
    }
    std::vector<std::string> ids() const {
        std::vector<std::string> list;
        for (const auto& package : store->installed()) list.push_back(package.id);
        return list;
    }
};

// The sentence of an install that failed, or "installed" / "declined".
inline std::string outcome(const ExtensionStore::InstallResult& result) {
    if (auto* error = std::get_if<std::exception_ptr>(&result)) {
        try {
            std::rethrow_exception(*error);
        } catch (const std::exception& e) {
            return e.what();
        }
    }
    return std::get<std::optional<ExtensionStore::Installed>>(result) ? "installed" : "declined";
}

}  // namespace moxel::test

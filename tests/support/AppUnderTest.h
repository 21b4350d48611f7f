#pragma once
// The application program run for real by a desktop test: a private home with its own
// configuration, data and cache folders, preferences preset in the settings file the program
// reads, and a model source — the built-in runtime (a copy of the program with the model host
// and the stand-in model server beside it, the catalogue's writing model placed in the test
// hub the program will read) or an Ollama address. The program's standard error is kept.
//
// A program told it runs under tests keeps its storage in a fresh folder of a random name, so
// the verification stamps of placed model files can't be laid out for it; the built-in source
// therefore runs the program as a user would, with every outside address sent to a closed
// loopback port through the proxy variables, so that nothing leaves the machine.
#include <sys/types.h>

#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "Platform/Preferences.h"
#include "support/OllamaStandIn.h"
#include "support/ReplyStart.h"
#include "support/SpawnedProgram.h"

namespace moxel::test {

struct AppUnderTestSetup {
    enum class Source { builtIn, ollama };

    std::filesystem::path program;        // the application executable
    Source source = Source::builtIn;
    // Built-in: the model host and the stand-in server, copied beside the program.
    std::filesystem::path modelHost;
    std::filesystem::path standInServer;
    nlohmann::json standInConfig = nlohmann::json::object();  // the stand-in's "standin.json"
    // The model host and the server go to "../model-host" from the program's folder, as in the
    // build tree, instead of beside the program.
    bool hostInBuildTree = false;
    // A GGUF file to place as the chosen model's own file (grown to the catalogue's size, the
    // rest of it a hole) when `standInServer` is a real llama-server; empty: a placeholder.
    std::filesystem::path modelWeights;
    // Built-in: false leaves the model's files out, for the program to download them.
    bool placeModelFiles = true;
    // MOXEL_UNDER_TESTS=1 for the program; nothing when the source is built in (see above).
    std::optional<bool> underTests;
    // Ollama: the server's address and the model to use.
    std::string ollamaAddress;
    std::string ollamaModel;
    // Further settings, over the ones the source needs.
    PreferenceTable preferences;
    // A new user: no settings file at all (the source and settings above are not written).
    bool firstRun = false;
    // Further variables (an empty value removes one).
    std::map<std::string, std::optional<std::string>> environment;
    std::vector<std::string> arguments{"--background"};
};

class AppUnderTest {
public:
    explicit AppUnderTest(AppUnderTestSetup setup);
    // Kills the program if it still runs and removes every folder made for it.
    ~AppUnderTest();
    AppUnderTest(const AppUnderTest&) = delete;
    AppUnderTest& operator=(const AppUnderTest&) = delete;

    // Prepares the folders and starts the program; the reason when it could not.
    std::optional<std::string> start();
    bool running();
    pid_t pid() const;
    // SIGTERM, then the wait status (nothing when it did not end in time and was killed).
    std::optional<int> stop();

    const std::filesystem::path& root() const { return root_; }
    std::filesystem::path home() const { return root_ / "home"; }
    std::filesystem::path preferencesFile() const;
    std::filesystem::path dataFolder() const;
    // The folder the program runs from (holds the model host and the stand-in when built in).
    std::filesystem::path programFolder() const { return root_ / "bin"; }
    // The folder of the model host and the server.
    std::filesystem::path hostFolder() const { return setup_.hostInBuildTree ? root_ / "model-host" : programFolder(); }
    // The hub folder the program reads model files from (per process under tests).
    std::filesystem::path hub() const;
    // Where the program keeps its verification stamps (its storage folder's "Verified").
    std::filesystem::path stamps() const { return dataFolder() / "Verified"; }
    bool underTests() const;
    // What the program wrote on standard error so far.
    std::string errorText() const;
    // The last `lines` lines of it, for failure messages.
    std::string errorTail(std::size_t lines = 40) const;

    // The requests the built-in stand-in servers received, in order.
    std::vector<nlohmann::json> standInRequests() const;
    // Their starts ("server-<pid>.json" records).
    std::vector<nlohmann::json> standInServers() const;

private:
    std::optional<std::string> prepareFolders();
    std::optional<std::string> placeModel();

    AppUnderTestSetup setup_;
    std::filesystem::path root_;
    std::unique_ptr<SpawnedProgram> program_;
    pid_t pid_ = -1;
    int closedPort_ = -1;  // a bound socket that never listens: connections to it are refused
};

// A chat reply as a writing model gives it: the characters the prompt says the reply must begin
// with (the unfinished clause), then `pieces`. Streamed or whole as the request asks.
OllamaStandIn::Responder continuingChat(std::vector<std::string> pieces);

// A local Ollama that lists one writing model, "moxel-writer:1b", and continues every chat with
// `pieces`; `choose` puts it in a new user's settings as the model source in use.
std::unique_ptr<OllamaStandIn> writingOllama(std::vector<std::string> pieces);
void chooseOllama(Preferences& store, const OllamaStandIn& ollama);

}  // namespace moxel::test

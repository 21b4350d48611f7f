// Scripts carried with the application are registered from their manifest: no engine context
// and no worker until the first call, which loads the file then. Counted on the real engine.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <sstream>

#include "Linux/JavaScriptCoreEngine.h"
#include "Platform/Platform.h"
#include "ScriptSupport.h"
#include "support/SourceTree.h"
#include "support/ThreadNames.h"

using namespace moxel;
using namespace moxel::testing;
using namespace std::chrono_literals;

namespace {

// The real engine, counting the contexts it makes; the platform's while it lives.
class ManifestEngine final : public ScriptEngine {
public:
    static std::shared_ptr<ManifestEngine> install() {
        auto engine = std::make_shared<ManifestEngine>();
        engine->previous_ = Platform::scripts();
        Platform::setScripts(engine);
        return engine;
    }
    ~ManifestEngine() override = default;
    void uninstall() { Platform::setScripts(previous_); }

    std::shared_ptr<ScriptContext> makeContext() override {
        ++made;
        return real_.makeContext();
    }
    std::atomic<int> made{0};

private:
    JavaScriptCoreEngine real_;
    std::shared_ptr<ScriptEngine> previous_;
};

struct ManifestRig {
    std::shared_ptr<ManifestEngine> engine = ManifestEngine::install();
    ~ManifestRig() { engine->uninstall(); }
};

std::string manifestFileText(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

const std::string manifestMembers =
    "settings: [{ id: 'loud', title: 'Loud', type: 'toggle', value: false }],"
    "commands: { hi: { title: 'Hi', run: function (ctx) { return ctx.settings.loud ? 'HELLO' : 'hello'; } } },"
    "analyze: function (line) { var at = line.indexOf('bad');"
    "  if (at >= 0) moxel.mark({ start: at, end: at + 3 }, 'Bad word.'); }";
const std::string manifestScript = scriptFile(define(manifestMembers));

// Runs `work` on a thread of its own with `clock` bound as the caller's clock.
template <class F>
auto manifestCall(std::shared_ptr<Clock> clock, F work) {
    return std::async(std::launch::async, [clock, work = std::move(work)]() mutable {
        return ExtensionScript::callerClock.withValue(clock, work);
    });
}

}  // namespace

TEST(ScriptManifest, NothingRunsUntilTheFirstCall) {
    const std::string manifest = ExtensionScript::load(manifestScript)->package().encoded();
    ManifestRig rig;
    // (Threads the engine starts from a script's worker take its name until they name themselves,
    // so the ones the load above started may still carry it, or drop it while this runs.)
    const auto workers = test::threadIdsNamed("script");

    auto script = ExtensionScript::declared(manifestScript, manifest);
    EXPECT_EQ(script->package(), ExtensionPackage::decode(manifest));
    EXPECT_EQ(script->commandNames(script->package().values({})), std::vector<std::string>{"hi"});
    script->releaseLabel(3);  // nothing to let go of: starts nothing either
    EXPECT_EQ(rig.engine->made, 0) << "a context before the first call";
    EXPECT_FALSE(test::newThreadNamed("script", workers)) << "a worker before the first call";

    // The first call loads the file and runs; the others use what it loaded. (The time stands
    // still for them: a loaded machine fails no limit.)
    auto clock = std::make_shared<ManualClock>();
    auto hello = manifestCall(clock, [&] { return script->run("hi", {}, script->package().values({}), "en").text; });
    EXPECT_EQ(hello.get(), "hello");
    EXPECT_EQ(rig.engine->made, 1);
    EXPECT_TRUE(test::newThreadNamed("script", workers)) << "no worker for the first call";
    ExtensionScript::Check check = manifestCall(clock, [&] { return script->check("a bad line", {}); }).get();
    ASSERT_EQ(check.marks.size(), 1u);
    EXPECT_EQ(check.marks[0].lower, 2);
    EXPECT_EQ(rig.engine->made, 1);

    // A script let go before it ever ran has nothing to end.
    auto unused = ExtensionScript::declared(manifestScript, manifest);
    unused.reset();
    script.reset();
    EXPECT_EQ(rig.engine->made, 1);
}

TEST(ScriptManifest, AManifestMustDescribeItsFile) {
    nlohmann::json good = nlohmann::json::parse(ExtensionScript::load(manifestScript)->package().encoded());
    auto changed = [&](const char* key, nlohmann::json value) {
        nlohmann::json manifest = good;
        manifest[key] = std::move(value);
        return manifest.dump();
    };
    const std::string other = "The manifest and the // moxel header do not describe the same extension.";
    struct Case {
        const char* name;
        std::string manifest;
        std::string expected;
    } cases[] = {
        {"the file's own", good.dump(), "no error"},
        {"not JSON", "{", "The data couldn\u2019t be read because it isn\u2019t valid JSON."},
        {"another id", changed("id", "test.other"), other},
        {"another version", changed("version", "1.0.1"), other},
        {"another name", changed("name", "Other"), other},
        {"an icon the header lacks", changed("icon", "star"), other},
        {"a phrasebook", nlohmann::json{{"schemaVersion", 3}, {"id", "test.script"}, {"name", "Tester"},
                                        {"version", "1.0.0"}, {"author", "Ana"}, {"description", "Tests."},
                                        {"domain", "Words"}, {"terms", {"one"}}}.dump(),
         "The manifest of Tester is no extension."},
    };
    ManifestRig rig;
    for (const Case& c : cases) {
        EXPECT_EQ(sentenceOf([&] { ExtensionScript::declared(manifestScript, c.manifest); }), c.expected) << c.name;
    }
    EXPECT_EQ(rig.engine->made, 0) << "a manifest is read without the engine";
}

// A file that declares something else than its manifest fails its first call, and every later
// one, without running again.
TEST(ScriptManifest, AFileThatDeclaresAnotherPackageNeverRuns) {
    nlohmann::json manifest = nlohmann::json::parse(ExtensionScript::load(manifestScript)->package().encoded());
    manifest["settings"][0]["value"] = true;
    ManifestRig rig;
    auto script = ExtensionScript::declared(manifestScript, manifest.dump());
    const std::string refused = "Tester does not declare what its manifest says.";
    auto clock = std::make_shared<ManualClock>();
    auto run = [&] { return manifestCall(clock, [&] { return sentenceOf([&] { script->run("hi", {}, {}, "en"); }); }).get(); };
    EXPECT_EQ(run(), refused);
    EXPECT_EQ(run(), refused);
    EXPECT_EQ(manifestCall(clock, [&] { return script->check("a bad line", {}); }).get(), (ExtensionScript::Check{{}, false}));
    EXPECT_EQ(rig.engine->made, 1);
}

// A first load the time limit ended is no verdict on the file: the next call loads it again.
TEST(ScriptManifest, ALoadPastItsTimeIsTriedAgain) {
    const std::string slow = scriptFile("while (true) {}\n" + define(manifestMembers));
    const std::string manifest = ExtensionScript::load(manifestScript)->package().encoded();
    ManifestRig rig;
    auto clock = std::make_shared<ManualClock>();
    auto script = ExtensionScript::declared(slow, manifest);
    for (int call = 1; call <= 2; ++call) {
        auto running = manifestCall(clock, [&] { return sentenceOf([&] { script->run("hi", {}, {}, "en"); }); });
        // The time moves on once this call's load has its context (a kept refusal makes none).
        const auto bound = std::chrono::steady_clock::now() + 60s;
        while (running.wait_for(20ms) != std::future_status::ready) {
            if (rig.engine->made >= call) clock->advance(1s);
            if (std::chrono::steady_clock::now() > bound) {
                ADD_FAILURE() << "call " << call << " never loaded nor ended";
                clock->advance(60s);
            }
        }
        EXPECT_EQ(running.get(), "Tester did not answer in time.") << "call " << call;
        EXPECT_EQ(rig.engine->made, call) << "call " << call;
    }
}

// Every script carried with the application has its manifest beside it, and the two describe
// one package: a script without one would run at every start.
TEST(ScriptManifest, TheApplicationsScriptsMatchTheirManifests) {
    const std::filesystem::path folder = std::filesystem::path(test::sourceDir()) / "resources" / "Extensions";
    int scripts = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        if (entry.path().extension() != ".js") continue;
        ++scripts;
        const std::string bytes = manifestFileText(entry.path());
        std::filesystem::path beside = entry.path();
        beside.replace_extension(".json");
        ASSERT_TRUE(std::filesystem::exists(beside)) << entry.path() << " has no manifest";
        const std::string manifest = manifestFileText(beside);
        EXPECT_EQ(ExtensionScript::load(bytes)->package(), ExtensionPackage::decode(manifest)) << beside;
        EXPECT_EQ(sentenceOf([&] { ExtensionScript::declared(bytes, manifest); }), "no error") << beside;
    }
    EXPECT_GT(scripts, 0) << "no scripts in " << folder;
}

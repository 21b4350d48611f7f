// What the privacy switches let reach a cloud provider: the whole road through a real app model
// with the cloud source answering from a provider's stand-in on loopback, whose recorded request
// bodies are searched for the copied text and the text around the field.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>
#include <unistd.h>

#include "Pipeline/SuggestionPipeline.h"
#include "Providers/CloudConfiguration.h"
#include "appmodel/AppModelRoad.h"
#include "support/CloudStandIns.h"

using moxel::test::CloudStandIn;

namespace moxel {
namespace {

constexpr const char* copiedMarker = "ZEBRA-INVOICE-7731";
constexpr const char* nearbyMarker = "QUARTERLY-HERON-5520";

// The model's own prompt sources, with the clipboard holding the test's copy.
struct CopiedText final : PromptSources {
    std::shared_ptr<PromptSources> own;
    std::optional<ClipboardContents> readClipboard() override {
        return ClipboardContents{std::string("Please pay ") + copiedMarker + " by Friday.", {{"text/plain", ""}}};
    }
    std::optional<PromptDirective> directive(const TextContext& text, const std::optional<std::string>& bundleID) override {
        return own->directive(text, bundleID);
    }
    void noteWriting(const std::string& before, const std::string& after) override { own->noteWriting(before, after); }
};

struct CloudRoad {
    CloudStandIn server{CloudProvider::openai};
    std::filesystem::path stamps =
        std::filesystem::temp_directory_path() / ("privacy-wire-stamps-" + std::to_string(::getpid()));
    std::unique_ptr<testing::RoadRig> rig;

    CloudRoad(bool clipboard, bool nearby) {
        // The sample sentence is answered as a model would: its last clause repeated, then continued.
        server.on(CloudStandIn::text({"Thank you for", " all", " the", " help", "."}));
        PreferenceTable stored{{"useClipboardContext", PreferenceValue(clipboard)},
                               {"useNearbyText", PreferenceValue(nearby)}};
        rig = std::make_unique<testing::RoadRig>(testing::RoadRig::Options{
            .stored = std::move(stored),
            .adjustPorts =
                [](SuggestionPipeline::Ports& p) {
                    auto copied = std::make_shared<CopiedText>();
                    copied->own = p.prompt;
                    p.prompt = copied;
                },
            .inference = [this](testing::DesktopFakes& f) {
                InferenceCenter::Dependencies c;
                c.preferences = f.inferenceStore;
                c.mainQueue = f.queue;
                c.clock = f.continuous;
                c.stamps = stamps;
                c.underTests = true;
                c.remote.makeConfiguration = [](CloudProvider provider, std::string model, std::string base) {
                    return CloudConfiguration::forLoopbackTesting(provider, std::move(model), std::move(base));
                };
                return std::make_shared<InferenceCenter>(std::move(c));
            }});
        // Text beside the field in its window: what the nearby-text switch would read.
        ElementRef note = rig->access->element("note");
        rig->access->set(note, AX::role, std::string("AXStaticText"));
        rig->access->set(note, AX::value, std::string("Re: the ") + nearbyMarker + " figures are in.");
        rig->access->tree.link(rig->window, note);

        InferenceCenter& center = rig->model->inference();
        RemoteSources& remote = center.remoteSources();
        remote.setCloudProvider(CloudProvider::openai);
        remote.setCloudConsent(true);
        remote.setCloudModel("gpt-stand-in");
        remote.setCloudAddress(server.baseURL());
        remote.setCloudKeyDraft(server.key());
        EXPECT_TRUE(remote.connectCloud());
        EXPECT_TRUE(waitFor([&] { return center.source() == InferenceSource::cloud && center.ready(); }))
            << remote.cloudStatus();
        center.allowCloudApp(rig->app.bundleID, true);
    }
    ~CloudRoad() {
        rig.reset();
        std::error_code ignored;
        std::filesystem::remove_all(stamps, ignored);
    }
    // The stand-in answers on threads of its own: the main queue is drained until `done`, for at
    // most 20 s, without moving the rig's clocks.
    bool waitFor(const std::function<bool()>& done) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (std::chrono::steady_clock::now() < until) {
            rig->fakes.queue->drain();
            if (done()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return done();
    }
    // Types into the field until the provider gets a request for it; that request's body.
    std::string suggestionRequest() {
        const std::size_t before = server.requestCount();
        rig->show("Thanks for sending");
        rig->type(" ");
        EXPECT_TRUE(rig->run([&] { return server.requestCount() > before; }));
        EXPECT_TRUE(server.complaints().empty()) << server.complaints().front();
        if (server.requestCount() <= before) return {};
        return server.bodies().back().dump();
    }
};

TEST(PrivacyOnTheWire, CopiedTextReachesTheProviderOnlyWhenAllowedAndNearbyTextNever) {
    struct Case {
        const char* name;
        bool clipboard;
        bool nearby;
        bool copiedSent;
    };
    const Case cases[] = {
        {"both switches off", false, false, false},
        {"only the nearby-text switch on: it serves models on this computer alone", false, true, false},
        {"copied text allowed", true, false, true},
        {"both switches on", true, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CloudRoad road(c.clipboard, c.nearby);
        const std::string body = road.suggestionRequest();
        ASSERT_FALSE(body.empty());
        EXPECT_NE(body.find("Thanks for sending"), std::string::npos) << body;
        EXPECT_EQ(body.find(copiedMarker) != std::string::npos, c.copiedSent) << body;
        EXPECT_EQ(body.find(nearbyMarker), std::string::npos) << body;
    }
}

TEST(PrivacyOnTheWire, TurningTheClipboardSwitchOffStopsSendingTheCopyAtOnce) {
    CloudRoad road(true, false);
    EXPECT_NE(road.suggestionRequest().find(copiedMarker), std::string::npos);
    road.rig->model->setUseClipboardContext(false);
    road.rig->run([] { return false; }, 0.5);
    const std::string body = road.suggestionRequest();
    ASSERT_FALSE(body.empty());
    EXPECT_EQ(body.find(copiedMarker), std::string::npos) << body;
}

// The template editor's line guess asks for the program's own text, naming no application: a
// cloud provider the user consented to answers it; without consent nothing is sent.
TEST(PrivacyOnTheWire, TheLineGuessReachesAConsentedProviderAndNoOther) {
    for (const bool consent : {true, false}) {
        SCOPED_TRACE(consent ? "consented" : "consent withdrawn");
        CloudRoad road(false, false);
        road.server.on(CloudStandIn::text({"Thanks", " for", " dinner.", "\nMore"}));
        if (!consent) road.rig->model->inference().remoteSources().setCloudConsent(false);
        const std::size_t before = road.server.requestCount();
        std::optional<std::optional<std::string>> answer;
        road.rig->model->pipeline().guessLine("Dear Sam,\n", "\nBest", [&](std::optional<std::string> line) {
            answer = std::move(line);
        });
        ASSERT_TRUE(road.waitFor([&] { return answer.has_value(); }));
        if (consent) {
            EXPECT_EQ(*answer, "Thanks for dinner.");
            ASSERT_EQ(road.server.requestCount(), before + 1);
            EXPECT_NE(road.server.bodies().back().dump().find("Dear Sam,"), std::string::npos);
        } else {
            EXPECT_EQ(*answer, std::nullopt);
            EXPECT_EQ(road.server.requestCount(), before);
        }
    }
}

}  // namespace
}  // namespace moxel

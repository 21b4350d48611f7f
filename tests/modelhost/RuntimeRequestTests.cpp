// Requests to the running model server: inline completion, transform and warm-up.
#include <gtest/gtest.h>

#include <signal.h>

#include "Completion/BuiltInRequest.h"
#include "HostFixture.h"
#include "Runtime/BuiltInRuntime.h"

namespace fs = std::filesystem;
using nlohmann::json;

namespace moxel::test {
namespace {

using RuntimeError = BuiltInRuntime::RuntimeError;
using Purpose = BuiltInModel::Purpose;

// Gives each test three installed models and an empty stamps folder. A test makes its HostFolder
// first and the runtime second, so that the runtime is destroyed while the folder still exists.
class RequestTest : public ::testing::Test {
protected:
    void SetUp() override {
        tool = installedModel("standin-request-tool", Purpose::tool, "tool weights");
        writing = installedModel("standin-request-writing", Purpose::writing, "writing weights");
        rawWriting = installedModel("standin-request-raw", Purpose::writing, "raw writing weights");
        // Changes this copy of the description only; the installed file stays as it is.
        rawWriting.chatSuggestions = false;
        // mkdtemp replaces the X's in place, so afterwards `pattern` holds the name of the new
        // folder.
        std::string pattern = (fs::temp_directory_path() / "moxel-stamps-XXXXXX").string();
        ASSERT_TRUE(mkdtemp(pattern.data()));
        stamps = pattern;
    }
    void TearDown() override {
        for (const auto& model : {tool, writing, rawWriting}) removeModelFile(model);
        std::error_code error;
        // The overload with an error code does not throw when the folder cannot be removed.
        fs::remove_all(stamps, error);
    }
    // The lambda holds its own copy of the path, because the runtime may call it after this
    // function has returned.
    std::unique_ptr<BuiltInRuntime> make(const HostFolder& folder) {
        const fs::path host = folder.host();
        return std::make_unique<BuiltInRuntime>(stamps, [host] { return std::optional<fs::path>(host); });
    }
    // The requests after the start, other than "health".
    static std::vector<json> sent(const HostFolder& folder, std::size_t after) {
        // `after` is the number of requests logged earlier, so the log's first `after` entries are
        // skipped. Health checks are dropped because they may come at any moment and would upset
        // the counts.
        std::vector<json> found;
        const auto all = folder.requests();
        for (std::size_t i = after; i < all.size(); ++i)
            if (all[i]["path"] != "/health") found.push_back(all[i]);
        return found;
    }

    BuiltInModel tool, writing, rawWriting;
    fs::path stamps;
};

// Asks once before a start and once after the host has ended; both must fail in the same way for
// the caller.
TEST_F(RequestTest, WithoutAServerRequestsFailAndWarmUpDoesNothing) {
    HostFolder folder;
    auto runtime = make(folder);
    const TextContext context("Dear Sam, thank you for", "", "", "");
    // Caught by hand because the error's value is compared, not just its type.
    try {
        runtime->completion(CompletionRequest{.context = context, .remaining = 5});
        ADD_FAILURE() << "answered";
    } catch (const RuntimeError& error) {
        EXPECT_EQ(error, RuntimeError::failed());
    }
    EXPECT_THROW(runtime->transform("Translate", "Hallo", {}, 100, 5), RuntimeError);
    // Passes by returning: an exception from here would fail the test.
    runtime->warm(CompletionRequest{.context = context});

    // A server that died counts as none.
    runtime->start(tool);
    const pid_t host = *runtime->hostProcessID();
    ::kill(host, SIGTERM);
    // Without this wait the next request could still reach a server that is about to stop.
    ASSERT_TRUE(waitUntilGone(host));
    EXPECT_THROW(runtime->transform("Translate", "Hallo", {}, 100, 5), RuntimeError);
}

TEST_F(RequestTest, TransformAsksTheChatEndpointWithTheKey) {
    HostFolder folder(json{{"reply", "Hello there."}});
    auto runtime = make(folder);
    runtime->start(tool);
    // Counted after the start, so that whatever the start itself sent is left out.
    const std::size_t before = folder.requests().size();

    EXPECT_EQ(runtime->transform("Translate into English.", "Hallo", {{"Guten Tag", "Good day"}}, 64, 10),
              "Hello there.");
    const auto requests = sent(folder, before);
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0]["method"], "POST");
    EXPECT_EQ(requests[0]["path"], "/v1/chat/completions");
    EXPECT_EQ(requests[0]["authorization"], "Bearer " + runtime->key());
    // The expected body comes from the same builder, so this checks which arguments the runtime
    // hands over, including the running model, and not the body's format.
    EXPECT_EQ(requests[0]["body"],
              BuiltInRequest::transformBody("Translate into English.", "Hallo", {{"Guten Tag", "Good day"}}, 64,
                                            &tool, true));
}

TEST_F(RequestTest, CompletionAnswersFromTheServer) {
    HostFolder folder(json{{"reply", " for your help."}});
    auto runtime = make(folder);
    runtime->start(writing);
    const std::size_t before = folder.requests().size();

    // The text need only be non-empty, and the number of requests is left open; each of them must
    // carry the key.
    const std::string text = runtime->completion(CompletionRequest{.context = TextContext("Thanks,", "", "", ""), .remaining = 10});
    EXPECT_FALSE(text.empty());
    const auto requests = sent(folder, before);
    ASSERT_FALSE(requests.empty());
    for (const auto& request : requests) EXPECT_EQ(request["authorization"], "Bearer " + runtime->key());
}

// Each row starts its own server and looks at the single request a warm-up causes, or at its
// absence.
TEST_F(RequestTest, WarmUpSendsTheOneTokenPrompt) {
    const TextContext plain("Dear Sam, thank you for ", "", "", "");
    // Differs from `plain` only in the clipboard text, which is what moves a writing model to the
    // chat form.
    const TextContext withClipboard("Dear Sam, thank you for ", "", "The flowers arrived today.", "");
    struct Case {
        const char* name;
        const BuiltInModel* model;
        TextContext context;
        std::optional<std::pair<std::string, std::string>> expected;  // path and limit key
    };
    // The two endpoints name their token limit differently, so each row states which field must
    // hold 1. The last row shows that a model without chat suggestions keeps to raw continuation
    // even with a clipboard.
    const std::vector<Case> cases{
        {"tool model", &tool, plain, std::nullopt},
        {"raw continuation", &writing, plain, std::make_pair("/completion", "n_predict")},
        {"chat form", &writing, withClipboard, std::make_pair("/v1/chat/completions", "max_tokens")},
        {"model without chat suggestions", &rawWriting, withClipboard, std::make_pair("/completion", "n_predict")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HostFolder folder;
        auto runtime = make(folder);
        runtime->start(*c.model);
        const std::size_t before = folder.requests().size();
        runtime->warm(CompletionRequest{.context = c.context});
        const auto requests = sent(folder, before);
        // A tool model is not warmed up, so nothing may arrive at all.
        if (!c.expected) {
            EXPECT_TRUE(requests.empty());
            continue;
        }
        ASSERT_EQ(requests.size(), 1u);
        EXPECT_EQ(requests[0]["path"], c.expected->first);
        EXPECT_EQ(requests[0]["authorization"], "Bearer " + runtime->key());
        EXPECT_EQ(requests[0]["body"][c.expected->second], 1);
        EXPECT_EQ(requests[0]["body"]["stream"], false);
    }
}

TEST_F(RequestTest, WarmUpOfAGoneServerEndsQuietly) {
    HostFolder folder;
    auto runtime = make(folder);
    runtime->start(writing);
    auto server = folder.waitForServer();
    ASSERT_TRUE(server);
    // The server dies but the host still runs: the requests fail and the warm-up returns.
    ::kill((*server)["pid"].get<pid_t>(), SIGSTOP);
    ::kill((*server)["pid"].get<pid_t>(), SIGKILL);
    // An ended server that its host has not reaped yet counts as gone too.
    ASSERT_TRUE(waitUntilGone((*server)["pid"].get<pid_t>()));
    // There is nothing to compare: the test passes when this returns without an exception.
    runtime->warm(CompletionRequest{.context = TextContext("Dear Sam, thank you for ", "", "", "")});
}

}  // namespace
}  // namespace moxel::test

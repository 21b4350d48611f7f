/*
 * Sets up what a test on the real server needs: paths fixed at build time, a temporary folder,
 * runtimes and requests. SetUp makes the folder that runtime() hands to each BuiltInRuntime, and
 * TearDown deletes it, so a runtime should not outlive its test body. serving() starts a runtime
 * made by runtime(), and post() takes its address and key from such a runtime. RequestLog works
 * apart from the fixture, through the client's single static trace hook.
 */
#include "RealServerFixture.h"

#include <stdlib.h>

#include "Completion/BuiltInRequestProbes.h"
#include "LocalFile.h"
#include "support/SourceTree.h"

namespace fs = std::filesystem;
using nlohmann::json;

namespace moxel::test::realserver {

fs::path modelHost() { return MOXEL_MODEL_HOST_PATH; }
fs::path server() { return modelHost().parent_path() / "llama-server"; }
fs::path tinyModel() { return fs::path(MOXEL_REALSERVER_DATA) / "tiny.gguf"; }

BuiltInModel onTinyModel(BuiltInModel record) { return onLocalFile(std::move(record), tinyModel()); }

// The reference points into the catalogue, so nothing is copied. An unknown id throws instead of
// giving an empty record.
const BuiltInModel& row(const std::string& id) {
    for (const BuiltInModel& model : BuiltInModel::catalog())
        if (model.id == id) return model;
    throw std::out_of_range("no catalogue row " + id);
}

// The hook holds this object's address, which is why the log cannot be copied and must clear the
// hook when it dies. Use one log at a time: the destructor does not restore an earlier hook.
RequestLog::RequestLog() {
    StreamingCompletionClient::setTrace([this](const RequestTrace& trace) {
        std::lock_guard guard(lock_);
        traces_.push_back(trace);
    });
}

RequestLog::~RequestLog() { StreamingCompletionClient::setTrace(nullptr); }

// Returns a copy made under the lock, so callers can walk it while further requests are recorded.
std::vector<RequestTrace> RequestLog::all() const {
    std::lock_guard guard(lock_);
    return traces_;
}

std::vector<json> RequestLog::bodies(const std::string& path) const {
    std::vector<json> out;
    // A body that is not JSON becomes a discarded value instead of throwing, so the result still
    // has one entry per request to the path.
    for (const RequestTrace& trace : all())
        if (trace.path == path) out.push_back(json::parse(trace.body, nullptr, false));
    return out;
}

void RealServer::SetUp() {
    ASSERT_TRUE(fs::exists(server())) << server() << " is missing: run scripts/llama-server.sh";
    ASSERT_TRUE(fs::exists(tinyModel())) << tinyModel() << " is missing: run the realserver.setup test";
    std::string pattern = (fs::temp_directory_path() / "moxel-realserver-XXXXXX").string();
    // mkdtemp replaces the X's in place, so pattern holds the real folder name afterwards.
    ASSERT_TRUE(mkdtemp(pattern.data()));
    stamps = pattern;
    // This memory is shared by the whole process; what one test left in it would reach the next.
    BuiltInRequest::WordStartMemory::shared().clear();
}

void RealServer::TearDown() {
    std::error_code error;
    fs::remove_all(stamps, error);
}

std::unique_ptr<BuiltInRuntime> RealServer::runtime(bool answersInline) {
    const fs::path host = modelHost();
    // One thread: the tiny model gains nothing from more, and servers of tests that run at the
    // same time must not wait for each other's threads.
    BuiltInRuntime::Seams seams;
    seams.threads = 1;
    auto made = std::make_unique<BuiltInRuntime>(stamps, [host] { return std::optional<fs::path>(host); }, seams);
    made->answersInline(answersInline);
    return made;
}

std::unique_ptr<BuiltInRuntime> RealServer::serving(const BuiltInModel& model, bool answersInline) {
    auto made = runtime(answersInline);
    try {
        made->start(model);
    } catch (const std::exception& error) {
        // Records a failure without ending the test; the caller still gets a runtime, though not a
        // started one.
        ADD_FAILURE() << model.id << " did not start: " << error.what();
    }
    return made;
}

HTTPRequest post(const BuiltInRuntime& runtime, std::string_view path, const json& body, double seconds) {
    HTTPRequest request;
    request.method = "POST";
    // With no base address the request is still well formed, aimed at port 1 of this machine.
    request.url = runtime.base().value_or("http://127.0.0.1:1") + "/" + std::string(path);
    request.timeout = seconds;
    request.setHeader("Authorization", "Bearer " + runtime.key());
    request.setHeader("Content-Type", "application/json");
    request.body = body.dump();
    return request;
}

}  // namespace moxel::test::realserver

#pragma once
// Fixtures of the real model server's tests: where llama-server, the model host and the tiny
// model lie; catalogue rows moved onto the tiny model (a file of the user's own, so that the
// row's server options run on a model that loads in a moment); runtimes over the real host;
// and a record of every request the project's own clients send.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <mutex>
#include <vector>

#include <nlohmann/json.hpp>

#include "Models/BuiltInModel.h"
#include "Completion/StreamingCompletionClient.h"
#include "Runtime/BuiltInRuntime.h"

namespace moxel::test::realserver {

std::filesystem::path modelHost();
// llama-server, beside the model host.
std::filesystem::path server();
// The tiny random-weight llama model made for these tests.
std::filesystem::path tinyModel();

// The record with the tiny model as its file, used where it lies; every server option of the
// record stays.
BuiltInModel onTinyModel(BuiltInModel record);
// The catalogue row of that id.
const BuiltInModel& row(const std::string& id);

// Every request the model clients send while it lives, with the server's timings of each.
class RequestLog {
public:
    RequestLog();
    ~RequestLog();
    RequestLog(const RequestLog&) = delete;
    RequestLog& operator=(const RequestLog&) = delete;

    std::vector<RequestTrace> all() const;
    // The bodies sent to a path ("/completion", "/tokenize", …), in order.
    std::vector<nlohmann::json> bodies(const std::string& path) const;

private:
    mutable std::mutex lock_;
    std::vector<RequestTrace> traces_;
};

class RealServer : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // A runtime over the real model host; `answersInline` as the writing runtime is.
    std::unique_ptr<BuiltInRuntime> runtime(bool answersInline = false);
    // A running runtime serving the record (started, or the test fails).
    std::unique_ptr<BuiltInRuntime> serving(const BuiltInModel& model, bool answersInline = false);

    std::filesystem::path stamps;
};

// A request to the running server, as the project's clients make them.
HTTPRequest post(const BuiltInRuntime& runtime, std::string_view path, const nlohmann::json& body,
                 double seconds = 60);

}  // namespace moxel::test::realserver

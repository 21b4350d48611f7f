// The team service's answers (hostile: any server the administrator's address reaches): the
// first byte picks the status, the rest is the body every request of the client reads.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "Team/TeamServiceClient.h"

namespace {

// Serves one fuzz input to the team client as an HTTP reply. The stub transport hands the same
// stored status, body and optional ETag to each data request, so one input runs through several
// client calls in turn. The answered wrapper accepts a TeamServiceError as a proper outcome, while
// an exception of another type escapes and ends the run.
class FuzzTeamReplies final : public moxel::HTTPStreaming {
public:
    moxel::HTTPDataReply reply;
    moxel::HTTPLinesReply lines(const moxel::HTTPRequest&, const moxel::HTTPSession&, std::stop_token) override {
        throw moxel::HTTPError(moxel::HTTPError::Kind::other, "no lines");
    }
    moxel::HTTPDataReply data(const moxel::HTTPRequest&, const moxel::HTTPSession&, std::stop_token) override {
        return reply;
    }
};

template <typename Call>
void answered(Call call) {
    try {
        call();
    } catch (const moxel::TeamServiceError&) {
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    static const int statuses[] = {200, 201, 304, 400, 403, 404, 429, 500};
    auto http = std::make_shared<FuzzTeamReplies>();
    // The modulus matches the table's eight entries. Byte 0x82, for example, is 130, and 130 % 8 =
    // 2 picks 304; its high bit also adds the ETag below.
    http->reply.response.status = statuses[data[0] % 8];
    http->reply.body.assign(reinterpret_cast<const char*>(data + 1), size - 1);
    if (data[0] & 0x80) http->reply.response.headers.push_back({"ETag", "\"e\""});
    auto client = moxel::TeamServiceClient::make("https://team.invalid", http);
    if (!client) __builtin_trap();
    answered([&] {
        const auto reply = client->teamTemplates("token", "device", std::string("\"e\""));
        // A 304 means the caller's cached copy still holds, so a returned result would be
        // invented.
        if (reply && http->reply.response.status == 304) __builtin_trap();
    });
    answered([&] { client->templateCounts("token", "device", "2025-03-03", {{"a", 1}}); });
    answered([&] { client->sendTemplate("token", "device", "{\"trigger\":\"x\"}", std::nullopt); });
    answered([&] { throw moxel::TeamServiceClient::refusal(http->reply.body, http->reply.response.status); });
    return 0;
}

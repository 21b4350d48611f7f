/*
 * Checks the cloud model list from its JSON text to the labels offered for a provider. Small JSON
 * lists are built in memory, changed in one place, dumped to text and passed to
 * CloudModelList::decode, whose result or exception shows which rule was applied. Two kinds of
 * refusal are kept apart: CloudModelListError for a broken rule or an unsuitable answer, and the
 * JSON library's own exception for text of the wrong shape. The fetch tests send the same lists
 * through a local HTTP server, and the storage tests write them into a temporary folder. Each test
 * makes its own lists, servers and folders, so the tests do not depend on running in a certain
 * order.
 */
#include "Providers/CloudModelList.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>

#include "support/LoopbackServer.h"
#include "support/TemporaryFolder.h"

using namespace moxel;
using moxel::test::LoopbackServer;
using moxel::test::Reply;
namespace fs = std::filesystem;
using nlohmann::json;

namespace {

using test::TemporaryFolder;

// Keeps the order of the presets, so a comparison with the result also checks their order.
std::vector<std::string> namesOf(const std::vector<CloudModelPreset>& presets) {
    std::vector<std::string> names;
    for (const auto& preset : presets) names.push_back(preset.name);
    return names;
}

// Returns a list because several presets can carry the flag at once, and none does when no model
// has a price.
std::vector<std::string> cheapestOf(const std::vector<CloudModelPreset>& presets) {
    std::vector<std::string> names;
    for (const auto& preset : presets)
        if (preset.isCheapest) names.push_back(preset.name);
    return names;
}

// Passing std::nullopt for a price leaves its key out of the object, which is different from
// writing null. The default prices 1 and 2 are a valid pair, so a model made from id and name
// alone passes the checks.
json model(std::string id, std::string name, std::optional<double> input = 1, std::optional<double> output = 2) {
    json object = {{"id", std::move(id)}, {"name", std::move(name)}};
    if (input) object["input"] = *input;
    if (output) object["output"] = *output;
    return object;
}

// A small valid list to change one thing in.
json smallList() {
    // The prices are chosen so that input and output disagree: GPT B is cheaper to send to (0.2
    // against 0.5) but dearer to read from (3 against 1). A cheapest flag worked out from the
    // output price or from the sum would land on GPT A instead.
    return {{"updated", "2027-01-05"},
            {"providers",
             {{"openai", json::array({model("gpt-a", "GPT A", 0.5, 1), model("gpt-b", "GPT B", 0.2, 3)})},
              {"anthropic", json::array({model("claude-a", "Claude A")})}}}};
}

// Compared directly with the optional from listErrorOf. An empty optional equals no kind, so a
// list that was accepted by mistake fails the comparison.
CloudModelListError::Kind invalidKind() { return CloudModelListError::Kind::invalid; }

// Returns nothing when the body decodes. Only CloudModelListError is caught: a JSON exception
// passes through and fails the calling test, so a body refused for its shape cannot be mistaken
// for one refused by a check.
std::optional<CloudModelListError::Kind> listErrorOf(const std::string& body) {
    try {
        CloudModelList::decode(body);
        return std::nullopt;
    } catch (const CloudModelListError& error) {
        return error.kind();
    }
}

}  // namespace

TEST(CloudModelList, BuiltInListReadsAndPassesEveryCheck) {
    const CloudModelList& list = CloudModelList::builtIn();
    EXPECT_EQ(list.updated, "2026-10-22");
    ASSERT_EQ(list.providers.size(), 7u);
    // These counts, the date above and the labels in the next test are tied to the content of the
    // built-in list, so a change to that list has to be made here too.
    const std::vector<std::pair<CloudProvider, std::size_t>> counts = {
        {CloudProvider::openai, 6}, {CloudProvider::anthropic, 6}, {CloudProvider::google, 6},
        {CloudProvider::deepseek, 2}, {CloudProvider::qwen, 8},     {CloudProvider::kimi, 3},
        {CloudProvider::openrouter, 7},
    };
    for (const auto& [provider, count] : counts) {
        EXPECT_EQ(suggestedModels(provider).size(), count) << provider.rawValue();
    }
    // The providers map is keyed by the provider's text key, while suggestedModels takes a
    // CloudProvider.
    EXPECT_EQ(list.providers.at("openrouter").at(0).name, "Qwen \u00b7 Qwen3.7 Flash");
    // What is stored reads back the same.
    EXPECT_EQ(CloudModelList::decode(list.encode()), list);
}

TEST(CloudModelList, PresetsOfTheBuiltInList) {
    auto qwen = CloudModelList::builtIn().presets(CloudProvider::qwen);
    ASSERT_EQ(qwen.size(), 8u);
    // A model without prices stays in the list at its own place, and its label is the bare name
    // with neither a price part nor a flag.
    EXPECT_EQ(qwen[6].price, std::nullopt);
    EXPECT_EQ(qwen[6].label(), "Qwen 3.8 Max");
    EXPECT_EQ(qwen[7].label(), "Qwen Turbo");
    EXPECT_EQ(cheapestOf(qwen), std::vector<std::string>{"Qwen3.7 Flash"});
    EXPECT_EQ(qwen[0].label(), "Qwen3.7 Flash \u00b7 $0.03 in / $0.13 out per 1M \u00b7 Cheapest");

    EXPECT_EQ(cheapestOf(suggestedModels(CloudProvider::openrouter)), std::vector<std::string>{"Qwen \u00b7 Qwen3.7 Flash"});

    auto openai = suggestedModels(CloudProvider::openai);
    EXPECT_EQ(openai[0].label(), "GPT-6 Luna \u00b7 $0.10 in / $0.50 out per 1M \u00b7 Cheapest");
    EXPECT_EQ(openai[4].label(), "GPT-6 Sol \u00b7 $2 in / $10 out per 1M");
    EXPECT_EQ(namesOf(openai), (std::vector<std::string>{"GPT-6 Luna", "GPT-5.6 Luna", "GPT-5.4 Nano", "GPT-5.4 Mini",
                                                         "GPT-6 Sol", "GPT-6.1 Sol"}));
    EXPECT_EQ(suggestedModels(CloudProvider::kimi)[0].label(),
              "Kimi K3 \u00b7 $0.24 in / $11.94 out per 1M \u00b7 Cheapest");
}

TEST(CloudModelList, PricesPrintWithTwoDecimalsUnlessWhole) {
    // Whole prices drop the decimals, the others get exactly two. 0.825 gives 0.82 because the
    // nearest double lies slightly below 0.825, so it is not a tie that could round up; 0.1875 is
    // above the midpoint 0.185 and gives 0.19.
    const std::vector<std::pair<double, std::string>> cases = {
        {0.03, "0.03"}, {0.5, "0.50"}, {2, "2"},        {9, "9"},         {1.5, "1.50"},
        {11.936, "11.94"}, {0.1875, "0.19"}, {999.5, "999.50"}, {1, "1"}, {0.825, "0.82"},
    };
    for (const auto& [price, text] : cases) EXPECT_EQ(CloudModelPreset::formatPrice(price), text) << price;

    // The process locale does not change the decimal mark.
    const char* before = std::setlocale(LC_NUMERIC, nullptr);
    // Copied into a string because a later setlocale call may overwrite the text the pointer
    // refers to.
    std::string saved = before ? before : "C";
    // setlocale returns null when the system does not have this locale; the check is then skipped
    // rather than failed. German writes a comma as the decimal mark, which would give 0,50 if the
    // formatting followed the locale.
    if (std::setlocale(LC_NUMERIC, "de_DE.UTF-8")) {
        EXPECT_EQ(CloudModelPreset::formatPrice(0.5), "0.50");
    }
    // The locale belongs to the whole process, so it is put back for the tests that run
    // afterwards.
    std::setlocale(LC_NUMERIC, saved.c_str());
}

TEST(CloudModelList, CheapestFlagFollowsTheLowestInputPrice) {
    json list = smallList();
    // B and C tie at the lowest input price of 0.2, so both are flagged even though their output
    // prices are 5 and 0.4. D has no price and takes no part in the comparison.
    list["providers"]["deepseek"] = json::array({model("d-a", "A", 0.3, 9), model("d-b", "B", 0.2, 5),
                                                 model("d-c", "C", 0.2, 0.4), model("d-d", "D", std::nullopt, std::nullopt)});
    list["providers"]["kimi"] = json::array({model("k-a", "A", std::nullopt, std::nullopt)});
    auto decoded = CloudModelList::decode(list.dump());
    auto deepseek = decoded.presets(CloudProvider::deepseek);
    EXPECT_EQ(cheapestOf(deepseek), (std::vector<std::string>{"B", "C"}));
    EXPECT_EQ(deepseek[0].label(), "A \u00b7 $0.30 in / $9 out per 1M");
    // With no priced model there is no lowest price, so nothing is flagged.
    EXPECT_EQ(cheapestOf(decoded.presets(CloudProvider::kimi)), std::vector<std::string>{});
    EXPECT_EQ(decoded.presets(CloudProvider::kimi)[0].label(), "A");
}

TEST(CloudModelList, MissingProvidersFallBackToTheBuiltInList) {
    // The fallback works per provider: smallList has no kimi, so the built-in models appear there,
    // while its two openai models replace the built-in ones and are not mixed with them.
    auto decoded = CloudModelList::decode(smallList().dump());
    EXPECT_EQ(decoded.presets(CloudProvider::kimi), suggestedModels(CloudProvider::kimi));
    EXPECT_EQ(namesOf(decoded.presets(CloudProvider::openai)), (std::vector<std::string>{"GPT A", "GPT B"}));
    EXPECT_EQ(cheapestOf(decoded.presets(CloudProvider::openai)), std::vector<std::string>{"GPT B"});

    // A list without any provider is valid and offers the built-in suggestions.
    auto bare = CloudModelList::decode(R"({"updated":"2027-01-05","providers":{}})");
    EXPECT_EQ(bare.presets(CloudProvider::google), suggestedModels(CloudProvider::google));
}

TEST(CloudModelList, ChecksRefuseTheWholeList) {
    using Change = std::function<void(json&)>;
    // The return type must be written out. Without it the lambda would return a copy, and the
    // changes below would be lost instead of reaching the list.
    auto openai = [](json& list) -> json& { return list["providers"]["openai"]; };
    // The ids m0 to m40 all differ and the prices are valid, so the number of models is the one
    // rule this array breaks.
    json fortyOne = json::array();
    for (int i = 0; i < 41; ++i) fortyOne.push_back(model("m" + std::to_string(i), "M"));

    // Each entry breaks one rule of an otherwise valid list, many of them one step past a limit
    // whose other side is in the table of valid changes: 41 models against 40, a price of 1000
    // against 999.99, 0 against 0.0001. Prices lie strictly between 0 and 1000 and come as a pair
    // or not at all. The entries ending in a line feed catch a pattern match that tolerates one at
    // the end of the text.
    const std::vector<std::pair<const char*, Change>> invalid = {
        {"41 models", [&](json& l) { openai(l) = fortyOne; }},
        {"no models", [&](json& l) { openai(l) = json::array(); }},
        {"same id twice", [&](json& l) { openai(l)[1]["id"] = "gpt-a"; }},
        {"id with a space", [&](json& l) { openai(l)[0]["id"] = "gpt a"; }},
        {"empty id", [&](json& l) { openai(l)[0]["id"] = ""; }},
        {"id of 121 characters", [&](json& l) { openai(l)[0]["id"] = std::string(121, 'a'); }},
        {"id ending in a line feed", [&](json& l) { openai(l)[0]["id"] = "gpt-a\n"; }},
        {"id with a plus", [&](json& l) { openai(l)[0]["id"] = "gpt+a"; }},
        {"name of 81 characters", [&](json& l) { openai(l)[0]["name"] = std::string(81, 'n'); }},
        {"name of spaces", [&](json& l) { openai(l)[0]["name"] = " \t \u3000"; }},
        {"empty name", [&](json& l) { openai(l)[0]["name"] = ""; }},
        {"name with a line feed", [&](json& l) { openai(l)[0]["name"] = "GPT\nA"; }},
        {"name with a line separator", [&](json& l) { openai(l)[0]["name"] = "GPT\u2028A"; }},
        {"name with a next line", [&](json& l) { openai(l)[0]["name"] = "GPT\u0085A"; }},
        {"name ending in CR LF", [&](json& l) { openai(l)[0]["name"] = "GPT A\r\n"; }},
        {"input price only", [&](json& l) { openai(l)[0].erase("output"); }},
        {"output price only", [&](json& l) { openai(l)[0].erase("input"); }},
        {"price of 1000", [&](json& l) { openai(l)[0]["output"] = 1000; }},
        {"price of 0", [&](json& l) { openai(l)[0]["input"] = 0; }},
        {"negative price", [&](json& l) { openai(l)[0]["input"] = -0.1; }},
        {"date without padding", [&](json& l) { l["updated"] = "2026-1-05"; }},
        {"date with a time", [&](json& l) { l["updated"] = "2026-10-22T10:00:00Z"; }},
        {"date with a line feed", [&](json& l) { l["updated"] = "2026-10-22\n"; }},
        {"date in other digits", [&](json& l) { l["updated"] = "\u0662\u0660\u0662\u0666-10-22"; }},
    };
    for (const auto& [name, change] : invalid) {
        // A fresh list for each case keeps one change from affecting the next.
        json list = smallList();
        change(list);
        EXPECT_EQ(listErrorOf(list.dump()), invalidKind()) << name;
    }

    // The first entry removes m0 from the shared array, which leaves the 40 models m1 to m40. This
    // table therefore has to run after the loop above, which still needs all 41, and its first
    // entry can be applied just once.
    const std::vector<std::pair<const char*, Change>> valid = {
        {"40 models", [&](json& l) { fortyOne.erase(0); openai(l) = fortyOne; }},
        {"name of 80 characters with marks",
         [&](json& l) {
             std::string name;
             // Each round adds the letter e and a combining accent, which a reader sees as one
             // character. The name has 80 such characters but 160 code points and 240 bytes in
             // UTF-8, so the limit of 80 must not be counted in either of those.
             for (int i = 0; i < 80; ++i) name += "e\u0301";
             openai(l)[0]["name"] = name;
         }},
        {"name with spaces around", [&](json& l) { openai(l)[0]["name"] = "  GPT A  "; }},
        {"id of 120 characters with letters of any script",
         [&](json& l) { openai(l)[0]["id"] = std::string(118, 'a') + "\u00e9_"; }},
        {"id with slash, colon and full stop", [&](json& l) { openai(l)[0]["id"] = "org/model:free.v1"; }},
        {"prices just inside", [&](json& l) { openai(l)[0]["input"] = 0.0001; openai(l)[0]["output"] = 999.99; }},
        {"null prices", [&](json& l) { openai(l)[0]["input"] = nullptr; openai(l)[0]["output"] = nullptr; }},
        {"whole-number prices", [&](json& l) { openai(l)[0]["input"] = 3; openai(l)[0]["output"] = 15; }},
        {"unknown provider with no models", [&](json& l) { l["providers"]["mistral"] = json::array(); }},
        {"unknown keys", [&](json& l) { l["comment"] = "x"; openai(l)[0]["context"] = 128000; }},
    };
    for (const auto& [name, change] : valid) {
        json list = smallList();
        change(list);
        EXPECT_EQ(listErrorOf(list.dump()), std::nullopt) << name;
    }

    // An unknown provider key stays in the list.
    json list = smallList();
    // The key matches no CloudProvider, yet it is kept. An empty array is accepted here although
    // it is refused for openai.
    list["providers"]["mistral"] = json::array();
    EXPECT_EQ(CloudModelList::decode(list.dump()).providers.count("mistral"), 1u);
}

TEST(CloudModelList, ShapeErrorsComeFromTheJSONReader) {
    // These bodies fail while being parsed or converted, before the rules on values matter. Some
    // are valid JSON, such as 42 and [], and fail because the expected object is not there. The
    // last case shows that the models of an unknown provider are still read, so a malformed entry
    // there refuses the list as well.
    const std::vector<std::pair<const char*, std::string>> cases = {
        {"not JSON", "<html>Moved</html>"},
        {"a bare number", "42"},
        {"an array", "[]"},
        {"no updated", R"({"providers":{}})"},
        {"no providers", R"({"updated":"2026-10-22"})"},
        {"updated a number", R"({"updated":20261022,"providers":{}})"},
        {"models not an array", R"({"updated":"2026-10-22","providers":{"openai":{}}})"},
        {"a model without id", R"({"updated":"2026-10-22","providers":{"openai":[{"name":"A"}]}})"},
        {"a price as text", R"({"updated":"2026-10-22","providers":{"openai":[{"id":"a","name":"A","input":"1","output":2}]}})"},
        {"a price as a Boolean", R"({"updated":"2026-10-22","providers":{"openai":[{"id":"a","name":"A","input":true,"output":2}]}})"},
        {"a bad unknown provider", R"({"updated":"2026-10-22","providers":{"mistral":[1]}})"},
    };
    for (const auto& [name, body] : cases) {
        EXPECT_THROW(CloudModelList::decode(body), nlohmann::json::exception) << name;
    }
}

TEST(CloudModelList, SizeLimitComesBeforeParsing) {
    std::string body = smallList().dump();
    // Spaces after the closing brace are legal JSON, so the body reaches the limit without
    // changing its meaning. At exactly 100,000 bytes it is accepted, and the single space added
    // further down makes it 100,001 and refused.
    body.append(CloudModelList::maximumBytes - body.size(), ' ');
    ASSERT_EQ(body.size(), 100'000u);
    EXPECT_NO_THROW(CloudModelList::decode(body));
    body += ' ';
    EXPECT_EQ(listErrorOf(body), invalidKind());
    // Refused for its size even when it is not JSON at all.
    EXPECT_EQ(listErrorOf(std::string(100'001, '{')), invalidKind());
}

TEST(CloudModelList, EncodingOmitsAbsentPrices) {
    auto list = CloudModelList::decode(smallList().dump());
    // The last two members are the input and output price; leaving both empty gives a model that
    // should be written with two keys.
    list.providers["qwen"] = {{"qwen-turbo", "Qwen Turbo", std::nullopt, std::nullopt}};
    json encoded = json::parse(list.encode());
    EXPECT_EQ(encoded["updated"], "2027-01-05");
    // Comparing the whole object also catches prices written as null, which checking the id and
    // name alone would miss. The outer parentheses keep the macro from splitting its argument at
    // the commas inside the braces.
    EXPECT_EQ(encoded["providers"]["qwen"][0], (json{{"id", "qwen-turbo"}, {"name", "Qwen Turbo"}}));
    EXPECT_EQ(encoded["providers"]["openai"][0]["input"], 0.5);
    EXPECT_EQ(list.encode().find('\n'), std::string::npos);
    EXPECT_EQ(CloudModelList::decode(list.encode()), list);
}

TEST(CloudModelList, FeedAddress) {
    EXPECT_EQ(CloudModelList::feed().rfind("https://", 0), 0u);
    EXPECT_EQ(CloudModelList::feed(), std::string(CloudModelList::site) + "/schema/cloud-models.json");
    // The slash at the end of the base is not doubled in the result. The fetch tests use this
    // parameter to point the feed at their local server.
    EXPECT_EQ(CloudModelList::feed("http://127.0.0.1:8080/"), "http://127.0.0.1:8080/schema/cloud-models.json");
}

TEST(CloudModelListFetch, ReadsThePublishedList) {
    LoopbackServer server;
    json published = smallList();
    published["updated"] = "2027-02-01";
    server.on("GET", "/schema/cloud-models.json", Reply::json(200, published.dump()));

    auto list = CloudModelList::fetch(CloudModelList::feed(server.url("")), std::nullopt);
    // The fetched list must equal what decode makes of the same text, so fetching adds and drops
    // nothing.
    EXPECT_EQ(list, CloudModelList::decode(published.dump()));
    ASSERT_EQ(server.requestCount(), 1u);
    EXPECT_EQ(server.requests()[0].method, "GET");
    EXPECT_EQ(server.requests()[0].path, "/schema/cloud-models.json");
    EXPECT_EQ(server.requests()[0].header("Cookie"), std::nullopt);
}

TEST(CloudModelListFetch, AnswersOtherThan200AreUnreachable) {
    LoopbackServer server;
    // This target holds a valid list, so a client that followed the redirect would succeed and be
    // caught both by the missing exception and by a request count of 2.
    server.on("GET", "/elsewhere.json", Reply::json(200, smallList().dump()));
    // The 201 reply carries a perfectly valid list, which shows that the status alone decides and
    // the body does not rescue it.
    const std::vector<Reply> replies = {
        Reply::text(304, ""),
        Reply::text(500, "oops"),
        Reply::json(201, smallList().dump()),
        Reply{302, {{"Location", server.url("/elsewhere.json")}}, "text/plain", "moved"},
    };
    for (const Reply& reply : replies) {
        // The count is reset so that the check at the end of the loop covers this reply alone.
        server.clearRequests();
        server.once("GET", "/schema/cloud-models.json", reply);
        try {
            CloudModelList::fetch(CloudModelList::feed(server.url("")), std::nullopt);
            // Reached when fetch returns normally. The try block is used in place of EXPECT_THROW
            // because the kind of the error has to be checked as well.
            ADD_FAILURE() << reply.status << " accepted";
        } catch (const CloudModelListError& error) {
            EXPECT_EQ(error.kind(), CloudModelListError::Kind::unreachable) << reply.status;
        }
        // Redirects are not followed.
        EXPECT_EQ(server.requestCount(), 1u) << reply.status;
    }
}

TEST(CloudModelListFetch, TransportErrorsPassUnchanged) {
    std::string address;
    {
        // The address outlives the server, which is destroyed at the end of this block, so the
        // fetch goes to a port that no longer answers. The failure must arrive as HTTPError and
        // not be turned into CloudModelListError.
        LoopbackServer server;
        address = CloudModelList::feed(server.url(""));
    }
    EXPECT_THROW(CloudModelList::fetch(address, std::nullopt), HTTPError);

    LoopbackServer server;
    server.on("GET", "/schema/cloud-models.json", Reply::json(200, smallList().dump()));
    std::stop_source stop;
    // The stop is requested before the fetch begins, and the server has a valid list ready, so the
    // cancelled token is the one reason for the call to fail.
    stop.request_stop();
    try {
        CloudModelList::fetch(CloudModelList::feed(server.url("")), std::nullopt, stop.get_token());
        ADD_FAILURE() << "a cancelled fetch answered";
    } catch (const HTTPError& error) {
        EXPECT_EQ(error.kind(), HTTPError::Kind::cancelled);
    }
}

TEST(CloudModelListFetch, InvalidListIsRefusedAndTheStoredOneKept) {
    TemporaryFolder folder;
    const fs::path file = folder.path() / "storage" / std::string(CloudModelList::fileName);
    auto stored = CloudModelList::decode(smallList().dump());
    // The storage folder does not exist yet; store has to create it.
    stored.store(file);

    LoopbackServer server;
    json broken = smallList();
    broken["providers"]["openai"][0]["input"] = 1000;
    server.on("GET", "/schema/cloud-models.json", Reply::json(200, broken.dump()));

    // What the catalogue does: store a fetched list only when it reads.
    auto refresh = [&] {
        // fetch decodes and checks the list before it returns, so when it throws, store is not
        // reached and the file keeps its old content.
        auto fresh = CloudModelList::fetch(CloudModelList::feed(server.url("")), std::nullopt);
        fresh.store(file);
    };
    try {
        refresh();
        ADD_FAILURE() << "an invalid list was accepted";
    } catch (const CloudModelListError& error) {
        EXPECT_EQ(error.kind(), CloudModelListError::Kind::invalid);
    }
    EXPECT_EQ(CloudModelList::readStored(file), stored);

    // This answer has status 200 but stops in the middle of a string, as after a broken transfer.
    // It fails in the JSON reader rather than in the checks, and the stored file must survive that
    // path too.
    server.on("GET", "/schema/cloud-models.json", Reply::json(200, "{\"updated\": \"2027-"));
    EXPECT_THROW(refresh(), nlohmann::json::exception);
    EXPECT_EQ(CloudModelList::readStored(file), stored);

    json good = smallList();
    good["updated"] = "2027-03-01";
    server.on("GET", "/schema/cloud-models.json", Reply::json(200, good.dump()));
    // A good list after two refused ones shows that the failures left nothing behind that blocks a
    // later update.
    refresh();
    EXPECT_EQ(CloudModelList::readStored(file), CloudModelList::decode(good.dump()));
}

TEST(CloudModelListStorage, WritesWholeAndReadsBackChecked) {
    TemporaryFolder folder;
    const fs::path file = folder.path() / std::string(CloudModelList::fileName);
    // A file that does not exist is reported as no list, not as an exception.
    EXPECT_EQ(CloudModelList::readStored(file), std::nullopt);

    CloudModelList::builtIn().store(file);
    EXPECT_EQ(CloudModelList::readStored(file), CloudModelList::builtIn());
    // Only the file itself is left in the folder: no temporary files.
    EXPECT_EQ(std::distance(fs::directory_iterator(folder.path()), fs::directory_iterator()), 1);

    // The three texts fail in different ways: the first and last are not complete JSON, the second
    // parses but breaks the date rule. readStored answers each with no list, whereas decode would
    // throw.
    const std::vector<std::pair<const char*, std::string>> damaged = {
        {"cut short", CloudModelList::builtIn().encode().substr(0, 100)},
        {"fails a check", R"({"updated":"yesterday","providers":{}})"},
        {"empty", ""},
    };
    for (const auto& [name, text] : damaged) {
        // The stream is a temporary that is closed at the end of this statement, so the text is in
        // the file before it is read back.
        std::ofstream(file, std::ios::binary | std::ios::trunc) << text;
        EXPECT_EQ(CloudModelList::readStored(file), std::nullopt) << name;
    }
    fs::remove(file);
    // A folder under the file's name cannot be read as a file and also counts as no list.
    fs::create_directory(file);
    EXPECT_EQ(CloudModelList::readStored(file), std::nullopt);
}

TEST(CloudModelListStorage, FailedWriteLeavesWhatWasThere) {
    TemporaryFolder folder;
    // A folder in the file's place: the rename fails, nothing half-written is left behind.
    const fs::path blocked = folder.path() / "blocked" / std::string(CloudModelList::fileName);
    // The inner folder serves as a marker: if it is still there after the failed store, what stood
    // in the file's place was not removed to make room.
    fs::create_directories(blocked / "inside");
    EXPECT_THROW(CloudModelList::builtIn().store(blocked), std::system_error);
    EXPECT_TRUE(fs::is_directory(blocked / "inside"));
    // Counts the entries beside the blocked name, where a leftover temporary file would show up as
    // a second one.
    EXPECT_EQ(std::distance(fs::directory_iterator(blocked.parent_path()), fs::directory_iterator()), 1);

    // A file where the folder should be.
    std::ofstream(folder.path() / "plain") << "x";
    // The parent of this path is a regular file, so the folder for the list can be neither created
    // nor used.
    EXPECT_THROW(CloudModelList::builtIn().store(folder.path() / "plain" / "cloud-models.json"), std::system_error);

    if (::geteuid() == 0) return;  // permissions do not bind root
    const fs::path file = folder.path() / "kept" / std::string(CloudModelList::fileName);
    auto old = CloudModelList::decode(smallList().dump());
    old.store(file);
    // Without write permission no entry can be created or renamed in this folder, while the file
    // already in it stays readable.
    fs::permissions(file.parent_path(), fs::perms::owner_read | fs::perms::owner_exec);
    EXPECT_THROW(CloudModelList::builtIn().store(file), std::system_error);
    // Full access is given back before the checks, and also because entries of a folder without
    // write permission cannot be deleted when the temporary folder is cleared away.
    fs::permissions(file.parent_path(), fs::perms::owner_all);
    EXPECT_EQ(CloudModelList::readStored(file), old);
    EXPECT_EQ(std::distance(fs::directory_iterator(file.parent_path()), fs::directory_iterator()), 1);
}

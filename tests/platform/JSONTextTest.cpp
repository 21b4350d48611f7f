/*
 * Checks that JSON is read alike from strings and bytes, that bad text throws or gives a discarded
 * value, and that printing handles key order and invalid UTF-8.
 */
#include "Platform/JSONText.h"

#include <gtest/gtest.h>

using namespace moxel;

TEST(JSONText, BadTextThrowsOrIsDiscarded) {
    const std::string good = R"({"b":[1,2.5,"x"],"a":null})";
    const std::vector<uint8_t> goodBytes(good.begin(), good.end());
    EXPECT_EQ(JSONText::parse(good), nlohmann::json::parse(good));
    EXPECT_EQ(JSONText::parse(goodBytes), nlohmann::json::parse(good));
    EXPECT_EQ(JSONText::parseOrDiscarded(goodBytes), nlohmann::json::parse(good));
    for (std::string bad : {"", "{", "[1,]", "1 2", "{\"a\":1}x", "\"\xff\""}) {
        EXPECT_THROW(JSONText::parse(bad), nlohmann::json::parse_error) << bad;
        EXPECT_TRUE(JSONText::parseOrDiscarded(bad).is_discarded()) << bad;
        const std::vector<uint8_t> bytes(bad.begin(), bad.end());
        EXPECT_TRUE(JSONText::parseOrDiscarded(bytes).is_discarded()) << bad;
    }
}

TEST(JSONText, PrintsInTheValuesOrderAndRefusesOrReplacesBadUTF8) {
    nlohmann::ordered_json ordered = nlohmann::ordered_json::object();
    ordered["z"] = 1;
    ordered["a"] = "é";
    EXPECT_EQ(JSONText::print(ordered), R"({"z":1,"a":"é"})");
    // Plain nlohmann::json sorts its keys, so converting the ordered value moves "a" before "z".
    EXPECT_EQ(JSONText::print(nlohmann::json(ordered)), R"({"a":"é","z":1})");
    EXPECT_EQ(JSONText::print(nlohmann::json{{"k", {1}}}, 2), "{\n  \"k\": [\n    1\n  ]\n}");

    // The literal is split because b is a hex digit and would otherwise be read as part of the
    // escape.
    const nlohmann::json bad = {{"text", std::string("a\xff" "b")}};
    EXPECT_THROW(JSONText::print(bad), nlohmann::json::type_error);
    // The bad byte becomes U+FFFD, the three bytes EF BF BD.
    EXPECT_EQ(JSONText::print(bad, -1, JSONText::BadUTF8::replace), "{\"text\":\"a\xef\xbf\xbd" "b\"}");
}

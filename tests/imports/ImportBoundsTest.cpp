// Outside input built to make the converters work hard: placeholders that never close,
// triggers that all clash and a million line ends must still convert in one pass over the text
// (a converter that rescans the rest of the text at every opening, or moves it at every line
// end, runs into the test's time-out instead).
#include <gtest/gtest.h>

#include "Imports/ImportText.h"
#include "Imports/TemplateImport.h"
#include "imports/ImportTestSupport.h"

using namespace moxel;
using namespace moxel::TemplateImport;

namespace {

std::string repeated(const std::string& piece, std::size_t times) {
    std::string out;
    out.reserve(piece.size() * times);
    for (std::size_t i = 0; i < times; ++i) out += piece;
    return out;
}

}  // namespace

TEST(ImportBounds, OpeningsWithoutClosingsConvertAsText) {
    const std::size_t times = 200'000;
    {
        std::string text = repeated("{a", times);
        Writer writer;
        convertTextBlaze(text, writer);
        EXPECT_EQ(writer.out, text);
    }
    {
        std::string text = repeated("{a \"{b", times / 2);
        Writer writer;
        convertTextBlaze(text, writer);
        EXPECT_EQ(writer.out, text);
    }
    {
        std::string text = repeated("{x", times);
        Writer writer;
        convertBraces(text, "Raycast", writer);
        EXPECT_EQ(writer.out, text);
    }
    {
        auto converted = espanso("matches:\n  - trigger: a\n    replace: \"" + repeated("{{[[", times) + "\"\n");
        ASSERT_EQ(converted.items.size(), 1u);
        EXPECT_EQ(converted.items[0].text, repeated("{{[[", times));
    }
    EXPECT_EQ(textBlazeTokens("{a {b} c} {d").size(), 3u);
    EXPECT_EQ(closingBrace("{a {b} c} {d", 3), 5u);
}

TEST(ImportBounds, ManyClashingTriggersSettleInOnePass) {
    std::vector<Item> items(30'000, Item{"sig", std::nullopt, "text", std::nullopt});
    auto report = finish(Converted{items, {}}, Source::csv, {"sig", "sig-2"}, moxel::test::importMoment());
    ASSERT_EQ(report.templates.size(), items.size());
    EXPECT_EQ(report.templates[0].trigger, "sig-3");
    EXPECT_EQ(report.templates.back().trigger, "sig-" + std::to_string(items.size() + 2));
}

TEST(ImportBounds, AMillionLineEndsReadInOnePass) {
    const std::size_t rows = 1'000'000;
    auto read = parseCSV(repeated("a,b\r\n", rows));
    ASSERT_EQ(read.size(), rows);
    EXPECT_EQ(read.back(), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(importtext::replaced(repeated("&amp;", rows), "&amp;", "&"), std::string(rows, '&'));
}

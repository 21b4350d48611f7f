// The native analysers of written text, each used as an InlineAnalyzer: repeated words quoted as
// written, words with other characters than letters left alone, passive pairs tested one by one
// (overlapping pairs included), nothing in an empty or one-word text.
#include <gtest/gtest.h>

#include <memory>

#include "Selection/InlineFinding.h"

namespace moxel {
namespace {

TEST(InlineAnalyzers, EachAnalyserFindsItsMarksInTextOrder) {
    const RepetitionDetector repeats;
    const PassiveVoiceDetector passive;
    struct Case {
        const InlineAnalyzer& analyzer;
        const char* text;
        std::vector<std::string> ids;
        std::vector<std::string> messages;
    };
    const std::string passiveMessage = "Passive voice \u2014 consider an active construction.";
    const Case cases[] = {
        {repeats, "Apple pie, then APPLE tart", {"repetition:16:21"}, {"\u2018APPLE\u2019 repeats nearby."}},
        {repeats, "Alpha2 alpha2", {}, {}},
        {repeats, "don\u2019t don\u2019t", {}, {}},
        {repeats, "garden", {}, {}},
        {repeats, "", {}, {}},
        {passive, "It was being given away", {"passiveVoice:7:18"}, {passiveMessage}},
        {passive, "given", {}, {}},
        {passive, "", {}, {}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> ids, messages;
        for (const InlineFinding& finding : c.analyzer.findings(c.text)) {
            ids.push_back(finding.id());
            messages.push_back(finding.message);
            EXPECT_TRUE(finding.fixes.empty() && !finding.apply && finding.shown && !finding.source) << c.text;
        }
        EXPECT_EQ(ids, c.ids) << c.text;
        EXPECT_EQ(messages, c.messages) << c.text;
    }
}

}  // namespace
}  // namespace moxel

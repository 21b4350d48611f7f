// What of the clipboard may serve as a prompt's context: its plain text taken whole or not at
// all, never a copy another program marked secret, and only its leading characters.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Pipeline/ClipboardContext.h"

namespace moxel {
namespace {

// Repeats a whole piece, because std::string's own fill constructor repeats a single char and so
// can't build runs of multi-byte characters. Zero times gives an empty string.
std::string repeated(const std::string& piece, size_t times) {
    std::string out;
    for (size_t i = 0; i < times; ++i) out += piece;
    return out;
}

// A refusal shows as an empty string, so the "empty" row passes whether its input is taken or
// refused.
TEST(ClipboardContextText, PlainBytesAreTakenWholeOrNotAtAll) {
    struct Case {
        const char* name;
        std::string bytes;
        bool kept;
    };
    // The size limit is inclusive: 65536 bytes pass and 65537 give nothing rather than a shortened
    // text. The rows with a NUL pass their length (4 + 1 + 4 = 9) because a std::string built from
    // a bare literal would stop at the NUL and test only "pass".
    const std::vector<Case> cases = {
        {"plain", "Dear Ana,", true},
        {"exactly the most bytes", std::string(65536, 'a'), true},
        {"one byte more", std::string(65537, 'a'), false},
        {"accents", "caf\xC3\xA9", true},
        {"cut character", "caf\xC3", false},
        {"stray continuation byte", "a\x80z", false},
        {"overlong slash", "\xC0\xAF", false},
        {"NUL inside", std::string("pass\0word", 9), false},
        {"NUL at the end", std::string("word\0", 5), false},
        {"empty", "", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ClipboardContext::plainText(c.bytes), c.kept ? c.bytes : std::string());
    }
}

TEST(ClipboardContextText, ContextIsTheLeadingWholeCharactersWithinBothBudgets) {
    const std::string emoji = "\xF0\x9F\x98\x80";   // two UTF-16 units, four UTF-8 bytes
    const std::string accented = "\xC3\xA9";         // one UTF-16 unit, two UTF-8 bytes
    const std::string han = "\xE6\xBC\xA2";          // one UTF-16 unit, three UTF-8 bytes
    struct Case {
        const char* name;
        std::string text;
        std::string expected;
    };
    // The budgets are 4096 UTF-16 units and 8192 UTF-8 bytes, and whichever runs out first cuts
    // the text. 2048 emoji use 4096 units and 8192 bytes; 2730 three-byte letters use 8190 bytes,
    // and one more would make 8193. In the last row the emoji would bring 4095 units to 4097, so
    // it is dropped whole.
    const std::vector<Case> cases = {
        {"short", "Dear Ana,", "Dear Ana,"},
        {"ASCII over the UTF-16 budget", std::string(65536, 'a'), std::string(4096, 'a')},
        {"both budgets at once", repeated(emoji, 3000), repeated(emoji, 2048)},
        {"two-byte letters meet both at once", repeated(accented, 5000), repeated(accented, 4096)},
        {"three-byte letters meet the UTF-8 budget", repeated(han, 3000), repeated(han, 2730)},
        {"never half a character", std::string(4095, 'a') + emoji, std::string(4095, 'a')},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The one ordinary type keeps concealment out of play, so only the budgets shape the
        // result.
        EXPECT_EQ(ClipboardContext::usableText(ClipboardContents{c.text, {{"text/plain", ""}}}), c.expected);
    }
}

TEST(ClipboardContextText, SecretCopiesGiveNothing) {
    struct Case {
        const char* name;
        std::vector<std::pair<std::string, std::string>> types;
        bool concealed;
    };
    // The marker types conceal by their presence, with an empty value here, while the hint
    // conceals by its value: "secret" does and "public" doesn't.
    const std::vector<Case> cases = {
        {"plain text only", {{"text/plain", ""}}, false},
        {"concealed marker", {{"text/plain", ""}, {"org.nspasteboard.ConcealedType", ""}}, true},
        {"transient marker", {{"text/plain", ""}, {"org.nspasteboard.TransientType", ""}}, true},
        {"password manager's own type", {{"text/plain", ""}, {"com.agilebits.onepassword", ""}}, true},
        {"password hint secret", {{"text/plain", ""}, {"x-kde-passwordManagerHint", "secret"}}, true},
        {"password hint otherwise", {{"text/plain", ""}, {"x-kde-passwordManagerHint", "public"}}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ClipboardContents contents{"hunter2", c.types};
        EXPECT_EQ(ClipboardContext::isConcealed(contents), c.concealed);
        // usableText must apply the concealment check itself; the text is short and never empty,
        // so an empty result can't come from the budgets.
        EXPECT_EQ(ClipboardContext::usableText(contents), c.concealed ? "" : "hunter2");
    }
}

}  // namespace
}  // namespace moxel

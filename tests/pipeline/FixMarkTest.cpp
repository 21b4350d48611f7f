#include <string>
#include <vector>

#include "PipelineFixture.h"
#include "Typing/TypoFixes.h"
#include "support/FakeTypoWriter.h"

namespace moxel::test {
namespace {

class FixMark : public PipelineFixture {
protected:
    void build() {
        typos = std::make_shared<TypoFixes>(FakeTypoWriter::make(), nullptr, uptime);
        spans.clear();
        extend([this](Hooks& s) {
            s.typos = typos;
            s.markFixSpans = [this](const std::vector<UTF16Range>& found, const FieldSnapshot&) { spans.push_back(found); };
        });
    }
    void fixMade(pid_t pid) {
        TypoFix fix;
        fix.original = "thier";
        fix.fixed = "their";
        fix.changes = {{2, 2}};
        typos->toMark = TypoFixes::ToMark{pid, fix, now()};
    }
    // The field shows `text`; its last character is typed and the field read.
    void readAfterTyping(const std::string& text) {
        field.prefix = text.substr(0, text.size() - 1);
        type(text.substr(text.size() - 1));
        tick(0);
    }

    std::shared_ptr<TypoFixes> typos;
    std::vector<std::vector<UTF16Range>> spans;
};

TEST_F(FixMark, AFixNearTheCaretOnItsLineIsMarkedOnce) {
    struct Case {
        const char* name;
        std::string text;
        pid_t fixPid;
        std::optional<UTF16Range> span;  // the marked span, from the start of the caret's line
        bool forgotten;                  // the fix is no longer waiting
    };
    const std::vector<Case> cases = {
        {"ends 40 units before the caret", "I saw their" + std::string(40, 'x'), 42, UTF16Range{8, 2}, true},
        {"ends 41 units before the caret", "I saw their" + std::string(41, 'x'), 42, std::nullopt, false},
        {"on the caret's line", "Hello\nI saw their cat", 42, UTF16Range{8, 2}, true},
        {"on the line above", "I saw their\ncat", 42, std::nullopt, true},
        {"made in another process", "I saw their cat", 99, std::nullopt, false},
    };
    for (const Case& c : cases) {
        SetUp();
        build();
        fixMade(c.fixPid);
        readAfterTyping(c.text);
        if (c.span) {
            ASSERT_EQ(spans.size(), 1u) << c.name;
            EXPECT_EQ(spans[0], std::vector<UTF16Range>{*c.span}) << c.name;
        } else {
            EXPECT_TRUE(spans.empty()) << c.name;
        }
        EXPECT_EQ(!typos->toMark.has_value(), c.forgotten) << c.name;
    }
}

TEST_F(FixMark, AFixNotFoundNearTheCaretIsForgottenAfterOneAndAHalfSeconds) {
    build();
    fixMade(42);
    readAfterTyping("I saw their" + std::string(41, 'x'));
    EXPECT_TRUE(typos->toMark);
    tick(1.5);
    readAfterTyping(field.prefix + "y");
    EXPECT_TRUE(typos->toMark) << "1.5 s is not yet too old";
    tick(0.01);
    readAfterTyping(field.prefix + "z");
    EXPECT_FALSE(typos->toMark);
    EXPECT_TRUE(spans.empty());
}

}  // namespace
}  // namespace moxel::test

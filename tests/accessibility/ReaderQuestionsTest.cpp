// The questions a field read asks its host, each a round trip over the accessibility bus: what
// only serves a test whose answer the read already knows is not asked, and the read's answer
// stays what it was.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "Accessibility/AccessibleFieldReader.h"
#include "ReaderTestSupport.h"

namespace moxel {
namespace {

using testing::FieldAccess;
using testing::LaidOutField;

// Every question passed on to a field laid out in memory, kept in order.
class Recording final : public TextFieldAccess {
public:
    struct Asked {
        std::string element;
        std::string attribute;
        std::optional<UTF16Range> range;
    };

    std::optional<AccessValue> value(const ElementRef& e, const std::string& a) override {
        asked.push_back({e->identity(), a, std::nullopt});
        return inner->value(e, a);
    }
    std::optional<AccessValue> value(const ElementRef& e, const std::string& a, UTF16Range r) override {
        asked.push_back({e->identity(), a, r});
        return inner->value(e, a, r);
    }
    std::optional<AccessValue> value(const ElementRef& e, const std::string& a, const AccessParameter& p) override {
        if (auto* r = std::get_if<UTF16Range>(&p)) return value(e, a, *r);
        return std::nullopt;
    }
    std::vector<std::optional<AccessValue>> values(const ElementRef& e, const std::vector<std::string>& names) override {
        std::vector<std::optional<AccessValue>> list;
        for (const auto& n : names) list.push_back(value(e, n));
        return list;
    }
    void setTimeout(const ElementRef& e, double seconds) override { inner->setTimeout(e, seconds); }

    int count(const std::string& attribute) const {
        return int(std::count_if(asked.begin(), asked.end(), [&](const Asked& a) { return a.attribute == attribute; }));
    }

    std::shared_ptr<FieldAccess> inner = std::make_shared<FieldAccess>();
    std::vector<Asked> asked;
};

// A field whose text names no font (a terminal's): the read measures its line's characters to
// tell whether it is set fixed-pitch, from the advance after narrow and after wide letters. Only
// those letters and the ones after them are measured, none on a line without both kinds; the
// answer is the one every character measured gave.
TEST(ReaderQuestions, ALineIsMeasuredForItsPitchOnlyWhereTheAnswerLies) {
    static const std::u16string narrow = u"iljtfr.,:;'!|";
    static const std::u16string counting = narrow + u"mwMW";
    // Narrow letters 3 wide, every other 8: a proportional face.
    auto proportional = [](const std::u16string& text) {
        return [text](const std::string&, UTF16Range r) -> std::optional<Rect> {
            auto advance = [&](int64_t i) { return narrow.find(text[std::size_t(i)]) != std::u16string::npos ? 3.0 : 8.0; };
            double x = 100, width = 0;
            for (int64_t i = 0; i < r.location; ++i) x += advance(i);
            for (int64_t i = r.location; i < r.end(); ++i) width += advance(i);
            return Rect{x, 200, r.length ? width : 1, 16};
        };
    };
    struct Case {
        const char* name;
        std::u16string text;
        bool proportional;
        std::optional<bool> monospaced;
    };
    const std::vector<Case> cases = {
        {"no wide letter: nothing to tell by", u"Thanks for the", false, std::nullopt},
        {"no narrow letter: nothing to tell by", u"Moa saw no owl", false, std::nullopt},
        {"both kinds in a fixed-pitch face", u"We will walk home soon", false, true},
        {"both kinds in a proportional face", u"We will walk home soon", true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto access = std::make_shared<Recording>();
        LaidOutField f;
        f.text = c.text;
        f.caret = int64_t(c.text.size());
        f.attributes = {{"size", "11"}};
        auto e = access->inner->field("f", f);
        if (c.proportional) access->inner->bounds = proportional(c.text);
        AccessibleFieldReader reader(access, nullptr, std::make_shared<ManualClock>());
        auto read = reader.snapshot(e, 1, "a", "A");
        ASSERT_TRUE(read.snapshot()) << *read.blockedReason();
        EXPECT_EQ(read.snapshot()->monospaced, c.monospaced);
        const int64_t last = int64_t(c.text.size()) - 1;
        for (const auto& asked : access->asked) {
            if (asked.attribute != AX::boundsForRange || !asked.range || asked.range->length != 1) continue;
            const int64_t at = asked.range->location;
            // The line's last character is measured for the line's place.
            if (at == last) continue;
            bool counts = counting.find(c.text[std::size_t(at)]) != std::u16string::npos ||
                          (at > 0 && counting.find(c.text[std::size_t(at - 1)]) != std::u16string::npos);
            EXPECT_TRUE(counts) << "the character at " << at << " was measured for nothing";
        }
    }
}

// Whether a field lies in a web page is asked once, by a walk up to the web area or to the
// application, since an element never leaves the one or the other; a walk that found neither
// (an ancestor unread) is made again at the next read.
TEST(ReaderQuestions, WhetherAFieldLiesInAWebPageIsAskedOnce) {
    struct Case {
        const char* name;
        const char* container;  // the role of the field's parent; nothing: the field has no parent
        bool web;
        bool walkedAgain;
    };
    const std::vector<Case> cases = {
        {"in a window of an application", "AXGroup", false, false},
        {"in a web page", AX::webAreaRole, true, false},
        {"with no parent to be read", nullptr, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto access = std::make_shared<Recording>();
        auto& tree = access->inner->tree;
        LaidOutField f;
        f.text = u"Thanks for the";
        f.caret = 14;
        f.attributes = {{"size", "11"}};
        auto e = access->inner->field("f", f);
        if (c.container) {
            auto app = tree.element("app");
            tree.set(app, AX::role, std::string(AX::applicationRole));
            auto window = tree.element("window");
            tree.set(window, AX::role, std::string("AXWindow"));
            auto container = tree.element("container");
            tree.set(container, AX::role, std::string(c.container));
            tree.link(app, window);
            tree.link(window, container);
            tree.link(container, e);
        }
        AccessibleFieldReader reader(access, nullptr, std::make_shared<ManualClock>());
        auto first = reader.snapshot(e, 1, "a", "A");
        ASSERT_TRUE(first.snapshot()) << *first.blockedReason();
        EXPECT_EQ(first.snapshot()->webContent, c.web);
        access->asked.clear();
        auto second = reader.snapshot(e, 1, "a", "A");
        ASSERT_TRUE(second.snapshot()) << *second.blockedReason();
        EXPECT_EQ(second.snapshot()->webContent, c.web);
        EXPECT_EQ(second.snapshot()->caret, first.snapshot()->caret);
        EXPECT_EQ(access->count(AX::parent) > 0, c.walkedAgain);
    }
}

}  // namespace
}  // namespace moxel

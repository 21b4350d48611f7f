// The marks of the Write tab's scratchpad over the real app model: the word still being typed at
// the caret waits unmarked until the writer leaves it, and the triggers of the writer's own
// templates, typed with the trigger prefix, are no misspellings.
#include <gtest/gtest.h>

#include "TemplateStore/TemplateStore.h"
#include "templates/TemplateTestSupport.h"
#include "write/WriteRig.h"

namespace moxel {
namespace {

using writetest::clickAt;
using writetest::eventually;
using writetest::WriteRig;

// A checker that marks the words of `wrong` wherever they stand as whole words, and fixes none.
std::function<std::vector<InlineFinding>(const std::string&)> marking(std::vector<QString> wrong) {
    return [wrong = std::move(wrong)](const std::string& text) {
        std::vector<InlineFinding> out;
        const QString t = QString::fromStdString(text);
        for (const QString& w : wrong)
            for (int at = t.indexOf(w); at >= 0; at = t.indexOf(w, at + 1)) {
                const bool whole = (at == 0 || !t.at(at - 1).isLetter()) &&
                                   (at + w.size() == t.size() || !t.at(at + w.size()).isLetter());
                if (whole)
                    out.push_back(InlineFinding::make(InlineFinding::Kind::spelling, at, at + w.size(), "Misspelt.",
                                                      {"word"}, std::nullopt, false, true, std::nullopt));
            }
        return out;
    };
}

struct MarksRig : WriteRig {
    explicit MarksRig(std::vector<QString> wrong) {
        if (view()) view()->checkers = marking(std::move(wrong));
    }
    bool settled() {
        return eventually([&] { return !view()->findingsPending(); }, std::chrono::seconds(5));
    }
    std::vector<std::string> marked() {
        std::vector<std::string> words;
        for (const auto& f : view()->shownFindings())
            words.push_back(text().mid(int(f.lower), int(f.upper - f.lower)).toStdString());
        return words;
    }
};

TEST(ScratchpadMarks, TheWordBeingTypedIsMarkedOnceTheWriterLeavesIt) {
    struct Case {
        const char* name;
        QString typed;
        std::function<void(MarksRig&)> then;
        std::vector<std::string> marked;
    } cases[] = {
        {"typed up to the caret", "I wrod", [](MarksRig&) {}, {}},
        {"a space typed after it", "I wrod ", [](MarksRig&) {}, {"wrod"}},
        {"a full stop typed after it", "I wrod.", [](MarksRig&) {}, {"wrod"}},
        {"an earlier word of the typing", "wrod and wrod", [](MarksRig&) {}, {"wrod"}},
        {"caret moved back into it", "I wrod", [](MarksRig& r) { r.key(Qt::Key_Left); }, {"wrod"}},
        {"caret moved away and back to its end", "I wrod",
         [](MarksRig& r) {
             r.key(Qt::Key_Left);
             r.key(Qt::Key_Right);
         },
         {"wrod"}},
        {"a click elsewhere", "I wrod", [](MarksRig& r) { clickAt(r, 0); }, {"wrod"}},
        {"typed in the middle of a line", "I  too",
         [](MarksRig& r) {
             clickAt(r, 2);
             r.type("wrod");
         },
         {}},
        {"pasted rather than typed", "", [](MarksRig& r) { r.paste("I wrod"); }, {"wrod"}},
    };
    for (const auto& c : cases) {
        MarksRig rig({"wrod"});
        ASSERT_TRUE(rig.view()) << c.name;
        rig.type(c.typed);
        ASSERT_TRUE(rig.settled()) << c.name;
        c.then(rig);
        ASSERT_TRUE(rig.settled()) << c.name;
        EXPECT_EQ(rig.marked(), c.marked) << c.name << ": " << rig.text().toStdString();
    }
}

TEST(ScratchpadMarks, TheWritersTriggersAreNoMisspellings) {
    struct Case {
        QString text;
        std::vector<std::string> marked;
    } cases[] = {
        {"Thanks ;ty and wrod ", {"wrod"}},
        {"Thanks ;TY and wrod ", {"wrod"}},
        {"(;ty) wrod ", {"wrod"}},
        {"wrod ;ty", {"wrod"}},
        {"so ;zq and wrod ", {"zq", "wrod"}},  // no template of the writer's
        {"x;ty wrod ", {"ty", "wrod"}},         // the prefix starts no word
        {"ty wrod ", {"ty", "wrod"}},           // without the prefix it is a word like any other
    };
    for (const auto& c : cases) {
        MarksRig rig({"ty", "TY", "zq", "wrod"});
        ASSERT_TRUE(rig.view());
        if (!rig.model->templates().loaded()) rig.model->templates().load();
        ASSERT_TRUE(rig.model->templates().save(test::makeTemplate("ty", "Thank you!"), std::nullopt));
        rig.paste(c.text);
        ASSERT_TRUE(rig.settled());
        EXPECT_EQ(rig.marked(), c.marked) << c.text.toStdString();
    }
}

}  // namespace
}  // namespace moxel

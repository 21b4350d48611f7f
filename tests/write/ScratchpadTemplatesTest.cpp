// Templates in the scratchpad, over the real app model and its Write tab: a trigger taken with
// Tab (a command of the line there) becomes the template with its first stop selected, Tab and Shift-Tab walk the stops while
// the typed keys are followed, and a template with blanks opens the fill card, whose keys the
// scratchpad hands it, and goes in filled with the caret at its mark.
#include <gtest/gtest.h>

#include "FillCard/BlankFill.h"
#include "TemplateStore/TemplateStore.h"
#include "templates/TemplateTestSupport.h"
#include "write/WriteRig.h"

namespace moxel {
namespace {

using writetest::eventually;
using writetest::WriteRig;

struct TemplatesRig : WriteRig {
    TemplatesRig() {
        // The rig's program does not start its stores: the templates are read here.
        if (!model->templates().loaded()) model->templates().load();
        EXPECT_TRUE(model->templates().loaded());
        for (const Template& t :
             {test::makeTemplate("dear", "Dear $1, see you on $2.$0 Bye"), test::makeTemplate("mark", "See you $0soon."),
              test::makeTemplate("thx", "Thanks ${1:there}, see you ${2|today,soon|}.")})
            EXPECT_TRUE(model->templates().save(t, std::nullopt)) << t.trigger;
    }
    // Types the trigger and takes it with Tab: true once the template is in or its card opened.
    bool expand(const QString& typed) {
        const QString before = text();
        type(typed);
        tab();
        return eventually([&] { return text() != before + typed || model->blankFill().isOpen(); },
                          std::chrono::seconds(5));
    }
    std::pair<int, int> selection() const {
        const int start = editor()->property("selectionStart").toInt();
        return {start, editor()->property("selectionEnd").toInt() - start};
    }
    void shiftTab() { key(Qt::Key_Backtab, QStringLiteral("\t"), Qt::ShiftModifier); }
};

TEST(ScratchpadTemplates, TabWalksTheStopsAndTypingFillsThem) {
    TemplatesRig rig;
    ASSERT_TRUE(rig.expand("Re: ;dear"));
    ASSERT_EQ(rig.text(), "Re: dear , see you on . Bye");
    EXPECT_EQ(rig.selection(), std::make_pair(9, 0));  // the first stop, after "Re: dear "

    rig.type("Ann");
    EXPECT_EQ(rig.text(), "Re: dear Ann, see you on . Bye");
    rig.tab();
    EXPECT_EQ(rig.selection(), std::make_pair(25, 0));
    // Shift-Tab goes back to the first stop, which now holds what was typed into it.
    rig.shiftTab();
    EXPECT_EQ(rig.selection(), std::make_pair(9, 3));
    rig.tab();
    rig.type("Friday");
    EXPECT_EQ(rig.text(), "Re: dear Ann, see you on Friday. Bye");
    // The last Tab goes to the template's mark and ends the walk; Tab then types nothing.
    rig.tab();
    EXPECT_EQ(rig.selection(), std::make_pair(32, 0));
    rig.tab();
    EXPECT_EQ(rig.text(), "Re: dear Ann, see you on Friday. Bye");
    EXPECT_EQ(rig.selection(), std::make_pair(32, 0));
}

TEST(ScratchpadTemplates, AWalkEndsWhenTheCaretLeavesItsStop) {
    TemplatesRig rig;
    ASSERT_TRUE(rig.expand("Re: ;dear"));
    ASSERT_EQ(rig.selection(), std::make_pair(9, 0));
    // The caret put elsewhere: Tab no longer steps, the text stays as it is.
    rig.editor()->setProperty("cursorPosition", 2);
    QCoreApplication::processEvents();
    rig.tab();
    EXPECT_EQ(rig.text(), "Re: dear , see you on . Bye");
    EXPECT_EQ(rig.selection(), std::make_pair(2, 0));
    // A new trigger starts a new walk.
    rig.editor()->setProperty("cursorPosition", int(rig.text().size()));
    rig.key(Qt::Key_Return, QStringLiteral("\r"));
    ASSERT_TRUE(rig.expand(";dear"));
    EXPECT_EQ(rig.text(), "Re: dear , see you on . Bye\nDear , see you on . Bye");
    EXPECT_EQ(rig.selection(), std::make_pair(33, 0));
}

TEST(ScratchpadTemplates, AOneLineTemplateLeavesTheCaretAtItsMark) {
    TemplatesRig rig;
    ASSERT_TRUE(rig.expand("Re: ;mark"));
    EXPECT_EQ(rig.text(), "Re: see you soon.");
    EXPECT_EQ(rig.selection(), std::make_pair(12, 0));
}

TEST(ScratchpadTemplates, TheFillCardTakesTheKeysAndPutsTheTemplateIn) {
    TemplatesRig rig;
    ASSERT_TRUE(rig.expand("Re: ;thx"));
    ASSERT_TRUE(rig.model->blankFill().isOpen());
    EXPECT_TRUE(rig.model->blankFill().active()->target.own);
    EXPECT_EQ(rig.model->blankFill().active()->name, ";thx");
    EXPECT_EQ(rig.text(), "Re: ;thx");  // nothing goes in while the card asks

    // A mistyped letter taken back, Tab to the next blank, its second choice, Return.
    rig.type("Anx");
    rig.backspace();
    rig.type("n");
    rig.tab();
    rig.key(Qt::Key_2, QStringLiteral("2"));
    EXPECT_EQ(rig.text(), "Re: ;thx");
    rig.key(Qt::Key_Return, QStringLiteral("\r"));
    EXPECT_FALSE(rig.model->blankFill().isOpen());
    EXPECT_EQ(rig.text(), "Re: thanks Ann, see you soon.");
    EXPECT_EQ(rig.selection(), std::make_pair(int(rig.text().size()), 0));

    // Escape closes the next card and puts nothing in; typing then reaches the text again.
    rig.key(Qt::Key_Return, QStringLiteral("\r"));
    ASSERT_TRUE(rig.expand(";thx"));
    ASSERT_TRUE(rig.model->blankFill().isOpen());
    rig.type("Bo");
    rig.key(Qt::Key_Escape);
    EXPECT_FALSE(rig.model->blankFill().isOpen());
    EXPECT_EQ(rig.text(), "Re: thanks Ann, see you soon.\n;thx");
    rig.type("x");
    EXPECT_EQ(rig.text(), "Re: thanks Ann, see you soon.\n;thxx");
}

// A key with Control or Command held is the editor's, not the card's: it closes the card, types
// nothing into its blanks and goes on to the text (Ctrl+A selects it all). Other keys stay the
// card's.
TEST(ScratchpadTemplates, AControlKeyClosesTheFillCardAndReachesTheText) {
    struct Case {
        const char* name;
        int key;
        const char* text;
        Qt::KeyboardModifiers mods;
        bool open;  // the card after the key
        std::pair<int, int> selection;
    };
    const Case cases[] = {
        {"Ctrl+A", Qt::Key_A, "\x01", Qt::ControlModifier, false, {0, 8}},
        {"Meta+A", Qt::Key_A, "", Qt::MetaModifier, false, {8, 0}},
        {"a", Qt::Key_A, "a", Qt::NoModifier, true, {8, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TemplatesRig rig;
        ASSERT_TRUE(rig.expand("Re: ;thx"));
        ASSERT_TRUE(rig.model->blankFill().isOpen());
        rig.key(c.key, QString::fromLatin1(c.text), c.mods);
        EXPECT_EQ(rig.model->blankFill().isOpen(), c.open);
        EXPECT_EQ(rig.text(), "Re: ;thx");
        EXPECT_EQ(rig.selection(), c.selection);
    }
}

}  // namespace
}  // namespace moxel

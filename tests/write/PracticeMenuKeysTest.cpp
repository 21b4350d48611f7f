// The caret menus and the fill card of the scratchpad: a key that goes on with a menu's query
// narrows the menu where it stands, any other key closes it; the keyboard moving to another
// control of the window ends them.
#include <gtest/gtest.h>

#include <QCoreApplication>

#include "CaretMenu/CaretMenus.h"
#include "FillCard/BlankFill.h"
#include "Pipeline/FeaturePorts.h"
#include "Pipeline/RoadTypes.h"
#include "Pipeline/SuggestionPipeline.h"
#include "templates/TemplateTestSupport.h"
#include "write/WriteRig.h"

namespace moxel {
namespace {

// Each case opens a menu by typing, then sends the key under test. A menu that closed and came
// back with the right query would look the same at the end, so the test also counts open changes
// and compares the menu's place before and after.
TEST(PracticeMenuKeys, AKeyThatGoesOnWithTheQueryKeepsTheMenuOpen) {
    struct Case {
        const char* name;
        const char* before;  // typed until the menu is open
        const char* key;
        bool emoji;
        const char* query;  // the open menu's query after the key, or nothing: closed
    };
    // The query is what follows the two colons: "::smi" and then "l" gives "smil", while a space
    // ends it. The last case starts at the very beginning of the text.
    const Case cases[] = {
        {"emoji, a letter", "Thanks ::smi", "l", true, "smil"},
        {"emoji, a space", "Thanks ::smi", " ", true, nullptr},
        {"emoji, two letters", "::hea", "rt", true, "heart"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writetest::WriteRig rig;
        ASSERT_TRUE(rig.view());
        ASSERT_NE(rig.model->caretMenus(), nullptr);
        ListMenus& menus = rig.model->caretMenus()->menus();
        // Reads the menu state afresh on every call, so the polls below see the present query; a
        // closed menu gives nothing.
        auto query = [&]() -> std::optional<std::string> {
            const auto& state = c.emoji ? menus.emoji() : menus.command();
            if (!state) return std::nullopt;
            return state->query;
        };
        rig.type(QString::fromUtf8(c.before));
        ASSERT_TRUE(writetest::eventually([&] { return query().has_value(); })) << "no menu opened";
        // Taken before the key, as the place the menu must still have afterwards.
        const std::optional<Rect> placed = menus.placedAt();
        int openings = 0;
        // The counter goes in only after the menu has opened, so that first opening is not
        // counted. The handler found there is still called, so whatever relied on it keeps
        // working.
        auto was = menus.onOpenChanged;
        menus.onOpenChanged = [&openings, was] {
            ++openings;
            if (was) was();
        };
        rig.type(QString::fromUtf8(c.key));
        if (c.query) {
            // A closed menu compares unequal to any string, so the poll simply goes on until the
            // query matches or time runs out.
            ASSERT_TRUE(writetest::eventually([&] { return query() == std::string(c.query); }))
                << query().value_or("(closed)");
            EXPECT_EQ(openings, 0) << "the menu closed and opened again";
            ASSERT_TRUE(menus.placedAt().has_value());
            ASSERT_TRUE(placed.has_value());
            EXPECT_EQ(menus.placedAt()->x, placed->x);
            EXPECT_EQ(menus.placedAt()->y, placed->y);
        } else {
            // Checked at once, with no waiting: the menu must be closed by the time typing
            // returns. The query is dereferenced only when the check fails, which is when it has a
            // value.
            EXPECT_FALSE(query().has_value()) << *query();
        }
        // The counter is declared after the rig and dies before it, so the old handler goes back
        // before the rig is torn down.
        menus.onOpenChanged = was;
    }
}

TEST(PracticeMenuKeys, TheKeyboardGoingToAnotherControlEndsTheMenusAndTheFillCard) {
    enum What { emojiMenu, fillCard };
    for (What what : {emojiMenu, fillCard}) {
        SCOPED_TRACE(what == emojiMenu ? "emoji menu" : "fill card");
        writetest::WriteRig rig;
        ASSERT_TRUE(rig.view());
        ASSERT_NE(rig.model->caretMenus(), nullptr);
        const ListMenus& menus = rig.model->caretMenus()->menus();
        rig.type("Thanks ::smil");
        ASSERT_TRUE(writetest::eventually([&] { return menus.emoji().has_value(); })) << "no emoji menu opened";
        // The card needs a blank to ask for, hence the one stop in its snippet. Both passes then
        // share the same focus move and checks.
        if (what == fillCard) {
            ASSERT_TRUE(rig.model->blankFill().present(Snippet::parse("Hi ${1:there}.", {}, test::sampleMoment()),
                                                       std::nullopt,
                                                       BlankFill::Target::inEditor(rig.view()->road(), 0), "", 0));
        }
        QQuickItem* clear = rig.item("clear");
        ASSERT_NE(clear, nullptr);
        // An item gets active focus only while its window has the focus, so this has to hold
        // before focus is moved.
        ASSERT_TRUE(rig.quick->isActive());
        clear->forceActiveFocus();
        ASSERT_FALSE(rig.editor()->hasActiveFocus());
        // One pass over the pending events is all the closing gets; nothing below polls for it.
        QCoreApplication::processEvents();
        EXPECT_FALSE(menus.emoji().has_value());
        EXPECT_FALSE(rig.model->blankFill().isOpen());
        EXPECT_EQ(rig.text(), "Thanks ::smil");
    }
}

// A template walked stop by stop in the scratchpad ends when the keyboard goes to another control
// of the window: no Tab of the editor can reach its stops any more.
TEST(PracticeMenuKeys, TheKeyboardGoingToAnotherControlEndsAWalkThroughATemplatesStops) {
    writetest::WriteRig rig;
    ASSERT_TRUE(rig.view());
    const auto& templates = rig.model->pipeline().ports().templates;
    ASSERT_TRUE(templates);
    const Snippet snippet = Snippet::parse("Dear ${1:name}, see ${2:you}.$0", {}, test::sampleMoment());
    // The template's text is typed first and the walk begun over it, so the last check would fail
    // if beginning or ending the walk changed the text.
    rig.type(QString::fromStdString(snippet.text()));
    RoadTemplate text;
    text.text = snippet.text();
    text.stops = int(snippet.stops.size());
    // The walk shares its own const copy; the local snippet remains for the comparison at the end.
    text.snippet = std::make_shared<const Snippet>(snippet);
    templates->beginInEditor(text, rig.view()->road(), 0);
    // Without this wait the later check that no walk is on could pass simply because none had
    // begun.
    ASSERT_TRUE(writetest::eventually([&] { return templates->walking(); })) << "no walk began";
    QQuickItem* clear = rig.item("clear");
    ASSERT_NE(clear, nullptr);
    ASSERT_TRUE(rig.quick->isActive());
    clear->forceActiveFocus();
    ASSERT_FALSE(rig.editor()->hasActiveFocus());
    QCoreApplication::processEvents();
    EXPECT_FALSE(templates->walking());
    EXPECT_EQ(rig.text().toStdString(), snippet.text()) << "the text stays as it was";
}

}  // namespace
}  // namespace moxel

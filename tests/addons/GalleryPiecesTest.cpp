// The gallery's small views: capability chips with their overflow chip, the secondary detail
// line with its limit, and the square icon button's colours by variant.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QColor>
#include <QFont>
#include <QQuickItem>
#include <QTest>

#include "AddOns/AddOnsTypes.h"
#include "kit/KitScene.h"
#include "kit/SteppedTime.h"

namespace moxel {
namespace {

// Walks the visual tree through childItems(), parent before children and in child order, and
// gathers each item with this objectName, hidden ones included. The start item itself counts, and
// a null start gives an empty list, so callers can pass on a failed lookup. The pointers still
// belong to the scene and die with it.
std::vector<QQuickItem*> itemsNamed(QQuickItem* from, const QString& name) {
    std::vector<QQuickItem*> out;
    if (!from) return out;
    if (from->objectName() == name) out.push_back(from);
    for (QQuickItem* child : from->childItems())
        for (QQuickItem* found : itemsNamed(child, name)) out.push_back(found);
    return out;
}

// Builds the QML text for one Uses view with numbered labels. The limit is text, not a number, so
// that nullptr can leave the property unset and the view's own default applies; "0" is a real
// limit. With "0" and 2 the labels are "use 1" and "use 2" and the text ends in "; limit: 0 }".
QByteArray uses(const char* limit, int count) {
    QByteArray labels = "[";
    // The comma goes before every label but the first, so a count of 0 yields "[]", a valid empty
    // array.
    for (int i = 1; i <= count; ++i) labels += QByteArray(i > 1 ? "," : "") + "[\"slash.circle\", \"use " + QByteArray::number(i) + "\"]";
    labels += "]";
    return "Uses { width: 400; labels: " + labels + (limit ? QByteArray("; limit: ") + limit : "") + " }";
}

// Checks the fold from both sides: how many chips stay visible, and what the overflow chip says
// about the rest.
TEST(Uses, ChipsPastTheLimitFoldIntoOneThatCountsThem) {
    registerAddOnsTypes();
    struct Case {
        const char* limit;
        int count;
        int shown;
        QString more;  // empty: no overflow chip
        QString tip;
    };
    // Five labels with a limit of 3 leave three chips, "+2", and a tip naming the fourth and
    // fifth, one to a line. A limit of 0 folds everything. No limit, a limit above the count, and
    // no labels at all each leave nothing to fold, so no overflow chip shows.
    for (const Case& c : {Case{"3", 5, 3, "+2", "use 4\nuse 5"}, Case{"0", 2, 0, "+2", "use 1\nuse 2"},
                          Case{nullptr, 4, 4, "", ""}, Case{"9", 4, 4, "", ""}, Case{"3", 0, 0, "", ""}}) {
        kittest::Scene scene(uses(c.limit, c.count));
        ASSERT_TRUE(scene.item()) << scene.errors.toStdString();
        int visible = 0;
        // Adds 1 for each chip that is visible; isVisible() is also false under a hidden parent.
        // Chips past the limit may still exist, as long as they are hidden.
        for (QQuickItem* chip : itemsNamed(scene.item(), "useChip")) visible += chip->isVisible();
        EXPECT_EQ(visible, c.shown) << c.count << " with limit " << (c.limit ? c.limit : "none");
        QQuickItem* more = scene.find("moreChip");
        // The overflow chip has to exist in every case, even with nothing folded; only its
        // visibility changes.
        ASSERT_TRUE(more);
        EXPECT_EQ(more->isVisible(), !c.more.isEmpty());
        if (!c.more.isEmpty()) {
            EXPECT_EQ(more->property("text").toString(), c.more);
            EXPECT_EQ(more->property("tip").toString(), c.tip);
        }
    }
}

// The second label is meant to be wider than the whole 160-wide view, so it fits neither beside
// the first chip nor in a row without overhanging it.
TEST(Uses, ALongChipKeepsItsWidthAndMovesToItsOwnRow) {
    kittest::Scene scene(QByteArray("Uses { width: 160; labels: "
                                    "[[\"sparkles\", \"short\"], [\"sparkles\", \"a rather long capability text\"]] }"));
    ASSERT_TRUE(scene.item()) << scene.errors.toStdString();
    // Rows and widths are read only after the scene has settled.
    kittest::settle(5);
    const auto chips = itemsNamed(scene.item(), "useChip");
    // Stops here unless both chips exist, since the indexing below needs them. chips[0] is taken
    // to be the short label and chips[1] the long one, in the order of the labels.
    ASSERT_EQ(chips.size(), 2u);
    EXPECT_GT(chips[1]->y(), chips[0]->y());
    // Searches from the long chip down, so the short chip's fill cannot be picked up instead.
    QQuickItem* fill = itemsNamed(chips[1], "chipFill").front();
    EXPECT_EQ(fill->width(), chips[1]->implicitWidth()) << "the chip keeps its full width";
    // Confirms that the label really is wider than the view. Without this, the width check above
    // would also pass for a text that simply fitted.
    EXPECT_GT(chips[1]->implicitWidth(), 160);
}

// Reads the resolved colours of three buttons in one scene, so they can be compared with each
// other under the same look.
TEST(IconButton, ColoursByVariant) {
    kittest::useLook(0);
    kittest::Scene scene(QByteArray(R"(
Row {
    IconButton { objectName: "plain"; symbol: "xmark" }
    IconButton { objectName: "disabled"; symbol: "xmark"; disabled: true; destructive: true }
    IconButton { objectName: "tinted"; symbol: "checkmark"; tinted: true }
}
)"));
    ASSERT_TRUE(scene.item()) << scene.errors.toStdString();
    // Looks a button up by objectName and reads one of its colour properties. The name has to
    // exist, as the result of find is used directly.
    auto colour = [&](const char* name, const char* what) { return scene.find(name)->property(what).value<QColor>(); };
    const QColor copper = colour("tinted", "fill");
    EXPECT_EQ(copper.alpha(), 255);
    EXPECT_EQ(colour("tinted", "border").alpha(), 0) << "no border on the copper square";
    // This button is destructive as well as disabled, so the check also shows that being disabled
    // wins: no coloured fill appears.
    EXPECT_EQ(colour("disabled", "fill").alpha(), 0) << "a disabled square stays neutral";
    EXPECT_NEAR(colour("disabled", "glyph").alphaF(), 0.5, 0.01);
    // The expected alpha is scaled from the plain button's border, not fixed, so it follows the
    // look's own border colour. If the plain border had an alpha of 0.11, the disabled one should
    // have 0.3 * 0.11 / 0.55 = 0.06, give or take 0.02.
    EXPECT_NEAR(colour("disabled", "border").alphaF(), 0.3 * colour("plain", "border").alphaF() / 0.55, 0.02);
}

// Both views hold the same text at the same width and differ only in the lines property, so a
// difference in line count comes from the limit.
TEST(Detail, ALimitCutsTheTextAndTheTooltipHoldsItAll) {
    kittest::Scene scene(QByteArray(R"(
Column {
    width: 120
    Detail { objectName: "cut"; width: 120; lines: 2; text: "one two three four five six seven eight nine ten eleven twelve" }
    Detail { objectName: "whole"; width: 120; text: "one two three four five six seven eight nine ten eleven twelve" }
}
)"));
    ASSERT_TRUE(scene.item()) << scene.errors.toStdString();
    EXPECT_EQ(scene.find("cut")->property("lineCount").toInt(), 2);
    // Shows that the text needs more than two lines at this width; otherwise the count of 2 above
    // would prove nothing about cutting.
    EXPECT_GT(scene.find("whole")->property("lineCount").toInt(), 2);
}

// A tile or card opens its page on a click, but a click on its own buttons does only what the
// button says: teaching from the gallery leaves the user in the gallery.
TEST(ShelfTile, AClickOnItsButtonsDoesNotAlsoOpenThePage) {
    // One tile whose control field picks the button on show, with the objectName to click and the
    // counter that click should raise.
    struct Case {
        const char* item;
        const char* control;  // clicked
        const char* counted;  // its signal, counted once; none for a control that is no button
        int opened;           // pages the click opened
    };
    // 'teach' brings up the Teach button and 'allowFirst' the allow button. Neither click may open
    // a page, so both rows expect 0.
    for (const Case& c : {Case{"{name: 'Shout', line: 'Shouts', control: 'teach'}", "tileTeach", "taught", 0},
                          Case{"{name: 'Count', line: 'Counts', control: 'allowFirst'}", "tileAllowFirst", "allowed", 0}}) {
        // The root declares its own counters and raises them from the tile's signals, so the test
        // can read back how often each one fired. The item is wrapped in parentheses because QML
        // would otherwise take the braces for a block of statements, not an object.
        kittest::Scene scene(QByteArray("import \"qrc:/ambermoxel/AddOns/qml\"\n"
                                        "ShelfTile { width: 320; property int taught; property int allowed; property int opened\n"
                                        "    onTeach: taught++\n    onAllow: allowed++\n    onOpen: opened++\n"
                                        "    item: (") + c.item + ") }");
        ASSERT_TRUE(scene.item()) << scene.errors.toStdString();
        kittest::settle(5);
        // Sends a real click through the window at the middle of the target, so whatever lies
        // under or over that point gets its usual chance to react. Calling the button's signal
        // directly would not show whether the tile behind it also took the click.
        auto clickOn = [&](QQuickItem* target) {
            const QPointF middle = target->mapToScene(QPointF(target->width() / 2, target->height() / 2));
            QTest::mouseClick(scene.window.get(), Qt::LeftButton, Qt::NoModifier, middle.toPoint());
            kittest::settle(5);
        };
        QQuickItem* control = scene.find(c.control);
        ASSERT_TRUE(control && control->isVisible()) << c.control;
        clickOn(control);
        if (c.counted) EXPECT_EQ(scene.item()->property(c.counted).toInt(), 1) << c.control;
        EXPECT_EQ(scene.item()->property("opened").toInt(), c.opened) << c.control;
        // The counters are not reset between clicks. The first click leaves opened at 0 and this
        // one must bring it to 1, which also proves that the tile does open pages and that the
        // earlier 0 was not just a tile that ignores clicks.
        clickOn(scene.find("tileName"));
        EXPECT_EQ(scene.item()->property("opened").toInt(), c.opened + 1) << "the tile's name opens its page";
        if (c.counted) EXPECT_EQ(scene.item()->property(c.counted).toInt(), 1);
    }
}

// A tile says who made its extension and whether Moxel knows it: Amber Moxel's own carry the
// mascot's face (with its help) and ", by Amber Moxel" in what a screen reader says; a known
// extension shows a copper symbol and a green check mark that names it, no badge; every tile's
// help reads "See how … works", shown on hover but over the face, which shows its own.
TEST(ShelfTile, ItSaysWhoMadeItAndWhetherMoxelKnowsIt) {
    kittest::useLook(0);
    // What one tile should show and say. In these rows the face and the spoken maker go together
    // and byOthers removes both, while the check mark and the copper symbol follow knows.
    struct Case {
        const char* item;
        bool face;
        const char* spoken;
        bool checked;
        bool copper;
    } cases[] = {
        {"{name: 'Shout', line: '/shout', control: 'teach'}", true, "Shout, by Amber Moxel, /shout", false, false},
        {"{name: 'Shout', line: '/shout', control: 'teach', byOthers: true}", false, "Shout, /shout", false, false},
        {"{name: 'Shout', line: '/shout', knows: true, local: true, control: 'knows'}", true, "Shout, by Amber Moxel, /shout", true, true},
        {"{name: 'Shout', line: '/shout', knows: true, local: true, byOthers: true, control: 'knows'}", false, "Shout, /shout", true, true},
        // A newer version in the library: "What’s new" before the check mark.
        {"{name: 'Shout', line: '/shout', knows: true, update: true, local: true, control: 'whatsNew'}", true,
         "Shout, by Amber Moxel, /shout", true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.item);
        // The expected green and copper are read from Colours inside the same scene, so the
        // comparison holds whatever values the current look gives them.
        kittest::Scene scene(QByteArray("import \"qrc:/ambermoxel/AddOns/qml\"\n"
                                        "ShelfTile { width: 360; property color green: Colours.successText; property color copper: Colours.copper\n"
                                        "    item: (") + c.item + ") }");
        ASSERT_TRUE(scene.item()) << scene.errors.toStdString();
        kittest::settle(5);
        // Qt owns the interface it returns here, so it must not be deleted. It is null for an item
        // with no accessibility, hence the check before use.
        QAccessibleInterface* tile = QAccessible::queryAccessibleInterface(scene.item());
        ASSERT_TRUE(tile);
        EXPECT_EQ(tile->text(QAccessible::Name), c.spoken);
        EXPECT_EQ(tile->text(QAccessible::Description), "See how Shout works");
        QQuickItem* face = scene.find("tileFace");
        // The face item exists for other makers' tiles too, only hidden, so its symbol and tint
        // can be checked in every row.
        ASSERT_TRUE(face);
        EXPECT_EQ(face->isVisible(), c.face);
        EXPECT_EQ(face->property("symbol").toString(), "moxel:face");
        EXPECT_EQ(face->property("tint").value<QColor>().alpha(), 0) << "the face is not tinted";
        QQuickItem* check = scene.find("tileKnows");
        ASSERT_TRUE(check);
        EXPECT_EQ(check->isVisible(), c.checked);
        if (c.checked) {
            EXPECT_EQ(check->property("name").toString(), "checkmark");
            EXPECT_EQ(check->property("color").value<QColor>(), scene.item()->property("green").value<QColor>());
            QAccessibleInterface* mark = QAccessible::queryAccessibleInterface(check);
            ASSERT_TRUE(mark);
            EXPECT_EQ(mark->text(QAccessible::Name), "Moxel knows Shout");
        }
        // findChildren follows QObject parents, not the visual tree that itemsNamed walks. Items
        // without a title property give an empty string and pass, so every kind of item can be
        // asked.
        for (QQuickItem* any : scene.item()->findChildren<QQuickItem*>())
            EXPECT_NE(any->property("title").toString(), "Knows this") << "a badge where the check mark goes";
        QQuickItem* symbol = scene.find("tileSymbol");
        ASSERT_TRUE(symbol);
        // An alpha of 0 means the symbol has no tint and keeps its own colours.
        const QColor tint = symbol->property("tint").value<QColor>();
        if (c.copper) EXPECT_EQ(tint, scene.item()->property("copper").value<QColor>());
        else EXPECT_EQ(tint.alpha(), 0);

        // The help follows the pointer: the tile's, then the face's over the face.
        QQuickItem* help = scene.find("tileHelp");
        QQuickItem* faceHelp = scene.find("tileFaceHelp");
        ASSERT_TRUE(help && faceHelp);
        EXPECT_EQ(faceHelp->property("text").toString(), "Made by Amber Moxel");
        // The point is in window coordinates and has to fall on the tile but clear of the face, or
        // the tile's own help would not be the one shown. A change to the tile's layout may mean
        // moving it.
        QTest::mouseMove(scene.window.get(), QPoint(40, 37));
        kittest::settle(5);
        EXPECT_TRUE(help->property("shown").toBool());
        EXPECT_EQ(help->property("text").toString(), "See how Shout works");
        if (c.face) {
            // Measured from the face's own corner and then mapped, so it stays on the face
            // wherever the layout puts it. Tiles without a visible face skip this part.
            QTest::mouseMove(scene.window.get(), face->mapToScene(QPointF(8, 8)).toPoint());
            kittest::settle(5);
            EXPECT_FALSE(help->property("shown").toBool());
            EXPECT_TRUE(faceHelp->property("shown").toBool());
        }
    }
}

// The same rule as for the shelf tile, but a card reports through calls on its pageModel instead
// of signals, so the calls are what gets counted.
TEST(ExtensionCard, AClickOnItsButtonsDoesNotAlsoOpenThePage) {
    struct Case {
        const char* card;
        const char* control;
        const char* counted;
    };
    // A listed extension that is off offers Teach, which must reach add. One already added with a
    // command offers the try button, which must reach tryInWrite.
    for (const Case& c : {Case{"{id: 'a', name: 'Shout', state: 'off', listed: true}", "teach", "added"},
                          Case{"{id: 'a', name: 'Shout', state: 'added', use: 'command', command: 'yell'}", "tryInWrite", "tried"}}) {
        // The model is a plain QtObject whose functions only count their calls. Its function names
        // have to match those the card calls, or the counters stay at 0.
        kittest::Scene scene(QByteArray("import \"qrc:/ambermoxel/AddOns/qml\"\n"
                                        "ExtensionCard { width: 320\n"
                                        "    pageModel: QtObject { property int added; property int tried; property int opened\n"
                                        "        function add(id) { added++ }\n"
                                        "        function tryInWrite(id, command) { tried++ }\n"
                                        "        function openExtension(id) { opened++ } }\n"
                                        "    card: (") + c.card + ") }");
        ASSERT_TRUE(scene.item()) << scene.errors.toStdString();
        kittest::settle(5);
        // The model belongs to the QML scene, so the pointer is good only while this scene lives.
        QObject* model = scene.item()->property("pageModel").value<QObject*>();
        ASSERT_TRUE(model);
        auto clickOn = [&](QQuickItem* target) {
            const QPointF middle = target->mapToScene(QPointF(target->width() / 2, target->height() / 2));
            QTest::mouseClick(scene.window.get(), Qt::LeftButton, Qt::NoModifier, middle.toPoint());
            kittest::settle(5);
        };
        QQuickItem* control = scene.find(c.control);
        ASSERT_TRUE(control && control->isVisible()) << c.control;
        clickOn(control);
        EXPECT_EQ(model->property(c.counted).toInt(), 1) << c.control;
        // Checked before the second click, because opened keeps its count and the click on the
        // summary raises it to 1.
        EXPECT_EQ(model->property("opened").toInt(), 0) << c.control << " also opened the page";
        clickOn(scene.find("cardSummary"));
        EXPECT_EQ(model->property("opened").toInt(), 1) << "a click elsewhere opens its page";
    }
}

// A card's state control and use row follow its card: "Knows this" for one Moxel knows, the
// small learning label while it is being taught, Teach for one turned off or listed, nothing for
// one the library no longer lists; its command's chip ("//" alone for the double slash) with
// "Try in Write ↗" in copper only once it is known; the selection menu's keys for actions.
TEST(ExtensionCard, ItsStateControlAndUseRowFollowTheCard) {
    // Expected parts for one card. Whether it is installing is a separate input, since the same
    // card shows Teach or the learning label depending on it.
    struct Case {
        const char* card;
        bool installing;
        const char* control;  // the one state control shown, or "" for none
        bool chip;
        const char* prefix;
        bool tryInWrite;
        bool keys;
    } cases[] = {
        {"{id: 'a', name: 'Shout', state: 'added', use: 'command', command: 'yell', listed: true}", false, "knows", true, "/", true, false},
        {"{id: 'a', name: 'Shout', state: 'off', use: 'command', command: 'yell'}", false, "teach", true, "/", false, false},
        {"{id: 'a', name: 'Shout', state: 'off', use: 'command', command: 'yell'}", true, "learning", true, "/", false, false},
        {"{id: 'a', name: 'Shout', state: 'add', use: 'command', command: '/', listed: true}", true, "learning", true, "//", false, false},
        {"{id: 'a', name: 'Shout', state: 'add', use: 'command', command: '/', listed: true}", false, "teach", true, "//", false, false},
        {"{id: 'a', name: 'Shout', state: 'add', use: 'none', listed: false}", false, "", false, "", false, false},
        {"{id: 'a', name: 'Shout', state: 'added', use: 'actions'}", false, "knows", false, "", false, true},
    };
    for (const Case& c : cases) {
        // Two pairs of rows share the same card text and differ only in installing, so the trace
        // adds that word to tell them apart.
        SCOPED_TRACE(std::string(c.card) + (c.installing ? " installing" : ""));
        // The reference colour and font are worked out in the same scene as the card, so they go
        // through the same look and font lookup as the title they are compared with.
        kittest::Scene scene(QByteArray("import \"qrc:/ambermoxel/AddOns/qml\"\n"
                                        "ExtensionCard { width: 320; property color copperText: Colours.copperText\n"
                                        "    property font tryFont: Kit.systemFont(11.5, Font.DemiBold)\n"
                                        "    pageModel: QtObject { property string selectionShortcut: 'Ctrl+Alt+Space' }\n"
                                        "    installing: ") + (c.installing ? "true" : "false") + "\n    card: (" + c.card + ") }");
        ASSERT_TRUE(scene.item()) << scene.errors.toStdString();
        kittest::settle(5);
        // Treats an item that was never created and one that is hidden alike, so the checks do not
        // depend on which way the card leaves a part out.
        auto shown = [&](const char* name) {
            QQuickItem* found = scene.find(name);
            return found && found->isVisible();
        };
        // Checks all three controls each time, so a second one showing beside the right one fails
        // too. An empty expected name matches none of them, which means all three must be out of
        // sight.
        for (const char* control : {"knows", "learning", "teach"})
            EXPECT_EQ(shown(control), std::string(c.control) == control) << control;
        if (std::string(c.control) == "learning") EXPECT_TRUE(scene.find("learning")->property("small").toBool());
        // The row shows when it has something to hold, either a command chip or the selection
        // keys; for use 'none' it is gone.
        EXPECT_EQ(shown("useRow"), c.chip || c.keys);
        if (c.chip) {
            QQuickItem* chip = nullptr;
            // The chip is recognised by having a prefix property, not by objectName. If several
            // visible items had one, the last would be taken.
            for (QQuickItem* any : scene.item()->findChildren<QQuickItem*>())
                if (any->property("prefix").isValid() && any->isVisible()) chip = any;
            ASSERT_TRUE(chip);
            EXPECT_EQ(chip->property("prefix").toString(), c.prefix);
            // Command 'yell' splits into the prefix "/" and the name "yell". Command '/' is shown
            // whole by the prefix "//", so its name must be empty.
            EXPECT_EQ(chip->property("name").toString(), std::string(c.prefix) == "//" ? "" : "yell");
        }
        EXPECT_EQ(shown("tryInWrite"), c.tryInWrite);
        if (c.tryInWrite) {
            QQuickItem* title = scene.find("tryInWriteTitle");
            QQuickItem* icon = scene.find("tryInWriteIcon");
            ASSERT_TRUE(title && icon);
            EXPECT_EQ(title->property("text").toString(), "Try in Write");
            EXPECT_EQ(title->property("font").value<QFont>(), scene.item()->property("tryFont").value<QFont>());
            EXPECT_EQ(title->property("color").value<QColor>(), scene.item()->property("copperText").value<QColor>());
            EXPECT_EQ(icon->property("name").toString(), "arrow.up.right");
            // The tooltip names the card's own command, here yell, without its slash.
            EXPECT_EQ(scene.find("tryInWrite")->property("tooltip").toString(),
                      "Opens Write with an example of yell typed, ready to run");
        }
        bool keys = false;
        // The shortcut's keys are recognised by their capHeight property, and a hidden one does
        // not count.
        for (QQuickItem* any : scene.item()->findChildren<QQuickItem*>())
            if (any->property("capHeight").isValid() && any->isVisible()) keys = true;
        EXPECT_EQ(keys, c.keys);
    }
}

// A screen reader presses the card's name as the button it is: it opens the extension's page.
TEST(ExtensionCard, ItsNamePressedByAScreenReaderOpensThePage) {
    kittest::Scene scene(QByteArray("import \"qrc:/ambermoxel/AddOns/qml\"\n"
                                    "ExtensionCard { width: 320\n"
                                    "    pageModel: QtObject { property string opened\n"
                                    "        function openExtension(id) { opened = id } }\n"
                                    "    card: ({id: 'a.shout', name: 'Shout', state: 'added'}) }"));
    ASSERT_TRUE(scene.item()) << scene.errors.toStdString();
    kittest::settle(5);
    QAccessibleInterface* name = QAccessible::queryAccessibleInterface(scene.find("cardName"));
    // An item that offers no actions has a null action interface, so both pointers are checked
    // before the press below.
    ASSERT_TRUE(name && name->actionInterface());
    EXPECT_EQ(name->role(), QAccessible::Button);
    EXPECT_EQ(name->text(QAccessible::Description), "Opens its page");
    // Goes through the accessibility action with no mouse event, so the press has to work without
    // relying on the card's click handling.
    name->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    kittest::settle(5);
    EXPECT_EQ(scene.item()->property("pageModel").value<QObject*>()->property("opened").toString(), "a.shout");
}

// Loads one section with a note and one without; the back button's title is the same for both.
TEST(SectionPage, TitleAndNoteBySection) {
    // Created before the pages and kept until after the loop, so that messages from both of them
    // can be looked at together.
    kittest::Messages messages;
    for (const auto& [section, title, note] : {std::tuple{"model", "Model", "Choose what writes your suggestions."},
                                               std::tuple{"phrasebooks", "Phrasebooks", ""}}) {
        kittest::Scene scene(QByteArray("import \"qrc:/ambermoxel/AddOns/qml\"\nSectionPage { width: 700; height: 500; section: \"") +
                             section + "\" }");
        ASSERT_TRUE(scene.item()) << scene.errors.toStdString();
        EXPECT_EQ(scene.find("section-title")->property("text").toString(), title);
        EXPECT_EQ(scene.find("section-back")->property("title").toString(), "Add-ons");
        EXPECT_EQ(scene.item()->property("note").toString(), note);
    }
    QStringList views;
    // Only messages that mention the /AddOns/ path count against the pages; anything else is
    // ignored. The matching ones are printed if the check fails.
    for (const QString& m : messages.all())
        if (m.contains("/AddOns/")) views << m;
    EXPECT_TRUE(views.isEmpty()) << views.join("\n").toStdString();
}

// A section page's header comes in first, fading and rising into place as the page appears.
TEST(SectionPage, ItsHeaderIsRevealedAsThePageAppears) {
    // Has to be in place before the scene is created, so that the reveal runs on stepped time from
    // its very start and the opacity at each step does not depend on how fast the machine is.
    test::SteppedTime time;
    kittest::Scene scene(QByteArray("import \"qrc:/ambermoxel/AddOns/qml\"\nSectionPage { width: 700; height: 500; section: \"model\" }"));
    ASSERT_TRUE(scene.item()) << scene.errors.toStdString();
    QQuickItem* header = scene.find("section-header");
    ASSERT_TRUE(header);
    // Searches only below the header, since another part of the page could hold an item with the
    // same name.
    QQuickItem* revealed = kittest::Scene::find(header, "revealed");
    ASSERT_TRUE(revealed) << "the header is revealed";
    EXPECT_EQ(header->property("order").toInt(), 0);
    // A step of 0 lets the page react without moving time on, so this is the opacity at the start
    // of the reveal.
    time.step(0);
    EXPECT_LT(revealed->opacity(), 1);
    time.step(150);
    EXPECT_GT(revealed->opacity(), 0);
    // Strictly between 0 and 1 after 150, so the header is caught part way through a fade and has
    // not jumped to its end.
    EXPECT_LT(revealed->opacity(), 1);
    time.step(400);
    // After 550 in all the fade has to be over, with the opacity at exactly 1 and not merely close
    // to it.
    EXPECT_EQ(revealed->opacity(), 1);
}

}  // namespace
}  // namespace moxel

// Every kit component loads offscreen with no warning and passes qmllint, and each lays out to
// its numbers: sizes, insets, heights of rows and chips, and what each state shows.
#include <gtest/gtest.h>

#include <QAccessible>

#include <QFile>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPalette>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>
#include <functional>

#include "Design/Palette.h"
#include "KitScene.h"
#include "Kit/SymbolIcon.h"
#include "support/SourceTree.h"

namespace moxel {
namespace {

using kittest::Messages;
using kittest::Scene;

// The list comes from the compiled resources, not from names written here, so a new component in
// that directory is covered as soon as it is built in. Each file gets its own message capture and
// its own window, and failures are expectations, so one broken component does not hide the state
// of the rest.
TEST(KitViews, EveryComponentLoadsWithoutWarnings) {
    kittest::kitApp();
    kittest::useLook(0);
    int loaded = 0;
    QDirIterator it(":/ambermoxel/Kit/qml", {"*.qml"}, QDir::Files);
    while (it.hasNext()) {
        QString path = it.next();
        // Declared before the scene so that it already exists while the component is created;
        // being destroyed in reverse order, it also outlives the scene.
        Messages messages;
        // The iterator yields resource paths such as ":/ambermoxel/Kit/qml/AppSwitch.qml"; putting
        // "qrc" in front gives the URL form "qrc:/ambermoxel/Kit/qml/AppSwitch.qml" that the QML
        // engine loads.
        Scene scene(QUrl("qrc" + path), {1240, 400});
        EXPECT_TRUE(scene.root) << path.toStdString() << ": " << scene.errors.toStdString();
        if (scene.window) scene.window->grabWindow();  // drawn once, so paint-time warnings show too
        // Lets queued work run before the messages are read, so warnings that come after creation
        // are counted for this file and not for the next.
        kittest::settle();
        EXPECT_TRUE(messages.all().isEmpty()) << path.toStdString() << ": " << messages.all().join("\n").toStdString();
        ++loaded;
    }
    // A floor, not an exact count: with a wrong resource path the loop would run zero times and
    // the test would pass without having loaded anything.
    EXPECT_GE(loaded, 60);
}

// Lints the files in the source tree, unlike the load test above, which reads the compiled
// resources. All files go to one linter run, and its exit code is the verdict for the whole set.
TEST(KitViews, QmlLintFindsNothing) {
    QString lint = MOXEL_QMLLINT;
    // The linter is a tool of the build machine, so its absence skips the test and does not fail
    // it.
    if (!QFile::exists(lint)) GTEST_SKIP() << "qmllint is not installed";
    QDir dir(QString::fromStdString(moxel::test::sourceDir()) + "/AmberMoxel/Kit/qml");
    QStringList files;
    for (const QString& name : dir.entryList({"*.qml"}, QDir::Files)) files << dir.filePath(name);
    // Fatal, since a run with few or no files would say nothing about the kit.
    ASSERT_GE(files.size(), 60);
    // The kit's C++ types are registered at run time and have no type description for the linter.
    // Aliases are checked: one the linter cannot follow says so in its file.
    QStringList args{"--import", "disable", "--type", "disable", "--unqualified", "disable",
                     "--property", "disable", "--compiler", "disable"};
    QProcess process;
    // The arguments go to the process as a list with no shell between, so paths that contain
    // spaces need no quoting.
    process.start(lint, args + files);
    // Waits up to two minutes. The wait also returns false when the program could not start, and
    // the exit code read below would then mean nothing, so the test stops here.
    ASSERT_TRUE(process.waitForFinished(120000));
    EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardOutput().toStdString()
                                     << process.readAllStandardError().toStdString();
}

// One row of the size table: a QML snippet and the implicit size it must report. Implicit size is
// what a component asks for when nobody sets its width or height, so the snippets mostly leave
// those out.
struct ViewSize {
    const char* source;
    double width, height;  // below 0: not checked
    // A lower bound for widths that depend on the font's text metrics and so cannot be given
    // exactly. It is left at -1, unchecked, when a row gives three values.
    double minWidth = -1;
};

// Each snippet is built in a scene of its own and asked for its implicit width and height; nothing
// is drawn or compared as an image.
TEST(KitLayout, ComponentsTakeTheirSizes) {
    kittest::useLook(0);
    // Columns are source, width, height and least width. For example -1, 30, 26 for the "tab" key
    // cap means any width from 26 up and a height of exactly 30, while 26, 20 for the "K" cap
    // fixes both.
    ViewSize cases[] = {
        {"BrandButton { text: \"Go\"; size: 0 }", -1, 32, 32},
        {"BrandButton { text: \"Go\"; size: 1 }", -1, 30, 30},
        {"BrandButton { text: \"Go\"; size: 2 }", -1, 28, 28},
        {"BrandButton { text: \"Go\"; size: 3 }", -1, 26, 26},
        {"BrandButton { symbol: \"plus\"; size: 3 }", 12 + 20, 26},
        {"Segmented { options: [{value: 1, title: \"A\"}] }", -1, 44},
        {"Segmented { compact: true; options: [{value: 1, title: \"A\"}] }", -1, 32},
        {"KeyCap { key: \"K\"; capHeight: 20 }", 26, 20},
        {"KeyCap { key: \"tab\"; capHeight: 30 }", -1, 30, 26},
        {"KeyFace { label: \"K\" }", 40, 33},
        {"KeyFace { label: \"K\"; large: true }", 88, 41},
        {"TriggerChip { prefix: \";\"; name: \"addr\"; size: 0 }", -1, 17},
        {"TriggerChip { prefix: \";\"; name: \"addr\"; size: 1 }", -1, 22},
        {"TriggerChip { prefix: \";\"; name: \"addr\"; size: 2 }", -1, 28},
        {"TriggerChip { prefix: \";\"; name: \"a\"; size: 1; minimumWidth: 60 }", 60, 22},
        {"StatusChip { text: \"On\"; tone: 0 }", -1, 26},
        {"SettingsPill { text: \"Pill\" }", -1, 22},
        {"PaperField { title: \"Key\"; fieldWidth: 110 }", 110, 28},
        {"ModelLoadingBanner { name: \"Gemma\"; compact: true }", -1, 32},
        {"ModelLoadingBanner { name: \"Gemma\" }", -1, 30},
        {"DownloadMeter { progress: 0.5; bytes: 1000 }", -1, 16},
        {"TeachButton { text: \"Teach\"; small: true }", -1, 24},
        {"TeachButton { text: \"Teach\" }", -1, 28},
        {"GlyphButton { symbol: \"gearshape\"; size: 28 }", 28, 28},
        {"StatusDot { }", 6, 6},
        {"AppSwitch { }", 38, 22},
        {"SymbolTile { symbol: \"cpu\"; side: 44 }", 44, 44},
    };
    for (const ViewSize& c : cases) {
        Scene scene(QByteArray(c.source));
        // Fatal because the item is dereferenced below; it ends the whole table at the first
        // snippet that does not build, with the QML errors in the output.
        ASSERT_TRUE(scene.item()) << c.source << ": " << scene.errors.toStdString();
        auto* item = scene.item();
        if (c.width >= 0) {
            EXPECT_DOUBLE_EQ(item->implicitWidth(), c.width) << c.source;
        }
        if (c.height >= 0) {
            EXPECT_DOUBLE_EQ(item->implicitHeight(), c.height) << c.source;
        }
        if (c.minWidth >= 0) {
            EXPECT_GE(item->implicitWidth(), c.minWidth) << c.source;
        }
    }
}

// Compares the button with the width of its own title as measured in the same scene, so the check
// holds with any installed font.
TEST(KitLayout, ButtonsAreTheirLabelAndInsetsAtLeast) {
    Scene wide("BrandButton { text: \"A long title for a button\"; size: 0 }");
    auto* title = wide.find("title");
    ASSERT_TRUE(title);
    // The insets add 26 points in total at size 0 and 20 at size 3: a title 150 points wide makes
    // a button of 176 or of 170.
    EXPECT_DOUBLE_EQ(wide.item()->implicitWidth(), title->implicitWidth() + 26);
    Scene mini("BrandButton { text: \"A long title\"; size: 3 }");
    EXPECT_DOUBLE_EQ(mini.item()->implicitWidth(), mini.find("title")->implicitWidth() + 20);
    // Disabled controls fade as a whole, through the opacity of the root item, and the button and
    // the link use different values.
    Scene disabled("BrandButton { text: \"Off\"; enabled: false }");
    EXPECT_DOUBLE_EQ(disabled.item()->opacity(), 0.45);
    Scene link("CopperLink { text: \"Off\"; enabled: false }");
    EXPECT_DOUBLE_EQ(link.item()->opacity(), 0.4);
}

// Covers the row containers, which add up the heights of the rows given to them and place the
// dividers, and then the cards, whose header and band have fixed heights.
TEST(KitLayout, GroupsRowsAndCards) {
    Scene one("PaperGroup { width: 400; PaperRow { title: \"One\" } }");
    auto* rows = one.find("rows");
    ASSERT_TRUE(rows);
    EXPECT_EQ(rows->property("rows").toInt(), 1);
    // A lone row is 50 high with no divider added.
    EXPECT_DOUBLE_EQ(rows->implicitHeight(), 50);
    EXPECT_FALSE(one.find("labelLine")->isVisible());  // no label, no accessory: the panel comes first
    EXPECT_FALSE(one.find("footnote")->isVisible());

    Scene three("PaperGroup { width: 400; label: \"Models\"; PaperRow { title: \"One\" } PaperRow { title: \"Two\" } "
                "PaperRow { title: \"Three\" } }");
    rows = three.find("rows");
    EXPECT_EQ(rows->property("rows").toInt(), 3);
    // The first row takes 50 and each later one 49 plus a divider of 1, so three rows come to 150,
    // the same as three times 50.
    EXPECT_DOUBLE_EQ(rows->implicitHeight(), 50 + 1 + 49 + 1 + 49);
    double divider = 0;
    // The result is the divider's vertical position above the given row: for row 1 it is 50, right
    // below the first row. The variable starts at 0, so a call that failed to reach the function
    // would not pass for the right answer.
    QMetaObject::invokeMethod(rows, "dividerAt", Q_RETURN_ARG(double, divider), Q_ARG(int, 1));
    EXPECT_DOUBLE_EQ(divider, 50);
    // Row 0 has nothing above it, which the function reports as -1. The variable still holds 50
    // from the call before, so here too a call that did nothing would show.
    QMetaObject::invokeMethod(rows, "dividerAt", Q_RETURN_ARG(double, divider), Q_ARG(int, 0));
    EXPECT_DOUBLE_EQ(divider, -1);
    // The rows are direct children of the container in the order they were declared. Each is inset
    // by 16 on both sides, so a group 400 wide leaves 368 for the row.
    auto* first = rows->childItems().at(0);
    EXPECT_DOUBLE_EQ(first->x(), 16);
    EXPECT_DOUBLE_EQ(first->width(), 400 - 32);

    Scene topic("TopicGroup { width: 480; name: \"Start\"; TopicRow { title: \"One line\" } TopicRow { title: \"Two\" } }");
    auto* topicRows = topic.find("rows");
    // The sum is 105. Unlike the paper group, later rows here keep their full 52, and the divider
    // comes on top of that.
    EXPECT_DOUBLE_EQ(topicRows->implicitHeight(), 52 + 1 + 52);  // 20-point lines and 16 above and below
    EXPECT_FALSE(topic.find("foot")->isVisible());
    Scene noted("TopicGroup { width: 480; name: \"Start\"; note: \"A note\"; TopicRow { title: \"One\" } }");
    EXPECT_TRUE(noted.find("foot")->isVisible());

    // The section number picks the card's title: 0 gives the question below and 6 gives "Apps".
    // The title must be the same on the card itself and in the text item that shows it.
    Scene card("TopicCard { width: 560; section: 0 }");
    EXPECT_DOUBLE_EQ(card.find("header")->height(), 64);
    EXPECT_DOUBLE_EQ(card.find("band")->height(), 104);
    EXPECT_EQ(card.find("title")->property("text").toString(), "Is Moxel working?");
    EXPECT_EQ(card.item()->property("title").toString(), "Is Moxel working?");
    Scene apps("TopicCard { width: 560; section: 6 }");
    EXPECT_EQ(apps.item()->property("title").toString(), "Apps");
}

// Checks the caption and the filled part of the bar together, since both derive from the same
// progress, bytes and phase, and then how a long note shares a narrow meter with the bar.
TEST(KitLayout, DownloadsShowWhatTheyKnow) {
    // With a bar of 300 points the fill is progress times 300, so 0.3 gives 90. Progress is held
    // within 0 and 1: 1.7 fills 300 and -0.2 fills nothing. A tiny but real amount still shows, as
    // 0.001 would be 0.3 points but is drawn as 6. NaN leaves the caption empty and the bar
    // unfilled.
    struct Case {
        const char* properties;
        const char* caption;  // in the caption's text, markup aside
        double fill;
    } cases[] = {
        {"progress: 0.5; bytes: 0", "Starting\u2026", 150},
        {"progress: 0.5; bytes: 0; lead: \"Qwen\"", "Qwen \u00B7 Starting\u2026", 150},
        {"progress: 0.5; bytes: 2000; showsBytes: false", "50%", 150},
        {"progress: 0.3; bytes: 1000; phase: 1; note: \"Waiting\"", "30% \u00B7 Waiting", 90},
        {"progress: 0; bytes: 1000; phase: 1", "0% \u00B7 Zero KB of 1 KB", 0},
        {"progress: 1; bytes: 1000; phase: 2", "100% \u00B7 Checking\u2026", 300},
        {"progress: 1.7; bytes: 1000; showsBytes: false", "100%", 300},
        {"progress: -0.2; bytes: 1000; phase: 1; showsBytes: false", "0%", 0},
        {"progress: -0.2; bytes: 1000", "Starting\u2026", 0},  // clamped to nothing received
        {"progress: 0.001; bytes: 1000000; showsBytes: false", "0%", 6},
        {"progress: NaN; bytes: 1000", "", 0},
    };
    for (const Case& c : cases) {
        // A width of 800 leaves room for the whole 300-point bar beside the caption; in the narrow
        // meter further down the bar gives way instead.
        Scene scene(QByteArray("DownloadMeter { width: 800; barWidth: 300; ") + c.properties + " }");
        ASSERT_TRUE(scene.item()) << scene.errors.toStdString();
        QString caption = scene.find("caption")->property("text").toString();
        // The caption's text carries markup tags; they are removed so that the table can hold
        // plain words.
        caption.remove(QRegularExpression("<[^>]*>"));
        EXPECT_EQ(caption.toStdString(), c.caption) << c.properties;
        kittest::settle(30);
        auto* fill = scene.find("fill");
        // Half a point of tolerance, since the width is measured from the laid-out item.
        EXPECT_NEAR(fill->width(), c.fill, 0.5) << c.properties;
    }
    Scene meter("DownloadMeter { progress: 0.5; bytes: 2000; showsBytes: false }");
    EXPECT_EQ(meter.item()->property("Accessible.description").toString(), QString());

    // A long note wraps inside the meter beside a bar at its least width, and the meter grows.
    Scene narrow(
        "DownloadMeter { width: 300; progress: 0.3; bytes: 1000; phase: 1; note: \"Can\u2019t find the download server. "
        "Check that this computer is online, then try again.\" }");
    ASSERT_TRUE(narrow.item()) << narrow.errors.toStdString();
    kittest::settle(10);
    QQuickItem* caption = narrow.find("caption");
    // The caption's rectangle in the meter's own coordinates. Its right edge may pass the meter's
    // 300 points by no more than half a point of rounding.
    const QRectF box(caption->mapToItem(narrow.item(), QPointF(0, 0)), caption->size());
    EXPECT_LE(box.right(), 300.5);
    // More than one line and no truncation together show that the note wrapped; either alone would
    // also hold for a text that was cut off or one that ran on.
    EXPECT_GT(caption->property("lineCount").toInt(), 1);
    EXPECT_FALSE(caption->property("truncated").toBool());
    // With 300 points to share, the bar shrinks to 48 and the caption takes the rest.
    EXPECT_NEAR(narrow.find("bar")->width(), 48, 0.5);
    // 16 is the height of a meter whose caption fits on one line, as in the size table.
    EXPECT_GT(narrow.item()->implicitHeight(), 16);
}

TEST(KitLayout, ChipsFormsAndTiles) {
    // The name cannot fit in 120 points, so the chip shows its wrapped block and grows past 22,
    // the height it keeps when the name fits, as in the 300-point chip after it.
    Scene chip("TriggerChip { prefix: \";\"; name: \"averyveryverylongtriggernamethatwraps\"; wraps: true; width: 120 }");
    EXPECT_TRUE(chip.find("block")->isVisible());
    EXPECT_GT(chip.item()->implicitHeight(), 22);
    Scene fits("TriggerChip { prefix: \";\"; name: \"hi\"; wraps: true; width: 300 }");
    EXPECT_FALSE(fits.find("block")->isVisible());
    EXPECT_DOUBLE_EQ(fits.item()->implicitHeight(), 22);

    Scene face("SymbolTile { symbol: \"moxel:face\"; side: 32 }");
    // The face takes 0.6 of the tile's side, 32 times 0.6 being 19.2. The product is not exact in
    // binary floating point, hence the small tolerance.
    EXPECT_NEAR(face.find("face")->width(), 19.2, 1e-9);
    EXPECT_FALSE(face.find("symbol")->isVisible());
    Scene unknown("SymbolTile { symbol: \"no.such.symbol\"; side: 44 }");
    // The symbol's size is half the tile's side, 44 giving 22, and is set even when the name is
    // not a known symbol; the item says so through its "known" property.
    EXPECT_DOUBLE_EQ(unknown.find("symbol")->property("pointSize").toDouble(), 22);
    EXPECT_FALSE(unknown.find("symbol")->property("known").toBool());
    // The lookup returns an optional: a known name has SVG data, while a name that is really a
    // path to something else gives no value.
    EXPECT_TRUE(SymbolIcon::svg("gearshape").has_value());
    EXPECT_FALSE(SymbolIcon::svg("../fonts/OFL").has_value());

    Scene empty("EmptyState { width: 600; title: \"Nothing\"; message: \"A long message that goes on and on and keeps going "
                "well past one line of text in the middle of the page, never cut short.\" }");
    auto* message = empty.find("message");
    // The text is held to 360 points although the page is 600 wide, which is what makes this
    // message wrap.
    EXPECT_LE(message->width(), 360);
    EXPECT_GT(message->property("lineCount").toInt(), 1);
    EXPECT_FALSE(message->property("truncated").toBool());
    // The row for buttons disappears when the caller declares none, as it does in the callout
    // below, so it takes no part in what is shown.
    EXPECT_FALSE(empty.find("actions")->isVisible());

    Scene callout("Callout { width: 360; title: \"Only a title\" }");
    EXPECT_FALSE(callout.find("message")->isVisible());
    EXPECT_FALSE(callout.find("actions")->isVisible());

    // The key's symbol is turned into the word "tab" for display.
    Scene key("TabHintKeyItem { label: \"\u21E5\"; textSize: 13 }");
    EXPECT_EQ(key.item()->property("shown").toString(), "tab");
    EXPECT_GE(key.item()->implicitHeight(), 15);
    // A label that names no usable key makes the item invalid with an implicit width of 0, so a
    // row that holds it reserves no space for it.
    Scene none("TabHintKeyItem { label: \"Caps Lock\" }");
    EXPECT_FALSE(none.item()->property("valid").toBool());
    EXPECT_DOUBLE_EQ(none.item()->implicitWidth(), 0);
}

TEST(KitBehaviour, SegmentsSwitchesAndGrids) {
    Scene segmented(
        "Segmented { property int stored: 9; options: [{value: 1, title: \"One\"}, {value: 2, title: \"Two\"}]; "
        "selection: stored; onPicked: value => stored = value }");
    auto* control = segmented.item();
    EXPECT_EQ(control->property("chosenIndex").toInt(), 0);  // unmatched: the first shows as chosen
    EXPECT_EQ(control->property("selection").toInt(), 9);     // and the value stays
    // The segmented control's pick takes an option's value, not its index: 2 is the second
    // option's value and gives index 1. The change travels from the signal to "stored" and back
    // through the binding on "selection". The argument is wrapped as a variant because untyped
    // parameters of QML functions are variants.
    QMetaObject::invokeMethod(control, "pick", Q_ARG(QVariant, QVariant(2)));
    EXPECT_EQ(control->property("chosenIndex").toInt(), 1);

    Scene toggle("AppSwitch { property bool stored: false; checked: stored; onToggled: on => stored = on; "
                 "label: \"Start at login\"; identifier: \"login-toggle\" }");
    auto* sw = toggle.item();
    // The key event below goes to the window, which passes it to the item with active focus, so
    // the switch must hold the focus first.
    sw->forceActiveFocus();
    QKeyEvent space(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, " ");
    QCoreApplication::sendEvent(toggle.window.get(), &space);
    EXPECT_TRUE(sw->property("checked").toBool());
    // The identifier given by the caller becomes the object name, by which the switch can be
    // found.
    EXPECT_EQ(sw->objectName(), "login-toggle");

    // Five cards in a grid 1000 wide, laid out as a, b, c over d, e. It starts on "c" rather than
    // on the first card, so the test can tell a working start value from a default.
    Scene grid(R"(
CardKeyGrid {
    id: grid
    width: 1000
    ids: ["a", "b", "c", "d", "e"]
    start: "c"
    property string opened
    onActivate: function(id) { opened = id }
    Repeater {
        model: ["a", "b", "c", "d", "e"]
        KeyedCard { required property string modelData; card: modelData; focusedCard: grid.focusedCard; height: 80; label: modelData }
    }
})");
    ASSERT_TRUE(grid.item()) << grid.errors.toStdString();
    auto* g = grid.item();
    // The cards come from a repeater and their places from the layout; both have to be ready
    // before the grid is focused and steered by keys.
    kittest::settle();
    g->forceActiveFocus();
    kittest::settle();
    EXPECT_EQ(g->property("current").toString(), "c");
    // Sends only the key press, straight to the window and synchronously, so the effect can be
    // read on the next line.
    auto press = [&](int key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        QKeyEvent event(QEvent::KeyPress, key, mods);
        QCoreApplication::sendEvent(grid.window.get(), &event);
    };
    // One row down from "c", index 2, would be index 5, but the last card is index 4, so the move
    // stops at "e" rather than being dropped.
    press(Qt::Key_Down);
    EXPECT_EQ(g->property("current").toString(), "e");  // 3 columns: below c is the last card
    press(Qt::Key_Home);
    EXPECT_EQ(g->property("current").toString(), "a");
    // Arrow keys with a modifier are not moves: without Shift this would have gone to "b".
    press(Qt::Key_Right, Qt::ShiftModifier);
    EXPECT_EQ(g->property("current").toString(), "a");
    press(Qt::Key_Return);
    EXPECT_EQ(g->property("opened").toString(), "a");
    // Walks the item tree and counts visible items named "ring". Visibility includes that of the
    // parents, so a ring inside a hidden item is not counted. It is a std::function so that the
    // lambda can call itself by name.
    std::function<int(QQuickItem*)> rings = [&](QQuickItem* item) {
        int shown = item->objectName() == "ring" && item->isVisible();
        for (QQuickItem* child : item->childItems()) shown += rings(child);
        return shown;
    };
    // The grid's focused card and the single visible ring are checked together, so a ring left on
    // a card that the keys have moved away from would make the count 2.
    EXPECT_EQ(g->property("focusedCard").toString(), "a");
    EXPECT_EQ(rings(g), 1);  // on the focused card only
}

TEST(KitBehaviour, PopUpMenuOpensOverTheChosenEntryAndPicks) {
    Scene scene(R"(
PopUpMenu {
    property int stored: 2
    label: "Size"
    selection: stored
    onPicked: value => stored = value
    entries: [{value: 1, title: "One"}, {value: 2, title: "Two"}, {value: 3, title: "Three", unavailable: "Not yet", dividerBefore: true}]
})",
                {300, 300});
    auto* menu = scene.item();
    ASSERT_TRUE(menu) << scene.errors.toStdString();
    // The title shown on the pill is looked up from the selection: value 2 belongs to "Two".
    EXPECT_EQ(menu->property("chosen").toString(), "Two");
    menu->forceActiveFocus();
    // Down on the focused pill opens the menu; it does not step the selection, which is still 2
    // below.
    QKeyEvent down(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier);
    QCoreApplication::sendEvent(scene.window.get(), &down);
    kittest::settle();
    EXPECT_TRUE(menu->property("opened").toBool());
    // Here pick takes an entry's index, unlike the segmented control's, which takes a value. Index
    // 2 is "Three", which has a reason for being unavailable, so the stored 2 is kept; index 0
    // then stores the value 1.
    QMetaObject::invokeMethod(menu, "pick", Q_ARG(QVariant, 2));  // unavailable: nothing changes
    EXPECT_EQ(menu->property("selection").toInt(), 2);
    QMetaObject::invokeMethod(menu, "pick", Q_ARG(QVariant, 0));
    EXPECT_EQ(menu->property("selection").toInt(), 1);
    EXPECT_EQ(menu->property("chosen").toString(), "One");
    Scene disabled("PopUpMenu { enabled: false; entries: [{value: 1, title: \"One\"}]; selection: 1 }");
    // A disabled menu refuses to open even when the function is called directly, not just when it
    // is clicked.
    QMetaObject::invokeMethod(disabled.item(), "open");
    kittest::settle();
    EXPECT_FALSE(disabled.item()->property("opened").toBool());
}

// Opens each menu for real and reads its entries back: which are checked, which draw a divider and
// where they lie in the window against the pill's top at 180.
TEST(KitBehaviour, PopUpMenuPlacesItsCheckedEntryOverThePill) {
    struct Case {
        const char* name;
        const char* selection;
        const char* entries;
        const char* chosen;
        // Indexes of entries, in rising order, since the loop below collects them from first to
        // last and the vectors are compared whole.
        std::vector<int> checked, dividers;
        int over;  // the entry whose top meets the pill's, or -1: the menu's own top
    } cases[] = {
        {"the chosen entry, further down", "3", "[{value: 1, title: \"One\"}, {value: 2, title: \"Two\"}, {value: 3, title: \"Three\"}]",
         "Three", {2}, {}, 2},
        {"no entry chosen: no title, nothing checked", "9", "[{value: 1, title: \"One\"}, {value: 2, title: \"Two\"}]", "", {}, {}, -1},
        {"equal values: both checked, the first one's title and place", "2",
         "[{value: 1, title: \"One\"}, {value: 2, title: \"Two\"}, {value: 2, title: \"Deux\"}]", "Two", {1, 2}, {}, 1},
        {"a divider on the first entry is ignored, on the third it stands", "1",
         "[{value: 1, title: \"One\", dividerBefore: true}, {value: 2, title: \"Two\"}, {value: 3, title: \"Three\", dividerBefore: true}]",
         "One", {0}, {2}, 0},
    };
    for (const Case& c : cases) {
        // The pill sits at 180 in a window 400 high, so there is space for entries above it: with
        // the third entry chosen, the first two must lie higher than the pill for the third to
        // meet it.
        Scene scene(QByteArray("Item { width: 300; height: 400\n PopUpMenu { objectName: \"popup\"; x: 40; y: 180; selection: ") +
                        c.selection + "; entries: " + c.entries + " } }",
                    {300, 400});
        ASSERT_TRUE(scene.item()) << c.name << ": " << scene.errors.toStdString();
        QQuickItem* popup = scene.find("popup");
        EXPECT_EQ(popup->property("chosen").toString(), c.chosen) << c.name;
        QMetaObject::invokeMethod(popup, "open");
        kittest::settle(10);
        ASSERT_TRUE(popup->property("opened").toBool()) << c.name;
        // Looked up as a plain object because a popup of Qt Quick Controls is not an item and so
        // is no part of the visual item tree.
        auto* menu = popup->findChild<QObject*>("menu");
        ASSERT_TRUE(menu);
        int count = menu->property("count").toInt();
        std::vector<int> checked, dividers;
        for (int i = 0; i < count; ++i) {
            // Stays null if the call finds no entry, which the assertion below turns into a
            // failure instead of a crash.
            QQuickItem* item = nullptr;
            QMetaObject::invokeMethod(menu, "itemAt", Q_RETURN_ARG(QQuickItem*, item), Q_ARG(int, i));
            ASSERT_TRUE(item);
            if (item->property("checked").toBool()) checked.push_back(i);
            if (item->property("dividerLine").toBool()) dividers.push_back(i);
            // The top inset moves the point from the item's own edge to the top of its background,
            // and it is that edge which must meet the pill.
            double top = item->mapToScene(QPointF(0, item->property("topInset").toDouble())).y();
            if (i == c.over) {
                EXPECT_NEAR(top, 180, 0.5) << c.name;
            }
        }
        EXPECT_EQ(checked, c.checked) << c.name;
        EXPECT_EQ(dividers, c.dividers) << c.name;
        // With nothing chosen there is no entry to line up, so the top of the menu's background
        // takes the pill's place.
        if (c.over < 0) {
            auto* box = qvariant_cast<QQuickItem*>(menu->property("background"));
            ASSERT_TRUE(box);
            EXPECT_NEAR(box->mapToScene(QPointF(0, 0)).y(), 180, 0.5) << c.name;
        }
        // Indexes run from 0 to count - 1, so count is the first one out of range; the title must
        // stay as it was.
        QMetaObject::invokeMethod(popup, "pick", Q_ARG(QVariant, count));  // past the end: ignored
        EXPECT_EQ(popup->property("chosen").toString(), c.chosen) << c.name;
    }
}

TEST(KitBehaviour, PopUpMenuSaysItOpensAMenuAndNamesItsChoice) {
    // The accessible name is the label followed by the chosen title. For a selection that matches
    // no entry, as with 9, it is the label alone, with no trailing comma.
    struct Case {
        const char* selection;
        const char* name;
    } cases[] = {{"2", "Size, Six words"}, {"9", "Size"}};
    for (const Case& c : cases) {
        Scene scene(QByteArray("PopUpMenu { label: \"Size\"; selection: ") + c.selection +
                    "; entries: [{value: 1, title: \"Three words\"}, {value: 2, title: \"Six words\"}] }");
        ASSERT_TRUE(scene.item()) << scene.errors.toStdString();
        // Asks for the same interface that assistive tools read, so the check covers what reaches
        // them and not just the QML properties.
        QAccessibleInterface* element = QAccessible::queryAccessibleInterface(scene.item());
        ASSERT_TRUE(element);
        EXPECT_EQ(element->text(QAccessible::Description).toStdString(), "Opens a menu") << c.selection;
        EXPECT_EQ(element->text(QAccessible::Name).toStdString(), c.name) << c.selection;
    }
}

TEST(KitBehaviour, AScrollFadesOnlyWhileMoreLiesBelow) {
    kittest::useLook(0, true);  // the fade lands at once
    // The view is 200 high. The fade shows once more than half a point lies below: content of
    // 200.5 does not count, 201 does.
    struct Case {
        double content, fade;
        bool fades;
        // The part of the band, from 0 at its top to 1 at its bottom, at which it becomes solid:
        // for 80 points it is (80 - 6) / 80 = 0.925. Bands of 6, 3 and 0 points give 0, so there
        // is neither a negative stop nor a division by zero.
        double solidFrom;
    } cases[] = {
        {100, 80, false, 0.925},  // shorter than the view
        {200, 80, false, 0.925},  // exactly as tall
        {200.5, 80, false, 0.925},
        {201, 80, true, 0.925},  // 74 points of gradient, the last 6 solid
        {400, 6, true, 0},       // a band of 6 points or less is solid, no stop above its top
        {400, 3, true, 0},
        {400, 0, true, 0},
    };
    for (const Case& c : cases) {
        QByteArray source = "FadingScroll { width: 300; height: 200; fade: " + QByteArray::number(c.fade) +
                            "; Rectangle { width: 100; height: " + QByteArray::number(c.content) + " } }";
        Scene scene(source, {300, 200});
        ASSERT_TRUE(scene.item()) << scene.errors.toStdString();
        auto* band = scene.find("fade");
        EXPECT_EQ(scene.item()->property("moreBelow").toBool(), c.fades) << source.constData();
        EXPECT_DOUBLE_EQ(band->opacity(), c.fades ? 1 : 0) << source.constData();
        EXPECT_DOUBLE_EQ(band->height(), c.fade) << source.constData();
        EXPECT_NEAR(scene.item()->property("solidFrom").toDouble(), c.solidFrom, 1e-9) << source.constData();
        // Content that does not fade has no real distance to scroll, so the steps below would have
        // no meaning for it.
        if (!c.fades) continue;
        auto* flick = qvariant_cast<QQuickItem*>(scene.item()->property("flickable"));
        // The furthest the content can scroll. For content of 201 it is 1, and stepping back by 1
        // returns to the very top with one point below again.
        double end = c.content - 200;
        flick->setProperty("contentY", end);  // at the end: no fade
        kittest::settle();
        EXPECT_FALSE(scene.item()->property("moreBelow").toBool()) << source.constData();
        EXPECT_DOUBLE_EQ(band->opacity(), 0) << source.constData();
        flick->setProperty("contentY", end - 1);  // back up by more than half a point
        kittest::settle();
        EXPECT_TRUE(scene.item()->property("moreBelow").toBool()) << source.constData();
    }
    // The look and the motion setting are shared by the whole process, so they are put back for
    // the tests that follow.
    kittest::useLook(0, false);
}

TEST(KitBehaviour, EntrancesStayStillUnderTestsAndReducedMotion) {
    // With this set, entrances begin at their resting place, so other tests can measure positions
    // without waiting for an animation. A component can opt out with "playsInTests", as the second
    // scene does.
    KitAppearance::shared().setUnderTests(true);
    Scene still("EntersFromEdge { width: 300; height: 100; Rectangle { width: 300; height: 100 } }");
    // At rest the content has no offset and no clip; clipping is on only while something slides.
    EXPECT_DOUBLE_EQ(still.find("entering")->mapToItem(still.item(), QPointF(0, 0)).x(), 0);
    EXPECT_FALSE(still.find("entryClip")->clip());
    Scene plays("EntersFromEdge { width: 300; height: 100; playsInTests: true; Rectangle { width: 300; height: 100 } }");
    // Read straight after creation, before the animation has had time to finish, so the offset is
    // still above 0.
    EXPECT_GT(plays.find("entering")->mapToItem(plays.item(), QPointF(0, 0)).x(), 0);  // sliding in from the right
    EXPECT_TRUE(plays.find("entryClip")->clip());
    QRectF clip = plays.find("entryClip")->mapRectToItem(plays.item(), QRectF(0, 0, plays.find("entryClip")->width(),
                                                                              plays.find("entryClip")->height()));
    // The clip reaches 120 points beyond the 300 by 100 item on the left, above and below, but
    // ends exactly at its right edge: -120 + 420 = 300, and -120 + 340 = 220, which is 100 + 120.
    // What slides in from the right is thus cut off at that edge, while anything drawn around the
    // item elsewhere has room.
    EXPECT_EQ(clip, QRectF(-120, -120, 420, 340));
    Scene outside("Arrives { width: 100; height: 50 }");
    EXPECT_DOUBLE_EQ(outside.find("arriving")->opacity(), 1);
    kittest::useLook(0, true);
    Scene reduced("Reveal { Rectangle { width: 50; height: 50 } }");
    EXPECT_DOUBLE_EQ(reduced.find("revealed")->opacity(), 1);
    kittest::useLook(0, false);
}

// A control that a caller binds follows the caller: a pick, flip or choice asks for the value by
// its signal and leaves the bound property alone, so the binding stays. The caller that stores
// the value sees it; one that refuses it keeps the control as it was; a later change of the
// caller's value still shows.
TEST(KitBehaviour, ChoosingKeepsTheCallersBinding) {
    // Each control is run twice, with a caller that stores the value and with one that refuses it.
    // When no function is named, the switch sits inside a row and is worked through the keyboard
    // instead.
    struct Case {
        const char* name;
        const char* source;    // binds `property` to `stored`; `refuse` makes the caller keep its value
        const char* property;  // the bound property
        const char* act;       // the function a click calls
        // The pop-up menu is given an index and the segmented control a value, so picking the
        // second entry is 1 for the one and 2 for the other, with 2 asked for in both.
        QVariant argument;     // its argument, if any
        QVariant asked;        // what the caller is asked to store
        // Differs from the asked value in each case, as 3 after 2 or false after true. A control
        // that had overwritten its bound property would stay at the asked value and fail here.
        QVariant later;        // a value the caller moves to afterwards
    };
    const Case cases[] = {
        {"pop-up menu",
         "PopUpMenu { property var stored: 1; property bool refuse: false; selection: stored; "
         "entries: [{value: 1, title: \"One\"}, {value: 2, title: \"Two\"}, {value: 3, title: \"Three\"}]; "
         "onPicked: value => { if (!refuse) stored = value } }",
         "selection", "pick", 1, 2, 3},
        {"switch",
         "AppSwitch { property var stored: false; property bool refuse: false; checked: stored; label: \"On\"; "
         "onToggled: on => { if (!refuse) stored = on } }",
         "checked", "flip", {}, true, false},
        {"paper switch",
         "PaperSwitch { property var stored: false; property bool refuse: false; isOn: stored; title: \"On\"; "
         "onToggled: on => { if (!refuse) stored = on } }",
         "isOn", nullptr, {}, true, false},
        {"topic switch",
         "TopicSwitch { property var stored: false; property bool refuse: false; isOn: stored; title: \"On\"; "
         "onToggled: on => { if (!refuse) stored = on } }",
         "isOn", nullptr, {}, true, false},
        {"segmented",
         "Segmented { property var stored: 1; property bool refuse: false; selection: stored; "
         "options: [{value: 1, title: \"One\"}, {value: 2, title: \"Two\"}, {value: 3, title: \"Three\"}]; "
         "onPicked: value => { if (!refuse) stored = value } }",
         "selection", "pick", 2, 2, 3},
    };
    for (bool refuse : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (refuse ? ", refused" : ", stored"));
            Messages messages;
            Scene scene(c.source);
            auto* item = scene.item();
            ASSERT_TRUE(item) << scene.errors.toStdString();
            // Set before the control is used, as the handler reads it at the moment of the signal.
            item->setProperty("refuse", refuse);
            const QVariant before = item->property(c.property);
            if (c.act) {
                // An empty variant in the table means a function without parameters. The count has
                // to match, because the call is resolved by the function's signature.
                if (c.argument.isValid()) QMetaObject::invokeMethod(item, c.act, Q_ARG(QVariant, c.argument));
                else QMetaObject::invokeMethod(item, c.act);
            } else {
                // The row's switch: the first item Tab reaches, flipped by Space.
                QQuickItem* sw = scene.window->contentItem()->nextItemInFocusChain(true);
                // Fatal, as the focus and the key below need an item that Tab can reach.
                ASSERT_TRUE(sw);
                sw->forceActiveFocus(Qt::TabFocusReason);
                QKeyEvent space(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, " ");
                QCoreApplication::sendEvent(scene.window.get(), &space);
            }
            kittest::settle();
            // A refusing caller must see the old value still shown, so the control may not move
            // ahead on its own and wait to be corrected.
            EXPECT_EQ(item->property(c.property), refuse ? before : c.asked);
            item->setProperty("stored", c.later);
            EXPECT_EQ(item->property(c.property), c.later) << "the caller's binding is still in place";
            // The pattern keeps every message except those that start with "QStandardPaths:",
            // which come from Qt's view of the machine's directories and not from the component.
            const QStringList said = messages.all().filter(QRegularExpression("^(?!QStandardPaths:)"));
            EXPECT_TRUE(said.isEmpty()) << said.join("\n").toStdString();
        }
    }
}

// Every kit control that acts answers Space, Return and Enter once it has the keyboard focus, as
// a click does: links (the plain, the web and the back link), buttons, the switch, a segment and
// the area that makes a row a button.
TEST(KitBehaviour, FocusedControlsActOnSpaceReturnAndEnter) {
    struct Case {
        const char* name;
        // The count lives on the root item. The action area cannot be the root here, so it counts
        // on its parent.
        const char* source;  // counts its actions in `acted`
    };
    const Case cases[] = {
        {"copper link", "CopperLink { property int acted: 0; text: \"More\"; onClicked: acted++ }"},
        {"web link", "WebLink { property int acted: 0; title: \"Site\"; url: \"https://example.invalid/\"; onOpened: acted++ }"},
        {"back link", "BackLink { property int acted: 0; title: \"Home\"; onActivated: acted++ }"},
        {"brand button", "BrandButton { property int acted: 0; text: \"Go\"; onClicked: acted++ }"},
        {"icon button", "IconButton { property int acted: 0; symbol: \"plus\"; label: \"Add\"; onClicked: acted++ }"},
        {"glyph button", "GlyphButton { property int acted: 0; symbol: \"plus\"; label: \"Add\"; onClicked: acted++ }"},
        {"key button", "KeyButton { property int acted: 0; onClicked: acted++ }"},
        {"teach button", "TeachButton { property int acted: 0; onClicked: acted++ }"},
        {"switch", "AppSwitch { property int acted: 0; label: \"On\"; onToggled: acted++ }"},
        {"segment", "Segmented { property int acted: 0; options: [{value: 1, title: \"One\"}]; onPicked: acted++ }"},
        {"action area", "Item { width: 200; height: 40; property int acted: 0; ActionArea { label: \"Row\"; onActivated: parent.acted++ } }"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Scene scene(c.source);
        auto* item = scene.item();
        ASSERT_TRUE(item) << scene.errors.toStdString();
        // Starts at the window's content item and takes the first stop of the Tab chain, so each
        // control must be reachable by keyboard and not merely accept focus when told to.
        QQuickItem* first = scene.window->contentItem()->nextItemInFocusChain(true);
        ASSERT_TRUE(first && first != scene.window->contentItem()) << "Tab reaches it";
        int expected = 0;
        // Return is the main key and Enter the one on the number pad; Qt gives them different
        // codes, so a handler for one does not cover the other.
        for (int key : {Qt::Key_Space, Qt::Key_Return, Qt::Key_Enter}) {
            // Focus is set again for each key, so no pass depends on where the action before it
            // left the focus.
            first->forceActiveFocus(Qt::TabFocusReason);
            QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, key == Qt::Key_Space ? " " : "\r");
            QCoreApplication::sendEvent(scene.window.get(), &press);
            // The release is sent too because buttons in Qt Quick may act on either edge of the
            // key. The count must grow by exactly one per key, so a control that acts on both
            // would fail.
            QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, key == Qt::Key_Space ? " " : "\r");
            QCoreApplication::sendEvent(scene.window.get(), &release);
            EXPECT_EQ(item->property("acted").toInt(), ++expected) << "key " << std::hex << key;
        }
    }
}

// A sheet or an alert takes its clicks and keys while it shows: a click beside it, the wheel and
// keys never reach what lies behind, and nothing closes it but its caller; Return asks for the
// default action and Escape for the cancel (an alert without a cancel button: the default one).
TEST(KitBehaviour, SheetsAndAlertsTakeTheirClicksAndKeys) {
    struct Case {
        const char* name;
        const char* modal;  // the component's declaration, shown while `up`
        // Compared as text below. Return has already raised "accepted" to 1 by then, so for the
        // alert with one button Escape must bring it to 2, while for the others "cancelled" goes
        // to 1.
        const char* escapeCounts;  // which count Escape raises
    };
    const Case cases[] = {
        {"alert with a cancel button",
         "ModalAlert { objectName: \"modal\"; shown: root.up; title: \"Delete?\"; cancelTitle: \"Cancel\"; defaultTitle: \"Delete\"; "
         "onAccepted: root.accepted++; onCancelled: root.cancelled++ }",
         "cancelled"},
        {"alert with one button",
         "ModalAlert { objectName: \"modal\"; shown: root.up; title: \"Amber Moxel\"; message: \"It failed.\"; "
         "onAccepted: root.accepted++; onCancelled: root.cancelled++ }",
         "accepted"},
        {"sheet",
         "ModalSheet { objectName: \"modal\"; shown: root.up; width: 300; onAccepted: root.accepted++; onCancelled: root.cancelled++; "
         "Text { text: \"Imported 3 templates\" } }",
         "cancelled"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Messages messages;
        // Behind the modal lie a mouse area over the whole window and an item that holds the
        // focus, each with a counter. The modal is tied to "up", which only the test changes, so
        // asking to accept or cancel raises a counter and closes nothing.
        Scene scene(QByteArray(R"(
Item {
    id: root
    width: 600; height: 400
    property bool up: true
    property int behindClicks: 0
    property int behindKeys: 0
    property int accepted: 0
    property int cancelled: 0
    MouseArea { anchors.fill: parent; onClicked: root.behindClicks++ }
    Item { objectName: "behind"; focus: true; width: 10; height: 10; Keys.onPressed: root.behindKeys++ }
    )") + c.modal + "\n}",
                    {600, 400});
        auto* root = scene.item();
        ASSERT_TRUE(root) << scene.errors.toStdString();
        kittest::settle();
        QObject* modal = root->findChild<QObject*>("modal");
        ASSERT_TRUE(modal);
        ASSERT_TRUE(modal->property("visible").toBool());
        // The bottom left corner of the 600 by 400 window, well away from the modal in it.
        QTest::mouseClick(scene.window.get(), Qt::LeftButton, Qt::NoModifier, QPoint(5, 395));
        kittest::settle();
        EXPECT_EQ(root->property("behindClicks").toInt(), 0) << "a click beside it reached what is behind";
        EXPECT_TRUE(modal->property("visible").toBool()) << "a click beside it closed it";
        QTest::keyClick(scene.window.get(), Qt::Key_Return);
        EXPECT_EQ(root->property("accepted").toInt(), 1) << "Return";
        QTest::keyClick(scene.window.get(), Qt::Key_Escape);
        // The two strings are compared by content; comparing the bare pointers would depend on how
        // the compiler stores equal literals.
        EXPECT_EQ(root->property(c.escapeCounts).toInt(), c.escapeCounts == std::string("accepted") ? 2 : 1) << "Escape";
        QTest::keyClick(scene.window.get(), Qt::Key_A);
        // Covers the Return and Escape sent before as well as this letter, since the counter has
        // run from the start.
        EXPECT_EQ(root->property("behindKeys").toInt(), 0) << "a key reached what is behind";
        EXPECT_TRUE(modal->property("visible").toBool()) << "only its caller closes it";
        root->setProperty("up", false);
        kittest::settle();
        EXPECT_FALSE(modal->property("visible").toBool());
        QTest::mouseClick(scene.window.get(), Qt::LeftButton, Qt::NoModifier, QPoint(5, 395));
        // The same point that gave 0 before now gives 1, which shows that the mouse area does hear
        // clicks there and that it was the modal that held them back.
        EXPECT_EQ(root->property("behindClicks").toInt(), 1) << "gone, it takes nothing";
        // Shown a second time through the same property, so the modal must not have broken its
        // binding while it was open or closing.
        root->setProperty("up", true);
        kittest::settle();
        EXPECT_TRUE(modal->property("visible").toBool()) << "shown again by its caller";
        const QStringList said = messages.all().filter(QRegularExpression("^(?!QStandardPaths:)"));
        EXPECT_TRUE(said.isEmpty()) << said.join("\n").toStdString();
    }
}

// A secondary window closes with Escape and with Ctrl+W, as with its close button.
TEST(KitBehaviour, ASecondaryWindowClosesByEscapeAndCtrlW) {
    kittest::kitApp();
    for (const char* sequence : {"Esc", "Ctrl+W"}) {
        SCOPED_TRACE(sequence);
        // Declared before the component and the window so that it is destroyed after them; QML
        // objects must not outlive their engine.
        QQmlEngine engine;
        QQmlComponent component(&engine);
        component.setData("import QtQuick\nimport AmberMoxel.Kit\n"
                          "Window { width: 200; height: 100; property int closings: 0; onClosing: closings++; "
                          "ClosesByKeys { } Item { objectName: \"inside\"; focus: true; width: 10; height: 10 } }",
                          QUrl("qrc:/kit-test/ClosingWindow.qml"));
        // The root is a window of its own, so it is created here directly and not placed inside a
        // scene's window.
        std::unique_ptr<QObject> made(component.create());
        auto* window = qobject_cast<QQuickWindow*>(made.get());
        ASSERT_TRUE(window) << component.errorString().toStdString();
        window->show();
        // Key shortcuts go to the active window, so it is shown and activated, and given time to
        // become so, before the key is sent.
        window->requestActivate();
        kittest::settle();
        ASSERT_TRUE(window->isVisible());
        const QKeySequence keys(QString::fromLatin1(sequence));
        // Each sequence holds a single chord. "Ctrl+W" splits into the W key with the Control
        // modifier, and "Esc" into the Escape key with none.
        const QKeyCombination combo = keys[0];
        QTest::keyClick(window, combo.key(), combo.keyboardModifiers());
        kittest::settle();
        EXPECT_FALSE(window->isVisible());
        // The closing signal shows that the window went through a real close, where code can react
        // to it, and was not just hidden; exactly one means the key was handled once.
        EXPECT_EQ(made->property("closings").toInt(), 1);
    }
}


// A switch that is on shows the kit's copper accent in every look.
// Views take their colours from the palette: no QML file spells a colour of its own, but for the
// drawings below that must not follow the application's look.
TEST(KitLooks, NoViewSpellsAColourOfItsOwn) {
    // Paths relative to the AmberMoxel directory, in the same form as the names worked out in the
    // loop; a file that is moved has to be changed here too.
    const QStringList fixed{
        "Kit/qml/KitGallery.qml",     // shows the palette itself
        "Kit/qml/AppSwitch.qml",      // the knob is white in every look
        "Overlay/qml/KeyCapHint.qml", // drawn over other applications, in their look
        "Suggestion/qml/SpinnerMark.qml", // the same grey in every look, also over other applications
    };
    // Not yet on the palette; each leaves this list when it moves over.
    const QStringList pending{};
    // Three forms count: a quoted hex colour such as "#fff", a call such as Qt.darker(, and a
    // quoted basic name after a colon, as in color: "white". Other names, "transparent" among
    // them, pass. The raw string needs its own delimiter because the pattern contains a closing
    // bracket followed by a quote, which would otherwise end it.
    const QRegularExpression colour(
        R"re("#[0-9A-Fa-f]{3,8}"|\bQt\.(rgba|rgb|hsla|hsva|darker|lighter)\(|:\s*"(white|black|red|green|blue|grey|gray)")re");
    // The trailing slash matters: cutting this many characters off a path leaves a relative name
    // with no slash in front, as the list above needs.
    const QString root = QString::fromStdString(moxel::test::sourceDir()) + "/AmberMoxel/";
    QStringList found;
    int files = 0;
    QDirIterator it(root, {"*.qml"}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString name = path.mid(root.size());
        // Counted before the exempt files are skipped, so the floor below is about how many files
        // were found.
        ++files;
        if (fixed.contains(name) || pending.contains(name)) continue;
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
        int line = 0;
        while (!file.atEnd()) {
            // Read line by line to report where a colour stands. Comments are not told apart from
            // code, so a colour spelled in a comment counts too.
            const QString text = QString::fromUtf8(file.readLine());
            ++line;
            if (colour.match(text).hasMatch()) found << QString("%1:%2: %3").arg(name).arg(line).arg(text.trimmed());
        }
    }
    EXPECT_GE(files, 100);
    EXPECT_TRUE(found.isEmpty()) << found.join("\n").toStdString();
}

// The chosen segment stands out from the track in every look, on the paper it sits on: its
// thumb differs from an unchosen segment's ground by at least the step light shows.
TEST(KitLooks, TheChosenSegmentStandsOutInEveryLook) {
    for (int look : {0, 1, 2, 3}) {
        SCOPED_TRACE(look);
        // Motion is reduced so that the thumb is already in its place when the picture is taken.
        kittest::useLook(look, true);
        Scene scene(R"(
Rectangle {
    width: 300; height: 60
    color: Colours.paper
    Segmented {
        objectName: "control"
        x: 20; y: 15
        compact: true
        options: [{value: "menuBar", title: "In app"}, {value: "system", title: "Desktop"}]
        selection: "system"
    }
})",
                    {300, 60});
        ASSERT_TRUE(scene.item()) << scene.errors.toStdString();
        kittest::settle(20);
        // Segments are named by their index: the selection "system" is the second option, hence
        // "segment1".
        QQuickItem* chosen = scene.find("segment1");
        QQuickItem* other = scene.find("segment0");
        ASSERT_TRUE(chosen && other);
        // Both samples come from one picture, so they cannot show different moments.
        const QImage shot = scene.window->grabWindow();
        // Near each segment's top, above its title.
        auto ground = [&](QQuickItem* segment) {
            // Half the height in from the left lies past the rounded corner, and 3 points down is
            // still above the letters. The point in the scene is used directly as a pixel, which
            // holds when one point is one pixel.
            const QPointF at = segment->mapToScene(QPointF(segment->height() / 2, 3));
            return qGray(shot.pixel(int(at.x()), int(at.y())));
        };
        // The grey levels run from 0 to 255, and the difference may go either way, since the thumb
        // can be lighter or darker than the track.
        EXPECT_GE(std::abs(ground(chosen) - ground(other)), 12)
            << "chosen " << ground(chosen) << ", not chosen " << ground(other);
    }
    kittest::useLook(0);
}

// The toolkit's own controls (a menu, the file dialog) follow the kit's look: dark in a dark
// window, whether the window was open when the look turned or opened after; light gives the
// style's own back.
TEST(KitLooks, TheToolkitsControlsAreDarkInADarkWindow) {
    kittest::kitApp();
    kittest::useLook(0);
    // "ground" is a live binding and follows the menu's background by itself, whereas "words" is a
    // copy that changes only when read() is called, so it must be refreshed before each check.
    const QByteArray source = R"(
import QtQuick.Controls.Basic as Controls
Item {
    width: 300; height: 300
    readonly property color ground: menu.background ? menu.background.color : "transparent"
    property color words
    Controls.Menu { id: menu; Controls.MenuItem { id: item; text: "Open" } }
    function show() { menu.popup(0, 0) }
    function read() { words = item.contentItem.color }
})";
    // Opens the menu and lets it appear. The result says only that the scene was built, so the
    // caller can stop with the QML errors.
    auto shown = [&](Scene& scene) {
        if (scene.item()) QMetaObject::invokeMethod(scene.item(), "show");
        kittest::settle();
        return scene.item() != nullptr;
    };
    // Kept through the whole test with its menu open: it is the window that was there before the
    // look turned, checked again under each dark look and at the end.
    Scene before(source, {300, 300});
    ASSERT_TRUE(shown(before)) << before.errors.toStdString();
    EXPECT_GT(before.item()->property("ground").value<QColor>().lightnessF(), 0.6) << "light";
    for (int look : {1, 3}) {
        SCOPED_TRACE(look);
        kittest::useLook(look);
        kittest::settle();
        // Built once the look is already dark, so it covers controls that never saw the light one.
        Scene after(source, {300, 300});
        ASSERT_TRUE(shown(after)) << after.errors.toStdString();
        // Lightness runs from 0 to 1. A dark ground below 0.3 and words above 0.7 are asked for
        // together, so a menu that changed only one of the two would fail.
        for (Scene* scene : {&before, &after}) {
            QMetaObject::invokeMethod(scene->item(), "read");
            EXPECT_LT(scene->item()->property("ground").value<QColor>().lightnessF(), 0.3) << "a menu in a dark window";
            EXPECT_GT(scene->item()->property("words").value<QColor>().lightnessF(), 0.7) << "its words";
        }
    }
    kittest::useLook(0);
    kittest::settle();
    EXPECT_GT(before.item()->property("ground").value<QColor>().lightnessF(), 0.6) << "light again";
}

// Every kit control that Tab reaches draws the keyboard focus while it has it: the kit's ring, or
// an outline in the focus colour.
TEST(KitLooks, EveryControlTabReachesShowsFocus) {
    kittest::kitApp();
    kittest::useLook(0);
    // Resolved for the light look, to match the one set above; under another look the comparison
    // by colour would miss the outlines.
    const QColor focus = Palette::colour(Palette::Name::focusRing).resolve(Palette::Look::light);
    // Searches the tree under "from" for a visible ring that belongs to the focused item.
    // Belonging means that the ring's parent is the focused item or one of its ancestors, so it
    // may be a child of the control or lie beside it in the same row. A ring inside some other
    // control is not accepted.
    std::function<bool(QQuickItem*, QQuickItem*)> ringFor = [&](QQuickItem* from, QQuickItem* focused) {
        // Rectangles expose their border as an object; for items without one this is null, and
        // only the object name can mark them as a ring.
        QObject* border = from->property("border").value<QObject*>();
        const bool ring = from->objectName() == "focusRing" ||
                          (border && border->property("width").toDouble() > 0 && border->property("color").value<QColor>() == focus);
        if (ring && from->isVisible())
            for (QQuickItem* up = focused; up; up = up->parentItem())
                if (up == from->parentItem()) return true;
        for (QQuickItem* child : from->childItems())
            if (ringFor(child, focused)) return true;
        return false;
    };
    QStringList bare;
    int reached = 0;
    QDirIterator it(":/ambermoxel/Kit/qml", {"*.qml"}, QDir::Files);
    while (it.hasNext()) {
        const QString path = it.next();
        // The gallery is made of the components below; the card grid rings its current card.
        if (path.endsWith("KitGallery.qml") || path.endsWith("CardKeyGrid.qml")) continue;
        Scene scene(QUrl("qrc" + path), {600, 400});
        // Components that do not build as an item on their own are passed over here; the first
        // test in the file is the one that reports loading errors.
        if (!scene.item()) continue;
        QQuickItem* first = scene.window->contentItem()->nextItemInFocusChain(true);
        QQuickItem* item = first;
        // Follows the Tab chain until it comes back to its first stop. The limit of 20 ends the
        // walk should the chain never return there.
        for (int i = 0; item && i < 20; ++i) {
            if (item != scene.window->contentItem()) {
                item->forceActiveFocus(Qt::TabFocusReason);
                // The ring depends on the focus that was just given, so bindings and animations
                // get time to run before it is looked for.
                kittest::settle();
                ++reached;
                // Asks the window which item really holds the focus, because a focus scope hands
                // it on to an item inside, and the ring belongs to that one.
                if (!ringFor(scene.window->contentItem(), scene.window->activeFocusItem()))
                    bare << path.section('/', -1) + ": " + item->metaObject()->className() + " " + item->objectName();
            }
            item = item->nextItemInFocusChain(true);
            if (item == first) break;
        }
    }
    // Guards against a walk that finds no stops at all, in which case the list of bare controls
    // would be empty for the wrong reason.
    EXPECT_GE(reached, 8);
    EXPECT_TRUE(bare.isEmpty()) << bare.join("\n").toStdString();
}

}  // namespace
}  // namespace moxel

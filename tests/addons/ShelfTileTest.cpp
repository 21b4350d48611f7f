// The gallery's tile for each learn state of its extension, its row made by the gallery over a
// real app model and drawn by the tile itself: which control sits at its trailing edge (the
// check mark, with "What’s new" before it for a newer library version; Teach; Allow first;
// Unlearn for a broken one the library cannot teach again), its second line, and the face of
// that line for a slash command.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QFont>
#include <QQuickItem>
#include <QTest>
#include <cstdlib>

#include "AddOns/ExtensionsGallery.h"
#include "addons/AddOnsRig.h"
#include "kit/KitScene.h"
#include "support/ImageDifference.h"

namespace moxel {
namespace {

using addonstest::Rig;

std::shared_ptr<const ExtensionRegistry::Entry> entry(const std::string& id, const std::string& version) {
    auto out = std::make_shared<ExtensionRegistry::Entry>();
    out->id = id;
    out->name = "Shout";
    out->version = version;
    return out;
}

TEST(ShelfTile, ItsControlAndLineFollowTheLearnState) {
    Rig rig({});
    enum Make { knows, knowsNewer, canLearn, brokenAlone, brokenListed, others };
    struct Case {
        const char* what;
        Make make;
        bool command;
        const char* control;  // the row's control
        bool tag;             // "What’s new"
        bool mark;            // the check mark
        bool teach;
        bool unlearn;
        bool allowFirst;
        const char* line;
    } cases[] = {
        {"installed and on", knows, true, "knows", false, true, false, false, false, "/shout"},
        {"installed and on, a newer version listed", knowsNewer, true, "whatsNew", true, true, false, false, false, "/shout"},
        {"not installed, listed", canLearn, false, "teach", false, false, true, false, false, "Makes text loud"},
        {"broken, not listed", brokenAlone, false, "unlearn", false, false, false, true, false, "Can\u2019t run"},
        {"broken, listed", brokenListed, false, "teach", false, false, true, false, false, "Can\u2019t run"},
        {"by other people, not here, theirs not allowed", others, false, "allowFirst", false, false, false, false, true,
         "Makes text loud"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ExtensionShelf::Item item;
        item.id = "test.shout";
        item.name = "Shout";
        item.symbol = "megaphone";
        item.capability = "Makes text loud";
        if (c.command) item.command = "/shout";
        switch (c.make) {
        case knows: item.state = ExtensionShelf::Item::Knows{}; item.local = true; break;
        case knowsNewer:
            item.state = ExtensionShelf::Item::Knows{entry(item.id, "2.0")};
            item.local = true;
            item.entry = entry(item.id, "2.0");
            break;
        case canLearn: item.entry = entry(item.id, "1.0"); break;
        case brokenAlone: item.local = true; item.broken = "It isn\u2019t an extension this version of Amber Moxel can read."; break;
        case brokenListed:
            item.local = true;
            item.entry = entry(item.id, "1.0");
            item.broken = "It isn\u2019t an extension this version of Amber Moxel can read.";
            break;
        case others: item.byOthers = true; item.entry = entry(item.id, "1.0"); break;
        }
        const QVariantMap row = ExtensionsGallery::tile(*rig.model, item);
        EXPECT_EQ(row["control"].toString(), c.control);

        kittest::Scene scene(QByteArray("import \"qrc:/ambermoxel/AddOns/qml\"\n"
                                        "ShelfTile { width: 420; property string mono: Kit.monoFont(12.5).family }"));
        ASSERT_TRUE(scene.item()) << scene.errors.toStdString();
        scene.item()->setProperty("item", row);
        kittest::settle(5);
        auto shown = [&](const char* name) {
            QQuickItem* found = scene.find(name);
            return found && found->isVisible();
        };
        EXPECT_EQ(shown("tileWhatsNew"), c.tag);
        EXPECT_EQ(shown("tileKnows"), c.mark);
        EXPECT_EQ(shown("tileTeach"), c.teach);
        EXPECT_EQ(shown("tileUnlearn"), c.unlearn);
        EXPECT_EQ(shown("tileAllowFirst"), c.allowFirst);
        EXPECT_FALSE(shown("tileLearning"));
        if (c.tag) EXPECT_EQ(scene.find("tileWhatsNew")->property("text").toString(), "What\u2019s new");
        if (c.teach) EXPECT_EQ(scene.find("tileTeach")->property("text").toString(), "Teach");
        if (c.unlearn) {
            QQuickItem* link = scene.find("tileUnlearn");
            EXPECT_EQ(link->property("text").toString(), "Unlearn");
            EXPECT_EQ(link->property("help").toString(),
                      "Moxel forgets Shout. It came from a file, so teaching it again means choosing the file again.");
        }
        if (const char* folder = std::getenv("MOXEL_ADDONS_SHOTS"); folder && *folder)
            scene.window->grabWindow().save(QString::fromLocal8Bit(folder) + "/tile-" + QString::number(int(c.make)) + ".png");
        QQuickItem* line = scene.find("tileLine");
        ASSERT_TRUE(line);
        EXPECT_EQ(line->property("text").toString(), c.line);
        const QString family = line->property("font").value<QFont>().family();
        EXPECT_EQ(family == scene.item()->property("mono").toString(), c.command) << family.toStdString();
        // The control ends where it starts: the name and line stop before it.
        QQuickItem* name = scene.find("tileName");
        ASSERT_TRUE(name);
        for (const char* control : {"tileWhatsNew", "tileKnows", "tileTeach", "tileUnlearn", "tileAllowFirst"}) {
            QQuickItem* found = scene.find(control);
            if (!found || !found->isVisible()) continue;
            EXPECT_LE(name->mapToScene(QPointF(name->width(), 0)).x(), found->mapToScene(QPointF(0, 0)).x()) << control;
        }
    }
}

// A click on a tile's Unlearn does only that, and tells the shelf which extension it is.
TEST(ShelfTile, UnlearnIsItsOwnClick) {
    kittest::Scene scene(QByteArray("import \"qrc:/ambermoxel/AddOns/qml\"\n"
                                    "ShelfTile { width: 360; property int unlearned; property int opened\n"
                                    "    onUnlearn: unlearned++\n    onOpen: opened++\n"
                                    "    item: ({name: 'Shout', line: 'Can\\u2019t run', control: 'unlearn'}) }"));
    ASSERT_TRUE(scene.item()) << scene.errors.toStdString();
    kittest::settle(5);
    QQuickItem* link = scene.find("tileUnlearn");
    ASSERT_TRUE(link && link->isVisible());
    const QPointF middle = link->mapToScene(QPointF(link->width() / 2, link->height() / 2));
    QTest::mouseClick(scene.window.get(), Qt::LeftButton, Qt::NoModifier, middle.toPoint());
    kittest::settle(5);
    EXPECT_EQ(scene.item()->property("unlearned").toInt(), 1);
    EXPECT_EQ(scene.item()->property("opened").toInt(), 0);
}

// The tile is a resting paper card (radius 12) with a 30-point symbol and its name in 14-point
// semibold, lit as the card's selected state, shrinking a little while pressed; the control at
// its end is the shared one of its learn state, and the name and line stop before the room that
// control keeps, however long they are.
TEST(ShelfTile, ItsCardAndTheRoomEachControlKeeps) {
    struct Case {
        const char* control;
        double room;
        const char* shown;  // the control drawn
    } cases[] = {
        {"knows", 16, "tileKnows"},          {"whatsNew", 100, "tileWhatsNew"}, {"learning", 84, "tileLearning"},
        {"allowFirst", 82, "tileAllowFirst"}, {"unlearn", 56, "tileUnlearn"},    {"teach", 66, "tileTeach"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.control);
        kittest::Scene scene(QByteArray("import \"qrc:/ambermoxel/AddOns/qml\"\n"
                                        "ShelfTile { width: 420; card: 'x'; focusedCard: 'x'\n"
                                        "    property font nameFont: Kit.systemFont(14, Font.DemiBold)\n"
                                        "    item: ({name: 'An extension whose name goes on and on and on', knows: true,\n"
                                        "            line: 'and a line that goes on much longer than the tile is wide', control: '") +
                             c.control + "'}) }");
        ASSERT_TRUE(scene.item()) << scene.errors.toStdString();
        kittest::settle(5);
        QQuickItem* tile = scene.item();
        QQuickItem* surface = scene.find("tileSurface");
        ASSERT_TRUE(surface);
        EXPECT_EQ(surface->property("radius").toDouble(), 12);
        EXPECT_EQ(surface->property("lift").toInt(), 1) << "a resting card";
        EXPECT_FALSE(surface->property("selected").toBool());
        tile->setProperty("lit", true);
        EXPECT_TRUE(surface->property("selected").toBool()) << "lit is the card's selected state";
        ASSERT_TRUE(scene.find("ring") && scene.find("tileSymbol"));
        EXPECT_EQ(scene.find("ring")->property("cornerRadius").toDouble(), 12);
        EXPECT_EQ(scene.find("tileSymbol")->property("side").toDouble(), 30);
        QQuickItem* name = scene.find("tileName");
        ASSERT_TRUE(name);
        EXPECT_EQ(name->property("font").value<QFont>(), tile->property("nameFont").value<QFont>());
        QQuickItem* shown = scene.find(c.shown);
        ASSERT_TRUE(shown && shown->isVisible());
        if (std::string(c.control) == "learning") EXPECT_TRUE(shown->property("small").toBool()) << "the small learning label";
        if (std::string(c.control) == "allowFirst") {
            // The shared note, as a button that asks.
            QQuickItem* note = scene.find("tileAllowFirstNote");
            ASSERT_TRUE(note) << "not the shared allow-first control";
            EXPECT_EQ(note->implicitHeight(), 22);
            QAccessibleInterface* said = QAccessible::queryAccessibleInterface(shown);
            ASSERT_TRUE(said);
            EXPECT_EQ(said->role(), QAccessible::Button);
            EXPECT_EQ(said->text(QAccessible::Name), "Allow first");
            EXPECT_EQ(said->text(QAccessible::Description),
                      "Allow extensions from other people first, at the head of the community\u2019s shelf");
        }
        // The name and the line end before the icon's gap, the spacer and the control's room.
        const double limit = tile->width() - 14 - c.room - 10 - 8 - 10;
        for (const char* text : {"tileName", "tileLine"}) {
            QQuickItem* t = scene.find(text);
            EXPECT_LE(t->mapToItem(tile, QPointF(t->width(), 0)).x(), limit + 0.5) << text;
            EXPECT_EQ(t->property("lineCount").toInt(), 1) << text;
        }
        // Pointed at, the card rises and shows the pointing hand; pressed, the tile gives a little;
        // let go, it is whole again.
        const QPoint middle = name->mapToScene(QPointF(10, name->height() / 2)).toPoint();
        QTest::mouseMove(scene.window.get(), middle);
        kittest::settle(5);
        EXPECT_TRUE(surface->property("hovering").toBool());
        QQuickItem* hand = scene.find("tileHand");
        ASSERT_TRUE(hand) << "no pointing hand over the card";
        EXPECT_TRUE(hand->property("hovered").toBool());
        QTest::mousePress(scene.window.get(), Qt::LeftButton, Qt::NoModifier, middle);
        kittest::settle(3);
        EXPECT_DOUBLE_EQ(tile->scale(), 0.985);
        QTest::mouseRelease(scene.window.get(), Qt::LeftButton, Qt::NoModifier, middle);
        kittest::settle(3);
        EXPECT_DOUBLE_EQ(tile->scale(), 1);
    }
}

// The tiles of every learn state and the overview's cards while known (with "Try in Write ↗")
// and while being taught, light and dark, against the reviewed pictures (MOXEL_UPDATE_REFERENCES=1
// writes them afresh, to be looked at before they are kept).
TEST(ShelfTileLook, EveryControlAndTheCardsLookAsReviewed) {
    for (int look : {0, 1}) {
        kittest::useLook(look, true);
        kittest::Scene scene(QByteArray(R"(import QtQuick
import "qrc:/ambermoxel/AddOns/qml"
Rectangle {
    width: 760; height: column.implicitHeight + 40
    color: Colours.desk
    Row {
        id: column
        x: 20; y: 20
        spacing: 20
        Column {
            spacing: 12
            width: 340
            Repeater {
                model: [
                    {name: 'Shout', line: '/shout', command: true, knows: true, control: 'knows'},
                    {name: 'Shout', line: '/shout', command: true, knows: true, control: 'whatsNew'},
                    {name: 'Count words in a very long name', line: 'Counts words', control: 'learning'},
                    {name: 'Their tool', line: 'Does a thing', byOthers: true, control: 'allowFirst'},
                    {name: 'Broken', line: 'Can’t run', control: 'unlearn'},
                    {name: 'Calculator', line: '/calc', command: true, control: 'teach'}
                ]
                ShelfTile { required property var modelData; width: 340; item: modelData; lit: modelData.control === 'teach' }
            }
        }
        Column {
            spacing: 12
            width: 360
            ExtensionCard { width: 360; card: ({id: 'a', name: 'Calculator', summary: 'Works out sums as you type them.', state: 'added', use: 'command', command: 'calc'}) }
            ExtensionCard { width: 360; installing: true; card: ({id: 'b', name: 'Units', summary: 'Turns miles into kilometres.', state: 'add', use: 'command', command: 'unit', listed: true}) }
        }
    }
}
)"));
        ASSERT_TRUE(scene.item()) << scene.errors.toStdString();
        kittest::settle(20);
        const QImage shot = scene.window->grabWindow().convertToFormat(QImage::Format_RGB32);
        EXPECT_TRUE(testing::looksAsReviewed(
            shot, QString(MOXEL_ADDONS_REFERENCES) + QString("/tiles-%1.png").arg(look ? "dark" : "light")));
    }
    kittest::useLook(0);
}

}  // namespace
}  // namespace moxel

// The App icon section: the strip's arithmetic (families, chapters, the marked chapter along the
// scroll, the label spacing, the arrows' paging), the pane over a real choice (picks, tiles, the
// colour panel, which forgets a pane that is gone), the previews' cache, and its views.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include <QAccessible>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include "support/FakeInputIdle.h"
#include "App/AppModel.h"
#include "AppIcon/AppIconChoice.h"
#include "AppIcon/AppIconPane.h"
#include "AppIcon/AppIconStrip.h"
#include "AppIcon/TilePreview.h"
#include "Mascot/MoxelPictures.h"
#include "Platform/MemoryPreferences.h"
#include "Platform/Platform.h"
#include "Platform/SmallSeams.h"
#include "Shell/Composition/DesktopServices.h"
#include "Shell/MainWindow.h"
#include "Kit/KitMotion.h"
#include "kit/KitScene.h"
#include "kit/SteppedTime.h"
#include "support/ImageDifference.h"
#include "support/QmlLint.h"
#include "support/SourceTree.h"
#include "App/AppModelOptions.h"

namespace moxel {
namespace {

using AppIconStrip::Frame;
using C = AppIconPick::Collection;

// Resolves resource names against the source tree's resources directory, so the tests need no
// installed copy. A name with no file there gives nullopt instead of a path that fails later on
// opening.
struct IconPaneFolders final : Folders {
    std::filesystem::path root = std::filesystem::path(test::sourceDir()) / "resources";
    std::optional<std::filesystem::path> resource(const std::string& name) const override {
        const auto path = root / name;
        if (!std::filesystem::exists(path)) return std::nullopt;
        return path;
    }
};

// Every test that builds a pane or a picture calls this first. kitApp() runs on each call, while
// the folders and the mascot types go in through a static initialiser, so they are registered once
// per process however many tests call it.
void paneApp() {
    kittest::kitApp();
    static bool once = [] {
        Platform::setFolders(std::make_shared<IconPaneFolders>());
        Mascot::registerTypes();
        return true;
    }();
    (void)once;
}

// n families of one pick each, family i in collection i mod 9.
std::vector<AppIconStrip::Family> synthetic(int n) {
    std::vector<AppIconStrip::Family> families;
    // Neighbouring families always lie in different collections, so each step along the strip
    // changes the expected chapter. The numbering wraps: family 10 is in collection 1, as family 1
    // is, and a check by collection alone cannot tell the two apart.
    for (int i = 0; i < n; ++i)
        families.push_back({AppIconPick{"F" + std::to_string(i), "Family " + std::to_string(i),
                                        AppIconPick::allCollections()[i % 9], false, {}}});
    return families;
}

// Runs the grouping over the real catalogue, so adding, removing or reordering picks changes the
// counts and indexes here. A family's variants are expected side by side in one entry, and
// chapters come out as pairs of a collection and the name of a family in it.
TEST(AppIconStrip, FamiliesAndChaptersOfTheCatalogue) {
    const auto families = AppIconStrip::families(AppIconPick::choices());
    ASSERT_EQ(families.size(), 27u);
    EXPECT_EQ(families[0].size(), 2u);
    EXPECT_EQ(families[20].front().family, "Black suit");
    EXPECT_EQ(families[20].back().variant, "sunglasses");
    const auto chapters = AppIconStrip::chapters(families);
    ASSERT_EQ(chapters.size(), 9u);
    EXPECT_EQ(chapters[0], std::pair(C::membership, std::string("Standard")));
    EXPECT_EQ(chapters[4], std::pair(C::culture, std::string("Muslim attire")));
    EXPECT_EQ(chapters[8], std::pair(C::education, std::string("Student")));
    EXPECT_TRUE(AppIconStrip::families({}).empty());
    // The width is 34 of fixed space plus 278 for each family: 34 + 20 × 278 = 5594. With no
    // families only the 34 remains. The frames in the tests below use these two totals as their
    // third value.
    EXPECT_DOUBLE_EQ(AppIconStrip::contentWidth(20), 5594);
    EXPECT_DOUBLE_EQ(AppIconStrip::contentWidth(0), 34);
}

TEST(AppIconStrip, TheMarkedChapterFollowsTheReadingPointToTheEnd) {
    const auto families = synthetic(20);
    const auto at = [&](double x, double width = 600) {
        // A frame is the scroll position, the visible width and the content width. The lambda
        // turns "no chapter" into -1, which no collection number equals, so an empty answer fails
        // the comparison instead of passing as collection 0.
        const auto c = AppIconStrip::chapter(families, {x, width, 5594});
        return c ? int(*c) : -1;
    };
    struct Case {
        double x;
        int family;
    };
    // Near the start the family is (x + 156 - 30) / 278 rounded down: 151.9 gives 277.9 / 278,
    // family 0, and 152 gives exactly 1. At the far end, 5594 - 600 = 4994, the same sum would
    // give 5120 / 278, family 18; 19 is expected because the reading point has moved further in by
    // then. Positions outside the range settle on the first or last family.
    const Case cases[] = {{0, 0}, {151.9, 0}, {152, 1}, {4550, 16}, {4694, 17}, {4994, 19}, {99999, 19}, {-50, 0}};
    for (const auto& c : cases) EXPECT_EQ(at(c.x), c.family % 9) << c.x;
    // A visible width of 156 or less has no ramp: the reading point stays 156 in.
    EXPECT_EQ(at(4994, 156), int((4994 + 156 - 30) / 278) % 9);
    // A width below 156 must give the same answer as 156 itself. Both come to 5120 / 278, family
    // 18, which is collection 0.
    EXPECT_EQ(at(4994, 100), int((4994 + 156 - 30) / 278) % 9);
    // With no families there is nothing to mark, and the result is empty, not the first
    // collection.
    EXPECT_FALSE(AppIconStrip::chapter({}, {0, 600, 34}));
}

TEST(AppIconStrip, ArrowsPageToFamilyBoundariesAndLabelsSpreadWithinLimits) {
    // page() answers with the index of the family to bring to the front, not with a distance. Two
    // whole families, 556 wide, fit in a view of 600, so one press forward from the start leads to
    // family 2.
    EXPECT_EQ(AppIconStrip::page(20, {0, 600, 5594}, +1), 2u);
    EXPECT_DOUBLE_EQ(AppIconStrip::position(2, {0, 600, 5594}), 556);
    // Paging back from 556 undoes the step above. At the start a further step back stays on family
    // 0, and at the end a step forward stays on the last family, 19, so neither arrow can run off
    // the list.
    EXPECT_EQ(AppIconStrip::page(20, {556, 600, 5594}, -1), 0u);
    EXPECT_EQ(AppIconStrip::page(20, {0, 600, 5594}, -1), 0u);
    EXPECT_EQ(AppIconStrip::page(20, {4994, 600, 5594}, +1), 19u);
    // Family 19 begins at 19 × 278 = 5282, but the strip can scroll no further than 5594 - 600 =
    // 4994, so the position is cut to that.
    EXPECT_DOUBLE_EQ(AppIconStrip::position(19, {0, 600, 5594}), 4994);  // the farthest position
    EXPECT_FALSE(AppIconStrip::page(0, {0, 600, 34}, +1));

    const std::vector<double> nine(9, 40);  // 360 of labels
    struct Case {
        std::vector<double> widths;
        double bar;
        double gap;
    };
    // The gap is the free width shared between the labels, held between 10 and 24. Nine labels of
    // 40 have eight gaps: a bar of 660 leaves 300 / 8 = 37.5, cut to 24; 410 leaves 6.25, raised
    // to 10; 496 leaves exactly 17. One label, or a bar of no width, takes 24. In the last case
    // 20.8 would be left over, and a whole 20 is expected.
    const Case cases[] = {
        {{40}, 500, 24}, {nine, 0, 24}, {nine, 660, 24}, {nine, 410, 10}, {nine, 360 + 8 * 17, 17}, {{39.2, 40}, 100, 20}};
    for (const auto& c : cases) EXPECT_DOUBLE_EQ(AppIconStrip::chapterGap(c.widths, c.bar), c.gap) << c.bar;
}

// The members depend on each other in the order they are declared: the choice is built over the
// store and the pane over the choice. Destruction runs the other way, so the pane goes first. The
// pointers let a test drop the pane alone and keep using the rest.
struct IconPaneRig {
    std::shared_ptr<MemoryPreferences> store = std::make_shared<MemoryPreferences>();
    std::unique_ptr<AppIconChoice> choice = std::make_unique<AppIconChoice>(store);
    std::unique_ptr<AppIconPane> pane = std::make_unique<AppIconPane>(*choice);
};

TEST(AppIconPane, PicksTilesAndTheColourPanel) {
    paneApp();
    IconPaneRig rig;
    EXPECT_EQ(rig.pane->tileName(), "Charcoal");
    EXPECT_FALSE(rig.pane->customTile());
    rig.pane->pick("AppIconDoctorFemale");
    EXPECT_EQ(rig.store->string("appIcon"), "AppIconDoctorFemale");
    // The index counts families from zero in catalogue order, not picks, so the man and the woman
    // of one family share it. The family before it, 20, is the black suit.
    EXPECT_EQ(rig.pane->wearingFamily(), 21);
    rig.pane->pickTile("FFFFFF");
    EXPECT_EQ(rig.pane->tileName(), "White");

    // The panel's colours apply as they come; one that rounds to a named tile marks that tile.
    rig.pane->openPanel();
    // The three channels are stored as two hex digits each: 10 is 0A, 200 is C8 and 30 is 1E. No
    // named tile has these bytes, so the pane reports a custom one.
    ColourPanel::shared().set(QColor(10, 200, 30));
    EXPECT_EQ(rig.store->string("appIconTile"), "0AC81E");
    EXPECT_TRUE(rig.pane->customTile());
    // Times 255 these fractions come to about 22.98, 24.00 and 28.99, which round to charcoal's
    // 23, 24 and 29. The alpha of 0.3 has no say in the match.
    ColourPanel::shared().set(QColor::fromRgbF(0.0901f, 0.0941f, 0.1137f, 0.3f));
    EXPECT_EQ(rig.pane->tileName(), "Charcoal");
    // Charcoal is the default and is stored as no value at all, so choosing it removes the key
    // that the green colour had written.
    EXPECT_FALSE(rig.store->object("appIconTile"));

    // A colour that arrives after its pane is gone changes nothing.
    rig.pane->openPanel();
    // The panel is shared and outlives the pane, and at this point it was last opened by the pane
    // being destroyed. The choice and the store stay alive, so a stray write from the panel would
    // still show up in them.
    rig.pane.reset();
    ColourPanel::shared().set(QColor(200, 10, 10));
    EXPECT_FALSE(rig.store->object("appIconTile"));
    EXPECT_EQ(rig.choice->tileName(), "Charcoal");
}

TEST(TilePreview, MadeOncePerPickColourAndSide) {
    paneApp();
    // The counter runs for the whole process, so the checks compare against its value on entry.
    // They also rely on nothing earlier in the same process having made this pick at this size on
    // cream or navy, since a kept preview would not be counted again.
    const int before = TilePreview::madeCount();
    const auto pick = AppIconPick::shown("AppIconKimono");
    const auto first = TilePreview::image(pick, TileColour::cream(), 192);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->size(), QSize(192, 192));
    EXPECT_EQ(TilePreview::madeCount(), before + 1);
    // Pick, colour and side all repeat, so the kept picture serves and the count stands still. The
    // navy request below differs in colour alone, and that is enough for a new one.
    TilePreview::image(pick, TileColour::cream(), 192);
    EXPECT_EQ(TilePreview::madeCount(), before + 1);
    TilePreview::image(pick, TileColour::navy(), 192);
    EXPECT_EQ(TilePreview::madeCount(), before + 2);
    // A pick without drawings gives none and keeps nothing.
    EXPECT_FALSE(TilePreview::image(AppIconPick{"AppIconNone", "None", C::access, false, {}}, TileColour::navy(), 192));
    EXPECT_EQ(TilePreview::madeCount(), before + 2);
}

TEST(AppIconPane, TheSectionPageThroughTheMainWindowAndItsPicture) {
    paneApp();
    kittest::useLook(0, true);  // reveals and scrolls at once
    // Messages are gathered from before the window exists, so complaints made while the pages load
    // are included. They are examined at the very end.
    kittest::Messages messages;
    auto store = std::make_shared<MemoryPreferences>();
    store->set(PreferenceValue(true), "onboardingComplete");
    store->set(PreferenceValue("AppIconCharroFemale"), "appIcon");
    AppModelOptions options;
    // The model shares this store with the test, which keeps its own pointer. That is how the
    // checks further down can read what a press in the window has written, even though the options
    // are moved into the model.
    options.preferences = store;
    options.runningUnderTests = true;
    addDesktopServices(options);
    AppModel model(std::move(options));
    // Input never rests and the warming's timers never run: no page is warmed.
    MainWindow window(model, std::make_shared<FakeInputIdle>(0.0), std::make_shared<ClockDelayedWork>(Clock::uptime()));
    window.open();
    kittest::settle();
    // The tab's "appIcon" section is a card of the Settings page; the route builds the page up to
    // it, and the margin's line names the worn pick.
    const QString source = window.routes()->pageFor(window.routes()->tabIndex(MainTab::settings), "appIcon");
    ASSERT_TRUE(source.endsWith("SettingsTab/qml/SettingsPage.qml")) << source.toStdString();
    ASSERT_TRUE(window.routes()->model<AppIconPane>("appIconPane"));
    auto* quick = qobject_cast<QQuickWindow*>(window.window());
    // The first child of the content item supplies the QML context used further down, so its
    // presence is settled here with an assertion before front() is called on the list.
    ASSERT_TRUE(quick && !quick->contentItem()->childItems().isEmpty());
    model.show(Destination{MainTab::settings, SettingsSection::appIcon, {}, {}});
    QQuickItem* card = nullptr;
    // The page is built over several turns of the event loop, so the card is looked for after each
    // one. The loop ends as soon as it appears, and after 400 turns the assertion below fails
    // instead of waiting for ever.
    for (int turn = 0; turn < 400 && !card; ++turn) {
        kittest::settle(5);
        card = kittest::Scene::find(quick->contentItem(), "app-icon-settings");
    }
    ASSERT_TRUE(card);
    QQuickItem* marginRow = kittest::Scene::find(quick->contentItem(), "margin-row-8");
    ASSERT_TRUE(marginRow);
    EXPECT_EQ(marginRow->property("before").toString(), "Charro, woman");

    // The same card on its own, in the main window's context, for its picture and its presses.
    QQmlContext* context = qmlContext(quick->contentItem()->childItems().front());
    QQmlComponent component(context->engine());
    // The snippet is compiled by the window's own engine and created in its context, which is
    // where the names appIconPane and app are found. The URL is the base address for the inline
    // source.
    component.setData("import QtQuick\nimport AmberMoxel.Kit\nimport \"qrc:/ambermoxel/AppIcon/qml\"\n"
                      "PaneScroll { AppIconSettings { width: parent ? parent.width : 560; pane: appIconPane; "
                      "appModel: app } }",
                      QUrl("qrc:/ambermoxel/SettingsTab/qml/AppIconShot.qml"));
    std::unique_ptr<QObject> page(component.create(context));
    ASSERT_TRUE(page) << component.errorString().toStdString();
    auto* item = qobject_cast<QQuickItem*>(page.get());
    QQuickWindow shotWindow;
    shotWindow.setColor(QColor(0xF6, 0xF2, 0xEA));
    // This sets only the visual parent; the object still belongs to the page pointer. The window
    // is declared after it and so is destroyed first, which detaches the item without deleting it.
    item->setParentItem(shotWindow.contentItem());
    item->setSize(QSizeF(700, 640));
    shotWindow.resize(700, 640);
    shotWindow.show();
    kittest::settle(20);

    // The worn family shows, ringed; a tile picks; a swatch picks the tile.
    QQuickItem* worn = kittest::Scene::find(item, "tile-AppIconCharroFemale");
    ASSERT_TRUE(worn);
    EXPECT_TRUE(worn->property("on").toBool());
    // The picture is taken before any press, while the stored pick is still the one the reference
    // shows. The same grab also serves the check of the dashed line below.
    const QImage shot = shotWindow.grabWindow();
    const QString path = QString(MOXEL_ABOUT_REFERENCES) + "/app-icon-pane.png";
    // With the variable set to 1 the reference is rewritten and nothing is compared. Otherwise up
    // to 0.5% of the pixels may differ, which is 2240 of the 448000 in a 700 × 640 picture, and a
    // shot beyond that is saved in the temporary directory for a look.
    if (qEnvironmentVariableIntValue("MOXEL_UPDATE_REFERENCES") == 1) {
        EXPECT_TRUE(shot.save(path));
    } else {
        const QImage reference(path);
        ASSERT_FALSE(reference.isNull()) << "no reference image " << path.toStdString();
        const double share = testing::differing(shot, reference, 24);
        if (share > 0.005) shot.save(QString(::testing::TempDir().c_str()) + "/app-icon-pane.png");
        EXPECT_LE(share, 0.005) << share * 100 << "% of the pixels differ";
    }
    // The custom colour button's square is drawn only as a dashed line: along its top edge the
    // line breaks, and the ground shows between the dashes.
    QQuickItem* custom = kittest::Scene::find(item, "custom-colour");
    ASSERT_TRUE(custom && custom->isVisible());
    const QPointF corner = custom->mapToScene(QPointF(8, 8));
    const QImage picture = shot.convertToFormat(QImage::Format_RGB32);
    // The ground colour is sampled from inside the square, 6 below its top edge, so the check
    // follows the theme's colours instead of fixed ones.
    const QColor ground = picture.pixelColor(int(corner.x()) + 26, int(corner.y()) + 6);
    int gaps = 0, dashes = 0;
    for (int x = int(corner.x()) + 14; x < int(corner.x()) + 38; ++x) {
        const QColor c = picture.pixelColor(x, int(corner.y()));
        // The distance from the ground is the largest difference in any one channel. Up to 2
        // counts as a gap and 6 or more as a dash; values between are softened dash ends and count
        // as neither. A solid line would give no gaps and a missing one no dashes, so both counts
        // are needed.
        const int off = std::max({std::abs(c.red() - ground.red()), std::abs(c.green() - ground.green()),
                                  std::abs(c.blue() - ground.blue())});
        if (off <= 2) ++gaps;
        else if (off >= 6) ++dashes;
    }
    EXPECT_GE(gaps, 3) << "the square's edge is a dashed line";
    EXPECT_GE(dashes, 3) << "the square's edge is drawn";

    // The worn tile stands raised and ringed, the others flat; every button of the pane gives a
    // little while pressed (dragged off before it is let go, so nothing is picked).
    QQuickItem* raised = kittest::Scene::find(item, "tile-raised-AppIconCharroFemale");
    QQuickItem* flat = kittest::Scene::find(item, "tile-raised-AppIconCharro");
    ASSERT_TRUE(raised && flat);
    EXPECT_EQ(raised->opacity(), 1.0);
    EXPECT_EQ(flat->opacity(), 0.0);
    struct PressCase {
        const char* name;
        double scale;
    } presses[] = {{"swatch-White", 0.985}, {"custom-colour", 0.985}, {"tile-AppIconCharro", 0.985}, {"more-icons", 0.97}};
    for (const auto& c : presses) {
        QQuickItem* button = kittest::Scene::find(item, c.name);
        ASSERT_TRUE(button) << c.name;
        const QPoint middle = button->mapToScene(QPointF(button->width() / 2, button->height() / 2)).toPoint();
        QTest::mousePress(&shotWindow, Qt::LeftButton, Qt::NoModifier, middle);
        kittest::settle();
        EXPECT_DOUBLE_EQ(button->scale(), c.scale) << c.name;
        // The pointer leaves the button before the release, so the press is dropped without a
        // click. The scale must then return to exactly 1, and the stored pick checked after the
        // loop must be unchanged.
        QTest::mouseMove(&shotWindow, middle + QPoint(0, 200));
        QTest::mouseRelease(&shotWindow, Qt::LeftButton, Qt::NoModifier, middle + QPoint(0, 200));
        kittest::settle();
        EXPECT_DOUBLE_EQ(button->scale(), 1.0) << c.name;
    }
    EXPECT_EQ(store->string("appIcon"), "AppIconCharroFemale") << "a press dragged off picks nothing";

    QQuickItem* navy = kittest::Scene::find(item, "swatch-Navy");
    ASSERT_TRUE(navy);
    // Raises the swatch's signal directly, without a pointer, so this part tests only the path
    // from the signal through the pane to the store, the model and the swatch's own mark.
    QMetaObject::invokeMethod(navy, "chosen");
    kittest::settle();
    EXPECT_EQ(store->string("appIconTile"), "243354");
    EXPECT_EQ(model.appIconTile, std::optional(TileColour::navy()));
    EXPECT_TRUE(navy->property("on").toBool());
    // Assistive technologies press the same tiles, swatches and arrows.
    auto press = [&](const char* name) {
        QQuickItem* target = kittest::Scene::find(item, name);
        QAccessibleInterface* accessible = target ? QAccessible::queryAccessibleInterface(target) : nullptr;
        QAccessibleActionInterface* actions = accessible ? accessible->actionInterface() : nullptr;
        // A missing item, an item without an accessible interface and one that offers no press
        // action all give false, so the caller's assertion fails at the named control instead of
        // following a null pointer.
        if (!actions || !actions->actionNames().contains(QAccessibleActionInterface::pressAction())) return false;
        actions->doAction(QAccessibleActionInterface::pressAction());
        kittest::settle();
        return true;
    };
    ASSERT_TRUE(press("tile-AppIconCharro"));
    EXPECT_EQ(store->string("appIcon"), "AppIconCharro");
    ASSERT_TRUE(press("swatch-Cream"));
    EXPECT_EQ(store->string("appIconTile"), "F5EFE6");
    QQuickItem* strip = kittest::Scene::find(item, "strip");
    ASSERT_TRUE(strip);
    const double before = strip->property("contentX").toDouble();
    ASSERT_TRUE(press("earlier-icons"));
    EXPECT_LT(strip->property("contentX").toDouble(), before) << "the strip pages back";

    // The chapter bar's one underline slides to the newly marked label with the move motion, and
    // the labels' colours change with it.
    {
        // Motion is switched on for this block alone, since the underline's slide could not be
        // caught halfway without it. Time moves only by the steps given here.
        kittest::useLook(0, false);
        test::SteppedTime time;
        QQuickItem* underline = kittest::Scene::find(item, "underline");
        QQuickItem* bar = kittest::Scene::find(item, "app-icon-strip");
        ASSERT_TRUE(underline && bar);
        ASSERT_TRUE(underline->isVisible()) << "a chapter is marked once the strip has settled";
        const QString before = bar->property("shown").toString();
        // The bar's shown property holds the marked chapter's name, and each label's object name
        // is that name after "chapter-", which leads from the mark to its label.
        QQuickItem* from = kittest::Scene::find(item, ("chapter-" + before).toStdString().c_str());
        ASSERT_TRUE(from);
        const double startX = underline->x();
        const double before0 = strip->property("contentX").toDouble();
        // The label and the underline may have different parents, so the label's corner is mapped
        // into the underline's coordinates before the two are compared.
        EXPECT_NEAR(startX, from->mapToItem(underline->parentItem(), QPointF()).x(), 0.5);
        // The strip moved at once (as a drag would) to its start, another collection's.
        strip->setProperty("contentX", -strip->property("leftMargin").toDouble());
        const QString after = bar->property("shown").toString();
        ASSERT_NE(after, before) << "the marked chapter follows the strip at once";
        QQuickItem* to = kittest::Scene::find(item, ("chapter-" + after).toStdString().c_str());
        ASSERT_TRUE(to);
        const double endX = to->mapToItem(underline->parentItem(), QPointF()).x();
        // The two labels must lie well apart. Otherwise the halfway checks, which ask for more
        // than 2 on either side, could fail although the motion is right.
        ASSERT_GT(std::abs(endX - startX), 20.0);
        const int move = int(KitMotion().seconds(KitMotion::Move) * 1000);
        time.step(move / 2);
        const double halfway = underline->x();
        EXPECT_GT(std::abs(halfway - startX), 2.0) << "the underline has left the old label";
        EXPECT_GT(std::abs(endX - halfway), 2.0) << "and not yet reached the new one";
        // Half a move has already passed, so a full one more takes the time to one and a half
        // moves, beyond the end of the slide.
        time.step(move);
        EXPECT_NEAR(underline->x(), endX, 0.5);
        EXPECT_NEAR(underline->width(), to->width(), 0.5);
        // The strip goes back to where it was, and two full moves let the underline finish its
        // return before motion is switched off again.
        strip->setProperty("contentX", before0);
        time.step(move * 2);
        kittest::useLook(0, true);
    }
    QStringList mine;
    // The whole window writes to the same collector, so only lines that name this section's or the
    // mascot's files count against this test.
    for (const auto& m : messages.all())
        if (m.contains("AppIcon/") || m.contains("Mascot/")) mine << m;
    EXPECT_TRUE(mine.isEmpty()) << mine.join('\n').toStdString();
    // The look outlasts this test, so motion is turned back on for whatever runs next in the
    // process.
    kittest::useLook(0, false);
}

TEST(AppIconViews, PassTheLinter) {
    // Without the tool the test is skipped, not passed. With it, the findings for the three views
    // must be an empty text, so a single warning is enough to fail.
    if (!test::qmlLintInstalled()) GTEST_SKIP() << "qmllint is not installed";
    EXPECT_EQ(test::qmlLintFindings(test::programViews({"AppIcon/qml/AppIconStrip.qml", "AppIcon/qml/DockTileRow.qml",
                                                        "AppIcon/qml/AppIconSettings.qml"})),
              "");
}

}  // namespace
}  // namespace moxel

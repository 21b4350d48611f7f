// The mascot at its places in the real program: how a page's mascot shows each readiness status,
// the Write page's figure standing on the sheet's edge (the status, the scratchpad's typing and
// takes, the picked look), the wizard's header and the first-week tip wearing the picked icon.
#include <gtest/gtest.h>

#include <QQuickItem>
#include <QQuickWindow>

#include "App/AppModel.h"
#include "AppIcon/AppIconChoice.h"
#include "Inference/InferenceCenter.h"
#include "MarkCanvas/ExternalMarks.h"
#include "MarkCanvas/FieldMarksReader.h"
#include "MarkCanvas/MarkPanel.h"
#include "Mascot/AppMoxelState.h"
#include "Mascot/MoxelLook.h"
#include "Mascot/MoxelPictures.h"
#include "Mascot/WritingMoxel.h"
#include "Platform/MemoryPreferences.h"
#include "Screen/Screens.h"
#include "Shell/Composition/DesktopServices.h"
#include "Shell/MainWindow.h"
#include "Suggestion/GuessTip.h"
#include "kit/KitScene.h"
#include "write/WriteRig.h"
#include "App/AppModelOptions.h"

namespace moxel {
namespace {

TEST(MoxelStatusFace, EachStatusGivesAMoodALabelAndWhetherTypingMayCloseTheEyes) {
    struct Case {
        const char* status;
        const char* mood;
        const char* label;
        bool eyesMayClose;
    };
    const Case cases[] = {
        {"ready", "ready", "Moxel, ready", true},
        {"loading", "working", "Moxel, getting ready", true},
        {"downloading", "working", "Moxel, getting ready", true},
        {"noModel", "paused", "Moxel, taking a break", false},
        {"checking", "ready", "Moxel, ready", true},
        {"noAccess", "ready", "Moxel, ready", true},
        {"noScreen", "ready", "Moxel, ready", true},
        {"paused", "paused", "Moxel, taking a break", false},
        {"", "ready", "Moxel, ready", true},
        {"Paused", "ready", "Moxel, ready", true},  // raw names only
    };
    for (const auto& c : cases) {
        const auto face = MoxelStatusFace::of(c.status);
        EXPECT_EQ(MoxelNames::mood(face.mood), c.mood) << c.status;
        EXPECT_EQ(face.label(), c.label) << c.status;
        EXPECT_EQ(face.eyesMayClose, c.eyesMayClose) << c.status;
        // The views read the same through the singleton.
        const QVariantMap shown = MoxelPictures::shared().statusFace(c.status);
        EXPECT_EQ(shown.value("mood").toString().toStdString(), c.mood) << c.status;
        EXPECT_EQ(shown.value("label").toString().toStdString(), c.label) << c.status;
        EXPECT_EQ(shown.value("eyesMayClose").toBool(), c.eyesMayClose) << c.status;
    }
}

// Through the main window's route table: the figure stands over the sheet's top trailing corner,
// 184 points in and 14 points down, follows the status, closes its eyes while the user types
// (not while it takes a break), plays the scratchpad's takes and wears the picked icon.
TEST(WritePageMascot, StandsOnTheSheetAndFollowsTheStatusTheTypingAndTheTakes) {
    writetest::WriteRig rig({" lovely", " spring", " flowers."});
    ASSERT_TRUE(writetest::eventually([&] { return rig.model->inference().ready(); })) << "the stand-in never got ready";
    QQuickItem* figure = rig.item("write-moxel");
    ASSERT_TRUE(figure);
    QQuickItem* sheet = figure->parentItem();
    ASSERT_TRUE(sheet);
    EXPECT_EQ(figure->property("place").toString(), "pageEdge");
    EXPECT_DOUBLE_EQ(figure->width(), 70);
    EXPECT_NEAR(sheet->width() - (figure->x() + figure->width()), 184, 1e-9);
    EXPECT_NEAR(figure->y() + figure->height(), 14, 1e-9);
    EXPECT_NEAR(figure->y(), 14 - 70 * 348.0 / 400, 1e-9);
    EXPECT_FALSE(figure->acceptedMouseButtons()) << "it takes no clicks";

    const std::string status = rig.model->moxelStatusName().toStdString();
    const auto face = MoxelStatusFace::of(status);
    EXPECT_EQ(figure->property("mood").toString().toStdString(), MoxelNames::mood(face.mood)) << status;
    EXPECT_EQ(figure->property("label").toString().toStdString(), face.label()) << status;

    WritingMoxel& moxel = rig.model->writingMoxel();
    EXPECT_FALSE(figure->property("eyesClosed").toBool());
    rig.type("What a");
    EXPECT_TRUE(figure->property("eyesClosed").toBool()) << "typing closes the eyes";
    ASSERT_TRUE(writetest::eventually([&] { return rig.view()->hasGuess(); })) << "no grey suggestion was drawn";
    rig.tab();
    ASSERT_TRUE(writetest::eventually([&] { return !moxel.reactionKind().isEmpty(); }));
    EXPECT_EQ(figure->property("reactionKind").toString(), "tookWord");
    EXPECT_DOUBLE_EQ(figure->property("reactionStart").toDouble(), moxel.reactionStart());
    EXPECT_FALSE(figure->property("eyesClosed").toBool()) << "a take opens the eyes";

    // Taking a break: paused, and the eyes stay open while the user types.
    rig.model->setPaused(true);
    EXPECT_EQ(figure->property("mood").toString(), "paused");
    EXPECT_EQ(figure->property("label").toString(), "Moxel, taking a break");
    rig.type(" b");
    EXPECT_TRUE(moxel.eyesClosed());
    EXPECT_FALSE(figure->property("eyesClosed").toBool());
    rig.model->setPaused(false);
    EXPECT_TRUE(figure->property("eyesClosed").toBool()) << "back from the break, typing shows again";

    EXPECT_EQ(figure->property("wearing").toString(), "AppIcon");
    rig.model->iconChoice().pickId("AppIconTeacherFemale");
    EXPECT_EQ(figure->property("wearing").toString(), "AppIconTeacherFemale");
}

// The wizard's header: the figure at the wizard's place, pleased, passed by assistive
// technologies, wearing the picked icon on every step.
TEST(WizardMascot, StandsInTheHeaderWearingThePickedIcon) {
    kittest::kitApp();
    auto store = std::make_shared<MemoryPreferences>();
    store->set(PreferenceValue(std::string("AppIconKimono")), "appIcon");
    AppModelOptions options;
    options.preferences = store;
    options.runningUnderTests = true;
    addDesktopServices(options);
    auto model = std::make_unique<AppModel>(std::move(options));
    auto window = std::make_unique<MainWindow>(*model);
    window->open();
    auto* quick = qobject_cast<QQuickWindow*>(window->window());
    ASSERT_TRUE(quick);
    ASSERT_TRUE(writetest::eventually([&] { return kittest::Scene::find(quick->contentItem(), "wizard-moxel"); },
                                      std::chrono::seconds(5)));
    for (int step = 0; step < 4; ++step) {
        model->setOnboardingStep(step);
        kittest::settle();
        QQuickItem* figure = kittest::Scene::find(quick->contentItem(), "wizard-moxel");
        ASSERT_TRUE(figure) << step;
        EXPECT_EQ(figure->property("place").toString(), "wizard");
        EXPECT_DOUBLE_EQ(figure->width(), 60);
        EXPECT_EQ(figure->property("mood").toString(), "done");
        EXPECT_EQ(figure->property("label").toString(), "");
        EXPECT_EQ(figure->property("wearing").toString(), "AppIconKimono") << step;
    }
    model->iconChoice().pickId("AppIconRoman");
    EXPECT_EQ(kittest::Scene::find(quick->contentItem(), "wizard-moxel")->property("wearing").toString(), "AppIconRoman");
    window.reset();
    model->inference().stop();
}

// The first-week tip's mascot wears the user's icon from the first showing on, and follows a
// new pick while it shows.
TEST(GuessTipMascot, WearsThePickedIcon) {
    kittest::kitApp();
    Mascot::registerTypes();
    GuessTip::resetTakenForTests();
    AppModelOptions options;
    options.preferences = std::make_shared<MemoryPreferences>();
    options.runningUnderTests = true;
    addDesktopServices(options);
    auto model = std::make_unique<AppModel>(std::move(options));
    model->iconChoice().pickId("AppIconNinjaFemale");
    GuessTip& tip = model->guessTip();
    tip.setInFirstWeek(true);
    FixedScreens screens({ScreenInfo{{0, 0, 1280, 1024}, {0, 0, 1280, 1024}, 1}});
    ASSERT_TRUE(tip.show(Rect{400, 300, 2, 18}, screens));
    auto* mascot = tip.panel()->rootObject()->findChild<QQuickItem*>("tipMascot");
    ASSERT_TRUE(mascot);
    EXPECT_EQ(mascot->property("wearing").toString(), "AppIconNinjaFemale");
    model->iconChoice().pickId("AppIconPremium");
    EXPECT_EQ(mascot->property("wearing").toString(), "AppIconPremium");
    tip.hide();
    model->inference().stop();
}

// The mark tip's mascot, in the real program's marks, wears the user's icon from the first
// showing on and follows a new pick while it shows; a card carries no mascot.
TEST(MarkTipMascot, WearsThePickedIcon) {
    kittest::kitApp();
    AppModelOptions options;
    options.preferences = std::make_shared<MemoryPreferences>();
    options.runningUnderTests = true;
    addDesktopServices(options);
    auto model = std::make_unique<AppModel>(std::move(options));
    model->iconChoice().pickId("AppIconKimono");
    auto* reader = model->findChild<FieldMarksReader*>(QStringLiteral("fieldMarks"));
    ASSERT_TRUE(reader);
    MarkPanel& panel = reader->marks().markPanel();
    MarkPanel::MarkActions actions;
    actions.fix = [](int) {};
    actions.ignore = [] {};
    actions.close = [] {};
    const auto finding = InlineFinding::make(InlineFinding::Kind::spelling, 4, 7, "Not in the dictionary.", {"the"},
                                             std::nullopt, false, true, std::nullopt);
    panel.show(finding, "teh", MarkPanel::Kind::tip(), Rect{300, 300, 40, 18}, actions);
    ASSERT_TRUE(panel.isShowing());
    auto* mascot = panel.window()->rootObject()->findChild<QQuickItem*>(QStringLiteral("tipMascot"));
    ASSERT_TRUE(mascot);
    EXPECT_TRUE(mascot->isVisible());
    EXPECT_EQ(mascot->property("wearing").toString(), "AppIconKimono");
    model->iconChoice().pickId("AppIconRoman");
    EXPECT_EQ(mascot->property("wearing").toString(), "AppIconRoman");
    panel.show(finding, "teh", MarkPanel::Kind::card(true), Rect{300, 300, 40, 18}, actions);
    EXPECT_FALSE(mascot->isVisible());
    panel.hide();
    model->inference().stop();
}

}  // namespace
}  // namespace moxel

// The mascot: the look each pick gives it, the picture sizes and the mapping of character
// pictures onto the key, its views loaded offscreen (moods, closed eyes, characters, the rock,
// Reduce Motion), and pictures of it in every mood and place, light and dark.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <cmath>

#include "Mascot/MoxelLook.h"
#include "Mascot/MoxelPictures.h"
#include "Platform/Clock.h"
#include "Platform/Platform.h"
#include "Platform/SmallSeams.h"
#include "kit/KitScene.h"
#include "support/ImageDifference.h"
#include "support/QmlLint.h"
#include "support/SourceTree.h"

namespace moxel {
namespace {

struct TreeFolders final : Folders {
    std::filesystem::path root = std::filesystem::path(test::sourceDir()) / "resources";
    std::optional<std::filesystem::path> resource(const std::string& name) const override {
        const auto path = root / name;
        if (!std::filesystem::exists(path)) return std::nullopt;
        return path;
    }
};

void mascotApp() {
    kittest::kitApp();
    static bool once = [] {
        Platform::setFolders(std::make_shared<TreeFolders>());
        Mascot::registerTypes();
        return true;
    }();
    (void)once;
}

TEST(MoxelLook, PicksDressThePlainKeyOrShowTheirCharacter) {
    using A = MoxelAccessory;
    struct Case {
        const char* pick;
        std::vector<A> worn;
        MoxelLook look;
    };
    const Case cases[] = {
        {"AppIcon", {}, {std::nullopt, {}}},
        {"AppIconPremium", {}, {std::nullopt, {A::bowTie}}},
        {"AppIconTeam", {A::bowTie}, {std::nullopt, {A::glasses}}},
        {"AppIconEnterprise", {}, {std::nullopt, {A::bowTie, A::glasses}}},
        // A woman of the membership collection wears her character; so does any pick beyond it,
        // keeping what the plain key wore under it.
        {"AppIconCompanion", {}, {"AppIconCompanion", {}}},
        {"AppIconPremiumFemale", {A::bowTie}, {"AppIconPremiumFemale", {A::bowTie}}},
        {"AppIconNinja", {A::glasses}, {"AppIconNinja", {A::glasses}}},
        {"AppIconBlackSuitSunglasses", {}, {"AppIconBlackSuitSunglasses", {}}},
    };
    for (const auto& c : cases) EXPECT_EQ(MoxelLook::of(AppIconPick::shown(c.pick), c.worn), c.look) << c.pick;
}

TEST(MoxelGeometry, SizeStepsPlacesAndTheMappingOntoTheKey) {
    const std::pair<double, int> steps[] = {{0, 128}, {128, 128}, {128.5, 256}, {129, 256}, {256, 256},
                                            {300, 512}, {512, 512}, {2000, 512}, {NAN, 128}};
    for (const auto& [pixels, step] : steps) EXPECT_EQ(MoxelGeometry::sizeStep(pixels), step) << pixels;

    const std::pair<MoxelPlace, double> places[] = {{MoxelPlace::home, 146.16}, {MoxelPlace::pageEdge, 60.9},
                                                    {MoxelPlace::tip, 38.28},   {MoxelPlace::menuBar, 36.54},
                                                    {MoxelPlace::wizard, 52.2}};
    for (const auto& [place, height] : places)
        EXPECT_NEAR(MoxelGeometry::placeWidth(place) * 348 / 400, height, 1e-9);
    EXPECT_DOUBLE_EQ(MoxelGeometry::markWidth(348), 400);

    // The character canvas's centre lands 5 units above the key canvas's; the working mood turns
    // it with the tilted key about the tilt's own centre.
    const QPointF ready = MoxelGeometry::map(MoxelMood::ready, {512, 512});
    EXPECT_DOUBLE_EQ(ready.x(), 256);
    EXPECT_DOUBLE_EQ(ready.y(), 251);
    const QPointF working = MoxelGeometry::map(MoxelMood::working, {512, 427.8 + 10});
    EXPECT_NEAR(working.x(), 265.75, 1e-9);  // (256, 213.9) in key units is the tilt's pivot
    EXPECT_NEAR(working.y(), 217.4, 1e-9);
    const QPointF right = MoxelGeometry::map(MoxelMood::working, {612, 437.8});
    EXPECT_NEAR(right.x(), 265.75 + 50 * std::cos(0.12252211349000193), 1e-9);
    EXPECT_NEAR(right.y(), 217.4 + 50 * std::sin(0.12252211349000193), 1e-9);  // clockwise on screen
}

TEST(MoxelPictures, FindsEveryPictureAndFramesEachReaction) {
    mascotApp();
    auto& pictures = MoxelPictures::shared();
    for (const char* mood : {"ready", "working", "done", "paused", "bow-tie", "glasses"})
        EXPECT_FALSE(pictures.picture("Moxel", mood).isEmpty()) << mood;
    EXPECT_TRUE(pictures.picture("Moxel", "sleepy").isEmpty());
    EXPECT_TRUE(pictures.picture("Moxel/Characters", "").isEmpty());
    for (const auto& pick : AppIconPick::all())
        EXPECT_FALSE(pictures.picture("Moxel/Characters", QString::fromStdString(pick.id)).isEmpty()) << pick.id;

    const std::pair<const char*, int> durations[] = {{"expanded", 800}, {"refused", 600}, {"tookWord", 200},
                                                     {"tookAll", 900}, {"bored", 0}};
    for (const auto& [kind, ms] : durations) EXPECT_EQ(pictures.duration(kind), ms) << kind;
    const QVariantList all = pictures.frames("tookAll");
    ASSERT_EQ(all.size(), 91);
    EXPECT_DOUBLE_EQ(all.front().toList()[0].toDouble(), 0);
    EXPECT_DOUBLE_EQ(all.back().toList()[0].toDouble(), 720);
    EXPECT_NEAR(all[45].toList()[0].toDouble(), 360, 1e-6);  // symmetric curve: half way at half time
    EXPECT_TRUE(pictures.frames("bored").isEmpty());

    // A character picture over a 348-point mark covers the key canvas at its own scale.
    const QVariantMap ready = pictures.overlay("ready", 348);
    EXPECT_DOUBLE_EQ(ready["side"].toDouble(), 512);
    EXPECT_DOUBLE_EQ(ready["x"].toDouble(), 256 - 56 - 256);
    EXPECT_DOUBLE_EQ(ready["y"].toDouble(), 251 - 84 - 256);
    EXPECT_NEAR(pictures.overlay("working", 348)["rotation"].toDouble(), 7.02, 1e-9);
}

// A mark in a window, with its parts.
struct MarkScene {
    kittest::Messages messages;
    std::unique_ptr<kittest::Scene> scene;
    explicit MarkScene(const QByteArray& properties, bool reduceMotion = false, int look = 0) {
        mascotApp();
        kittest::useLook(look, reduceMotion);
        scene = std::make_unique<kittest::Scene>("import AmberMoxel.Mascot\nMoxelMark { height: 120; " + properties + " }",
                                                 QSize(200, 140));
        EXPECT_TRUE(scene->errors.isEmpty()) << scene->errors.toStdString();
    }
    ~MarkScene() { kittest::useLook(0, false); }
    QQuickItem* root() const { return scene->item(); }
    // What the views logged (the platform's own start-up notes left out).
    QStringList viewMessages() const {
        QStringList mine;
        for (const auto& m : messages.all())
            if (m.contains("qml", Qt::CaseInsensitive)) mine << m;
        return mine;
    }
    double opacity(const char* name) const {
        QQuickItem* item = scene->find(name);
        return item ? item->opacity() : -1;
    }
    // Runs the event loop until `done` holds, for at most three seconds.
    template <class F>
    bool waitFor(F done) const {
        QElapsedTimer waited;
        waited.start();
        while (!done() && waited.elapsed() < 3000) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
        return done();
    }
};

TEST(MoxelMark, ShowsOneFaceAndClosesItsEyesAtOnce) {
    MarkScene mark("mood: \"ready\"");
    EXPECT_DOUBLE_EQ(mark.root()->width(), 120 * 400.0 / 348);
    // The first look switches without a fade.
    EXPECT_EQ(mark.opacity("moxel-ready"), 1);
    for (const char* other : {"moxel-working", "moxel-done", "moxel-paused"}) EXPECT_EQ(mark.opacity(other), 0) << other;
    // Closing the eyes in the same mood shows the paused face at once.
    mark.root()->setProperty("eyesClosed", true);
    EXPECT_EQ(mark.opacity("moxel-paused"), 1);
    EXPECT_EQ(mark.opacity("moxel-ready"), 0);
    // Opening them fades back; a new mood fades too; both end on one face.
    mark.root()->setProperty("eyesClosed", false);
    EXPECT_TRUE(mark.waitFor([&] { return mark.opacity("moxel-ready") == 1 && mark.opacity("moxel-paused") == 0; }));
    mark.root()->setProperty("mood", "done");
    EXPECT_TRUE(mark.waitFor([&] { return mark.opacity("moxel-done") == 1 && mark.opacity("moxel-ready") == 0; }));
    EXPECT_TRUE(mark.viewMessages().isEmpty()) << mark.viewMessages().join('\n').toStdString();
}

TEST(MoxelMark, WearsThePickAndRocksOnlyWhileWorkingWithMotion) {
    {
        MarkScene mark("mood: \"working\"; wearing: \"AppIconEnterprise\"");
        EXPECT_EQ(mark.opacity("moxel-keycap"), 1);
        EXPECT_EQ(mark.opacity("moxel-working-bow-tie"), 1);
        EXPECT_EQ(mark.opacity("moxel-working-glasses"), 1);
        EXPECT_TRUE(mark.waitFor([&] { return std::fabs(mark.root()->property("rock").toDouble()) > 0.01; }));
        mark.root()->setProperty("mood", "ready");
        EXPECT_EQ(mark.root()->property("rock").toDouble(), 0);

        // A character replaces the key; the accessories stay worn under it.
        mark.root()->setProperty("wearing", "AppIconNinjaFemale");
        EXPECT_TRUE(mark.waitFor([&] { return mark.opacity("moxel-keycap") == 0 && mark.opacity("moxel-character") == 1; }));
        EXPECT_TRUE(mark.scene->find("moxel-character")->property("source").toUrl().toString().endsWith(
            "Characters/AppIconNinjaFemale.svg"));
        EXPECT_EQ(mark.opacity("moxel-ready-glasses"), 1);
        // Back to the standard look: the key shows, bare.
        mark.root()->setProperty("wearing", "AppIcon");
        EXPECT_TRUE(mark.waitFor([&] { return mark.opacity("moxel-keycap") == 1 && mark.opacity("moxel-ready-glasses") == 0; }));
        EXPECT_TRUE(mark.viewMessages().isEmpty()) << mark.viewMessages().join('\n').toStdString();
    }
    {
        MarkScene still("mood: \"working\"", true);
        for (int i = 0; i < 20; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        EXPECT_EQ(still.root()->property("rock").toDouble(), 0);
        // Under Reduce Motion a motion reaction is not played; its start is not taken up.
        still.root()->setProperty("reactionKind", "tookAll");
        still.root()->setProperty("reactionStart", MoxelPictures::shared().now());
        EXPECT_EQ(still.root()->property("started").toDouble(), -1);
    }
}

TEST(MoxelMark, PlaysEachReactionOnceAndSkipsOldOnes) {
    MarkScene mark("mood: \"ready\"");
    const double now = MoxelPictures::shared().now();
    // Older than its duration: taken up without motion.
    mark.root()->setProperty("reactionKind", "expanded");
    mark.root()->setProperty("reactionStart", now - 5000);
    EXPECT_EQ(mark.root()->property("started").toDouble(), now - 5000);
    EXPECT_EQ(mark.root()->property("reactionTurn").toDouble(), 0);
    // A fresh one turns the mascot, then it comes to rest.
    mark.root()->setProperty("reactionStart", MoxelPictures::shared().now());
    EXPECT_TRUE(mark.waitFor([&] { return mark.root()->property("reactionTurn").toDouble() != 0; }));
    EXPECT_TRUE(mark.waitFor([&] { return mark.root()->property("reactionTurn").toDouble() == 0; }));
}

// ---- Pictures

QImage photograph(const QByteArray& source, QSize size, int look) {
    mascotApp();
    kittest::useLook(look);
    kittest::Scene scene("import AmberMoxel.Mascot\n" + source, size);
    if (!scene.errors.isEmpty()) return {};
    kittest::settle(20);
    QImage shot = scene.window->grabWindow();
    kittest::useLook(0);
    return shot;
}

TEST(MoxelFigure, EveryMoodAndPlaceLightAndDarkMatchTheReferences) {
    const QByteArray source = R"(
Rectangle {
    width: 560; height: 300
    color: Colours.desk
    Row {
        x: 10; y: 10; spacing: 14
        Repeater {
            model: ["ready", "working", "done", "paused"]
            MoxelFigure { required property string modelData; place: "pageEdge"; mood: modelData }
        }
        MoxelFigure { place: "pageEdge"; mood: "ready"; eyesClosed: true }
        MoxelFigure { place: "pageEdge"; mood: "ready"; wearing: "AppIconEnterprise" }
    }
    Row {
        x: 10; y: 100; spacing: 14
        MoxelFigure { place: "home"; mood: "ready"; wearing: "AppIconHijab" }
        Column {
            spacing: 10
            Row {
                spacing: 10
                MoxelFigure { place: "tip"; mood: "done" }
                MoxelFigure { place: "menuBar"; mood: "paused" }
                MoxelFigure { place: "wizard"; mood: "working"; wearing: "AppIconStudent" }
            }
            MoxelBrand { side: 96; wearing: "AppIconPremium" }
        }
    }
})";
    const bool update = qEnvironmentVariableIntValue("MOXEL_UPDATE_REFERENCES") == 1;
    for (const auto& [look, file] : {std::pair{0, "figures-light.png"}, std::pair{1, "figures-dark.png"}}) {
        const QImage shot = photograph(source, {560, 300}, look);
        ASSERT_FALSE(shot.isNull());
        const QString path = QString(MOXEL_MASCOT_REFERENCES) + "/" + file;
        if (update) {
            ASSERT_TRUE(shot.save(path)) << path.toStdString();
            continue;
        }
        const QImage reference(path);
        ASSERT_FALSE(reference.isNull()) << "no reference image " << path.toStdString();
        const double share = testing::differing(shot, reference, 24);
        if (share > 0.005) shot.save(QString(::testing::TempDir().c_str()) + "/" + file);
        EXPECT_LE(share, 0.005) << file << ": " << share * 100 << "% of the pixels differ";
    }
}

TEST(MascotViews, PassTheLinter) {
    if (!test::qmlLintInstalled()) GTEST_SKIP() << "qmllint is not installed";
    EXPECT_EQ(test::qmlLintFindings(test::programViews({"Mascot/qml/MoxelMark.qml", "Mascot/qml/MoxelFigure.qml",
                                                        "Mascot/qml/MoxelBrand.qml"})),
              "");
}

}  // namespace
}  // namespace moxel

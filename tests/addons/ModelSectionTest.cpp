// The overview's models section: the rows a model card picks from the downloads and the center,
// its texts, and the section in the real main window following a real download from the
// loopback model hub stand-in (download, cancel, resume, use, remove), and the update strip
// following a newer build of the model in use.
#include <gtest/gtest.h>

#include <QFont>
#include <QQuickItem>
#include <filesystem>
#include <fstream>

#include "AddOns/ModelSection.h"
#include "Inference/ModelUpdates.h"
#include "Inference/InferenceCenter.h"
#include "Models/BuiltInModel.h"
#include "Models/ModelDownloads.h"
#include "Models/ModelFiles.h"
#include "ModelPage/ModelPageModel.h"
#include "Settings/AppSettings.h"
#include "addons/AddOnsRig.h"
#include "kit/KitScene.h"
#include "support/HubStandIn.h"
#include "support/ImageDifference.h"
#include "support/OllamaStandIn.h"
#include "support/SourceTree.h"
#include "App/AppModelOptions.h"

namespace moxel {
namespace {

using addonstest::eventually;
using addonstest::Rig;
using Facts = ModelSection::Facts;
using Card = ModelSection::Card;

TEST(ModelSectionCard, EveryStateOfTheDownloadsPicksItsLineButtonAndMenu) {
    const std::string remove = "Remove the Download";
    const std::string discard = "Discard the Unfinished Download";
    struct Case {
        const char* what;
        Facts facts;
        Card card;
    };
    const Case cases[] = {
        {"nothing on disk", {}, {"sizes", "Download", true, "", true}},
        {"another model downloads", {.anyRunning = true}, {"sizes", "Download", false, "", true}},
        {"last attempt failed", {.problem = "The hub is unreachable."}, {"problem", "Download", true, "", true}},
        {"downloading", {.running = true, .anyRunning = true}, {"running", "Cancel", true, "", true}},
        {"verifying", {.running = true, .checking = true, .anyRunning = true}, {"checking", "Cancel", true, "", true}},
        // A kept download with a problem shows the paused meter, never the warning line.
        {"paused with a problem", {.kept = 0.4, .problem = "Stopped."}, {"paused", "Resume", true, discard, true}},
        {"paused while another runs", {.kept = 0.4, .anyRunning = true}, {"paused", "Resume", false, discard, true}},
        {"installed", {.installed = true}, {"sizes", "Use", true, remove, true}},
        // What the downloads remember of an installed model is not shown.
        {"installed, stale records", {.installed = true, .kept = 0.5, .problem = "Old."}, {"sizes", "Use", true, remove, true}},
        {"in use, loading", {.installed = true, .active = true, .loading = true}, {"sizes", "Loading", true, remove, false}},
        {"in use, loaded", {.installed = true, .active = true}, {"sizes", "", true, remove, true}},
        // Chosen but not on disk: no Download or Resume on its card.
        {"chosen, missing", {.active = true}, {"sizes", "", true, "", true}},
        {"chosen, kept, loading", {.kept = 0.2, .active = true, .loading = true}, {"paused", "Loading", true, discard, false}},
    };
    for (const Case& c : cases) EXPECT_EQ(ModelSection::card(c.facts), c.card) << c.what;
}

TEST(ModelSectionCard, TaglinesAndWhereARemoteModelRuns) {
    BuiltInModel other;
    other.id = "fed-writer";
    other.summary = "Added by the build feed";
    BuiltInModel small = other;
    small.id = BuiltInModel::defaultWritingID;
    BuiltInModel pro = other;
    pro.id = "quenta-pro-q4";
    EXPECT_EQ(ModelSection::tagline(small), "Quick and small, and it never leaves this computer.");
    EXPECT_EQ(ModelSection::tagline(pro), "Better at filling blanks and at longer replies.");
    EXPECT_EQ(ModelSection::tagline(other), "Added by the build feed.");

    EXPECT_EQ(ModelSection::remoteDetail(true, std::nullopt, "Ready"), "Runs in Ollama on this computer.");
    EXPECT_EQ(ModelSection::remoteDetail(true, std::string("Mistral"), "Ready"), "Runs on Mistral\u2019s servers.");
    EXPECT_EQ(ModelSection::remoteDetail(false, std::string("Mistral"), "Connecting\u2026"), "Connecting\u2026");
}

BuiltInModel servedModel(const std::string& id, const std::string& name, const test::HubFile& content,
                         const std::string& gateway, BuiltInModel::Purpose purpose = BuiltInModel::Purpose::writing) {
    BuiltInModel model;
    model.id = id;
    model.name = name;
    model.summary = "Served on loopback";
    model.repository = "larkspindle/" + id + "-GGUF";
    model.sha256 = content.sha256();
    model.revision = model.sha256.substr(0, 40);
    model.file = id + "-Q4_K_M.gguf";
    model.bytes = content.size();
    model.memoryGB = 8;
    model.purpose = purpose;
    model.source = ModelSource::gateway(gateway);
    return model;
}

QVariantMap cardOf(Rig& rig, const QString& id) {
    for (const QVariant& card : rig.page().models().cards())
        if (card.toMap().value("id").toString() == id) return card.toMap();
    return {};
}

// A size line a little too long for its card is set a little smaller, down to nine tenths of its
// size, before it is cut; one longer than that is cut with an ellipsis.
TEST(ModelSectionCard, TheSizeLineShrinksBeforeItIsCut) {
    const QString sizes = "3.17 GB \u00B7 needs 16 GB of memory";
    struct Case {
        double share;  // of the line's own width that the card leaves it
        bool cut;
    } cases[] = {{1.05, false}, {0.95, false}, {0.8, true}};
    for (const Case& c : cases) {
        kittest::Scene scene(QUrl("qrc:/ambermoxel/AddOns/qml/ModelCard.qml"), {392, 200});
        ASSERT_TRUE(scene.item()) << scene.errors.toStdString();
        scene.item()->setProperty("card", QVariantMap{{"id", "m"}, {"name", "Quenta Pro"}, {"tagline", "Better."},
                                                      {"status", "sizes"}, {"sizes", sizes}, {"action", "Download"}});
        // Drawn once, so the card's layouts have placed the line (a settle alone may not polish).
        scene.window->grabWindow();
        kittest::settle(3);
        QQuickItem* line = scene.find("model-sizes");
        ASSERT_TRUE(line);
        const double natural = line->implicitWidth();
        const double inset = scene.item()->width() - line->width();
        scene.item()->setWidth(natural * c.share + inset);
        scene.window->grabWindow();
        kittest::settle(3);
        ASSERT_NEAR(line->width(), natural * c.share, 1) << c.share;
        EXPECT_EQ(line->property("truncated").toBool(), c.cut) << c.share << " of " << natural << ": the line is " << line->width() << " wide, its text "
                                                            << line->property("contentWidth").toDouble() << " at "
                                                            << line->property("font").value<QFont>().pointSizeF() << " pt";
    }
}

TEST(ModelSectionWindow, DownloadCancelResumeUseAndRemoveFromTheOverview) {
    ASSERT_TRUE(ModelFiles::underTests()) << "run through CTest (MOXEL_UNDER_TESTS=1)";
    test::HubStandIn hub;
    const test::HubFile content = test::HubFile::generated(3 * 1'048'576, 41);
    const BuiltInModel model = servedModel("section-writer", "Section Writer", content, hub.url("/gw/"));
    const BuiltInModel second = servedModel("section-second", "Section Second", test::HubFile::generated(100'000, 42), hub.url("/gw/"));
    const BuiltInModel tool = servedModel("section-tool", "Section Tool", test::HubFile::generated(1000, 43), hub.url("/gw/"),
                                          BuiltInModel::Purpose::tool);
    const std::string path = "/gw/m/" + model.sha256 + "/" + model.file;
    hub.serve(path, content);
    auto gate = std::make_shared<test::Gate>();
    test::HubStandIn::Behaviour held;
    held.holdAfter = 1'048'576;
    held.gate = gate;
    hub.once(path, held);

    Rig rig({}, [&](AppModelSeams& seams) { seams.catalogue = {model, second, tool}; });
    ASSERT_TRUE(rig.quick);
    // A card per writing model, in catalogue order, beside the extensions.
    ASSERT_TRUE(eventually([&] { return rig.item("model-card-section-writer") && rig.item("model-card-section-second"); }));
    EXPECT_EQ(rig.item("model-card-section-tool"), nullptr);
    EXPECT_EQ(rig.page().models().cards().size(), 2);
    QQuickItem* section = rig.item("model-section");
    ASSERT_NE(section, nullptr);
    EXPECT_EQ(section->width(), 392);
    QQuickItem* card = rig.item("model-card-section-writer");
    auto child = [&](QQuickItem* in, const char* name) { return kittest::Scene::find(in, name); };
    auto action = [&](const char* id) { return child(rig.item(QString("model-card-") + id), "model-action"); };
    EXPECT_EQ(child(card, "model-tagline")->property("text").toString(), "Served on loopback.");
    EXPECT_TRUE(child(card, "model-sizes")->isVisible());
    EXPECT_EQ(action("section-writer")->property("text").toString(), "Download");

    // Download: the meter moves, the card offers Cancel, the other card waits.
    QMetaObject::invokeMethod(action("section-writer"), "clicked");
    ASSERT_TRUE(eventually([&] { return gate->waitUntilReached(1, std::chrono::milliseconds(10)); }));
    ASSERT_TRUE(eventually([&] {
        QQuickItem* meter = child(rig.item("model-card-section-writer"), "model-meter");
        return meter && meter->isVisible() && meter->property("progress").toDouble() > 0.2;
    })) << cardOf(rig, "section-writer").value("status").toString().toStdString();
    EXPECT_EQ(action("section-writer")->property("text").toString(), "Cancel");
    EXPECT_FALSE(action("section-second")->isEnabled());
    EXPECT_TRUE(cardOf(rig, "section-writer").value("menu").toString().isEmpty());

    // Cancel keeps what came: the meter paused, Resume and the discard item.
    QMetaObject::invokeMethod(action("section-writer"), "clicked");
    ASSERT_TRUE(eventually([&] { return cardOf(rig, "section-writer").value("action") == "Resume"; }))
        << cardOf(rig, "section-writer").value("action").toString().toStdString();
    gate->open();
    EXPECT_EQ(cardOf(rig, "section-writer").value("status").toString(), "paused");
    EXPECT_EQ(cardOf(rig, "section-writer").value("menu").toString(), "Discard the Unfinished Download");
    EXPECT_TRUE(action("section-second")->isEnabled());

    // Resume ends with the model on disk; the center takes it as its model: "In use" on its card,
    // no button beside it, and the other card still offers its download.
    QMetaObject::invokeMethod(action("section-writer"), "clicked");
    ASSERT_TRUE(eventually([&] { return cardOf(rig, "section-writer").value("menu") == "Remove the Download"; }))
        << cardOf(rig, "section-writer").value("action").toString().toStdString();
    ASSERT_TRUE(eventually([&] { return cardOf(rig, "section-writer").value("active").toBool(); }));
    ASSERT_TRUE(eventually([&] { return child(rig.item("model-card-section-writer"), "model-in-use")->isVisible(); }));
    EXPECT_NE(cardOf(rig, "section-writer").value("action").toString(), "Use");
    EXPECT_FALSE(child(rig.item("model-card-section-second"), "model-in-use")->isVisible());
    EXPECT_EQ(action("section-second")->property("text").toString(), "Download");

    // The card's menu item removes the files; it waits while the model loads (here it never
    // finishes: there is no engine), so the removal goes through the same action of the Model page.
    QObject* menu = rig.item("model-card-section-writer")->findChild<QObject*>("model-menu");
    ASSERT_NE(menu, nullptr);
    QQuickItem* item = nullptr;
    QMetaObject::invokeMethod(menu, "itemAt", Q_RETURN_ARG(QQuickItem*, item), Q_ARG(int, 0));
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->property("text").toString(), "Remove the Download");
    EXPECT_EQ(item->isEnabled(), !rig.model->inference().loading());
    rig.model->inference().stop();
    rig.window->routes()->model<ModelPageModel>("modelPage")->act("section-writer", "Remove");
    ASSERT_TRUE(eventually([&] {
        const auto downloads = rig.model->inference().downloads();
        return downloads && downloads->installed().count("section-writer") == 0;
    }));
    ASSERT_TRUE(eventually([&] { return cardOf(rig, "section-writer").value("menu").toString().isEmpty(); }));
}

// Cancelled part way, a download keeps what came; the card's menu item discards it, and the card
// offers the whole download again.
TEST(ModelSectionWindow, TheMenuDiscardsAnUnfinishedDownload) {
    ASSERT_TRUE(ModelFiles::underTests());
    test::HubStandIn hub;
    const test::HubFile content = test::HubFile::generated(3 * 1'048'576, 44);
    const BuiltInModel model = servedModel("discard-writer", "Discard Writer", content, hub.url("/gw/"));
    const std::string path = "/gw/m/" + model.sha256 + "/" + model.file;
    hub.serve(path, content);
    auto gate = std::make_shared<test::Gate>();
    test::HubStandIn::Behaviour held;
    held.holdAfter = 1'048'576;
    held.gate = gate;
    hub.once(path, held);

    Rig rig({}, [&](AppModelSeams& seams) { seams.catalogue = {model}; });
    ASSERT_TRUE(eventually([&] { return rig.item("model-card-discard-writer") != nullptr; }));
    auto action = [&] { return kittest::Scene::find(rig.item("model-card-discard-writer"), "model-action"); };
    QMetaObject::invokeMethod(action(), "clicked");
    ASSERT_TRUE(eventually([&] { return gate->waitUntilReached(1, std::chrono::milliseconds(10)); }));
    QMetaObject::invokeMethod(action(), "clicked");  // Cancel
    ASSERT_TRUE(eventually([&] { return cardOf(rig, "discard-writer").value("action") == "Resume"; }));
    gate->open();
    ASSERT_TRUE(eventually([&] {
        const auto downloads = rig.model->inference().downloads();
        return downloads && downloads->partial().count("discard-writer") == 1;
    }));

    QObject* menu = rig.item("model-card-discard-writer")->findChild<QObject*>("model-menu");
    ASSERT_NE(menu, nullptr);
    QQuickItem* item = nullptr;
    QMetaObject::invokeMethod(menu, "itemAt", Q_RETURN_ARG(QQuickItem*, item), Q_ARG(int, 0));
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->property("text").toString(), "Discard the Unfinished Download");
    QMetaObject::invokeMethod(item, "triggered");
    ASSERT_TRUE(eventually([&] { return cardOf(rig, "discard-writer").value("action") == "Download"; }))
        << cardOf(rig, "discard-writer").value("action").toString().toStdString();
    EXPECT_EQ(rig.model->inference().downloads()->partial().count("discard-writer"), 0u);
    EXPECT_EQ(ModelFiles::partialBytes(model, ModelFiles::hub()), 0);
    EXPECT_TRUE(cardOf(rig, "discard-writer").value("menu").toString().isEmpty());
}

// The strip under the heading follows the newer build of the chosen model: it comes down with
// its meter and Cancel, Cancel keeps what came and offers Resume, Resume brings the rest, and
// with the newer build on disk no update is offered any more.
TEST(ModelSectionWindow, TheUpdateStripFollowsTheNewerBuildOfTheModelInUse) {
    ASSERT_TRUE(ModelFiles::underTests());
    test::HubStandIn hub;
    const test::HubFile older = test::HubFile::generated(150'000, 61);
    const test::HubFile newer = test::HubFile::generated(3 * 1'048'576, 62);
    const BuiltInModel earlier = servedModel("strip-writer", "Strip Writer", older, hub.url("/gw/"));
    BuiltInModel model = servedModel("strip-writer", "Strip Writer", newer, hub.url("/gw/"));
    model.earlier = {earlier.build()};
    // The earlier build is on disk.
    const std::filesystem::path placed = ModelFiles::url(earlier, ModelFiles::hub());
    std::filesystem::create_directories(placed.parent_path());
    std::ofstream(placed, std::ios::binary) << older.bytes();
    const std::string path = "/gw/m/" + model.sha256 + "/" + model.file;
    hub.serve(path, newer);
    auto gate = std::make_shared<test::Gate>();
    test::HubStandIn::Behaviour held;
    held.holdAfter = 1'048'576;
    held.gate = gate;
    hub.once(path, held);

    Rig rig({}, [&](AppModelSeams& seams) { seams.catalogue = {model}; }, [](MemoryPreferences& store) {
        store.set(PreferenceValue(std::string("builtIn")), "inferenceSource");
        store.set(PreferenceValue(std::string("strip-writer")), "builtInModel");
    });
    ASSERT_TRUE(rig.quick);
    ModelPageModel& actions = *rig.window->routes()->model<ModelPageModel>("modelPage");
    QQuickItem* strip = rig.item("model-update-strip");
    ASSERT_TRUE(strip);
    auto child = [&](const char* name) { return kittest::Scene::find(strip, name); };
    // The keeper's look at start-up (the rig does not start the app model).
    auto* keeper = dynamic_cast<ModelUpdates*>(rig.model->inference().updates().get());
    ASSERT_TRUE(keeper);
    keeper->check();

    // The update starts by itself: the strip shows the model's name, Cancel and a moving meter,
    // under the heading and above the model's card.
    ASSERT_TRUE(eventually([&] { return gate->waitUntilReached(1, std::chrono::milliseconds(10)); }));
    ASSERT_TRUE(eventually([&] { return strip->isVisible() && actions.strip().value("action") == "Cancel"; }))
        << actions.strip().value("text").toString().toStdString();
    EXPECT_EQ(child("strip-name")->property("text").toString(), "Strip Writer");
    EXPECT_EQ(child("update-action")->property("text").toString(), "Cancel");
    EXPECT_FALSE(child("strip-updated")->isVisible());
    ASSERT_TRUE(eventually([&] {
        QQuickItem* meter = child("update-meter");
        QQuickItem* narrow = child("update-meter-short");
        QQuickItem* shown = meter && meter->isVisible() ? meter : narrow;
        return shown && shown->isVisible() && shown->property("progress").toDouble() > 0.2;
    }));
    EXPECT_EQ(child("update-meter")->property("lead").toString(), "A newer build is coming down");
    EXPECT_EQ(child("update-meter")->property("barWidth").toDouble(), 96);
    QQuickItem* card = rig.item("model-card-strip-writer");
    ASSERT_TRUE(card);
    // Once the column is laid out again.
    EXPECT_TRUE(eventually([&] { return strip->mapToScene({0, 0}).y() + strip->height() <= card->mapToScene({0, 0}).y(); }));
    EXPECT_GT(strip->height(), 28);

    // Cancel keeps what came: paused, with Resume.
    QMetaObject::invokeMethod(child("update-action"), "clicked");
    ASSERT_TRUE(eventually([&] { return actions.strip().value("action") == "Resume"; }))
        << actions.strip().value("action").toString().toStdString();
    EXPECT_EQ(child("update-meter")->property("lead").toString(), QString::fromUtf8("A newer build\u2019s download is paused"));
    EXPECT_EQ(child("update-action")->property("text").toString(), "Resume");

    // Resume brings the rest; the newer build on disk leaves no update to offer.
    gate->open();
    QMetaObject::invokeMethod(child("update-action"), "clicked");
    ASSERT_TRUE(eventually([&] { return !actions.strip().contains("action") && !child("update-action")->isVisible(); }))
        << actions.strip().value("action").toString().toStdString();
    ASSERT_TRUE(eventually([&] { return std::filesystem::exists(ModelFiles::url(model, ModelFiles::hub())); }));
    // Then the center tries the newer build. Here its bytes are no model, so the strip ends with
    // the sentence that it would not start and no button, unless it is still trying (nothing to
    // say yet) or took it (updated).
    EXPECT_TRUE(eventually([&] {
        if (!strip->isVisible()) return true;
        if (child("strip-updated")->isVisible())
            return child("strip-updated")->property("text").toString() == "Strip Writer was updated.";
        return child("update-words")->property("text").toString() ==
                   QString::fromUtf8("The newer build wouldn\u2019t start on this computer. This one stays until Amber\u00A0Moxel is updated.") &&
               !child("update-action")->isVisible();
    }));
}

// The strip speaks only of the chosen built-in model: nothing while Ollama answers, nothing for
// a chosen id the catalogue does not hold, and a model moved to its newer build is said to be
// updated for 7 days.
TEST(ModelSectionWindow, TheUpdateStripSpeaksOnlyOfTheChosenBuiltInModel) {
    ASSERT_TRUE(ModelFiles::underTests());
    kittest::useLook(0, true);
    test::HubStandIn hub;
    const test::HubFile content = test::HubFile::generated(120'000, 63);
    const BuiltInModel model = servedModel("kept-writer", "Kept Writer", content, hub.url("/gw/"));
    const std::filesystem::path placed = ModelFiles::url(model, ModelFiles::hub());
    std::filesystem::create_directories(placed.parent_path());
    std::ofstream(placed, std::ios::binary) << content.bytes();
    const double movedAt = std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();

    struct Case {
        const char* name;
        const char* source;
        const char* chosen;
        bool shown;
    };
    for (const Case& c : {Case{"the chosen built-in model", "builtIn", "kept-writer", true},
                          Case{"Ollama answers", "ollama", "kept-writer", false},
                          Case{"an id not in the catalogue", "builtIn", "gone-writer", false}}) {
        SCOPED_TRACE(c.name);
        Rig rig({}, [&](AppModelSeams& seams) { seams.catalogue = {model}; }, [&](MemoryPreferences& store) {
            store.set(PreferenceValue(std::string(c.source)), "inferenceSource");
            store.set(PreferenceValue(std::string(c.chosen)), "builtInModel");
            store.set(PreferenceValue(PreferenceTable{{"kept-writer", PreferenceValue(movedAt)}}), AppSettings::modelUpdatedKey);
        });
        ModelPageModel& actions = *rig.window->routes()->model<ModelPageModel>("modelPage");
        QQuickItem* strip = rig.item("model-update-strip");
        ASSERT_TRUE(strip);
        ASSERT_TRUE(eventually([&] {
            const auto downloads = rig.model->inference().downloads();
            return downloads && downloads->installed().count("kept-writer") == 1;
        }));
        kittest::settle(5);
        EXPECT_EQ(strip->isVisible(), c.shown);
        EXPECT_EQ(strip->height() > 0, c.shown);
        if (!c.shown) continue;
        QQuickItem* updated = kittest::Scene::find(strip, "strip-updated");
        EXPECT_TRUE(updated->isVisible());
        EXPECT_EQ(updated->property("text").toString(), "Kept Writer was updated.");
        EXPECT_FALSE(kittest::Scene::find(strip, "strip-line")->isVisible());
        // The strip and the card under it, against the reviewed picture.
        kittest::settle(10);
        const QRectF area = strip->mapRectToScene(QRectF(0, 0, strip->width(), strip->height() + 60)).adjusted(-8, -8, 8, 8);
        const QImage shot = rig.quick->grabWindow().copy(area.toRect()).convertToFormat(QImage::Format_RGB32);
        EXPECT_TRUE(testing::looksAsReviewed(shot, QString(MOXEL_ADDONS_REFERENCES) + "/update-strip-light.png"));

        // Eight days on, nothing is said any more.
        auto* keeper = dynamic_cast<ModelUpdates*>(rig.model->inference().updates().get());
        ASSERT_TRUE(keeper);
        keeper->now = [] { return std::chrono::system_clock::now() + std::chrono::hours(24 * 8); };
        emit keeper->changed();
        kittest::settle(5);
        EXPECT_TRUE(actions.strip().isEmpty());
        EXPECT_FALSE(strip->isVisible());
    }
}

TEST(ModelSectionWindow, AnOllamaModelInUseStandsAboveTheBuiltInCardsAndChangeOpensTheModelPage) {
    test::OllamaStandIn ollama;
    ollama.on(test::OllamaStandIn::tags,
              test::OllamaStandIn::models({test::OllamaStandIn::local("moxel-writer:1b", 1'000'000'000)}));
    ollama.on(test::OllamaStandIn::chat, test::OllamaStandIn::chatReply({"fine"}));
    Rig rig({}, {}, [&](MemoryPreferences& store) {
        store.set(PreferenceValue(std::string("ollama")), "inferenceSource");
        store.set(PreferenceValue(ollama.base()), "ollamaAddress");
        store.set(PreferenceValue(std::string("moxel-writer:1b")), "model");
    });
    rig.model->inference().configure();
    ASSERT_TRUE(eventually([&] { return rig.shows("remote-model-card"); }));
    ASSERT_TRUE(eventually([&] { return rig.model->inference().ready(); })) << rig.model->inference().status();
    ASSERT_TRUE(eventually([&] { return rig.text("remote-detail") == "Runs in Ollama on this computer."; }))
        << rig.text("remote-detail").toStdString();
    EXPECT_EQ(rig.text("remote-name"), rig.model->inference().activeNameText());
    // No built-in card is in use, not even the chosen one; the remote card comes first.
    for (const QVariant& card : rig.page().models().cards()) EXPECT_FALSE(card.toMap().value("active").toBool());
    QQuickItem* remote = rig.item("remote-model-card");
    QQuickItem* first = rig.item(QString("model-card-") + BuiltInModel::defaultWritingID);
    ASSERT_TRUE(first);
    EXPECT_LT(remote->mapToScene({0, 0}).y(), first->mapToScene({0, 0}).y());

    QMetaObject::invokeMethod(rig.item("remote-change"), "clicked");
    ASSERT_TRUE(eventually([&] { return rig.page().page() == "model"; }));
}

TEST(ModelSectionWindow, TheSectionEndsWithTheUpdateSwitchAndTheLeftoverFilesToRemove) {
    ASSERT_TRUE(ModelFiles::underTests());
    const std::filesystem::path folder = ModelFiles::hub() / "models--larkspindle--retired-GGUF" / "blobs";
    std::filesystem::create_directories(folder);
    const std::filesystem::path blob = folder / std::string(64, 'f');
    std::ofstream(blob, std::ios::binary) << std::string(2'000'000, 'x');

    Rig rig({});
    ASSERT_TRUE(eventually([&] { return rig.shows("model-upkeep"); }));
    QQuickItem* section = rig.item("model-section");
    ASSERT_TRUE(kittest::Scene::find(section, "updates-group"));
    ASSERT_TRUE(eventually([&] {
        QQuickItem* group = kittest::Scene::find(section, "free-space-group");
        return group && group->isVisible();
    }));
    ModelPageModel& actions = *rig.window->routes()->model<ModelPageModel>("modelPage");
    ASSERT_EQ(actions.leftovers().size(), 1);
    const QString id = actions.leftovers().value(0).toMap().value("id").toString();
    QQuickItem* remove = kittest::Scene::find(kittest::Scene::find(section, "leftover-" + id), "leftover-remove");
    ASSERT_TRUE(remove);
    QMetaObject::invokeMethod(remove, "clicked");
    ASSERT_TRUE(eventually([&] { return !actions.asking().isEmpty(); }));
    actions.removeAsked();
    ASSERT_TRUE(eventually([&] { return !std::filesystem::exists(blob); }));
    ASSERT_TRUE(eventually([&] { return !kittest::Scene::find(section, "free-space-group")->isVisible(); }));
}

}  // namespace
}  // namespace moxel

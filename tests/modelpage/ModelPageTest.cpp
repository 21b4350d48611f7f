// The Model page and the wizard's writing model step over a real app model offscreen, with the
// built-in catalogue served by the loopback model hub stand-in: a download started from the
// wizard moves the kit's meter and ends with the model ready and offered on the Model page; a
// hub that can't be reached says so and points to Ollama and the cloud.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QQuickItem>
#include <QQuickWindow>
#include <chrono>
#include <functional>
#include <thread>

#include "App/AppModel.h"
#include "Inference/InferenceCenter.h"
#include "Kit/BrandFonts.h"
#include "Kit/KitRegistration.h"
#include "ModelPage/ModelPageModel.h"
#include "Models/ModelFiles.h"
#include "Onboarding/OnboardingModel.h"
#include "Platform/MemoryPreferences.h"
#include "Shell/MainWindow.h"
#include "support/HubStandIn.h"
#include "support/QtTestApp.h"

namespace moxel {
namespace {

using test::HubFile;
using test::HubStandIn;

bool eventually(const std::function<bool()>& check, std::chrono::milliseconds limit = std::chrono::seconds(20)) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!check()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

QQuickItem* find(QQuickItem* from, const QString& name) {
    if (!from) return nullptr;
    if (from->objectName() == name) return from;
    for (QQuickItem* child : from->childItems())
        if (QQuickItem* found = find(child, name)) return found;
    return nullptr;
}

// A writing model whose one file the stand-in serves at its gateway address.
BuiltInModel servedModel(const std::string& id, const std::string& name, const HubFile& content, const std::string& gateway) {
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
    model.purpose = BuiltInModel::Purpose::writing;
    model.source = ModelSource::gateway(gateway);
    return model;
}

struct Rig {
    std::shared_ptr<MemoryPreferences> store = std::make_shared<MemoryPreferences>();
    std::unique_ptr<AppModel> model;
    std::unique_ptr<MainWindow> window;
    QQuickWindow* quick = nullptr;

    explicit Rig(std::vector<BuiltInModel> catalogue) {
        testing::qtApp();
        static bool once = [] {
            BrandFonts::registerFonts();
            Kit::registerTypes();
            return true;
        }();
        (void)once;
        store->set(PreferenceValue(int64_t(2)), "onboardingStep");
        AppModelOptions options;
        options.preferences = store;
        options.runningUnderTests = true;
        options.seams.catalogue = std::move(catalogue);
        model = std::make_unique<AppModel>(std::move(options));
        window = std::make_unique<MainWindow>(*model);
        window->open();
        quick = qobject_cast<QQuickWindow*>(window->window());
    }
    ~Rig() {
        model->inference().stop();
        window.reset();
        model.reset();
    }
    QQuickItem* item(const QString& name) { return quick ? find(quick->contentItem(), name) : nullptr; }
    QString text(const QString& name) {
        QQuickItem* i = item(name);
        return i ? i->property("text").toString() : QString();
    }
    OnboardingModel& wizard() { return *window->onboardingModel(); }
};

TEST(ModelPageDownload, WizardDownloadMovesTheMeterAndEndsReadyOnTheModelPage) {
    ASSERT_TRUE(ModelFiles::underTests()) << "run through CTest (MOXEL_UNDER_TESTS=1)";
    HubStandIn hub;
    const HubFile content = HubFile::generated(3 * 1'048'576, 31);
    BuiltInModel model = servedModel("loop-writer", "Loop Writer", content, hub.url("/gw/"));
    const std::string path = "/gw/m/" + model.sha256 + "/" + model.file;
    hub.serve(path, content);
    auto gate = std::make_shared<test::Gate>();
    HubStandIn::Behaviour held;
    held.holdAfter = 1'048'576;
    held.gate = gate;
    hub.once(path, held);

    Rig rig({model});
    ASSERT_TRUE(rig.quick);
    EXPECT_EQ(rig.text("download-title"), "Ready to download Loop Writer");
    EXPECT_EQ(rig.text("download-action"), "Download");
    EXPECT_EQ(rig.wizard().modelLead(), "A small model writes the suggestions.");

    rig.wizard().startDownload();
    // The start waits for the build feed and comes back through the event loop.
    ASSERT_TRUE(eventually([&] { return gate->waitUntilReached(1, std::chrono::milliseconds(10)); }));
    // Part of the file has come: the meter shows it, the card offers Cancel.
    ASSERT_TRUE(eventually([&] {
        QQuickItem* meter = rig.item("download-meter");
        return meter && meter->isVisible() && meter->property("progress").toDouble() > 0.2;
    })) << rig.text("download-title").toStdString();
    EXPECT_EQ(rig.text("download-title"), "Downloading Loop Writer\u2026");
    EXPECT_EQ(rig.text("download-action"), "Cancel");
    EXPECT_TRUE(rig.wizard().downloading());
    const double partWay = rig.item("download-meter")->property("progress").toDouble();
    EXPECT_LT(partWay, 1.0);
    // Going on while it downloads.
    EXPECT_TRUE(rig.wizard().forwardEnabled());

    gate->open();
    ASSERT_TRUE(eventually([&] { return rig.text("download-title") == "Loop Writer is ready"; }))
        << rig.text("download-title").toStdString();
    EXPECT_FALSE(rig.wizard().downloading());
    EXPECT_EQ(rig.text("download-detail"), "It runs on this computer, even offline.");

    // The Model page lists it as downloaded.
    rig.model->finishOnboarding();
    rig.window->chooseModel();
    ASSERT_TRUE(eventually([&] { return rig.item("model-row-loop-writer") != nullptr; }));
    ModelPageModel page(*rig.model);
    const QVariantMap row = page.rows().value(0).toMap();
    EXPECT_EQ(row.value("id").toString(), "loop-writer");
    EXPECT_TRUE(row.value("installed").toBool());
    EXPECT_FALSE(row.value("downloading").toBool());
}

TEST(ModelPageDownload, HubThatGivesNothingPointsToTheOtherSources) {
    ASSERT_TRUE(ModelFiles::underTests());
    HubStandIn hub;
    const HubFile content = HubFile::generated(200'000, 5);
    BuiltInModel model = servedModel("gone-writer", "Gone Writer", content, hub.url("/gw/"));
    // The stand-in serves nothing at the model's address.

    Rig rig({model});
    rig.wizard().startDownload();
    ASSERT_TRUE(eventually([&] { return !rig.wizard().downloading() && rig.text("download-action") != "Cancel"; },
                           std::chrono::seconds(60)));
    const QVariantMap card = rig.wizard().download();
    EXPECT_FALSE(card.value("problem").toString().isEmpty());
    EXPECT_EQ(rig.text("hub-note"), OnboardingModel::hubUnreachable);
    EXPECT_TRUE(rig.item("hub-note")->isVisible());
    EXPECT_EQ(rig.text("download-action"), card.value("action").toString());

    ModelPageModel page(*rig.model);
    EXPECT_EQ(page.rows().value(0).toMap().value("hubNote").toString(), OnboardingModel::hubUnreachable);
}

}  // namespace
}  // namespace moxel

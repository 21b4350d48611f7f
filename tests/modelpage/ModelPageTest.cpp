// The Model page and the wizard's writing model step over a real app model offscreen, with the
// built-in catalogue served by the loopback model hub stand-in: a download started from the
// wizard moves the kit's meter and ends with the model ready and offered on the Model page; a
// hub that can't be reached says so and points to Ollama and the cloud.
#include <gtest/gtest.h>

#include "About/AboutWindow.h"
#include "About/LicencesWindow.h"

#include <QCoreApplication>
#include <QQuickItem>
#include <QTemporaryDir>
#include <QQuickWindow>
#include <atomic>
#include <chrono>
#include <mutex>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>

#include "About/AboutWindow.h"
#include "About/LicencesWindow.h"
#include "App/AppModel.h"
#include "Inference/InferenceCenter.h"
#include "Inference/ModelUpdates.h"
#include "Inference/ModelWords.h"
#include "Kit/BrandFonts.h"
#include "Kit/KitRegistration.h"
#include "ModelPage/ModelPageModel.h"
#include "Kit/Links.h"
#include "Models/ByteCount.h"
#include "Models/LegalWords.h"
#include "Models/ModelFiles.h"
#include "Onboarding/OnboardingModel.h"
#include "Platform/MemoryPreferences.h"
#include "Runtime/BuiltInRuntime.h"
#include "Settings/AppSettings.h"
#include "Shell/MainWindow.h"
#include "HostFixture.h"
#include "support/HubStandIn.h"
#include "support/OllamaStandIn.h"
#include "support/QtTestApp.h"
#include "modelpage/PageRig.h"
#include "App/AppModelOptions.h"

namespace moxel {
namespace {

using test::HubFile;
using test::HubStandIn;
using pagetest::eventually;
using pagetest::find;
using pagetest::PageRig;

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

    PageRig rig({model});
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

    PageRig rig({model});
    rig.wizard().startDownload();
    ASSERT_TRUE(eventually([&] { return !rig.wizard().downloading() && rig.text("download-action") != "Cancel"; },
                           std::chrono::seconds(60)));
    const QVariantMap card = rig.wizard().download();
    EXPECT_FALSE(card.value("problem").toString().isEmpty());
    EXPECT_EQ(rig.text("hub-note"), ModelWords::hubUnreachable);
    EXPECT_TRUE(rig.item("hub-note")->isVisible());
    EXPECT_EQ(rig.text("download-action"), card.value("action").toString());

    ModelPageModel page(*rig.model);
    EXPECT_EQ(page.rows().value(0).toMap().value("hubNote").toString(), ModelWords::hubUnreachable);
}


TEST(ModelPageUpkeep, SectionsOneAtATimeUpdatesSwitchAndLeftoverRemoval) {
    ASSERT_TRUE(ModelFiles::underTests());
    HubStandIn hub;
    const HubFile content = HubFile::generated(100'000, 7);
    BuiltInModel model = servedModel("loop-writer", "Loop Writer", content, hub.url("/gw/"));
    // A file in the maker's folder that no model uses.
    const std::filesystem::path folder = ModelFiles::hub() / "models--larkspindle--gone-GGUF" / "blobs";
    std::filesystem::create_directories(folder);
    const std::filesystem::path blob = folder / std::string(64, 'e');
    std::ofstream(blob, std::ios::binary) << std::string(3'000'000, 'x');

    PageRig rig({model});
    // The real center keeps models current with the real keeper.
    auto* keeper = dynamic_cast<ModelUpdates*>(rig.model->inference().updates().get());
    ASSERT_NE(keeper, nullptr);
    rig.model->finishOnboarding();
    rig.window->chooseModel();
    ASSERT_TRUE(eventually([&] { return rig.item("model-page") != nullptr; }));
    ModelPageModel* page = rig.window->modelPageModel();
    ASSERT_NE(page, nullptr);

    // One section at a time, following the picker; the answering source stays.
    const QString answering = page->source();
    struct Case {
        const char* source;
        const char* shown;
        const char* note;
    };
    for (const Case& c : {Case{"ollama", "ollama-section", "Use models you\u2019ve installed with Ollama on this computer."},
                          Case{"cloud", "cloud-section",
                               "Use a provider\u2019s model with your own API key. Text is sent to that provider."},
                          Case{"builtIn", "built-in-section", "Download a model once and it runs on this computer, offline."}}) {
        page->setBrowserSource(c.source);
        for (const char* name : {"ollama-section", "cloud-section", "built-in-section"}) {
            QQuickItem* section = rig.item(name);
            ASSERT_NE(section, nullptr) << name;
            EXPECT_EQ(section->isVisible(), std::string(name) == c.shown) << c.source << " " << name;
        }
        EXPECT_EQ(rig.text("source-note"), QString::fromUtf8(c.note));
    }
    EXPECT_EQ(page->source(), answering);

    // The switch keeps models up to date, stored for the next launch.
    EXPECT_TRUE(page->automatic());
    page->setAutomatic(false);
    EXPECT_FALSE(keeper->automatic());
    EXPECT_EQ(rig.store->object(AppSettings::modelUpdatesAutomaticKey), PreferenceValue(false));

    // The leftover was found when the section showed; removing asks first.
    ASSERT_TRUE(eventually([&] { return page->leftovers().size() == 1; }));
    QQuickItem* freeSpace = rig.item("free-space-group");
    ASSERT_TRUE(freeSpace && freeSpace->isVisible());
    const QVariantMap row = page->leftovers().value(0).toMap();
    EXPECT_EQ(row.value("title").toString(), "models--larkspindle--gone-GGUF, an earlier build");
    EXPECT_EQ(row.value("detail").toString(), "3 MB. No build of the model uses it.");
    page->ask(row.value("id").toString());
    EXPECT_EQ(page->asking().value("title").toString(), "Remove models--larkspindle--gone-GGUF, an earlier build?");
    EXPECT_EQ(page->asking().value("message").toString(), QString::fromUtf8("This frees 3 MB. It can\u2019t be undone."));
    page->dismiss();
    EXPECT_TRUE(page->asking().isEmpty());
    EXPECT_TRUE(std::filesystem::exists(blob));
    page->ask(row.value("id").toString());
    page->removeAsked();
    EXPECT_FALSE(std::filesystem::exists(blob));
    EXPECT_TRUE(page->asking().isEmpty());
    EXPECT_TRUE(page->leftovers().isEmpty());
    ASSERT_TRUE(eventually([&] { return !rig.item("free-space-group")->isVisible(); }));
}

// A model runtime whose start finds the files failing their check until told otherwise.
class CheckingRuntime final : public LocalInferenceRuntime {
public:
    std::atomic<bool> failing{true};
    std::optional<BuiltInModel> loaded() const override {
        std::lock_guard lock(mutex_);
        return loaded_;
    }
    std::optional<std::string> base() const override { return std::nullopt; }
    std::string key() const override { return "checking-key"; }
    bool runs(const BuiltInModel& model) const override {
        std::lock_guard lock(mutex_);
        return loaded_ && loaded_->id == model.id;
    }
    void start(const BuiltInModel& model, std::stop_token) override {
        if (failing) throw ModelDownloadError(ModelDownloadError::Kind::integrity);
        std::lock_guard lock(mutex_);
        loaded_ = model;
    }
    void replace(const BuiltInModel& model, std::stop_token stop) override { start(model, stop); }
    void stop() override {
        std::lock_guard lock(mutex_);
        loaded_.reset();
    }
    std::string completion(const CompletionRequest&, std::stop_token) override { return ""; }
    std::string transform(std::string_view, std::string_view, const std::vector<BuiltInRequest::Shot>&, int, double,
                          std::stop_token) override {
        return "";
    }
    void warm(const CompletionRequest&, std::stop_token) override {}

private:
    mutable std::mutex mutex_;
    std::optional<BuiltInModel> loaded_;
};

TEST(ModelPageUpkeep, ModelThatFailsItsCheckOffersADownloadNotUse) {
    ASSERT_TRUE(ModelFiles::underTests());
    HubStandIn hub;
    const HubFile content = HubFile::generated(200'000, 14);
    BuiltInModel model = servedModel("checked-writer", "Checked Writer", content, hub.url("/gw/"));
    hub.serve("/gw/m/" + model.sha256 + "/" + model.file, content);
    auto runtime = std::make_shared<CheckingRuntime>();
    PageRig rig({model}, [&](AppModelSeams& seams) { seams.builtInRuntime = runtime; });
    rig.model->finishOnboarding();
    rig.window->chooseModel();
    ModelPageModel* page = rig.window->modelPageModel();
    ASSERT_NE(page, nullptr);
    auto row = [&] { return page->rows().value(0).toMap(); };

    page->act("checked-writer", "Download");
    InferenceCenter& center = rig.model->inference();
    ASSERT_TRUE(eventually([&] { return center.loadProblem().has_value(); }, std::chrono::seconds(60)));
    ASSERT_TRUE(row().value("installed").toBool());
    EXPECT_EQ(row().value("action").toString(), "Download") << "Use would only fail the same check again";
    EXPECT_EQ(row().value("problem").toString(), "Failed its check, download again");
    EXPECT_TRUE(row().value("actionEnabled").toBool());

    // Downloading again replaces the files and the model starts.
    const size_t before = hub.requests().size();
    runtime->failing = false;
    page->act("checked-writer", "Download");
    ASSERT_TRUE(eventually([&] { return center.ready(); }, std::chrono::seconds(60)))
        << row().value("problem").toString().toStdString();
    EXPECT_GT(hub.requests().size(), before) << "the files were fetched again";
    EXPECT_TRUE(row().value("inUse").toBool());
    EXPECT_TRUE(row().value("problem").toString().isEmpty());
}

// A downloaded model whose server cannot start (the model host is there, the model server beside
// it is not) ends its loading: the failure is told in words on the Model page and on Home, and the
// download can be removed.
TEST(ModelPageUpkeep, AModelWhoseServerCannotStartStopsLoadingAndCanBeRemoved) {
    ASSERT_TRUE(ModelFiles::underTests());
    HubStandIn hub;
    const HubFile content = HubFile::generated(200'000, 21);
    BuiltInModel model = servedModel("lone-writer", "Lone Writer", content, hub.url("/gw/"));
    hub.serve("/gw/m/" + model.sha256 + "/" + model.file, content);
    const test::HostFolder host(nlohmann::json::object(), false);
    QTemporaryDir stamps;
    auto runtime = std::make_shared<BuiltInRuntime>(
        std::filesystem::path(stamps.path().toStdString()),
        [path = host.host()] { return std::optional<std::filesystem::path>(path); });
    PageRig rig({model}, [&](AppModelSeams& seams) { seams.builtInRuntime = runtime; });
    rig.model->finishOnboarding();
    rig.model->start();
    rig.window->chooseModel();
    ModelPageModel* page = rig.window->modelPageModel();
    ASSERT_NE(page, nullptr);
    auto row = [&] { return page->rows().value(0).toMap(); };
    InferenceCenter& center = rig.model->inference();

    page->act("lone-writer", "Download");
    ASSERT_TRUE(eventually([&] { return row().value("installed").toBool() && center.loadProblem().has_value(); },
                           std::chrono::seconds(60)))
        << center.status();
    // The start has ended, and says why.
    ASSERT_TRUE(eventually([&] { return !center.loading(); }, std::chrono::seconds(5))) << center.status();
    EXPECT_FALSE(center.ready());
    const std::string missing = "The built-in engine is missing. Rebuild or reinstall Amber Moxel.";
    EXPECT_EQ(center.loadProblem()->substr(0, missing.size()), missing) << *center.loadProblem();
    EXPECT_NE(rig.model->moxelStatus(), MoxelStatus::loading);
    const QVariantMap card = page->inUse();
    EXPECT_FALSE(card.value("loading").toBool());
    EXPECT_EQ(card.value("detail").toString().toStdString(), *center.loadProblem());
    EXPECT_NE(row().value("action").toString(), "Loading");
    EXPECT_TRUE(row().value("removeEnabled").toBool());

    // Removing the download takes the model off this computer.
    page->act("lone-writer", "Remove");
    ASSERT_TRUE(eventually([&] { return !row().value("installed").toBool(); }));
    EXPECT_EQ(row().value("action").toString(), "Download");
    EXPECT_FALSE(center.loading());
}

TEST(ModelPageUpkeep, DownloadedRowOffersRemoveAndTheCardTriesTheScratchpad) {
    ASSERT_TRUE(ModelFiles::underTests());
    HubStandIn hub;
    const HubFile content = HubFile::generated(200'000, 9);
    BuiltInModel model = servedModel("small-writer", "Small Writer", content, hub.url("/gw/"));
    hub.serve("/gw/m/" + model.sha256 + "/" + model.file, content);
    PageRig rig({model});
    rig.model->finishOnboarding();
    rig.window->chooseModel();
    ModelPageModel* page = rig.window->modelPageModel();
    ASSERT_NE(page, nullptr);
    auto row = [&] { return page->rows().value(0).toMap(); };
    EXPECT_EQ(row().value("action").toString(), "Download");
    EXPECT_TRUE(row().value("removeTip").toString().isEmpty());
    EXPECT_EQ(row().value("actionLabel").toString(), "Download Small Writer, " + row().value("sizeText").toString());

    page->act("small-writer", "Download");
    ASSERT_TRUE(eventually([&] { return row().value("installed").toBool(); }, std::chrono::seconds(60)));
    EXPECT_EQ(row().value("removeTip").toString(), "Remove the downloaded Small Writer");
    EXPECT_EQ(row().value("removeLabel").toString(), "Remove the download of Small Writer");
    // The card names what answers; Try in Scratchpad goes to the Write tab once it is ready.
    const QVariantMap card = page->inUse();
    EXPECT_FALSE(card.value("title").toString().isEmpty());
    page->openScratchpad();
    EXPECT_EQ(rig.window->tabName(), "write");

    rig.model->inference().stop();
    page->act("small-writer", "Remove");
    ASSERT_TRUE(eventually([&] { return !row().value("installed").toBool(); }));
    EXPECT_EQ(row().value("action").toString(), "Download");
}


TEST(ModelPageLegal, TranslationGroupAndTermsLinesAndTheirLinks) {
    ASSERT_TRUE(ModelFiles::underTests());
    HubStandIn hub;
    const HubFile content = HubFile::generated(100'000, 3);
    BuiltInModel writer = servedModel("terms-writer", "Quill", content, hub.url("/gw/"));
    writer.license = "Gemma Terms of Use";
    BuiltInModel tool = servedModel("terms-tool", "Tork", HubFile::generated(2'500'000, 4), hub.url("/gw/"));
    tool.purpose = BuiltInModel::Purpose::tool;
    tool.license = "Gemma Terms of Use";

    PageRig rig({writer, tool});
    rig.model->finishOnboarding();
    rig.window->chooseModel();
    ModelPageModel* page = rig.window->modelPageModel();
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(eventually([&] { return rig.item("translation-group") && rig.item("translation-group")->isVisible(); }));
    EXPECT_EQ(rig.item("completion-legal")->property("markdown").toString().toStdString(), *LegalWords::gemma(writer));
    EXPECT_EQ(rig.item("translation-legal")->property("markdown").toString().toStdString(), *LegalWords::gemma(tool));
    EXPECT_TRUE(rig.item("completion-legal")->isVisible());
    // A translation row: its own file's size, a download, no memory line, and no pill off the
    // default translation model.
    const QVariantMap row = page->translation().value("rows").toList().value(0).toMap();
    EXPECT_EQ(row.value("id").toString(), "terms-tool");
    EXPECT_FALSE(row.value("writing").toBool());
    EXPECT_EQ(row.value("detail").toString().toStdString(), ByteCount::file(tool.bytes));
    EXPECT_EQ(row.value("action").toString(), "Download");
    EXPECT_FALSE(row.value("recommended").toBool());
    EXPECT_EQ(page->rows().value(0).toMap().value("detail").toString(),
              QString::fromStdString(ByteCount::file(writer.bytes)) + QString::fromUtf8(" \u00B7 runs on any computer with 8 GB"));

    // A licence link opens the notices window at its document; any other link goes to the
    // browser.
    page->openLink("ambermoxel-licences://gemmaTerms");
    ASSERT_TRUE(rig.window->aboutWindow());
    EXPECT_EQ(rig.window->aboutWindow()->licences().documentName(), "gemmaTerms");
    EXPECT_FALSE(rig.model->errorMessage());
    QUrl opened;
    Links::setOpener([&](const QUrl& url) {
        opened = url;
        return true;
    });
    page->openLink("https://ambermoxel.app/terms/");
    Links::setOpener([](const QUrl&) { return false; });
    EXPECT_EQ(opened, QUrl("https://ambermoxel.app/terms/"));
}

TEST(ModelPageLegal, WithoutTranslationModelsTheGroupIsAbsent) {
    HubStandIn hub;
    BuiltInModel writer = servedModel("plain-writer", "Plain", HubFile::generated(100'000, 5), hub.url("/gw/"));
    PageRig plain({writer});
    plain.model->finishOnboarding();
    plain.window->chooseModel();
    ASSERT_TRUE(eventually([&] { return plain.item("translation-group") != nullptr; }));
    EXPECT_FALSE(plain.item("translation-group")->isVisible());
    EXPECT_FALSE(plain.item("completion-legal")->isVisible());  // not under the Gemma terms
}

TEST(ModelPageOllama, LocalAndCloudGroupsAndConsentGatesCloudModels) {
    test::OllamaStandIn ollama;
    ollama.on(test::OllamaStandIn::tags,
              test::OllamaStandIn::models({test::OllamaStandIn::local("quill:2b", 2'000'000'000),
                                           test::OllamaStandIn::cloud("gpt-oss:120b-cloud")}));
    PageRig rig({});
    rig.model->finishOnboarding();
    rig.window->chooseModel();
    ModelPageModel* page = rig.window->modelPageModel();
    ASSERT_NE(page, nullptr);
    RemoteSources& remote = rig.model->inference().remoteSources();
    remote.setOllamaAddressText(QString::fromStdString(ollama.base()));
    page->setBrowserSource("ollama");
    ASSERT_TRUE(eventually([&] { return rig.item("ollama-section") && rig.item("ollama-section")->isVisible(); }));
    EXPECT_TRUE(rig.item("ollama-empty")->isVisible());
    remote.connectOllama();
    ASSERT_TRUE(eventually([&] { return remote.ollamaConnected() && rig.item("ollama-row-quill:2b"); }));
    EXPECT_EQ(rig.text("ollama-connect"), "Reconnect");
    EXPECT_FALSE(rig.item("ollama-empty")->isVisible());
    QQuickItem* cloudGroup = rig.item("ollama-cloud");
    ASSERT_TRUE(cloudGroup && cloudGroup->isVisible());
    QQuickItem* cloudRow = rig.item("ollama-cloud-row-gpt-oss:120b-cloud");
    ASSERT_NE(cloudRow, nullptr);
    // The cloud model's Use waits for consent; the local one's does not.
    QQuickItem* cloudUse = find(cloudRow, "activation-use");
    QQuickItem* localUse = find(rig.item("ollama-row-quill:2b"), "activation-use");
    ASSERT_TRUE(cloudUse && localUse);
    EXPECT_FALSE(cloudUse->parentItem()->isEnabled());
    EXPECT_TRUE(localUse->parentItem()->isEnabled());
    remote.setOllamaCloudConsent(true);
    ASSERT_TRUE(eventually([&] { return cloudUse->parentItem()->isEnabled(); }));
}

}  // namespace
}  // namespace moxel

// The Model page's views over a real app model offscreen: the spinner of an Ollama model that is
// getting ready names what it waits for (a local model loads, an Ollama Cloud model connects);
// the card of a cloud model in use shows the cloud; a downloaded row's remove button says what
// it removes in its tooltip; a row's detail line fades from one variant to the next (at once under
// Reduce Motion); an update meter carries its sentence as its tooltip; the upkeep section in a
// settings card's topic groups; and the leftover confirmation keeps the file it asks about.
#include <gtest/gtest.h>

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <filesystem>
#include <fstream>
#include <unistd.h>

#include "Inference/InferenceCenter.h"
#include "ModelPage/ModelPageModel.h"
#include "Models/ModelFiles.h"
#include "Platform/SecretStore.h"
#include "kit/KitScene.h"
#include "modelpage/PageRig.h"
#include "support/HubStandIn.h"
#include "support/OllamaStandIn.h"
#include "App/AppModelOptions.h"

namespace moxel {
namespace {

using pagetest::eventually;
using pagetest::find;
using pagetest::PageRig;

TEST(ModelPageViews, AnOllamaModelGettingReadyLoadsLocallyAndConnectsToTheCloud) {
    // `row` is the object name of the row's item, `model` the name handed to useOllamaNamed,
    // `cloud` says whether consent has to be given first, and `spinner` is the label expected
    // while the reply is held.
    struct Case {
        const char* row;
        const char* model;
        bool cloud;
        const char* spinner;
    };
    for (const Case& c : {Case{"ollama-row-quill:2b", "quill:2b", false, "Loading the model"},
                          Case{"ollama-cloud-row-gpt-oss:120b-cloud", "gpt-oss:120b-cloud", true,
                               "Connecting to the model"}}) {
        SCOPED_TRACE(c.model);
        test::OllamaStandIn ollama;
        // Both models are listed in both cases, so the label has to follow the model chosen and
        // not what the server offers.
        ollama.on(test::OllamaStandIn::tags,
                  test::OllamaStandIn::models({test::OllamaStandIn::local("quill:2b", 2'000'000'000),
                                               test::OllamaStandIn::cloud("gpt-oss:120b-cloud")}));
        // The warm-up waits until the test lets it answer.
        ollama.on(test::OllamaStandIn::chat, test::OllamaStandIn::chatReply({" so"}, {.holdHead = true}));
        PageRig rig({});
        // Onboarding is finished and chooseModel called before the page model is asked for. The
        // tests here that use a rig all keep this order.
        rig.model->finishOnboarding();
        rig.window->chooseModel();
        ModelPageModel* page = rig.window->modelPageModel();
        ASSERT_NE(page, nullptr);
        RemoteSources& remote = rig.model->inference().remoteSources();
        remote.setOllamaAddressText(QString::fromStdString(ollama.base()));
        page->setBrowserSource("ollama");
        remote.connectOllama();
        // The wait needs both halves: a connection alone doesn't show that the row has been built,
        // and the spinner is looked up inside that row.
        ASSERT_TRUE(eventually([&] { return remote.ollamaConnected() && rig.item(c.row); }));
        // The local case goes on without this consent and still has to become ready.
        if (c.cloud) remote.setOllamaCloudConsent(true);
        remote.useOllamaNamed(c.model);
        // The row is looked up afresh on each poll, so no pointer is kept to an item that the list
        // may rebuild in between.
        ASSERT_TRUE(eventually([&] {
            QQuickItem* spinner = find(rig.item(c.row), "activation-spinner");
            return spinner && spinner->isVisible();
        })) << rig.model->inference().status();
        EXPECT_EQ(find(rig.item(c.row), "activation-spinner")->property("label").toString().toStdString(), c.spinner);
        // The label is read before this release: once the warm-up answers, the model can become
        // ready and the spinner go. The wait that follows shows that the held reply was what the
        // model was waiting for.
        ollama.release();
        ASSERT_TRUE(eventually([&] { return rig.model->inference().ready(); })) << rig.model->inference().status();
    }
}

// The seams replace the environment, the key store and the completion call, so the cloud model
// becomes active on a canned answer. The card is then checked twice, in the page model's data and
// in the item on screen.
TEST(ModelPageViews, TheCardOfACloudModelInUseShowsTheCloud) {
    PageRig rig({}, [](AppModelSeams& seams) {
        // The process id keeps test processes that run side by side out of each other's folder:
        // process 4711 gets moxel-views-home-4711.
        const std::filesystem::path home =
            std::filesystem::temp_directory_path() / ("moxel-views-home-" + std::to_string(::getpid()));
        std::filesystem::create_directories(home);
        // HOME is the only entry in the environment handed over, so variables of the shell that
        // runs the test aren't in it.
        seams.environment = std::map<std::string, std::string>{{"HOME", home.string()}};
        seams.keyStore = std::make_shared<MemorySecretStore>();
        // The answer is the same whatever the configuration, request or key, and it comes at once,
        // so the stop token has nothing to interrupt.
        seams.cloudCompletion = [](const CloudConfiguration&, const CompletionRequest&, const std::string&,
                                   std::stop_token) { return std::string(" so much"); };
    });
    rig.model->finishOnboarding();
    rig.window->chooseModel();
    ModelPageModel* page = rig.window->modelPageModel();
    ASSERT_NE(page, nullptr);
    RemoteSources& remote = rig.model->inference().remoteSources();
    page->setBrowserSource("cloud");
    remote.setCloudProviderText("openai");
    remote.setCloudKeyDraft("sk-typed");
    remote.setCloudConsent(true);
    // useCloudModel takes no arguments. Provider, key and consent are therefore set beforehand,
    // and this call comes last.
    remote.useCloudModel();
    ASSERT_TRUE(eventually([&] { return remote.cloudSelectionIsActive(); })) << remote.cloudStatus();
    // The apostrophe in the sentence is U+2019, so a plain ASCII one in the page's text would fail
    // the comparison.
    EXPECT_EQ(page->inUse().value("detail").toString(),
              QString::fromUtf8("Writes your suggestions. Runs on OpenAI\u2019s servers."));
    // The page model's data can be right before the scene has made the tile, so the item gets a
    // wait of its own.
    ASSERT_TRUE(eventually([&] { return rig.item("in-use-tile") != nullptr; }));
    EXPECT_EQ(rig.item("in-use-tile")->property("symbol").toString(), "cloud");
}

// A writing model whose one file the hub stand-in serves.
BuiltInModel viewsServedModel(const std::string& id, const std::string& name, const test::HubFile& content,
                              const std::string& gateway) {
    BuiltInModel model;
    model.id = id;
    model.name = name;
    model.summary = "Served on loopback";
    model.repository = "larkspindle/" + id + "-GGUF";
    model.sha256 = content.sha256();
    // The revision is cut from the hash, so other content brings another revision with no second
    // value to keep in step.
    model.revision = model.sha256.substr(0, 40);
    model.file = id + "-Q4_K_M.gguf";
    model.bytes = content.size();
    model.memoryGB = 8;
    model.purpose = BuiltInModel::Purpose::writing;
    model.source = ModelSource::gateway(gateway);
    return model;
}

TEST(ModelPageViews, TheRemoveButtonOfADownloadedRowSaysWhatItRemoves) {
    // The test writes and deletes model files, so it stops here unless ModelFiles reports that it
    // works for tests.
    ASSERT_TRUE(ModelFiles::underTests());
    test::HubStandIn hub;
    const test::HubFile content = test::HubFile::generated(200'000, 33);
    BuiltInModel model = viewsServedModel("tipped-writer", "Tipped Writer", content, hub.url("/gw/"));
    // The path starts with the same /gw/ that the model's gateway was given, followed by m/, the
    // hash and the file name. If the two prefixes differed, the download would ask for a path that
    // isn't served.
    hub.serve("/gw/m/" + model.sha256 + "/" + model.file, content);
    PageRig rig({model});
    rig.model->finishOnboarding();
    rig.window->chooseModel();
    ModelPageModel* page = rig.window->modelPageModel();
    ASSERT_NE(page, nullptr);
    page->act("tipped-writer", "Download");
    // The row may not exist yet on the first polls, hence the null check before looking inside it.
    // The longer limit leaves room for the whole download, as the button shows only when there is
    // something to remove.
    ASSERT_TRUE(eventually([&] {
        QQuickItem* remove = rig.item("model-row-tipped-writer") ? find(rig.item("model-row-tipped-writer"), "row-remove")
                                                                 : nullptr;
        return remove && remove->isVisible();
    }, std::chrono::seconds(60)));
    QQuickItem* remove = find(rig.item("model-row-tipped-writer"), "row-remove");
    // The tooltip and the label are worded differently, and each has to name the model, so they
    // are compared separately.
    EXPECT_EQ(remove->property("help").toString(), "Remove the downloaded Tipped Writer");
    EXPECT_EQ(remove->property("label").toString(), "Remove the download of Tipped Writer");
    EXPECT_TRUE(remove->property("destructive").toBool());
    // Stopping first means that no load of the new file is under way when it is removed. A chosen
    // model's row doesn't offer its remove button for pressing while the model loads.
    rig.model->inference().stop();
    page->act("tipped-writer", "Remove");
    // The rig was given a single model, so row 0 is the one whose download was removed.
    ASSERT_TRUE(eventually([&] { return !page->rows().value(0).toMap().value("installed").toBool(); }));
}

TEST(ModelPageViews, TheConfirmationKeepsTheFileItAsksAboutThroughARescan) {
    ASSERT_TRUE(ModelFiles::underTests());
    // The rig below is given no models, so no built-in model lays claim to the file planted in
    // this folder.
    const std::filesystem::path blobs = ModelFiles::hub() / "models--larkspindle--asked-GGUF" / "blobs";
    std::filesystem::create_directories(blobs);
    const std::filesystem::path blob = blobs / std::string(64, 'a');
    // The unnamed stream closes at the end of this statement, so all 2,000,000 bytes are written
    // out before the page scans.
    std::ofstream(blob, std::ios::binary) << std::string(2'000'000, 'x');
    PageRig rig({});
    rig.model->finishOnboarding();
    rig.window->chooseModel();
    ModelPageModel* page = rig.window->modelPageModel();
    ASSERT_NE(page, nullptr);
    page->findLeftovers();
    QString id;
    // The hub folder can hold leftovers from other tests, so the row is picked by its folder
    // prefix and not by its position.
    for (const QVariant& row : page->leftovers())
        if (row.toMap().value("id").toString().startsWith("models--larkspindle--asked-GGUF/"))
            id = row.toMap().value("id").toString();
    ASSERT_FALSE(id.isEmpty());
    page->ask(id);
    // The map is a copy, so the comparison after the rescan is with the question as it was first
    // asked.
    const QVariantMap asked = page->asking();
    ASSERT_EQ(asked.value("title").toString(), "Remove models--larkspindle--asked-GGUF, an earlier build?");
    // Another program removes the file and the section rescans while the dialog is open: the
    // dialog still names the file it asked about, and its Remove closes it without an error.
    std::filesystem::remove(blob);
    page->findLeftovers();
    EXPECT_EQ(page->asking(), asked);
    std::optional<std::string> error;
    rig.model->inference().onError = [&](const std::string& sentence) { error = sentence; };
    page->removeAsked();
    // The streamed `*error` is evaluated only when the expectation fails, and in that case the
    // optional holds a sentence.
    EXPECT_FALSE(error) << *error;
    EXPECT_TRUE(page->asking().isEmpty());
    // The file comes back: no dialog opens by itself.
    std::ofstream(blob, std::ios::binary) << std::string(2'000'000, 'x');
    // The file is back under the same path and so fits the id asked about earlier. A question that
    // had only been hidden while the file was gone would reappear at this scan.
    page->findLeftovers();
    EXPECT_TRUE(page->asking().isEmpty());
    // Asked again, Remove deletes it and the list follows.
    page->ask(id);
    page->removeAsked();
    EXPECT_FALSE(std::filesystem::exists(blob));
    // The test doesn't rescan after the removal, so removeAsked itself has to bring the list up to
    // date.
    for (const QVariant& row : page->leftovers()) EXPECT_NE(row.toMap().value("id").toString(), id);
}

TEST(ModelPageViews, ARowsDetailLineFadesFromOneVariantToTheNext) {
    const QVariantMap idle{{"id", "m"}, {"name", "Quill"}, {"writing", true}, {"detail", "1 GB \u00B7 runs anywhere"},
                           {"partial", -1}, {"action", "Download"}};
    // Starting from a copy of the idle map means that the two variants differ only in the keys set
    // below.
    QVariantMap running = idle;
    running["downloading"] = true;
    running["progress"] = 0.3;
    running["bytes"] = 1e9;
    running["action"] = "Cancel";
    // A slow pace: a fade that ran would last long past the checks below.
    KitAppearance::shared().setMotionPace(1000);
    for (const bool reduce : {false, true}) {
        SCOPED_TRACE(reduce ? "Reduce Motion" : "motion");
        // The look is set before the scene is made, so the row is created under the setting being
        // tested.
        kittest::useLook(0, reduce);
        kittest::Scene scene(QByteArray("import \"qrc:/ambermoxel/ModelPage/qml\"\nBuiltInModelRow { width: 560 }"));
        ASSERT_TRUE(scene.item()) << scene.errors.toStdString();
        scene.item()->setProperty("row", idle);
        kittest::settle();
        QQuickItem* idleLine = scene.find("row-detail");
        QQuickItem* meter = scene.find("row-meter");
        ASSERT_TRUE(idleLine && meter);
        // This starting state matters: if the meter were already showing, the checks after the
        // switch would prove nothing about a change.
        ASSERT_TRUE(idleLine->isVisible());
        ASSERT_FALSE(meter->isVisible());
        scene.item()->setProperty("row", running);
        if (!reduce) {
            // The idle line fades out rather than vanishing, and the meter fades in.
            kittest::settle();
            // At this pace one settle covers only a sliver of the fade, so the idle line should
            // still be near 1 and the meter near 0. One half leaves a wide margin on both sides.
            EXPECT_TRUE(idleLine->isVisible());
            EXPECT_GT(idleLine->opacity(), 0.5);
            EXPECT_LT(meter->opacity(), 0.5);
        } else {
            // The pace is still 1000 here, so a fade that ran in spite of Reduce Motion would not
            // be over within five seconds.
            EXPECT_TRUE(eventually([&] { return !idleLine->isVisible() && meter->opacity() == 1.0; },
                                   std::chrono::seconds(5)));
        }
    }
    // The appearance object is shared by the whole process, so pace and look are put back for the
    // tests that run after this one.
    KitAppearance::shared().setMotionPace(1);
    kittest::useLook(0);
}

// The items below `from` (itself included) whose object name is `name`.
int viewsCount(QQuickItem* from, const QString& name) {
    // A null start counts as zero. Visibility is not looked at, so hidden items count too: a
    // matching item with two matching children gives 3.
    if (!from) return 0;
    int n = from->objectName() == name ? 1 : 0;
    for (QQuickItem* child : from->childItems()) n += viewsCount(child, name);
    return n;
}

TEST(ModelPageViews, AnUpdateMeterCarriesItsSentenceAsItsTooltip) {
    for (const char* meter : {"update-meter", "update-meter-short"}) {
        SCOPED_TRACE(meter);
        // Narrow enough that only the meter without byte counts fits in the second case.
        const QByteArray width = std::string(meter) == "update-meter" ? "900" : "120";
        kittest::Scene scene(QByteArray("import \"qrc:/ambermoxel/ModelPage/qml\"\nModelUpdateLine { width: ") + width +
                             "; view: ({ meter: true, text: 'A newer build is coming down', sentence: 'Updating. Quill "
                             "keeps writing meanwhile.', progress: 0.25, bytes: 4000000000, phase: 0 }) }");
        ASSERT_TRUE(scene.item()) << scene.errors.toStdString();
        // Visibility is checked as well as presence, since finding the item by name doesn't prove
        // that this width shows it.
        QQuickItem* shown = scene.find(meter);
        ASSERT_TRUE(shown && shown->isVisible());
        // The tooltip is recognised among the meter's direct children by its text. A child without
        // a `text` property reads as an empty string and doesn't match, and neither does the
        // shorter `text` of the view, which differs from the sentence.
        bool tip = false;
        for (QQuickItem* child : shown->childItems())
            tip = tip || child->property("text").toString() == "Updating. Quill keeps writing meanwhile.";
        EXPECT_TRUE(tip);
    }
}

TEST(ModelPageViews, InASettingsCardTheUpkeepIsTwoTopicGroups) {
    ASSERT_TRUE(ModelFiles::underTests());
    const std::filesystem::path blobs = ModelFiles::hub() / "models--larkspindle--topic-GGUF" / "blobs";
    std::filesystem::create_directories(blobs);
    std::ofstream(blobs / std::string(64, 'c'), std::ios::binary) << std::string(1'000'000, 'x');
    PageRig rig({});
    rig.model->finishOnboarding();
    rig.window->chooseModel();
    ModelPageModel* page = rig.window->modelPageModel();
    ASSERT_NE(page, nullptr);
    // The engine is borrowed from an item already in the rig's window, so the section is created
    // in the same QML engine as the page.
    QQmlEngine* engine = qmlEngine(rig.quick->contentItem()->childItems().value(0));
    ASSERT_NE(engine, nullptr);
    QQmlComponent component(engine);
    component.setData("import QtQuick\nimport \"qrc:/ambermoxel/ModelPage/qml\"\nModelUpkeep { topics: true; width: 600 }",
                      QUrl("qrc:/modelpage-test/Upkeep.qml"));
    std::unique_ptr<QObject> made(component.create());
    ASSERT_TRUE(made) << component.errorString().toStdString();
    auto* upkeep = qobject_cast<QQuickItem*>(made.get());
    // This sets only the visual parent. `made` still owns the item and, being declared after the
    // rig, destroys it before the window goes.
    upkeep->setParentItem(rig.quick->contentItem());
    // The test never calls findLeftovers itself, so this wait gives the section time to show its
    // leftovers before the list is read below.
    ASSERT_TRUE(eventually([&] { return find(upkeep, "free-space-topic") && find(upkeep, "free-space-topic")->isVisible(); }));
    EXPECT_TRUE(find(upkeep, "updates-topic")->isVisible());
    EXPECT_EQ(find(upkeep, "updates-topic")->property("name").toString(), "Updates");
    EXPECT_EQ(find(upkeep, "free-space-topic")->property("note").toString(),
              "Models Amber Moxel downloaded before and has no use for now. It removes one only when you say so.");
    // The groups of the other layout are still in the item tree, so they are found by name and
    // have to be hidden, not absent.
    EXPECT_FALSE(find(upkeep, "updates-group")->isVisible());
    EXPECT_FALSE(find(upkeep, "free-space-group")->isVisible());
    // One switch carries the identifier, the one on show.
    EXPECT_EQ(viewsCount(upkeep, "model-updates-automatic"), 1);
    QString rowName;
    for (const QVariant& leftover : page->leftovers())
        if (leftover.toMap().value("id").toString().startsWith("models--larkspindle--topic-GGUF/"))
            rowName = "leftover-topic-" + leftover.toMap().value("id").toString();
    QQuickItem* row = find(upkeep, rowName);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->property("title").toString(), "models--larkspindle--topic-GGUF, an earlier build");
    // The planted file has 1,000,000 bytes and reads as 1 MB, so sizes are given in decimal units.
    EXPECT_EQ(row->property("detail").toString(), "1 MB. No build of the model uses it.");
    // Remove… asks, as on the page.
    QMetaObject::invokeMethod(find(row, "leftover-remove"), "clicked");
    // The click only opens the question. The file goes when removeAsked confirms it.
    EXPECT_EQ(page->asking().value("title").toString(), "Remove models--larkspindle--topic-GGUF, an earlier build?");
    page->removeAsked();
    // An item can outlive its list entry for a moment, so the test waits until the row can no
    // longer be found.
    EXPECT_TRUE(eventually([&] { return find(upkeep, rowName) == nullptr; }));
}

}  // namespace
}  // namespace moxel

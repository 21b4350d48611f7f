// The first run without a connection, over a real app model offscreen: the built-in choice's
// download from a model hub whose name does not resolve, and from one whose port refuses. The
// download fails without waiting and without pauses, and the wizard's card, the Write tab's
// readiness line and the status panel's line all say the same failure until the user acts. A hub
// that is busy: each view tells of the retry while the download waits to try again.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>

#include "AddOns/ModelSection.h"
#include "App/AppModel.h"
#include "Home/HomePageModel.h"
#include "Kit/BrandFonts.h"
#include "Inference/RemoteSources.h"
#include "Kit/KitRegistration.h"
#include "Models/ModelDownloads.h"
#include "Models/ModelFiles.h"
#include "Onboarding/OnboardingModel.h"
#include "Panel/MenuBarPanel.h"
#include "Platform/MemoryPreferences.h"
#include "SettingsTab/CardModels.h"
#include "Shell/Composition/DesktopServices.h"
#include "Shell/MainWindow.h"
#include "support/HubStandIn.h"
#include "kit/KitScene.h"
#include "Kit/KitAppearance.h"
#include "Kit/AppImages.h"
#include "support/ImageDifference.h"
#include "support/SettledPicture.h"
#include "support/QtTestApp.h"
#include "App/AppModelOptions.h"
#include "Inference/InferenceCenter.h"

namespace fs = std::filesystem;

namespace moxel {
namespace {

// Runs the event loop until `done` holds, for at most `limit`.
bool waitFor(const std::function<bool()>& done, std::chrono::milliseconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

void prepareViews() {
    testing::qtApp();
    static bool once = [] {
        BrandFonts::registerFonts();
        Kit::registerTypes();
        return true;
    }();
    (void)once;
}

// A loopback port that is bound and never listens: connecting to it is refused.
struct RefusingPort {
    int socket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    int port = 0;
    RefusingPort() {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (socket >= 0 && ::bind(socket, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
            ::getsockname(socket, reinterpret_cast<sockaddr*>(&address), &length) == 0)
            port = ntohs(address.sin_port);
    }
    ~RefusingPort() {
        if (socket >= 0) ::close(socket);
    }
};

// A first run on the built-in model `writer`: a hub cache folder of its own (HF_HUB_CACHE, put
// back at the end), a real app model choosing the model, its main window open and the panel.
struct FirstRunDesk {
    fs::path root;
    std::string keptHub;
    bool hadHub = false;
    std::unique_ptr<AppModel> model;
    std::unique_ptr<MainWindow> window;
    std::unique_ptr<MenuBarPanel> panel;

    // `more`: further models of the catalogue, after `writer` (the stored choice).
    FirstRunDesk(const char* tag, const BuiltInModel& writer, const std::vector<BuiltInModel>& more = {}) {
        prepareViews();
        std::string pattern = (fs::temp_directory_path() / (std::string("AmberMoxel-tests-") + tag + "-XXXXXX")).string();
        if (::mkdtemp(pattern.data())) root = pattern;
        if (const char* previous = std::getenv("HF_HUB_CACHE")) {
            hadHub = true;
            keptHub = previous;
        }
        ::setenv("HF_HUB_CACHE", (root / "hub").c_str(), 1);
        auto store = std::make_shared<MemoryPreferences>();
        store->set(PreferenceValue(std::string("builtIn")), "inferenceSource");
        store->set(PreferenceValue(writer.id), "builtInModel");
        AppModelOptions options;
        options.preferences = store;
        options.runningUnderTests = true;
        options.seams.catalogue = std::vector<BuiltInModel>{writer};
        options.seams.catalogue->insert(options.seams.catalogue->end(), more.begin(), more.end());
        addDesktopServices(options);
        model = std::make_unique<AppModel>(std::move(options));
        window = std::make_unique<MainWindow>(*model);
        window->open();
        panel = std::make_unique<MenuBarPanel>(panelHostOf(*model), MenuBarPanel::Actions{});
    }
    ~FirstRunDesk() {
        panel.reset();
        window.reset();
        model.reset();
        if (hadHub) ::setenv("HF_HUB_CACHE", keptHub.c_str(), 1);
        else ::unsetenv("HF_HUB_CACHE");
        std::error_code ignored;
        if (!root.empty()) fs::remove_all(root, ignored);
    }
    OnboardingModel& wizard() { return *window->onboardingModel(); }
};

TEST(OfflineFirstRun, UnreachableHubFailsAtOnceAndEveryViewSaysSo) {
    RefusingPort refusing;
    ASSERT_GT(refusing.port, 0);
    struct Case {
        const char* name;
        std::string base;
        ModelDownloadError::Kind kind;
    };
    const Case cases[] = {
        {"name that does not resolve", "https://hub.invalid/", ModelDownloadError::Kind::hostNotFound},
        {"port that refuses", "http://127.0.0.1:" + std::to_string(refusing.port) + "/",
         ModelDownloadError::Kind::cannotConnect},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BuiltInModel writer;
        writer.id = "offline-writer";
        writer.name = "Offline Writer";
        writer.repository = "maker/offline-writer";
        writer.revision = std::string(40, '2');
        writer.file = "offline-writer.gguf";
        writer.bytes = 4096;
        writer.sha256 = std::string(64, 'b');
        writer.source = ModelSource::gateway(c.base);

        FirstRunDesk desk("offline", writer);
        auto& model = desk.model;
        auto& window = desk.window;
        auto& panel = desk.panel;
        OnboardingModel& wizard = desk.wizard();

        wizard.choose(QString::fromStdString(writer.id));
        wizard.startDownload();
        auto downloads = model->inference().downloads();
        ASSERT_TRUE(waitFor([&] { return downloads->problems().count(writer.id) > 0; }, std::chrono::seconds(30)))
            << "the download never ended";

        const std::string brief = ModelDownloadError::brief(c.kind);
        EXPECT_EQ(downloads->problems().at(writer.id), brief);
        // Each view reads the same state as soon as the failure is known.
        const QString line = QString::fromStdString(AppModel::failedLine(writer.name, brief, false));
        EXPECT_TRUE(waitFor(
            [&] {
                return window->readiness() == line && panel->statusText() == line &&
                       wizard.download().value("problem").toString() == QString::fromStdString(brief);
            },
            std::chrono::seconds(1)))
            << "Write tab: " << window->readiness().toStdString() << "\npanel: " << panel->statusText().toStdString()
            << "\nwizard: " << wizard.download().value("title").toString().toStdString();
        EXPECT_EQ(wizard.download().value("title").toString(), "Couldn\u2019t download Offline Writer");
        EXPECT_EQ(wizard.download().value("action").toString(), "Try Again");
        EXPECT_FALSE(wizard.download().value("hubNote").toString().isEmpty());
        EXPECT_EQ(model->moxelStatus(), MoxelStatus::noModel);
        EXPECT_TRUE(window->noModel()) << "the Write tab offers to choose a model";
        EXPECT_FALSE(downloads->downloading());
    }
}

// Offline, the wizard's model step in its fixed window: the failure shows whole without the
// writer scrolling, says the download never began, offers to try again and no longer says the
// download goes on; the next step opens at its top.
TEST(OfflineFirstRun, TheWizardsFailureShowsWholeAndTheNextStepOpensAtItsTop) {
    BuiltInModel writer;
    writer.id = "fold-writer";
    writer.name = "Fold Writer";
    writer.repository = "maker/fold-writer";
    writer.revision = std::string(40, '4');
    writer.file = "fold-writer.gguf";
    writer.bytes = 4096;
    writer.sha256 = std::string(64, 'd');
    writer.source = ModelSource::gateway("https://hub.invalid/");
    BuiltInModel second = writer;
    second.id = "fold-second";
    second.name = "Fold Second";
    FirstRunDesk desk("fold", writer, {second});
    desk.model->setOnboardingStep(2);
    auto* quick = qobject_cast<QQuickWindow*>(desk.window->window());
    ASSERT_TRUE(quick);
    auto find = [&](const char* name) { return kittest::Scene::find(quick->contentItem(), name); };
    ASSERT_TRUE(waitFor([&] { return find("download-action") != nullptr; }, std::chrono::seconds(5)));
    EXPECT_EQ(find("download-action")->property("text").toString(), "Download");
    QMetaObject::invokeMethod(find("download-action"), "clicked");
    auto downloads = desk.model->inference().downloads();
    ASSERT_TRUE(waitFor([&] { return downloads->problems().count(writer.id) > 0; }, std::chrono::seconds(30)));

    QQuickItem* scroll = find("step-scroll");
    ASSERT_TRUE(scroll);
    // Whole inside the scroll's view: its top and bottom edges both.
    auto inView = [&](const char* name) {
        QQuickItem* item = find(name);
        if (!item || !item->isVisible() || item->height() <= 0) return false;
        const QRectF r = item->mapRectToItem(scroll, QRectF(0, 0, item->width(), item->height()));
        return r.top() >= 0 && r.bottom() <= scroll->height();
    };
    EXPECT_TRUE(waitFor([&] { return inView("hub-note") && inView("download-action"); }, std::chrono::seconds(3)))
        << "the failure is below the fold";
    // Scrolled on, the source row stays whole at the top of the view, over the rest.
    QObject* flick = scroll->property("flickable").value<QObject*>();
    const double was = flick->property("contentY").toDouble();
    flick->setProperty("contentY", was + 60);
    kittest::settle(3);
    EXPECT_TRUE(inView("source-row")) << "the source row scrolled away under the heading";
    flick->setProperty("contentY", was);
    EXPECT_TRUE(find("hub-note")->property("text").toString().startsWith("The model hub can"));
    EXPECT_EQ(find("download-title")->property("text").toString(), "Couldn\u2019t download Fold Writer");
    EXPECT_EQ(find("download-action")->property("text").toString(), "Try Again");
    EXPECT_FALSE(find("model-note")->isVisible()) << find("model-note")->property("text").toString().toStdString();
    EXPECT_EQ(desk.model->readiness(),
              AppModel::failedLine(writer.name, ModelDownloadError::brief(ModelDownloadError::Kind::hostNotFound), false));

    desk.wizard().forward();
    ASSERT_TRUE(waitFor([&] { return find("access-step") != nullptr; }, std::chrono::seconds(5)));
    kittest::settle(5);
    EXPECT_EQ(scroll->property("flickable").value<QObject*>()->property("contentY").toDouble(), 0.0)
        << "the access step opens scrolled";
}

// The wizard's fixed window, as a new user meets it: on the model step, with the failure shown
// and the step scrolled to its end, nothing of the step is drawn over the page's heading and its
// mascot (the card above the scroll looks as it did unscrolled), and the source row stays whole
// below the heading; on the access step the privacy note stands whole above the controls with
// nothing left below it to scroll to (the step's picture is among the wizard's reviewed ones). The
// scrolled step's picture, light, against the reviewed one.
TEST(OfflineFirstRun, TheScrolledModelStepStaysBelowItsHeadingAndTheAccessNoteIsWhole) {
    const DesktopLook was = KitAppearance::shared().desktop();
    DesktopLook look;
    look.reduceMotion = true;  // still pictures: nothing caught half-way
    KitAppearance::shared().setDesktop(look);
    AppImages& images = AppImages::shared();
    const auto lookUp = images.lookUp;
    images.lookUp = [](const std::string&, int side) { return AppImages::fromDesktop("", side); };
    // The shipped writing models, from a hub that cannot be reached.
    std::optional<BuiltInModel> writer, second;
    for (const BuiltInModel& row : BuiltInModel::catalog()) {
        if (row.purpose != BuiltInModel::Purpose::writing) continue;
        (writer ? second : writer) = row;
    }
    ASSERT_TRUE(writer && second);
    writer->source = second->source = ModelSource::gateway("https://hub.invalid/");
    FirstRunDesk desk("scrolled", *writer, {*second});
    desk.model->setOnboardingStep(2);
    auto* quick = qobject_cast<QQuickWindow*>(desk.window->window());
    ASSERT_TRUE(quick);
    auto find = [&](const char* name) { return kittest::Scene::find(quick->contentItem(), name); };
    ASSERT_TRUE(waitFor([&] { return find("download-action") != nullptr; }, std::chrono::seconds(5)));
    QQuickItem* scroll = find("step-scroll");
    ASSERT_TRUE(scroll);
    QObject* flick = scroll->property("flickable").value<QObject*>();
    ASSERT_TRUE(flick);
    const QImage unscrolled = testing::settledPicture(quick);
    QMetaObject::invokeMethod(find("download-action"), "clicked");
    ASSERT_TRUE(waitFor([&] { return find("hub-note") && find("hub-note")->isVisible(); }, std::chrono::seconds(30)))
        << "no failure showed";
    testing::settledPicture(quick);
    const double end = flick->property("contentHeight").toDouble() - flick->property("height").toDouble();
    ASSERT_GT(end, 0) << "the failed step fits unscrolled: nothing to check";
    flick->setProperty("contentY", end);
    const QImage scrolled = testing::settledPicture(quick);

    // The page card above the scroll: the heading and the mascot, as they were.
    const QRectF view = scroll->mapRectToScene(QRectF(0, 0, scroll->width(), scroll->height()));
    QQuickItem* card = find("page-card");
    ASSERT_TRUE(card);
    const QRectF page = card->mapRectToScene(QRectF(0, 0, card->width(), card->height()));
    const QRect above = QRectF(page.left() + 1, page.top() + 1, page.width() - 2, view.top() - page.top() - 1)
                            .toAlignedRect()
                            .intersected(QRect(QPoint(0, 0), unscrolled.size()));
    ASSERT_FALSE(above.isEmpty());
    EXPECT_LE(testing::differing(scrolled.copy(above), unscrolled.copy(above), 24), 0.0)
        << "the scrolled step is drawn over the heading";
    QQuickItem* row = find("source-row");
    ASSERT_TRUE(row);
    const QRectF r = row->mapRectToScene(QRectF(0, 0, row->width(), row->height()));
    EXPECT_GE(r.top(), view.top() - 0.5) << "the source row went up under the heading";
    EXPECT_LE(r.bottom(), view.bottom());
    EXPECT_TRUE(testing::looksAsReviewed(scrolled, QString(MOXEL_FIRSTRUN_REFERENCES) + "/model-failed-scrolled-light.png"));

    // The access step: the privacy note whole in the view, and nothing more below it.
    desk.model->setOnboardingStep(3);
    ASSERT_TRUE(waitFor([&] { return find("access-step") != nullptr; }, std::chrono::seconds(5)));
    testing::settledPicture(quick);
    QQuickItem* note = find("permission-privacy-note");
    ASSERT_TRUE(note && note->isVisible());
    const QRectF n = note->mapRectToItem(scroll, QRectF(0, 0, note->width(), note->height()));
    EXPECT_GE(n.top(), 0);
    EXPECT_LE(n.bottom(), scroll->height()) << "the privacy note is cut at the foot of the view";
    EXPECT_FALSE(scroll->property("moreBelow").toBool()) << "the access step scrolls at the wizard's size";
    images.lookUp = lookUp;
    KitAppearance::shared().setDesktop(was);
}

// The wizard picks the second model while the stored choice is the first; its download fails
// offline. No view then says a model is in use or names the model the writer did not pick.
TEST(OfflineFirstRun, WithNoModelNoViewSaysOneIsInUse) {
    auto offline = [](const std::string& id, const std::string& name) {
        BuiltInModel m;
        m.id = id;
        m.name = name;
        m.repository = "maker/" + id;
        m.revision = std::string(40, '3');
        m.file = id + ".gguf";
        m.bytes = 4096;
        m.sha256 = std::string(64, 'c');
        m.source = ModelSource::gateway("https://hub.invalid/");
        return m;
    };
    const BuiltInModel small = offline("offline-small", "Offline Small");
    const BuiltInModel pro = offline("offline-pro", "Offline Pro");
    FirstRunDesk desk("nomodel", small, {pro});
    auto& model = desk.model;
    OnboardingModel& wizard = desk.wizard();
    HomePageModel home(*model);
    ModelSection section(*model);
    ModelCardModel modelCard(*model);
    StatusCardModel statusCard(*model);
    auto noneInUse = [&](const char* when) {
        SCOPED_TRACE(when);
        EXPECT_FALSE(model->modelInUse());
        EXPECT_EQ(home.privacy(), "") << "Home says where text goes though nothing writes";
        for (const QVariant& card : section.cards())
            EXPECT_FALSE(card.toMap().value("active").toBool()) << card.toMap().value("name").toString().toStdString();
        EXPECT_EQ(statusCard.modelName(), "No model in use");
        EXPECT_EQ(modelCard.title(), "No model is writing");
    };
    noneInUse("nothing chosen yet");

    wizard.choose(QString::fromStdString(pro.id));
    wizard.startDownload();
    auto downloads = model->inference().downloads();
    ASSERT_TRUE(waitFor([&] { return downloads->problems().count(pro.id) > 0; }, std::chrono::seconds(30)))
        << "the download never ended";
    noneInUse("the download failed");
    // Every view names the model the writer picked, not the stored default.
    EXPECT_EQ(model->inference().builtInModelID(), pro.id);
    EXPECT_EQ(modelCard.summary(), "Offline Pro isn\u2019t downloaded");
    EXPECT_EQ(model->readiness(), AppModel::failedLine(pro.name, downloads->problems().at(pro.id), false));
    EXPECT_EQ(model->preferences().string("builtInModel").value_or(""), pro.id);
}

TEST(OfflineFirstRun, ABusyHubsRetriesShowInEveryViewUntilBytesArrive) {
    test::HubStandIn gateway;
    const test::HubFile content = test::HubFile::generated(200'000, 5);
    BuiltInModel writer;
    writer.id = "busy-writer";
    writer.name = "Busy Writer";
    writer.repository = "maker/busy-writer";
    writer.sha256 = content.sha256();
    writer.revision = writer.sha256.substr(0, 40);
    writer.file = "busy-writer.gguf";
    writer.bytes = content.size();
    writer.source = ModelSource::gateway(gateway.url("/gw/"));
    const std::string path = "/gw/m/" + writer.sha256 + "/" + writer.file;
    auto gate = std::make_shared<test::Gate>();
    gateway.serve(path, content, {.holdAfter = 1000, .gate = gate});
    gateway.once(path, {.status = 503});

    auto desk = std::make_unique<FirstRunDesk>("busy", writer);
    auto& model = desk->model;
    auto& window = desk->window;
    auto& panel = desk->panel;
    OnboardingModel& wizard = desk->wizard();

    wizard.choose(QString::fromStdString(writer.id));
    wizard.startDownload();
    auto downloads = model->inference().downloads();
    ASSERT_TRUE(waitFor([&] { return downloads->retry().has_value(); }, std::chrono::seconds(20)))
        << "no retry was told";
    EXPECT_EQ(downloads->retry()->cause, "The server is busy");
    const QString line = QString::fromUtf8("Downloading Busy Writer: the server is busy; trying again (2 of 5)\u2026");
    const QString note = QString::fromUtf8("The server is busy; trying again (2 of 5)\u2026");
    EXPECT_TRUE(waitFor(
        [&] {
            return window->readiness() == line && panel->statusText() == line &&
                   wizard.download().value("note").toString() == note;
        },
        std::chrono::seconds(1)))
        << "Write tab: " << window->readiness().toStdString() << "\npanel: " << panel->statusText().toStdString()
        << "\nwizard: " << wizard.download().value("note").toString().toStdString();
    EXPECT_EQ(model->moxelStatus(), MoxelStatus::downloading);

    // The next try brings bytes: the retry is over and every view says the download goes on.
    ASSERT_TRUE(gate->waitUntilReached(1, std::chrono::seconds(20)));
    EXPECT_TRUE(waitFor([&] { return !downloads->retry().has_value(); }, std::chrono::seconds(5)));
    EXPECT_TRUE(waitFor(
        [&] {
            return window->readiness() == "Downloading Busy Writer\u2026" && panel->statusText() == window->readiness() &&
                   wizard.download().value("note").toString().isEmpty();
        },
        std::chrono::seconds(1)))
        << window->readiness().toStdString();

    desk.reset();  // the download is cancelled before the held bytes go
    gate->open();
}

TEST(OfflineFirstRun, OllamaChoiceWithNothingListeningAnswersAtOnce) {
    prepareViews();
    RefusingPort refusing;
    ASSERT_GT(refusing.port, 0);
    auto store = std::make_shared<MemoryPreferences>();
    store->set(PreferenceValue("http://127.0.0.1:" + std::to_string(refusing.port)), "ollamaAddress");
    AppModelOptions options;
    options.preferences = store;
    options.runningUnderTests = true;
    addDesktopServices(options);
    auto model = std::make_unique<AppModel>(std::move(options));
    auto window = std::make_unique<MainWindow>(*model);
    window->open();
    OnboardingModel& wizard = *window->onboardingModel();
    RemoteSources& remote = model->inference().remoteSources();

    wizard.setSourceChoice("ollama");
    const std::string refused = "Open Ollama on this computer, check the address, then try again.";
    EXPECT_TRUE(waitFor([&] { return remote.ollamaStatus() == refused; }, std::chrono::seconds(5)))
        << "the card says \"" << remote.ollamaStatus() << "\"";
    EXPECT_FALSE(remote.ollamaConnecting());
    EXPECT_FALSE(remote.ollamaConnected());
    window.reset();
    model.reset();
}

TEST(OfflineFirstRun, FailedLineNamesTheModelAndTheReason) {
    // Part of the file came: it didn't finish; nothing came: it couldn't be downloaded.
    EXPECT_EQ(AppModel::failedLine("Quenta", "Can\u2019t find the download server", true),
              "Quenta didn\u2019t finish downloading: can\u2019t find the download server");
    EXPECT_EQ(AppModel::failedLine("Quenta", "", true), "Quenta didn\u2019t finish downloading");
    EXPECT_EQ(AppModel::failedLine("Quenta", "Can\u2019t find the download server", false),
              "Couldn\u2019t download Quenta: can\u2019t find the download server");
    EXPECT_EQ(AppModel::failedLine("Quenta", "", false), "Couldn\u2019t download Quenta");
}

}  // namespace
}  // namespace moxel

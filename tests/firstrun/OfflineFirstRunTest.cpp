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

#include "App/AppModel.h"
#include "Kit/BrandFonts.h"
#include "Inference/RemoteSources.h"
#include "Kit/KitRegistration.h"
#include "Models/ModelDownloads.h"
#include "Models/ModelFiles.h"
#include "Onboarding/OnboardingModel.h"
#include "Panel/MenuBarPanel.h"
#include "Platform/MemoryPreferences.h"
#include "Shell/Composition/DesktopServices.h"
#include "Shell/MainWindow.h"
#include "support/HubStandIn.h"
#include "support/QtTestApp.h"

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

    FirstRunDesk(const char* tag, const BuiltInModel& writer) {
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
        const QString line = QString::fromStdString(AppModel::failedLine(writer.name, brief));
        EXPECT_TRUE(waitFor(
            [&] {
                return window->readiness() == line && panel->statusText() == line &&
                       wizard.download().value("problem").toString() == QString::fromStdString(brief);
            },
            std::chrono::seconds(1)))
            << "Write tab: " << window->readiness().toStdString() << "\npanel: " << panel->statusText().toStdString()
            << "\nwizard: " << wizard.download().value("title").toString().toStdString();
        EXPECT_EQ(wizard.download().value("title").toString(), "Offline Writer didn\u2019t finish downloading");
        EXPECT_FALSE(wizard.download().value("hubNote").toString().isEmpty());
        EXPECT_EQ(model->moxelStatus(), MoxelStatus::noModel);
        EXPECT_TRUE(window->noModel()) << "the Write tab offers to choose a model";
        EXPECT_FALSE(downloads->downloading());
    }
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
    EXPECT_EQ(AppModel::failedLine("Quenta", "Can\u2019t find the download server"),
              "Quenta didn\u2019t finish downloading: can\u2019t find the download server");
    EXPECT_EQ(AppModel::failedLine("Quenta", ""), "Quenta didn\u2019t finish downloading");
}

}  // namespace
}  // namespace moxel

// The live results of an extension's page over the real app model, its store, the real
// JavaScriptCore scripts and the main window's own registration: recipes are run on their
// examples after the pause on the app's clock and published together; a command that throws
// shows its failure; one that loops is stopped at its limit and the others still answer; a
// package that uses the network waits until the user asks.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QQuickItem>
#include <QQuickWindow>
#include <atomic>
#include <chrono>
#include <fstream>
#include <set>
#include <thread>

#include "ExtensionPage/ExtensionSamples.h"
#include "App/AppModel.h"
#include "AppState/ExtensionPages.h"
#include "ExtensionStore/Consent.h"
#include "ExtensionStore/ExtensionServices.h"
#include "ExtensionStore/ExtensionStore.h"
#include "Extensions/ExtensionScript.h"
#include "Platform/Clock.h"
#include "Platform/MemoryPreferences.h"
#include "Routes/RouteTable.h"
#include "Shell/Composition/DesktopServices.h"
#include "Shell/MainWindow.h"
#include "kit/KitScene.h"
#include "library/StoreFixtures.h"
#include "App/AppModelOptions.h"
#include "Inference/InferenceCenter.h"

namespace moxel {
namespace {

using namespace std::chrono_literals;

const std::string shout = R"(commands: {
    shout: { title: 'Shout', nameFrom: 'names', usage: '<words>', examples: ['hi', 'there'],
        run: function (ctx) { return ctx.args.toUpperCase(); } },
    broken: { title: 'Broken', nameFrom: 'broken', examples: ['x'],
        run: function () { throw new Error('Broken on purpose.'); } },
    spin: { title: 'Spin', nameFrom: 'spin', examples: ['y'], run: function () { moxel.loading(true); while (true) {} } },
    plain: { title: 'Plain', examples: ['z'], run: function () { return 'fixed'; } },
    quiet: { title: 'Quiet', nameFrom: 'quiet', examples: ['q'], run: function () { return ''; } }
}, settings: [{ id: 'names', title: 'Names', type: 'text', value: '/yell' },
              { id: 'broken', title: 'B', type: 'text', value: '' },
              { id: 'spin', title: 'S', type: 'text', value: '' },
              { id: 'quiet', title: 'Q', type: 'text', value: '' }])";

const std::string fetching = R"(network: true, commands: {
    look: { title: 'Look', nameFrom: 'names', examples: ['a'], run: function (ctx) { return 'seen ' + ctx.args; } }
}, settings: [{ id: 'names', title: 'Names', type: 'text', value: '' }])";

// A command that answers with the language it was run in, on an example in another language.
const std::string speaking = R"(commands: {
    speak: { title: 'Speak', nameFrom: 'names',
        examples: ['Bonjour à tous, nous sommes très heureux de vous voir dans notre maison.'],
        run: function (ctx) { return ctx.language; } }
}, settings: [{ id: 'names', title: 'Names', type: 'text', value: '' }])";

}  // namespace

void PrintTo(const ExtensionSamples::Sample& sample, std::ostream* out) {
    *out << '"' << sample.text << '"' << (sample.failed ? " failed" : "");
}
void PrintTo(const ExtensionSamples::Recipe& recipe, std::ostream* out) {
    *out << recipe.command << " /" << recipe.name << " " << recipe.example;
}

namespace {

bool samplesEventually(const std::function<bool()>& check) {
    const auto deadline = std::chrono::steady_clock::now() + 20s;
    while (!check()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        std::this_thread::sleep_for(5ms);
    }
    return true;
}

struct SamplesRig {
    test::TemporaryFolder storage;
    std::shared_ptr<MemoryPreferences> store = std::make_shared<MemoryPreferences>();
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
    std::unique_ptr<AppModel> model;
    std::unique_ptr<MainWindow> window;
    QQuickWindow* quick = nullptr;
    std::atomic<bool> looping{false};

    SamplesRig() {
        kittest::kitApp();
        std::filesystem::create_directories(storage.path() / "Extensions");
        std::ofstream(storage.path() / "Extensions" / "test.shout.js", std::ios::binary)
            << test::script("test.shout", "1.0.0", shout);
        std::ofstream(storage.path() / "Extensions" / "test.fetch.js", std::ios::binary)
            << test::script("test.fetch", "1.0.0", fetching);
        std::ofstream(storage.path() / "Extensions" / "test.speak.js", std::ios::binary)
            << test::script("test.speak", "1.0.0", speaking);
        store->set(PreferenceValue(true), "onboardingComplete");
        store->set(PreferenceValue(std::string("addOns")), "mainTab");
        AppModelOptions options;
        options.preferences = store;
        options.runningUnderTests = true;
        options.continuousClock = clock;
        options.seams.storageRoot = storage.path();
        options.seams.askConsent = [](const Consent&, std::function<void(bool)> answer) { answer(true); };
        addDesktopServices(options);
        model = std::make_unique<AppModel>(std::move(options));
        bool loaded = false;
        model->extensions().start([&] { loaded = true; });
        samplesEventually([&] { return loaded; });
        model->extensions().store().scripts().at("test.shout")->setOnLoading([this](bool on) {
            if (on) looping = true;
        });
        window = std::make_unique<MainWindow>(*model);
        window->open();
        quick = qobject_cast<QQuickWindow*>(window->window());
        quick->resize(1100, 760);
        kittest::settle(10);
    }
    ~SamplesRig() {
        // A run started last may still be in the looping command: its limit passes meanwhile.
        std::atomic<bool> done{false};
        std::thread ticking([&] {
            while (!done) {
                clock->advance(1s);
                std::this_thread::sleep_for(10ms);
            }
        });
        window.reset();
        model->inference().stop();
        model->extensions().stop();
        model.reset();
        done = true;
        ticking.join();
    }
    // The page's samples as the main window's registration makes them.
    ExtensionSamples& samples() const { return *window->routes()->model<ExtensionSamples>("extensionSamples"); }
    QQuickItem* item(const QString& name) const { return kittest::Scene::find(quick->contentItem(), name); }
    QString text(const QString& under, const QString& name) const {
        QQuickItem* top = item(under);
        QQuickItem* found = top ? kittest::Scene::find(top, name) : nullptr;
        return found ? found->property("text").toString() : QString();
    }
    void open(const std::string& id) {
        ExtensionPages::of(*model).setPageShown(id);
    }
    // Lets the run's pause pass on the app's clock. Other threads sleep on the same clock, so
    // the clock moves on in small steps until the run answers rather than on a count of sleepers.
    void pause(const std::function<bool()>& until) {
        const auto deadline = std::chrono::steady_clock::now() + 20s;
        while (!until() && std::chrono::steady_clock::now() < deadline) {
            clock->advance(120ms);
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            std::this_thread::sleep_for(10ms);
        }
    }
    // The pause, then the looping command's limit, on the app's clock.
    void runThrough() {
        looping = false;
        pause([&] { return looping.load(); });
        ASSERT_TRUE(looping.load()) << "the looping command never started";
        clock->advance(5s);
        // A run that had not yet reached its limit's wait when the clock moved is let through too.
        const auto deadline = std::chrono::steady_clock::now() + 20s;
        while (samples().results().empty()) {
            if (std::chrono::steady_clock::now() > deadline) break;
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            std::this_thread::sleep_for(20ms);
            clock->advance(1s);
        }
    }
};

ExtensionSamples::Sample at(const ExtensionSamples& samples, const std::string& command, const std::string& example) {
    auto found = samples.results().find(ExtensionSamples::key(command, example));
    return found == samples.results().end() ? ExtensionSamples::Sample{"<none>", true} : found->second;
}

TEST(ExtensionSamples, RecipesComeFromRenamableCommandsWithTheirExamples) {
    SamplesRig rig;
    const auto& installed = rig.model->extensions().store().installed();
    auto package = std::find_if(installed.begin(), installed.end(), [](const auto& p) { return p.id == "test.shout"; });
    ASSERT_NE(package, installed.end());
    auto values = rig.model->extensions().store().values(*package);
    // In the package's order of commands.
    const std::vector<ExtensionSamples::Recipe> expected{
        {"broken", "broken", "x"}, {"quiet", "quiet", "q"}, {"shout", "yell", "hi"}, {"shout", "yell", "there"},
        {"spin", "spin", "y"}};
    EXPECT_EQ(ExtensionSamples::recipes(*package, values), expected) << "a fixed name gives no recipe";
    EXPECT_EQ(ExtensionSamples::key("shout", "hi"), std::string("shout\0hi", 8));
}

TEST(ExtensionSamples, APageRunsItsRecipesAndShowsFailuresAndStopsALoop) {
    SamplesRig rig;
    auto& samples = rig.samples();
    std::set<size_t> sizes;  // the size of the results at every change
    QObject::connect(&samples, &ExtensionSamples::changed, [&] { sizes.insert(samples.results().size()); });
    rig.open("test.shout");
    EXPECT_TRUE(samples.results().empty());
    // The looping command holds the run until its limit passes on the same clock.
    rig.runThrough();
    ASSERT_TRUE(samplesEventually([&] { return !samples.results().empty(); }));
    EXPECT_EQ(sizes, (std::set<size_t>{0, 5})) << "all results at once";
    EXPECT_EQ(at(samples, "shout", "hi"), (ExtensionSamples::Sample{"HI", false}));
    EXPECT_EQ(at(samples, "shout", "there"), (ExtensionSamples::Sample{"THERE", false}));
    EXPECT_EQ(at(samples, "broken", "x"), (ExtensionSamples::Sample{"/broken: Broken on purpose.", true}));
    EXPECT_TRUE(at(samples, "spin", "y").failed);
    EXPECT_NE(at(samples, "spin", "y").text, "<none>");
    EXPECT_TRUE(at(samples, "quiet", "q").failed) << "nothing is a failure";
    EXPECT_EQ(samples.results().size(), 5u);

    const auto rows = samples.recipeRows();
    ASSERT_EQ(rows.size(), 5);
    EXPECT_EQ(rows[2].toMap()["name"].toString(), "yell");
    EXPECT_EQ(rows[2].toMap()["text"].toString(), "HI");
    EXPECT_TRUE(rows[0].toMap()["failed"].toBool());
    const auto strip = samples.strip();
    EXPECT_TRUE(strip["shown"].toBool());
    EXPECT_EQ(strip["name"].toString(), "broken") << "the first recipe's";
    EXPECT_FALSE(strip["hasUsage"].toBool());
}

// A sample runs as the user would run it: in the language the user writes in, not in the
// language its example happens to be written in.
TEST(ExtensionSamples, SamplesRunInTheWritingLanguage) {
    SamplesRig rig;
    auto& samples = rig.samples();
    const std::string example =
        "Bonjour \u00E0 tous, nous sommes tr\u00E8s heureux de vous voir dans notre maison.";
    const auto& store = rig.model->extensions().store();
    ASSERT_TRUE(std::any_of(store.installed().begin(), store.installed().end(),
                            [](const auto& p) { return p.id == "test.speak"; }));
    ASSERT_FALSE(store.disabled().contains("test.speak"));
    ASSERT_TRUE(store.scripts().contains("test.speak"));
    rig.open("test.speak");
    rig.pause([&] { return !samples.results().empty(); });
    ASSERT_FALSE(samples.results().empty());
    const auto sample = at(samples, "speak", example);
    EXPECT_FALSE(sample.failed) << sample.text;
    const std::string writing = rig.model->writingLanguage();
    EXPECT_EQ(sample.text.substr(0, writing.size()), writing) << sample.text;
    EXPECT_NE(sample.text.substr(0, 2), "fr") << "the example's own language";
}

TEST(ExtensionSamples, APackageThatUsesTheNetworkRunsOnlyWhenAsked) {
    SamplesRig rig;
    auto& samples = rig.samples();
    // Switched on, the network granted.
    auto& store = rig.model->extensions().store();
    store.toggle("test.fetch");
    ASSERT_TRUE(samplesEventually([&] { return !store.disabled().contains("test.fetch"); }));
    rig.open("test.fetch");
    EXPECT_TRUE(samples.waiting());
    rig.clock->advance(1s);
    kittest::settle(10);
    EXPECT_TRUE(samples.results().empty()) << "no run starts when the page opens";
    EXPECT_EQ(samples.recipeRows().size(), 1);

    samples.again();
    EXPECT_FALSE(samples.waiting());
    rig.pause([&] { return !samples.results().empty(); });
    ASSERT_FALSE(samples.results().empty());
    EXPECT_EQ(at(samples, "look", "a"), (ExtensionSamples::Sample{"seen a", false}));

    // Closing the page forgets its results; reopening waits to be asked again.
    rig.open("test.shout");
    ExtensionPages::of(*rig.model).setPageShown(std::nullopt);
    EXPECT_TRUE(samples.results().empty());
    EXPECT_EQ(samples.generation(), 0);
    rig.open("test.fetch");
    EXPECT_TRUE(samples.waiting());
}

}  // namespace
}  // namespace moxel

namespace moxel {
namespace {

// The page itself: a card per recipe with its result once the run is in, the steps strip with
// the first recipe's name and usage, its button running the examples again; no QML warnings.
// A result's surface grows with its lines up to four; a longer result keeps the four-line height
// and shows no more than fits.
TEST(ExtensionSamplesView, AResultSurfaceStopsGrowingAtFourLines) {
    std::vector<double> heights;
    for (int lines : {1, 3, 4, 5, 9}) {
        QStringList text;
        for (int i = 0; i < lines; ++i) text << QString("line %1").arg(i + 1);
        kittest::Scene scene("import \"qrc:/ambermoxel/ExtensionPage/qml\"\n"
                             "ResultSurface { width: 400; known: true; result: \"" + text.join("\\n").toUtf8() + "\" }");
        ASSERT_TRUE(scene.item()) << scene.errors.toStdString();
        const double height = scene.item()->implicitHeight();
        QQuickItem* frame = scene.find("result-frame");
        ASSERT_TRUE(frame);
        EXPECT_LE(frame->height(), height) << lines << " lines";
        heights.push_back(height);
    }
    EXPECT_LT(heights[0], heights[1]);
    EXPECT_LT(heights[1], heights[2]);
    EXPECT_EQ(heights[2], heights[3]);
    EXPECT_EQ(heights[2], heights[4]);
}

// The usage step keeps within the strip: a short usage stays on one line, a long one wraps and
// the strip grows to hold it.
TEST(ExtensionSamplesView, TheUsageStepWrapsWithinTheStrip) {
    struct Case {
        const char* usage;
        bool wraps;
    };
    const Case cases[] = {{"tone", false},
                          {"a tone such as formal, friendly, brief, warm, plain or cheerful, and a length", true}};
    for (const Case& c : cases) {
        kittest::Scene scene(QByteArray("import \"qrc:/ambermoxel/ExtensionPage/qml\"\n"
                                        "StepsStrip { width: 420; name: \"tone\"; hasUsage: true; key: \"Tab\"; usage: \"") +
                             c.usage + "\" }");
        ASSERT_TRUE(scene.item()) << scene.errors.toStdString();
        QQuickItem* strip = scene.item();
        strip->setHeight(strip->implicitHeight());
        kittest::settle(2);
        // The usage is the last piece of its step.
        QQuickItem* add = scene.find("step-add");
        ASSERT_TRUE(add && !add->childItems().isEmpty());
        QQuickItem* usage = add->childItems().last();
        const QRectF box = usage->mapRectToItem(strip, QRectF(0, 0, usage->width(), usage->height()));
        EXPECT_LE(box.right(), strip->width() - 14 - 26) << c.usage << ": it runs under the button or past the edge";
        EXPECT_LE(box.bottom(), strip->height()) << c.usage;
        EXPECT_EQ(usage->property("lineCount").toInt() > 1, c.wraps) << c.usage;
    }
}

TEST(ExtensionSamplesView, ThePageShowsItsRecipeCardsAndRunsThemAgain) {
    kittest::Messages messages;
    {
        SamplesRig rig;
        rig.open("test.shout");
        ASSERT_TRUE(samplesEventually([&] { return rig.item("recipe-4") != nullptr; }));
        EXPECT_EQ(rig.text("recipe-2", "result-text"), "\u2026") << "pending";
        rig.runThrough();
        ASSERT_TRUE(samplesEventually([&] { return rig.text("recipe-2", "result-text") == "HI"; }));
        EXPECT_EQ(rig.text("recipe-0", "result-text"), QString::fromUtf8("Doesn\u2019t work with these options"));
        QQuickItem* card = rig.item("recipe-3");
        ASSERT_TRUE(card);
        EXPECT_EQ(card->property("pillName").toString(), "yell there");
        QQuickItem* strip = rig.item("extension-steps");
        ASSERT_TRUE(strip && strip->isVisible());
        EXPECT_EQ(strip->property("name").toString(), "broken");
        QQuickItem* add = rig.item("step-add");
        ASSERT_TRUE(add);
        EXPECT_FALSE(add->isVisible()) << "a command without usage: two steps";

        const int before = rig.samples().generation();
        QQuickItem* again = rig.item("steps-again");
        ASSERT_TRUE(again);
        QMetaObject::invokeMethod(again, "clicked");
        EXPECT_EQ(rig.samples().generation(), before + 1);
        rig.runThrough();  // the looping command ran again
        kittest::settle(5);
        EXPECT_EQ(rig.text("recipe-2", "result-text"), "HI");
    }
    QStringList views;
    for (const QString& m : messages.all())
        if (m.contains("/ExtensionPage/") || m.contains("/AddOns/")) views << m;
    EXPECT_TRUE(views.isEmpty()) << views.join("\n").toStdString();
}

}  // namespace
}  // namespace moxel

// The program's own writing checker, as shipped in its resources: found by the extension store at
// start, it brings the Spelling & Grammar section, and its options decide what the Write tab's
// scratchpad marks and fixes, over the real app model, main window and spell checkers.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QKeyEvent>
#include <QQuickItem>
#include <QQuickWindow>
#include <chrono>
#include <filesystem>
#include <functional>
#include <set>
#include <thread>

#include "App/AppModel.h"
#include "AppState/Destination.h"
#include "ExtensionStore/ExtensionServices.h"
#include "ExtensionStore/ExtensionStore.h"
#include "Inference/InferenceCenter.h"
#include "Platform/MemoryPreferences.h"
#include "Platform/Platform.h"
#include "Platform/SpellChecking.h"
#include "Routes/RouteTable.h"
#include "SettingsTab/SettingsPageModel.h"
#include "SettingsTab/SpellingCardModel.h"
#include "Shell/Composition/DesktopServices.h"
#include "Shell/MainWindow.h"
#include "Write/PracticeTextView.h"
#include "kit/KitScene.h"
#include "App/AppModelOptions.h"

namespace moxel {
namespace {

bool checkerEventually(const std::function<bool()>& check, std::chrono::milliseconds limit = std::chrono::seconds(20)) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!check()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

const char* const checkerSample = "Thanks for teh update. I has sent the rest.";

// A fresh start: the real app model with the program's own resources, its extension store loaded
// from a storage folder of the test's, the main window open on the Write tab.
struct CheckerRig {
    std::filesystem::path home;
    std::shared_ptr<MemoryPreferences> store = std::make_shared<MemoryPreferences>();
    std::unique_ptr<AppModel> model;
    std::unique_ptr<MainWindow> window;
    QQuickWindow* quick = nullptr;
    bool loaded = false;

    CheckerRig() {
        kittest::kitApp();
        static int made = 0;
        home = std::filesystem::path(::testing::TempDir()) /
               ("writing-checker-" + std::to_string(::getpid()) + "-" + std::to_string(made++));
        std::filesystem::create_directories(home);
        store->set(PreferenceValue(true), "onboardingComplete");
        store->set(PreferenceValue(std::string("write")), "mainTab");
        AppModelOptions options;
        options.preferences = store;
        options.runningUnderTests = true;
        options.seams.storageRoot = home / "support";
        addDesktopServices(options);
        model = std::make_unique<AppModel>(std::move(options));
        window = std::make_unique<MainWindow>(*model);
        window->open();
        quick = qobject_cast<QQuickWindow*>(window->window());
        page().setSettle(0);
        model->extensions().start([this] { loaded = true; });
        checkerEventually([&] { return loaded; });
    }
    ~CheckerRig() {
        model->inference().stop();
        model->extensions().stop();
        window.reset();
        model.reset();
        std::error_code ignored;
        std::filesystem::remove_all(home, ignored);
    }
    SettingsPageModel& page() { return *window->routes()->model<SettingsPageModel>("settingsPage"); }
    // The Spelling & Grammar card's model, made with the Settings tab.
    SpellingCardModel& card() {
        if (!window->routes()->model<SpellingCardModel>("spellingCard")) {
            const MainTab tab = model->tab();
            show(MainTab::settings, SettingsSection::spelling);
            checkerEventually([&] { return window->routes()->model<SpellingCardModel>("spellingCard") != nullptr; });
            show(tab);
        }
        return *window->routes()->model<SpellingCardModel>("spellingCard");
    }
    QQuickItem* item(const QString& name) { return quick ? kittest::Scene::find(quick->contentItem(), name) : nullptr; }
    void show(MainTab tab, std::optional<SettingsSection> section = std::nullopt) {
        model->show(Destination{tab, section, {}, {}});
        kittest::settle(10);
    }
    PracticeTextView* scratchpad() { return qobject_cast<PracticeTextView*>(item("practice-view")); }
    // The scratchpad's marks once the findings of its text are in: (kind, start) in order.
    std::vector<std::pair<InlineFinding::Kind, int64_t>> marks() {
        std::vector<std::pair<InlineFinding::Kind, int64_t>> out;
        PracticeTextView* view = scratchpad();
        if (!view) return out;
        for (const auto& f : view->shownFindings()) out.push_back({f.kind, f.lower});
        return out;
    }
    // Puts the text in the scratchpad as a paste does and waits for its marks.
    void paste(const QString& text) {
        QQuickItem* editor = item("scratchpad");
        QMetaObject::invokeMethod(editor, "selectAll");
        QMetaObject::invokeMethod(editor, "remove", Q_ARG(int, 0), Q_ARG(int, editor->property("length").toInt()));
        QMetaObject::invokeMethod(editor, "insert", Q_ARG(int, 0), Q_ARG(QString, text));
        checkerEventually([&] { return !scratchpad()->findingsPending(); }, std::chrono::seconds(5));
    }
};

// The grammar checker loads its dictionary on its first use; a test waits for it once, so that
// the one-second limit of a check is not spent on loading.
bool grammarReady() {
    auto spelling = Platform::spelling();
    if (!spelling) return false;
    return checkerEventually(
        [&] {
            auto found = spelling->grammar(checkerSample);
            return found && !found->empty();
        },
        std::chrono::seconds(30));
}

TEST(WritingChecker, AFreshStartListsSpellingAndGrammarWithItsSampleMarked) {
    CheckerRig rig;
    ASSERT_TRUE(rig.loaded);
    const auto checker = rig.model->extensions().store().writingChecker();
    ASSERT_TRUE(checker);
    EXPECT_EQ(checker->id, "moxel.checker");
    using enum SettingsSection;
    ASSERT_TRUE(checkerEventually([&] {
        return rig.page().sections() == std::vector<SettingsSection>{status, suggestions, spelling, model, keyboard,
                                                                     apps, privacy, appIcon, general, about};
    }));
    rig.show(MainTab::settings, spelling);
    ASSERT_TRUE(checkerEventually([&] { return rig.item("spelling-sample") != nullptr; }));
    // As shipped: typos fixed, spelling and grammar marked: "teh" and "has".
    EXPECT_EQ(rig.card().summary(), QString::fromUtf8("Fixes typos \u00B7 marks spelling and grammar"));
    const QVariantList marks = rig.item("spelling-sample")->property("marks").toList();
    ASSERT_EQ(marks.size(), 2);
    EXPECT_EQ(marks[0].toMap()["start"].toInt(), 11);
    EXPECT_FALSE(marks[0].toMap()["grammar"].toBool());
    EXPECT_EQ(marks[1].toMap()["start"].toInt(), 25);
    EXPECT_TRUE(marks[1].toMap()["grammar"].toBool());
    // Its three option groups, in the package's order.
    QStringList groups;
    for (const QVariant& g : rig.card().groups()) groups << g.toMap()["name"].toString();
    EXPECT_EQ(groups, (QStringList{"Typos", "Marks", "Words"}));
}

// The "underline" option decides which kinds the scratchpad marks; turned off, nothing is marked.
TEST(WritingChecker, TheUnderlineOptionDecidesWhatTheScratchpadMarks) {
    ASSERT_TRUE(grammarReady()) << "link-grammar or hunspell's English dictionary is missing";
    CheckerRig rig;
    ASSERT_TRUE(rig.model->extensions().store().writingChecker());
    rig.show(MainTab::write);
    ASSERT_TRUE(checkerEventually([&] { return rig.scratchpad() != nullptr; }));
    using K = InlineFinding::Kind;
    using Marks = std::vector<std::pair<K, int64_t>>;
    struct Case {
        const char* underline;
        Marks marks;
    };
    const Case cases[] = {
        {"Spelling and grammar", {{K::spelling, 11}, {K::grammar, 25}}},
        {"Spelling only", {{K::spelling, 11}}},
        {"Grammar only", {{K::grammar, 25}}},
    };
    for (const Case& c : cases) {
        rig.card().setText("underline", c.underline);
        rig.paste(checkerSample);
        EXPECT_EQ(rig.marks(), c.marks) << c.underline;
    }
    // The grammar mark offers the better form.
    rig.card().setText("underline", "Spelling and grammar");
    rig.paste(checkerSample);
    ASSERT_EQ(rig.scratchpad()->shownFindings().size(), 2u);
    EXPECT_EQ(rig.scratchpad()->shownFindings()[1].fixes, (std::vector<std::string>{"have"}));

    rig.model->extensions().store().toggle("moxel.checker");
    rig.paste(checkerSample);
    EXPECT_EQ(rig.marks(), Marks{}) << "turned off";
}

// A word accepted from a mark's card goes to the checker's accepted words and is not marked again;
// one added on the Settings page is not marked either.
TEST(WritingChecker, AcceptedWordsAreNotMarkedAgain) {
    CheckerRig rig;
    ASSERT_TRUE(rig.model->extensions().store().writingChecker());
    if (!Platform::spelling()) GTEST_SKIP() << "no hunspell dictionary";
    rig.card().setText("underline", "Spelling only");
    rig.show(MainTab::write);
    ASSERT_TRUE(checkerEventually([&] { return rig.scratchpad() != nullptr; }));
    rig.paste("so teh qzxv");
    using K = InlineFinding::Kind;
    using Marks = std::vector<std::pair<K, int64_t>>;
    ASSERT_EQ(rig.marks(), (Marks{{K::spelling, 3}, {K::spelling, 7}}));
    // The card of "teh" offers to accept it.
    PracticeTextView* view = rig.scratchpad();
    ASSERT_TRUE(view->openCard(QString::fromStdString(view->shownFindings()[0].id())));
    EXPECT_TRUE(view->openMark()["canAdd"].toBool());
    view->addWord();
    checkerEventually([&] { return !view->findingsPending(); }, std::chrono::seconds(5));
    EXPECT_EQ(rig.card().words("accepted"), QStringList{"teh"});
    EXPECT_EQ(rig.marks(), (Marks{{K::spelling, 7}}));
    // In another letter case too; and a word added on the page.
    EXPECT_TRUE(rig.card().addWord("accepted", "QZXV"));
    rig.paste("Teh qzxv");
    EXPECT_EQ(rig.marks(), Marks{});
}

// The "fix" option decides whether a typed typo is fixed or only marked.
TEST(WritingChecker, TheFixOptionDecidesWhetherTypedTyposAreFixed) {
    CheckerRig rig;
    ASSERT_TRUE(rig.model->extensions().store().writingChecker());
    auto spelling = Platform::spelling();
    if (!spelling) GTEST_SKIP() << "no hunspell dictionary";
    auto sure = spelling->proofread("teh");
    if (!sure || sure->empty() || (*sure)[0].correction.empty()) GTEST_SKIP() << "hunspell has no sure fix of teh";
    const QString fixed = QString::fromStdString((*sure)[0].correction);
    rig.card().setText("underline", "Spelling only");
    rig.show(MainTab::write);
    ASSERT_TRUE(checkerEventually([&] { return rig.scratchpad() != nullptr; }));
    QQuickItem* editor = rig.item("scratchpad");
    for (bool fix : {false, true}) {
        rig.card().setFlag("fix", fix);
        rig.paste("");
        editor->forceActiveFocus();
        for (QChar c : QString("so teh ")) {
            const int key = c == ' ' ? int(Qt::Key_Space) : int(c.toUpper().unicode());
            QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, QString(c));
            QCoreApplication::sendEvent(editor, &press);
            QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, QString(c));
            QCoreApplication::sendEvent(editor, &release);
            QCoreApplication::processEvents();
        }
        const QString expected = fix ? "so " + fixed + " " : QString("so teh ");
        EXPECT_TRUE(checkerEventually(
            [&] { return !rig.scratchpad()->findingsPending() && editor->property("text").toString() == expected; },
            std::chrono::seconds(5)))
            << fix << " " << editor->property("text").toString().toStdString();
        if (!fix) {
            using K = InlineFinding::Kind;
            EXPECT_EQ(rig.marks(), (std::vector<std::pair<K, int64_t>>{{K::spelling, 3}}));
        }
    }
}

}  // namespace
}  // namespace moxel

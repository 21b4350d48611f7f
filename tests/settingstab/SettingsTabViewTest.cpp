// The Settings tab in the real main window over a real app model, offscreen: the cards built on
// the first frame and then the rest, the route moving the page and the margin following it, the
// search finding a row and going to its card, the login switch writing and removing the
// autostart entry, the cards' controls writing the settings, every view loaded without a warning
// and qmllint-clean, and the cards' pictures against the reviewed references.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QFont>
#include <QCoreApplication>
#include <QDirIterator>
#include <QImage>
#include <QKeyEvent>
#include <QProcess>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQmlPropertyMap>
#include <QQuickItem>
#include <QQuickWindow>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <thread>

#include "App/AppModel.h"
#include "App/Ports/StandardDesktop.h"
#include "Design/Palette.h"
#include "Dialogs/AnsweringFileChooser.h"
#include "Dialogs/FileReveal.h"
#include "ExtensionStore/Consent.h"
#include "ExtensionStore/ExtensionServices.h"
#include "ExtensionStore/ExtensionStore.h"
#include "FillCard/BlankFill.h"
#include "Inference/InferenceCenter.h"
#include "Inference/ModelUpdates.h"
#include "Kit/KitAppearance.h"
#include "kit/SteppedTime.h"
#include "Permissions/Permissions.h"
#include "Platform/MemoryPreferences.h"
#include "Linux/ManagedPreferences.h"
#include "Routes/RouteTable.h"
#include "Overview/HomeFind.h"
#include "Overview/HomeTexts.h"
#include "Models/BuiltInModel.h"
#include "Models/ModelFiles.h"
#include "ModelPage/ModelPageModel.h"
#include "SettingsTab/AccessDetail.h"
#include "SettingsTab/AppsCardModel.h"
#include "SettingsTab/CardModels.h"
#include "Suggestion/SuggestionDraft.h"
#include "SettingsTab/CompanyCardModel.h"
#include "AppRecords/AppRecords.h"
#include "SettingsTab/SettingsPageModel.h"
#include "SettingsTab/SpellingCardModel.h"
#include "Sharing/SharePopover.h"
#include "Platform/Platform.h"
#include "Platform/SmallSeams.h"
#include "Team/TeamCounts.h"
#include "Extensions/SettingValue.h"
#include "Settings/AppSettings.h"
#include "Kit/SettingsSummary.h"
#include "Shell/Composition/DesktopServices.h"
#include "Shell/LaunchFacts.h"
#include "Shell/MainWindow.h"
#include "TemplateStore/TemplateStore.h"
#include "kit/KitScene.h"
#include "settingstab/ViewMessages.h"
#include "support/HubStandIn.h"
#include "support/ImageDifference.h"
#include "support/SettledPicture.h"
#include "support/SourceTree.h"
#include "App/AppModelOptions.h"

namespace moxel {
namespace {

using kittest::Messages;
using kittest::viewMessages;
using enum SettingsSection;

bool settingsEventually(const std::function<bool()>& check, std::chrono::milliseconds limit = std::chrono::seconds(20)) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!check()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

void settleTab(int rounds = 10) {
    for (int i = 0; i < rounds; ++i) QCoreApplication::processEvents();
}

void useLook(bool dark) {
    DesktopLook look;
    look.dark = dark;
    look.reduceMotion = true;
    KitAppearance::shared().setDesktop(look);
}

// The desktop with the autostart entry in a folder of the test's own.
class EntryDesktop final : public StandardDesktop {
public:
    explicit EntryDesktop(std::filesystem::path entry) : item_(std::move(entry), "/usr/bin/ambermoxel") {}
    bool loginItemEnabled() override { return item_.enabled(); }
    std::optional<std::string> registerLoginItem(bool on) override { return item_.setEnabled(on); }
    // What the desktop answers it does with the Fn key, when a test sets it.
    std::optional<FnUsage> fn;
    FnUsage fnUsage() override { return fn.value_or(StandardDesktop::fnUsage()); }
    const AutostartLoginItem& item() const { return item_; }

private:
    AutostartLoginItem item_;
};

struct SettingsRig {
    std::filesystem::path home;
    std::shared_ptr<MemoryPreferences> store = std::make_shared<MemoryPreferences>();
    std::shared_ptr<EntryDesktop> desktop;
    std::shared_ptr<AnsweringFileChooser> chooser = std::make_shared<AnsweringFileChooser>();
    std::shared_ptr<RecordingFileReveal> reveal = std::make_shared<RecordingFileReveal>();
    std::unique_ptr<AppModel> model;
    std::unique_ptr<MainWindow> window;
    QQuickWindow* quick = nullptr;

    // Answers the question about extensions from other people.
    std::function<bool()> allowOthers = [] { return false; };
    int asked = 0;

    // The window opens on the Write tab; `settleTab` holds the progressive build (seconds).
    // `prepare` runs on the app model, in a storage folder of the test's, before the window opens.
    // `stored` fills the settings before the app model reads them; `seams` changes the app
    // model's seams (the catalogue) before it is made.
    explicit SettingsRig(double holdBuild = 0.3, std::function<void(AppModel&)> prepare = {},
                 std::function<void(std::shared_ptr<MemoryPreferences>)> stored = {},
                 std::function<void(AppModelSeams&)> seams = {}) {
        kittest::kitApp();
        home = std::filesystem::path(::testing::TempDir()) / ("settingstab-" + std::to_string(::getpid()) + "-" +
                                                              std::to_string(counter()++));
        std::filesystem::create_directories(home);
        desktop = std::make_shared<EntryDesktop>(home / "autostart" / "app.ambermoxel.desktop");
        store->set(PreferenceValue(true), "onboardingComplete");
        if (stored) stored(store);
        AppModelOptions options;
        options.preferences = store;
        options.runningUnderTests = true;
        options.desktop = desktop;
        options.seams.askConsent = [this](const Consent&, std::function<void(bool)> answer) {
            ++asked;
            answer(allowOthers());
        };
        options.seams.fileChooser = chooser;
        options.seams.fileReveal = reveal;
        if (prepare) options.seams.storageRoot = home / "support";
        if (seams) seams(options.seams);
        addDesktopServices(options);
        model = std::make_unique<AppModel>(std::move(options));
        if (prepare) prepare(*model);
        window = std::make_unique<MainWindow>(*model);
        window->open();
        quick = qobject_cast<QQuickWindow*>(window->window());
        page().setSettle(holdBuild);
    }
    ~SettingsRig() {
        model->inference().stop();
        model->extensions().stop();
        window.reset();
        model.reset();
        std::error_code ignored;
        std::filesystem::remove_all(home, ignored);
    }
    static int& counter() {
        static int n = 0;
        return n;
    }
    SettingsPageModel& page() { return *window->routes()->model<SettingsPageModel>("settingsPage"); }
    template <class T>
    T& card(const char* name) {
        return *window->routes()->model<T>(name);
    }
    void show(std::optional<SettingsSection> section) {
        model->show(Destination{MainTab::settings, section, {}, {}});
        settleTab();
    }
    QQuickItem* item(const QString& name) { return quick ? kittest::Scene::find(quick->contentItem(), name) : nullptr; }
    QQuickItem* pageItem() { return item("settings-page"); }
    int inView() { return pageItem() ? pageItem()->property("inView").toInt() : -2; }
    bool cardBuilt(SettingsSection section) {
        QQuickItem* loader = item(QString("settings-card-%1").arg(int(section)));
        return loader && loader->property("item").value<QObject*>() != nullptr;
    }
    double scrolled() {
        QQuickItem* column = item("settings-column");
        return column ? column->property("contentY").toDouble() : -1;
    }
    // The card's top in the column's view.
    double topOf(SettingsSection section) {
        QQuickItem* card = item(QString("settings-card-%1").arg(int(section)));
        QQuickItem* column = item("settings-column");
        if (!card || !column) return 1e9;
        return card->mapToItem(column, QPointF(0, 0)).y();
    }
    void type(const QString& text) {
        for (QChar c : text) {
            QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
            QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(c));
            QCoreApplication::sendEvent(quick, &press);
            QCoreApplication::sendEvent(quick, &release);
        }
        settleTab();
    }
    void key(int code) {
        QKeyEvent press(QEvent::KeyPress, code, Qt::NoModifier);
        QKeyEvent release(QEvent::KeyRelease, code, Qt::NoModifier);
        QCoreApplication::sendEvent(quick, &press);
        QCoreApplication::sendEvent(quick, &release);
        settleTab();
    }
};

TEST(SettingsTabView, OpensOnTheFirstSectionWithTwoCardsThenBuildsTheRest) {
    Messages messages;
    SettingsRig rig(3600);  // the rest waits until the test lets it go
    rig.show(std::nullopt);
    ASSERT_TRUE(settingsEventually([&] { return rig.cardBuilt(status) && rig.cardBuilt(suggestions); }));
    EXPECT_FALSE(rig.cardBuilt(general));
    EXPECT_EQ(rig.scrolled(), 0);
    EXPECT_EQ(rig.inView(), int(status));

    rig.page().setSettle(0);
    ASSERT_TRUE(settingsEventually([&] { return rig.cardBuilt(general); }));
    // Built, not scrolled to.
    EXPECT_EQ(rig.scrolled(), 0);
    EXPECT_EQ(rig.inView(), int(status));
    EXPECT_TRUE(viewMessages(messages).isEmpty()) << viewMessages(messages).join("\n").toStdString();
}

TEST(SettingsTabView, ARouteToALaterSectionBuildsUpToItAndJumpsThere) {
    // As the program shows it: the page glides to the section (the suite's runs jump).
    struct Gliding {
        bool was = KitAppearance::shared().underTests();
        Gliding() { KitAppearance::shared().setUnderTests(false); }
        ~Gliding() { KitAppearance::shared().setUnderTests(was); }
    } gliding;
    SettingsRig rig(3600);
    rig.show(general);
    ASSERT_TRUE(settingsEventually([&] { return rig.cardBuilt(general); }));
    ASSERT_TRUE(settingsEventually([&] { return std::abs(rig.topOf(general)) < 1; })) << rig.topOf(general);
    EXPECT_GT(rig.scrolled(), 0);
    EXPECT_EQ(rig.inView(), int(general));
    // The route is the model's; the page did not write it back.
    EXPECT_EQ(rig.model->settingsSection, general);
}

TEST(SettingsTabView, MarginGoesToASectionAndBackToTheRouteScrolledAwayFrom) {
    SettingsRig rig(0);
    rig.show(std::nullopt);
    ASSERT_TRUE(settingsEventually([&] { return rig.cardBuilt(general); }));

    rig.page().go(int(general));
    EXPECT_EQ(rig.model->settingsSection, general);
    ASSERT_TRUE(settingsEventually([&] { return std::abs(rig.topOf(general)) < 1; })) << rig.topOf(general);
    ASSERT_TRUE(settingsEventually([&] { return rig.inView() == int(general); }));
    QQuickItem* mark = rig.item("margin-row-9");
    ASSERT_TRUE(mark);
    EXPECT_TRUE(mark->property("isCurrent").toBool());

    // Scrolled back by hand: the mark follows, the route stays.
    rig.item("settings-column")->setProperty("contentY", 0);
    ASSERT_TRUE(settingsEventually([&] { return rig.inView() == int(status); }));
    EXPECT_EQ(rig.model->settingsSection, general);
    // The route's own section chosen again scrolls back to it.
    rig.page().go(int(general));
    ASSERT_TRUE(settingsEventually([&] { return std::abs(rig.topOf(general)) < 1; })) << rig.topOf(general);
}

// The margin's marker travels from the row it marked to the row of the section now in view, in
// the swap motion; at once with Reduce Motion on.
TEST(SettingsTabView, MarginMarkerTravelsToTheSectionInView) {
    SettingsRig rig(0);
    rig.show(std::nullopt);
    ASSERT_TRUE(settingsEventually([&] { return rig.cardBuilt(general) && rig.inView() == int(status); }));
    QQuickItem* margin = rig.item("settings-margin");
    ASSERT_TRUE(margin);
    QQuickItem* mark = kittest::Scene::find(margin, "mark");
    ASSERT_TRUE(mark);
    auto centreOf = [](QQuickItem* item) { return item->mapToScene(QPointF(0, item->height() / 2)).y(); };
    auto rowCentre = [&](SettingsSection section) { return centreOf(rig.item(QString("margin-row-%1").arg(int(section)))); };
    EXPECT_TRUE(mark->isVisible());
    EXPECT_NEAR(centreOf(mark), rowCentre(status), 0.5);

    for (bool reduced : {false, true}) {
        SCOPED_TRACE(reduced ? "reduce motion" : "motion");
        DesktopLook look;
        look.reduceMotion = reduced;
        KitAppearance::shared().setDesktop(look);
        settleTab();
        const SettingsSection from = reduced ? general : status, to = reduced ? status : general;
        moxel::test::SteppedTime time;
        rig.page().go(int(to));
        ASSERT_TRUE(settingsEventually([&] { return rig.inView() == int(to); }));
        if (!reduced) {
            EXPECT_NEAR(centreOf(mark), rowCentre(from), 0.5) << "the marker leaves from the row it marked";
            time.step(60);
            const double between = centreOf(mark);
            EXPECT_GT(between, rowCentre(from) + 1);
            EXPECT_LT(between, rowCentre(to) - 1);
            time.step(2000);
        }
        EXPECT_NEAR(centreOf(mark), rowCentre(to), 0.5);
    }
    useLook(false);
}

TEST(SettingsTabView, SearchFindsARowGoesToItsCardAndClearsTheField) {
    SettingsRig rig(3600);
    rig.show(std::nullopt);
    QQuickItem* input = nullptr;
    ASSERT_TRUE(settingsEventually([&] {
        QQuickItem* field = rig.item("settings-search");
        input = field ? kittest::Scene::find(field, "input") : nullptr;
        return input != nullptr;
    }));
    input->forceActiveFocus();
    rig.type("start wh");
    EXPECT_EQ(rig.item("settings-search")->property("guess").toString(), "en you log in");
    QQuickItem* field = rig.item("settings-search");
    rig.key(Qt::Key_Return);
    EXPECT_EQ(input->property("text").toString(), "");
    EXPECT_EQ(rig.model->settingsSection, general);
    ASSERT_TRUE(settingsEventually([&] { return rig.cardBuilt(general) && std::abs(rig.topOf(general)) < 1; }))
        << rig.topOf(general);
    EXPECT_TRUE(settingsEventually([&] { return rig.inView() == int(general); }));

    // Return with no match changes nothing and keeps the text.
    rig.type("nothing like it");
    rig.key(Qt::Key_Return);
    EXPECT_EQ(input->property("text").toString(), "nothing like it");
    // Escape clears a field with text and leaves the window open; on an empty field it closes
    // the window as anywhere else.
    ASSERT_TRUE(rig.quick->isVisible());
    rig.key(Qt::Key_Escape);
    EXPECT_EQ(input->property("text").toString(), "");
    EXPECT_TRUE(rig.quick->isVisible());
    EXPECT_TRUE(field->isVisible());
    // The words a writer uses: "keys" is the Keyboard section.
    rig.type("keys");
    rig.key(Qt::Key_Return);
    EXPECT_EQ(rig.model->settingsSection, keyboard);
    EXPECT_EQ(input->property("text").toString(), "");
    rig.key(Qt::Key_Escape);
    EXPECT_FALSE(rig.quick->isVisible());
}

// The grey guess of the settings search: Tab takes it in, with a Tab key shown beside it while
// it shows; Escape first puts it away, then clears the text; the next edit offers it again.
TEST(SettingsTabView, SearchGuessTakesTabAndEscapePutsItAwayFirst) {
    SettingsRig rig(3600);
    rig.show(std::nullopt);
    QQuickItem* field = nullptr;
    QQuickItem* input = nullptr;
    ASSERT_TRUE(settingsEventually([&] {
        field = rig.item("settings-search");
        input = field ? kittest::Scene::find(field, "input") : nullptr;
        return input != nullptr;
    }));
    QQuickItem* cap = kittest::Scene::find(field, "search-tab");
    ASSERT_NE(cap, nullptr);
    input->forceActiveFocus();
    EXPECT_FALSE(cap->isVisible());

    rig.type("start wh");
    EXPECT_TRUE(field->property("guessShown").toBool());
    EXPECT_TRUE(cap->isVisible());
    rig.key(Qt::Key_Tab);
    EXPECT_EQ(input->property("text").toString(), "start when you log in");
    EXPECT_TRUE(input->hasActiveFocus());
    EXPECT_FALSE(cap->isVisible());

    struct Step {
        const char* what;
        int key;  // 0: type a letter
        const char* text;
        bool shown;
    };
    rig.key(Qt::Key_Escape);
    input->setProperty("text", "");
    rig.type("start wh");
    const Step steps[] = {
        {"Escape puts the guess away and keeps the text", Qt::Key_Escape, "start wh", false},
        {"Tab then takes nothing in", Qt::Key_Tab, "start wh", false},
    };
    for (const Step& step : steps) {
        input->forceActiveFocus();
        rig.key(step.key);
        EXPECT_EQ(input->property("text").toString(), QString::fromUtf8(step.text)) << step.what;
        EXPECT_EQ(field->property("guessShown").toBool(), step.shown) << step.what;
        EXPECT_EQ(cap->isVisible(), step.shown) << step.what;
    }
    input->forceActiveFocus();
    rig.type("e");
    EXPECT_TRUE(field->property("guessShown").toBool()) << "an edit offers the guess again";
    rig.key(Qt::Key_Escape);
    rig.key(Qt::Key_Escape);
    EXPECT_EQ(input->property("text").toString(), "") << "a second Escape clears the text";
    EXPECT_TRUE(rig.quick->isVisible());
}

TEST(SettingsTabView, LoginSwitchWritesTheAutostartEntryAndRemovesIt) {
    SettingsRig rig(0);
    rig.show(general);
    QQuickItem* toggle = nullptr;
    ASSERT_TRUE(settingsEventually([&] { return (toggle = rig.item("login-toggle")) != nullptr; }));
    const auto entry = rig.desktop->item().entry();
    EXPECT_FALSE(std::filesystem::exists(entry));
    EXPECT_FALSE(toggle->property("checked").toBool());

    QMetaObject::invokeMethod(toggle, "flip");
    settleTab();
    ASSERT_TRUE(std::filesystem::exists(entry));
    EXPECT_TRUE(rig.model->loginEnabled());
    EXPECT_TRUE(toggle->property("checked").toBool());
    QProcess validate;
    validate.start("desktop-file-validate", {QString::fromStdString(entry.string())});
    if (validate.waitForStarted(5000)) {
        ASSERT_TRUE(validate.waitForFinished(20000));
        EXPECT_EQ(validate.exitCode(), 0) << validate.readAllStandardOutput().toStdString();
    } else {
        ADD_FAILURE() << "desktop-file-validate is not installed (scripts/deps.sh test)";
    }
    // The margin's summary follows.
    SettingsSummaryLine line;
    line.setSection(int(general));
    line.setModel(rig.model.get());
    EXPECT_EQ(line.before(), "Starts at login \u00B7 ");

    QMetaObject::invokeMethod(toggle, "flip");
    settleTab();
    EXPECT_FALSE(std::filesystem::exists(entry));
    EXPECT_FALSE(rig.model->loginEnabled());
    EXPECT_FALSE(toggle->property("checked").toBool());
}

TEST(SettingsTabView, SuggestionCardWritesTonesAndColourThroughTheAppModel) {
    SettingsRig rig(0);
    rig.show(suggestions);
    auto& card = rig.card<SuggestionCardModel>("suggestionCard");
    ASSERT_TRUE(settingsEventually([&] { return rig.item("tone") != nullptr; }));
    QQuickItem* tone = rig.item("tone");
    EXPECT_EQ(tone->property("chosen").toString(), "Friendly");
    // The selection's shortcut in the Tone line as a Linux desktop writes it, not in glyphs.
    EXPECT_EQ(rig.item("tone-row")->property("detail").toString().toStdString(),
              "How Prompt (//) writes, and where Change Tone starts. Also in the Ctrl+Super+/ list, with or "
              "without text selected.");
    EXPECT_EQ(rig.item("words-ahead")->property("chosen").toString(), "4 words");
    EXPECT_EQ(rig.item("context-size")->property("chosen").toString(), "A page");
    EXPECT_EQ(rig.item("opacity-value")->property("text").toString(), "100%");
    EXPECT_FALSE(rig.item("color-automatic")->isVisible());
    EXPECT_EQ(rig.item("color-name")->property("text").toString(), "Automatic");

    EXPECT_TRUE(card.addTone("  Gentle "));
    settleTab();
    EXPECT_EQ(rig.model->customTones(), std::vector<std::string>{"Gentle"});
    EXPECT_EQ(tone->property("chosen").toString(), "Gentle");
    ASSERT_TRUE(rig.item("custom-tone-Gentle"));
    EXPECT_FALSE(card.addTone("gentle"));
    EXPECT_FALSE(card.addTone("formal"));
    EXPECT_EQ(rig.model->customTones().size(), 1u);

    card.removeTone("Gentle");
    settleTab();
    EXPECT_TRUE(rig.model->customTones().empty());
    EXPECT_EQ(rig.model->tone(), "Friendly");
    EXPECT_EQ(tone->property("chosen").toString(), "Friendly");
    EXPECT_FALSE(rig.item("custom-tone-Gentle"));

    card.setColor(QColor(200, 40, 40));
    settleTab();
    EXPECT_TRUE(rig.model->suggestionColor().has_value());
    EXPECT_TRUE(rig.item("color-automatic")->isVisible());
    EXPECT_EQ(rig.item("color-name")->property("text").toString(), "Your colour");
    card.clearColor();
    settleTab();
    EXPECT_FALSE(rig.model->suggestionColor().has_value());
    EXPECT_FALSE(rig.item("color-automatic")->isVisible());

    // The margin's summary of the section follows the menus.
    card.setPhrase(6);
    settleTab();
    EXPECT_EQ(rig.item("words-ahead")->property("chosen").toString(), "6 words");
    SettingsSummaryLine line;
    line.setSection(int(suggestions));
    line.setModel(rig.model.get());
    EXPECT_EQ(line.before(), "6 words ahead \u00B7 friendly tone");
}

// The suggestion sample: the suggested words in the automatic 0.55 grey (or the chosen colour)
// times the opacity, the key after the sentence at the same opacity while the line has room for
// both, else the sentence wrapped without it; one element for screen readers.
TEST(SettingsTabView, SuggestionSampleDrawsTheSuggestionAsSetAndDropsTheKeyWhenNarrow) {
    useLook(false);
    Messages messages;
    SettingsRig rig(0);
    rig.quick->resize(1200, 900);
    rig.show(suggestions);
    ASSERT_TRUE(settingsEventually([&] { return rig.item("suggestion-sample") != nullptr; }));
    QQuickItem* sample = rig.item("suggestion-sample");
    QQuickItem* sentence = rig.item("sample-sentence");
    QQuickItem* key = rig.item("sample-key");
    ASSERT_TRUE(sentence && key);

    QAccessibleInterface* spoken = QAccessible::queryAccessibleInterface(sample);
    ASSERT_TRUE(spoken);
    EXPECT_EQ(spoken->text(QAccessible::Name), "Preview of suggestion text");
    EXPECT_EQ(spoken->childCount(), 0);

    const auto suggested = [&] { return sample->property("suggestedColor").value<QColor>(); };
    const QString text = sentence->property("text").toString();
    EXPECT_TRUE(text.startsWith("Thanks for the notes. I\u2019ll send the revised draft <font color=")) << text.toStdString();
    EXPECT_TRUE(text.endsWith(">by Friday morning.</font>")) << text.toStdString();
    struct Case {
        std::optional<QColor> chosen;
        double opacity;
        QColor drawn;
    } cases[] = {
        {std::nullopt, 1.0, QColor::fromRgbF(0.55f, 0.55f, 0.55f, 1.0f)},
        {std::nullopt, 0.5, QColor::fromRgbF(0.55f, 0.55f, 0.55f, 0.5f)},
        {QColor(200, 40, 40), 0.4, QColor::fromRgbF(200 / 255.f, 40 / 255.f, 40 / 255.f, 0.4f)},
    };
    auto& card = rig.card<SuggestionCardModel>("suggestionCard");
    for (const Case& c : cases) {
        if (c.chosen) card.setColor(*c.chosen);
        else card.clearColor();
        rig.model->setSuggestionOpacity(c.opacity);
        settleTab();
        const QColor drawn = suggested();
        EXPECT_NEAR(drawn.redF(), c.drawn.redF(), 0.005) << c.opacity;
        EXPECT_NEAR(drawn.greenF(), c.drawn.greenF(), 0.005) << c.opacity;
        EXPECT_NEAR(drawn.blueF(), c.drawn.blueF(), 0.005) << c.opacity;
        EXPECT_NEAR(drawn.alphaF(), c.opacity, 0.005);
        EXPECT_NEAR(key->opacity(), c.opacity, 0.005);
        // The sentence carries the colour it draws.
        EXPECT_TRUE(sentence->property("text").toString().contains(drawn.name(c.opacity < 1 ? QColor::HexArgb : QColor::HexRgb)))
            << sentence->property("text").toString().toStdString();
    }

    // Wide: the key after "morning." on the one line.
    ASSERT_TRUE(rig.model->tabHint());
    EXPECT_TRUE(key->isVisible());
    EXPECT_EQ(sentence->property("lineCount").toInt(), 1);
    EXPECT_GT(key->x(), sentence->property("contentWidth").toDouble() - 1);
    // The window narrowed until the sentence fits but the key no longer does: the key goes.
    const double line = sample->implicitWidth();
    const double oneLine = sample->implicitHeight();
    const double margins = rig.quick->width() - sample->width();
    rig.quick->resize(int(std::ceil(line + margins)) + 4, 900);
    settleTab();
    ASSERT_GT(sample->width(), line);
    EXPECT_FALSE(key->isVisible());
    EXPECT_EQ(sentence->property("lineCount").toInt(), 1);
    // Narrower still: the sentence wraps, and the band grows with it.
    rig.quick->resize(int(line * 0.7 + margins), 900);
    settleTab();
    EXPECT_FALSE(key->isVisible());
    EXPECT_EQ(sentence->property("lineCount").toInt(), 2);
    EXPECT_GT(sample->height(), oneLine + 20);
    rig.quick->resize(1200, 900);
    settleTab();
    EXPECT_TRUE(key->isVisible());
    // The Tab hint off: no key however wide.
    rig.model->setTabHint(false);
    settleTab();
    EXPECT_FALSE(key->isVisible());
    EXPECT_EQ(sentence->property("lineCount").toInt(), 1);
    const QStringList sampleMessages = viewMessages(messages).filter("SuggestionSample");
    EXPECT_TRUE(sampleMessages.isEmpty()) << sampleMessages.join("\n").toStdString();
}

TEST(SettingsTabView, GeneralCardWarnsOfThePrefixTheEmojiListShares) {
    SettingsRig rig(0);
    rig.show(general);
    auto& card = rig.card<GeneralCardModel>("generalCard");
    ASSERT_TRUE(settingsEventually([&] { return rig.item("prefix-row") != nullptr; }));
    EXPECT_EQ(card.prefixWarning(), "");
    EXPECT_TRUE(rig.item("prefix-example")->isVisible());
    rig.model->setEmojiTrigger(";");
    settleTab();
    EXPECT_EQ(card.prefixWarning(),
              "Emoji use ; too, and the emoji list opens first. Choose another prefix for one of them.");
    EXPECT_FALSE(rig.item("prefix-example")->isVisible());
    rig.model->setEmojiEnabled(false);
    settleTab();
    EXPECT_EQ(card.prefixWarning(), "");
    rig.model->setEmojiEnabled(true);
    card.setTemplatePrefix(";;");
    settleTab();
    EXPECT_EQ(card.prefixWarning(), "");
    EXPECT_EQ(rig.model->templatePrefix(), ";;");
    // A prefix that is not offered is refused.
    card.setTemplatePrefix("#");
    EXPECT_EQ(rig.model->templatePrefix(), ";;");

    // The task-bar switch is the inverse of the stored hide flag; its note shows while it is off.
    EXPECT_FALSE(card.taskBar());
    card.setTaskBar(true);
    EXPECT_FALSE(rig.model->hideDockIcon());
    EXPECT_EQ(rig.item("figure-2") ? kittest::Scene::find(rig.item("figure-2"), "figure")->property("text").toString()
                                   : QString(),
              "None yet");
}

// The figures since the program opened stay inside the card however many there are: a fifth,
// the characters of context, goes on a further line instead of past the card's edge.
TEST(SettingsTabView, TheFiguresSinceOpenedStayInsideTheCard) {
    kittest::kitApp();
    QQmlEngine engine;
    QQmlPropertyMap card;
    QVariantList figures;
    for (const auto& [figure, label] : sinceOpenedFigures(SuggestionStats{.displayed = 12, .modelRequests = 14,
                                                                          .deadlineMisses = 1, .lastLatency = 212,
                                                                          .lastContextCharacters = 1830}))
        figures.append(QVariantMap{{"figure", QString::fromStdString(figure)}, {"label", QString::fromStdString(label)}});
    ASSERT_EQ(figures.size(), 5);
    card.insert("sinceOpened", figures);
    engine.rootContext()->setContextProperty("generalCard", &card);
    QQmlComponent component(&engine, QUrl("qrc:/ambermoxel/SettingsTab/qml/SinceOpened.qml"));
    std::unique_ptr<QObject> made(component.create(engine.rootContext()));
    auto* view = qobject_cast<QQuickItem*>(made.get());
    ASSERT_TRUE(view) << component.errorString().toStdString();
    QQuickWindow window;
    view->setParentItem(window.contentItem());
    window.resize(700, 760);
    window.show();
    for (double width : {620.0, 420.0}) {
        SCOPED_TRACE(width);
        view->setWidth(width);
        kittest::settle(3);
        window.grabWindow();  // a frame: the positioners are laid out for the new width
        for (int i = 0; i < 5; ++i) {
            QQuickItem* pair = kittest::Scene::find(view, QString("figure-%1").arg(i));
            ASSERT_TRUE(pair) << i;
            for (const char* part : {"figure", "label"}) {
                QQuickItem* text = kittest::Scene::find(pair, part);
                const QRectF box = text->mapRectToItem(view, QRectF(0, 0, text->width(), text->height()));
                EXPECT_GE(box.left(), 0) << i << part;
                EXPECT_LE(box.right(), width) << i << " " << part << " ends at " << box.right();
            }
        }
    }
}

// The synced folder: the switch turns on only once the templates moved into a chosen folder; a
// cancel, a path that is no folder and the program's own storage folder leave it off; "Change…"
// to the same folder does nothing, to another brings the templates back first and then moves them.
TEST(SettingsTabView, SyncedFolderRowsMoveTheTemplatesOnlyIntoAChosenFolder) {
    SettingsRig rig(0, [](AppModel&) {});
    rig.show(general);
    ASSERT_TRUE(settingsEventually([&] { return rig.item("synced-row") != nullptr; }));
    auto& card = rig.card<GeneralCardModel>("generalCard");
    TemplateStore& store = rig.model->templates();
    int moves = 0;
    const int observer = store.observe([&](TemplateStore::Field f) { moves += f == TemplateStore::Field::inICloud; });
    const std::filesystem::path first = rig.home / "Sync A", second = rig.home / "Sync B";
    std::filesystem::create_directories(first);
    std::filesystem::create_directories(second);
    std::filesystem::create_directories(rig.home / "support" / "inside");
    const auto q = [](const std::filesystem::path& p) { return QString::fromStdString(p.string()); };

    EXPECT_FALSE(card.synced());
    EXPECT_TRUE(card.syncSwitchable());
    EXPECT_FALSE(rig.item("folder-row")->isVisible());
    const QString normal = card.syncDetail();
    EXPECT_TRUE(normal.startsWith("Your templates, their categories")) << normal.toStdString();

    struct Refused {
        std::optional<QString> answer;
        std::optional<std::string> error;
    } refused[] = {
        {std::nullopt, std::nullopt},
        {QString("Sync A"), std::nullopt},
        {q(rig.home / "no such folder"), std::nullopt},
        {q(rig.home / "support" / "inside"), std::string(SharePopover::ownFolderRefused)},
        {q(rig.home / "support"), std::string(SharePopover::ownFolderRefused)},
    };
    for (const Refused& r : refused) {
        rig.model->setErrorMessage(std::nullopt);
        rig.chooser->willAnswer(r.answer);
        QMetaObject::invokeMethod(rig.item("synced-toggle"), "flip");
        settleTab();
        EXPECT_FALSE(store.inICloud()) << r.answer.value_or("cancel").toStdString();
        EXPECT_EQ(rig.model->errorMessage(), r.error) << r.answer.value_or("cancel").toStdString();
        // The switch shows what is stored again.
        EXPECT_FALSE(rig.item("synced-toggle")->property("checked").toBool());
    }
    ASSERT_FALSE(rig.chooser->asked().empty());
    EXPECT_EQ(rig.chooser->asked().back().mode, FileChoice::Mode::folder);
    EXPECT_EQ(rig.chooser->asked().back().title, "Keep templates in a synced folder");
    EXPECT_EQ(moves, 0);

    rig.chooser->willAnswer(q(first));
    card.setSynced(true);
    settleTab();
    EXPECT_TRUE(card.synced());
    EXPECT_TRUE(std::filesystem::exists(first / "MyTemplates.json"));
    EXPECT_TRUE(rig.item("folder-row")->isVisible());
    EXPECT_EQ(card.folderLine().toStdString(), syncedFolderLine(first, QDir::homePath().toStdString()));
    EXPECT_EQ(moves, 1);

    // The same folder again: nothing moves. The chooser starts in the folder in use.
    rig.chooser->willAnswer(q(first) + "/");
    QMetaObject::invokeMethod(rig.item("change-folder"), "clicked");
    settleTab();
    EXPECT_EQ(rig.chooser->asked().back().folder, q(first));
    EXPECT_EQ(moves, 1);
    EXPECT_EQ(store.cloudFolder(), first.string());

    rig.chooser->willAnswer(q(second));
    QMetaObject::invokeMethod(rig.item("change-folder"), "clicked");
    settleTab();
    EXPECT_EQ(moves, 3);  // back to this computer, then into the new folder
    EXPECT_TRUE(store.inICloud());
    EXPECT_EQ(store.cloudFolder(), second.string());
    EXPECT_TRUE(std::filesystem::exists(second / "MyTemplates.json"));

    QMetaObject::invokeMethod(rig.item("show-folder"), "clicked");
    EXPECT_EQ(rig.reveal->revealed, QStringList{q(second)});

    card.setSynced(false);
    settleTab();
    EXPECT_FALSE(store.inICloud());
    EXPECT_FALSE(rig.item("folder-row")->isVisible());
    store.unobserve(observer);
}

// The appearance buttons set the program's look; each miniature keeps its own look whatever the
// window's: "Light" light, "Dark" dark, and the desktop's choice light on the left, dark on the right.
// Templates kept in a synced folder that is gone: the "Folder" row still names it, its buttons
// can't be pressed, and the switch still brings the templates back to this computer.
TEST(SettingsTabView, FolderRowOfASyncedFolderThatIsGoneNamesItWithItsButtonsOff) {
    const std::filesystem::path gone =
        std::filesystem::path(::testing::TempDir()) / ("settingstab-gone-" + std::to_string(::getpid())) / "Sync";
    std::error_code ignored;
    std::filesystem::remove_all(gone.parent_path(), ignored);
    auto stored = [&](std::shared_ptr<MemoryPreferences> store) {
        store->set(PreferenceValue(true), "templatesInICloud");
        store->set(PreferenceValue(gone.string()), "templatesCloudFolder");
    };
    SettingsRig rig(0, [](AppModel&) {}, stored);
    rig.show(general);
    ASSERT_TRUE(settingsEventually([&] { return rig.item("folder-row") != nullptr; }));
    auto& card = rig.card<GeneralCardModel>("generalCard");
    ASSERT_TRUE(card.synced());
    EXPECT_TRUE(card.syncDetail().startsWith(QString::fromUtf8("The synced folder can\u2019t be found."))) << card.syncDetail().toStdString();
    EXPECT_TRUE(rig.item("folder-row")->isVisible());
    EXPECT_EQ(card.folderLine().toStdString(), syncedFolderLine(gone, QDir::homePath().toStdString()));
    EXPECT_FALSE(rig.item("change-folder")->isEnabled());
    EXPECT_FALSE(rig.item("show-folder")->isEnabled());
    QMetaObject::invokeMethod(rig.item("change-folder"), "clicked");
    settleTab();
    EXPECT_TRUE(rig.chooser->asked().empty());

    card.setSynced(false);
    settleTab();
    EXPECT_FALSE(rig.model->templates().inICloud());
    EXPECT_FALSE(rig.item("folder-row")->isVisible());
}

TEST(SettingsTabView, AppearanceButtonsSetTheLookWhileTheirMiniaturesKeepTheirOwn) {
    Messages messages;
    SettingsRig rig(0);
    useLook(false);
    rig.show(general);
    ASSERT_TRUE(settingsEventually([&] { return rig.item("appearance-2") != nullptr; }));
    const QColor lightDesk = Palette::colour(Palette::Name::desk).resolve(Palette::Look::light);
    const QColor darkDesk = Palette::colour(Palette::Name::desk).resolve(Palette::Look::dark);
    ASSERT_NE(lightDesk, darkDesk);
    // The desk's colour at a point of a miniature (points inside its 84 × 54 page, off the sheet).
    const auto deskAt = [&](int value, QPointF point) {
        QQuickItem* face = kittest::Scene::find(rig.item(QString("appearance-%1").arg(value)), "miniature");
        const QImage shot = rig.quick->grabWindow();
        const QPointF at = face->mapToScene(point + QPointF(3, 3)) * shot.devicePixelRatio();
        return shot.rect().contains(at.toPoint()) ? shot.pixelColor(at.toPoint()) : QColor();
    };
    const auto near = [](QColor a, QColor b) {
        return a.isValid() && std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue()) < 12;
    };
    const QPointF left(4, 40), right(80, 4);
    for (int pick : {2, 1, 0}) {
        QMetaObject::invokeMethod(rig.item(QString("appearance-%1").arg(pick)), "clicked");
        settleTab();
        EXPECT_EQ(rig.model->appearance(), pick);
        for (int value : {0, 1, 2}) {
            QQuickItem* button = rig.item(QString("appearance-%1").arg(value));
            EXPECT_EQ(button->property("on").toBool(), value == pick) << pick << " " << value;
            EXPECT_TRUE(settingsEventually([&] {
                return kittest::Scene::find(button, "ring")->opacity() == (value == pick ? 1.0 : 0.0);
            })) << pick << " " << value;
        }
        for (bool dark : {false, true}) {
            useLook(dark);
            settleTab();
            EXPECT_TRUE(near(deskAt(1, left), lightDesk) && near(deskAt(1, right), lightDesk)) << pick << dark;
            EXPECT_TRUE(near(deskAt(2, left), darkDesk) && near(deskAt(2, right), darkDesk)) << pick << dark;
            EXPECT_TRUE(near(deskAt(0, left), lightDesk)) << pick << dark;
            EXPECT_TRUE(near(deskAt(0, right), darkDesk)) << pick << dark;
        }
        useLook(false);
    }
    // Picking the chosen one again keeps it.
    QMetaObject::invokeMethod(rig.item("appearance-0"), "clicked");
    EXPECT_EQ(rig.model->appearance(), 0);
    // Going straight to the last card lays the column out without feeding its own height.
    EXPECT_TRUE(viewMessages(messages).isEmpty()) << viewMessages(messages).join("\n").toStdString();
}

// A choice's ring and label change together: both in the swap motion, both at once with Reduce
// Motion on.
TEST(SettingsTabView, AppearanceChoiceChangesRingAndLabelInOneMotion) {
    Messages messages;
    SettingsRig rig(0);
    rig.show(general);
    ASSERT_TRUE(settingsEventually([&] { return rig.item("appearance-2") != nullptr; }));
    for (bool reduced : {false, true}) {
        SCOPED_TRACE(reduced ? "reduce motion" : "motion");
        DesktopLook look;
        look.reduceMotion = reduced;
        KitAppearance::shared().setDesktop(look);
        settleTab();
        // Both picks keep the window light, so the label colours are those of the light look.
        const int pick = reduced ? 0 : 1, was = rig.model->appearance();
        QQuickItem* chosen = kittest::Scene::find(rig.item(QString("appearance-%1").arg(pick)), "label");
        QQuickItem* left = kittest::Scene::find(rig.item(QString("appearance-%1").arg(was)), "label");
        const QRgb ink = Palette::colour(Palette::Name::ink).resolve(Palette::Look::light).rgba();
        const QRgb note = Palette::colour(Palette::Name::inkNote).resolve(Palette::Look::light).rgba();
        auto colour = [](QQuickItem* label) { return label->property("color").value<QColor>().rgba(); };
        ASSERT_EQ(colour(chosen), note);
        QMetaObject::invokeMethod(rig.item(QString("appearance-%1").arg(pick)), "clicked");
        // Before a frame has passed: moving from where they were, or already there.
        EXPECT_EQ(colour(chosen) == ink, reduced);
        EXPECT_EQ(colour(left) == note, reduced);
        EXPECT_TRUE(settingsEventually([&] {
            return colour(chosen) == ink && colour(left) == note;
        }));
    }
    useLook(false);
    EXPECT_TRUE(viewMessages(messages).isEmpty()) << viewMessages(messages).join("\n").toStdString();
}

// The task-bar switch: on, closing the window minimises it into the task bar; off (the
// default), the window goes and the tray icon stays.
// A settings file the user marked read-only is neither replaced nor silently left behind: a
// switch changed through the app model takes effect, the window tells that settings can't be
// saved and where, and keeps telling until a write succeeds.
TEST(SettingsTabView, TheWindowTellsWhileTheSettingsFileCantBeWritten) {
    Messages messages;
    kittest::kitApp();
    namespace fs = std::filesystem;
    const fs::path folder = fs::path(::testing::TempDir()) / ("settings-save-" + std::to_string(::getpid()));
    fs::remove_all(folder);
    fs::create_directories(folder);
    const fs::path file = folder / "preferences.json";
    std::ofstream(file) << "{\"onboardingComplete\": {\"bool\": true}}\n";
    const auto readBack = [&] {
        std::ifstream in(file);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };

    AppModelOptions options;
    options.preferences = std::make_shared<ManagedPreferences>(file, folder / "managed.json");
    options.runningUnderTests = true;
    addDesktopServices(options);
    auto model = std::make_unique<AppModel>(std::move(options));
    auto window = std::make_unique<MainWindow>(*model);
    window->open();
    auto* quick = qobject_cast<QQuickWindow*>(window->window());
    ASSERT_NE(quick, nullptr);
    const auto banner = [&] { return kittest::Scene::find(quick->contentItem(), "settings-save-banner"); };
    const auto told = [&] {
        QQuickItem* found = banner();
        return found && found->isVisible() ? found->property("problem").toString() : QString();
    };
    ASSERT_TRUE(settingsEventually([&] { return banner() != nullptr; }));
    settleTab();
    EXPECT_EQ(told(), "");  // written as the program started

    // The user marks the file read-only.
    fs::permissions(file, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    const std::string marked = readBack();
    ASSERT_TRUE(model->setFlag("useNearbyText", true));
    EXPECT_TRUE(model->useNearbyText());
    ASSERT_TRUE(settingsEventually([&] { return told() != ""; }));
    EXPECT_TRUE(told().contains(QString::fromStdString(file.string()))) << told().toStdString();
    EXPECT_TRUE(told().contains("read-only")) << told().toStdString();
    EXPECT_EQ(readBack(), marked);
    // The page makes room for it: no part of the page (a card's foot, a button) lies under it.
    settleTab();
    QQuickItem* pageArea = kittest::Scene::find(quick->contentItem(), "page-area");
    ASSERT_NE(pageArea, nullptr);
    const QRectF pageRect = pageArea->mapRectToScene(QRectF(0, 0, pageArea->width(), pageArea->height()));
    const QRectF bannerRect = banner()->mapRectToScene(QRectF(0, 0, banner()->width(), banner()->height()));
    EXPECT_GT(bannerRect.height(), 0);
    EXPECT_LE(pageRect.bottom(), bannerRect.top()) << pageRect.bottom() << " over " << bannerRect.top();
    EXPECT_EQ(fs::status(file).permissions() & fs::perms::owner_write, fs::perms::none);
    // Still failing: still told.
    ASSERT_TRUE(model->setFlag("useClipboardContext", true));
    settleTab();
    EXPECT_NE(told(), "");

    fs::permissions(file, fs::perms::owner_write, fs::perm_options::add);
    ASSERT_TRUE(model->setFlag("useNearbyText", false));
    ASSERT_TRUE(settingsEventually([&] { return told() == ""; }));
    EXPECT_NE(readBack().find("useClipboardContext"), std::string::npos);
    settleTab();
    EXPECT_EQ(pageArea->mapRectToScene(QRectF(0, 0, pageArea->width(), pageArea->height())).bottom(),
              quick->contentItem()->height());  // the whole window again once it is gone
    EXPECT_TRUE(viewMessages(messages).isEmpty()) << viewMessages(messages).join("\n").toStdString();

    model->inference().stop();
    model->extensions().stop();
    window.reset();
    model.reset();
    fs::remove_all(folder);
}

TEST(SettingsTabView, TaskBarSwitchKeepsTheClosedWindowInTheTaskBar) {
    SettingsRig rig(0);
    rig.show(general);
    ASSERT_TRUE(settingsEventually([&] { return rig.item("task-bar-row") != nullptr; }));
    auto& card = rig.card<GeneralCardModel>("generalCard");
    card.setTaskBar(true);
    settleTab();
    rig.quick->close();
    settleTab();
    EXPECT_TRUE(rig.quick->isVisible());
    EXPECT_TRUE(rig.quick->windowStates() & Qt::WindowMinimized);

    rig.quick->showNormal();
    card.setTaskBar(false);
    settleTab();
    rig.quick->close();
    settleTab();
    EXPECT_FALSE(rig.quick->isVisible());
}

// The search's index is the Home finder's settings index over the page's own sections: a
// section's title or a row of it goes to that section; a section the page lacks is not found.
TEST(SettingsTabView, SearchGoesToTheSectionOfTheBestEntryOnThePage) {
    SettingsRig rig(3600);
    rig.show(status);
    struct Case {
        const char* query;
        std::optional<SettingsSection> section;
    } cases[] = {
        {"start when", general}, {"START", general}, {"  log in", general}, {"gen", general},
        {"tone", suggestions},   {"opacity", suggestions}, {"use copied", privacy}, {"accept the next", keyboard},
        {"fix typos", std::nullopt},  // a Spelling & Grammar row: that card is not on the page
        {"nothing like it", std::nullopt}, {"", std::nullopt}, {"   ", std::nullopt},
    };
    for (const Case& c : cases) {
        rig.show(status);
        EXPECT_EQ(rig.page().find(c.query), c.section.has_value()) << c.query;
        settleTab();
        EXPECT_EQ(rig.model->tab(), MainTab::settings) << c.query;
        EXPECT_EQ(rig.model->settingsSection, c.section.value_or(status)) << c.query;
    }
    EXPECT_EQ(rig.page().guess("Start wh"), "en you log in");
    EXPECT_EQ(rig.page().guess("when you"), "");
    EXPECT_EQ(rig.page().guess(""), "");
}

TEST(SettingsTabView, StatusCardSaysTheModelIsNotReadyAndChooseGoesToTheModelPage) {
    SettingsRig rig(0);
    rig.show(status);
    ASSERT_TRUE(settingsEventually([&] { return rig.item("status-model") != nullptr; }));
    auto& card = rig.card<StatusCardModel>("statusCard");
    EXPECT_EQ(card.modelStatus(), "Not ready yet");
    QQuickItem* detail = kittest::Scene::find(rig.item("status-model"), "detail");
    ASSERT_TRUE(detail);
    EXPECT_EQ(detail->property("text").toString(), "Not ready yet");
    // Under the headline: the next access step, else what the headline says besides the state.
    const auto step = AccessAction::detail(rig.model->permissions());
    const QString line = QString::fromStdString(step ? *step : HomeTexts::headline(*rig.model).detail);
    EXPECT_FALSE(line.isEmpty());
    EXPECT_EQ(rig.item("status-detail")->property("text").toString(), line);
    // The headline is the Home page's for the state, not the window's readiness line.
    EXPECT_EQ(rig.item("status-headline")->property("text").toString(), "Almost there.");
    rig.model->setPaused(true);
    settleTab();
    EXPECT_EQ(rig.item("status-headline")->property("text").toString(), "Taking a break.");
    EXPECT_EQ(rig.item("status-detail")->property("text").toString(),
              QString::fromStdString(AccessAction::detail(rig.model->permissions()).value_or("Suggestions are off everywhere.")));
    rig.model->setPaused(false);
    settleTab();
    EXPECT_EQ(rig.item("chip-accessibility")->property("tone").toInt(),
              rig.model->permissions().accessibilityGranted() ? 0 : 1);
    QMetaObject::invokeMethod(rig.item("choose-model"), "clicked");
    settleTab();
    EXPECT_EQ(rig.model->tab(), MainTab::addOns);
    EXPECT_EQ(rig.model->addOnsSection, AddOnsSection::model);
}

// Choose on the Status card opens the Model page on the section of the source in use, whatever
// section was browsed before (a source chosen during the first steps leaves it behind).
TEST(SettingsTabView, StatusCardsChooseOpensTheModelPageOnTheSourceInUse) {
    struct Case {
        InferenceSource active;
        InferenceSource browsedBefore;
    };
    const Case cases[] = {
        {InferenceSource::ollama, InferenceSource::builtIn},
        {InferenceSource::cloud, InferenceSource::ollama},
        {InferenceSource::builtIn, InferenceSource::cloud},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.active.rawValue()));
        SettingsRig rig(0, {}, [&](std::shared_ptr<MemoryPreferences> store) {
            store->set(PreferenceValue(std::string(c.active.rawValue())), "inferenceSource");
        });
        ASSERT_EQ(rig.model->inference().source(), c.active);
        rig.model->inference().setBrowserSource(c.browsedBefore);
        rig.show(status);
        ASSERT_TRUE(settingsEventually([&] { return rig.item("choose-model") != nullptr; }));
        QMetaObject::invokeMethod(rig.item("choose-model"), "clicked");
        settleTab();
        EXPECT_EQ(rig.model->addOnsSection, AddOnsSection::model);
        EXPECT_EQ(rig.model->inference().browserSource().rawValue(), c.active.rawValue());
    }
}

TEST(SettingsTabView, ModelCardSaysNoModelWritesUntilTheChosenOneIsDownloaded) {
    SettingsRig rig(0);
    rig.show(model);
    ASSERT_TRUE(settingsEventually([&] { return rig.item("model-title") != nullptr; }));
    const InferenceCenter& center = rig.model->inference();
    std::string name = "On this computer";
    for (const auto& entry : center.catalogue())
        if (entry.id == center.builtInModelID()) name = entry.name;
    EXPECT_EQ(rig.item("model-title")->property("text").toString(), "No model is writing");
    EXPECT_EQ(rig.card<ModelCardModel>("modelCard").summary().toStdString(), name + " isn\u2019t downloaded");
    // Every writing model of the catalogue has its row, with its download button.
    for (const auto& entry : center.catalogue()) {
        if (entry.purpose != BuiltInModel::Purpose::writing) continue;
        EXPECT_TRUE(rig.item(QString::fromStdString("model-row-" + entry.id))) << entry.id;
    }
    // The margin's line for the section is the card's.
    QQuickItem* row = rig.item("margin-row-4");
    ASSERT_TRUE(row);
    EXPECT_EQ(row->property("before").toString().toStdString(), name + " isn\u2019t downloaded");
    // A summary the margin cannot hold ends in an ellipsis, inside the row.
    QQuickItem* summary = kittest::Scene::find(row, "summary-text");
    ASSERT_TRUE(summary);
    summary->setProperty("text", QString("A summary far longer than any margin could ever hold on one line"));
    kittest::settle(2);
    EXPECT_TRUE(summary->property("truncated").toBool());
    EXPECT_LE(summary->width(), row->width());
}

// The band heading the model card: the chip tile and title, then what the model does, or the
// update of the chosen built-in model with its button, which acts on it.
TEST(SettingsTabView, ModelBandShowsTheChosenModelsUpdateAndItsButtonOrWhatTheModelDoes) {
    const char* description = "The model writes your suggestions. It runs on this computer, even offline.";
    auto band = [](SettingsRig& rig, const char* name) { return kittest::Scene::find(rig.item("model-band"), name); };
    {
        SCOPED_TRACE("the chosen model is not downloaded: nothing to say of an update");
        SettingsRig rig(0);
        rig.show(model);
        ASSERT_TRUE(settingsEventually([&] { return rig.item("model-band") != nullptr; }));
        EXPECT_EQ(band(rig, "model-tile")->property("symbol").toString(), "cpu");
        EXPECT_EQ(band(rig, "model-tile")->property("side").toDouble(), 42);
        EXPECT_TRUE(band(rig, "model-description")->isVisible());
        EXPECT_EQ(band(rig, "model-description")->property("text").toString(), description);
        EXPECT_FALSE(band(rig, "model-update")->isVisible());
        EXPECT_FALSE(band(rig, "model-update-action")->isVisible());
    }

    // A model whose earlier build is on disk, with automatic updates off: a newer build waits.
    ASSERT_TRUE(ModelFiles::underTests());
    test::HubStandIn hub;
    const test::HubFile older = test::HubFile::generated(120'000, 71);
    const test::HubFile newer = test::HubFile::generated(140'000, 72);
    auto served = [&](const test::HubFile& content) {
        BuiltInModel m;
        m.id = "band-writer";
        m.name = "Band Writer";
        m.summary = "Served on loopback";
        m.repository = "larkspindle/band-writer-GGUF";
        m.sha256 = content.sha256();
        m.revision = m.sha256.substr(0, 40);
        m.file = "band-writer-Q4_K_M.gguf";
        m.bytes = content.size();
        m.memoryGB = 8;
        m.purpose = BuiltInModel::Purpose::writing;
        m.source = ModelSource::gateway(hub.url("/gw/"));
        return m;
    };
    const BuiltInModel earlier = served(older);
    BuiltInModel chosen = served(newer);
    chosen.earlier = {earlier.build()};
    const std::filesystem::path placed = ModelFiles::url(earlier, ModelFiles::hub());
    std::filesystem::create_directories(placed.parent_path());
    std::ofstream(placed, std::ios::binary) << older.bytes();
    hub.serve("/gw/m/" + chosen.sha256 + "/" + chosen.file, newer);
    struct Case {
        const char* name;
        const char* source;
        bool update;
    };
    const Case cases[] = {
        {"the built-in model in use has a newer build", "builtIn", true},
        {"another source writes: no model, no button", "ollama", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SettingsRig rig(0, {},
                [&](std::shared_ptr<MemoryPreferences> store) {
                    store->set(PreferenceValue(std::string(c.source)), "inferenceSource");
                    store->set(PreferenceValue(std::string("band-writer")), "builtInModel");
                    store->set(PreferenceValue(false), "modelUpdatesAutomatic");
                },
                [&](AppModelSeams& seams) { seams.catalogue = {chosen}; });
        rig.show(model);
        ASSERT_TRUE(settingsEventually([&] { return rig.item("model-band") != nullptr; }));
        if (auto* keeper = dynamic_cast<ModelUpdates*>(rig.model->inference().updates().get())) keeper->check();
        if (!c.update) {
            settleTab();
            EXPECT_TRUE(band(rig, "model-description")->isVisible());
            EXPECT_FALSE(band(rig, "model-update-action")->isVisible());
            continue;
        }
        QQuickItem* action = band(rig, "model-update-action");
        ASSERT_TRUE(settingsEventually([&] { return action->isVisible(); }));
        EXPECT_FALSE(band(rig, "model-description")->isVisible());
        QQuickItem* words = kittest::Scene::find(band(rig, "model-update"), "update-words");
        ASSERT_TRUE(words);
        EXPECT_EQ(words->property("text").toString(), "A newer build is ready to download.");
        QQuickItem* button = kittest::Scene::find(action, "update-action");
        ASSERT_TRUE(button);
        EXPECT_EQ(button->property("text").toString(), "Download");
        // The button downloads the newer build: the band follows it to its end.
        QMetaObject::invokeMethod(button, "clicked");
        EXPECT_TRUE(settingsEventually([&] { return std::filesystem::exists(ModelFiles::url(chosen, ModelFiles::hub())); }));
        EXPECT_TRUE(settingsEventually([&] { return button->property("text").toString() != "Download" || !action->isVisible(); }));
    }
    std::error_code ignored;
    std::filesystem::remove(placed, ignored);
    std::filesystem::remove(ModelFiles::url(chosen, ModelFiles::hub()), ignored);
}

TEST(SettingsTabView, PrivacyCardSwitchesContextAndAsksBeforeAllowingOthersExtensions) {
    SettingsRig rig(0);
    rig.show(privacy);
    ASSERT_TRUE(settingsEventually([&] { return rig.item("third-party-extensions-toggle") != nullptr; }));
    EXPECT_EQ(rig.item("destination-title")->property("text").toString(), "Suggestions are made on this computer");
    EXPECT_EQ(rig.item("receiver")->property("text").toString(), "This computer");
    // The connector: a lock, its line drawn (at once under tests).
    EXPECT_EQ(rig.item("connector-symbol")->property("name").toString(), "lock");
    EXPECT_EQ(rig.card<PrivacyCardModel>("privacyCard").flowLabel(), "Your writing stays on this computer");

    // The Context group draws its two switches from their declarations: titles, and the help
    // for off, then for on.
    const auto rowOf = [&](const char* name) {
        QQuickItem* row = rig.item(name);
        while (row && !row->property("detail").isValid()) row = row->parentItem();
        return row;
    };
    ASSERT_NE(rowOf("clipboard-context-toggle"), nullptr);
    ASSERT_NE(rowOf("nearby-context-toggle"), nullptr);
    EXPECT_EQ(rowOf("clipboard-context-toggle")->property("title").toString(), "Use copied text as context");
    EXPECT_EQ(rowOf("nearby-context-toggle")->property("title").toString(), "Use the text around the field as context");
    EXPECT_EQ(rowOf("clipboard-context-toggle")->property("detail").toString(),
              "Off. Suggestions and notes don\u2019t use what you\u2019ve copied, but a template with a place for it "
              "still pastes it in.");
    EXPECT_EQ(rowOf("nearby-context-toggle")->property("detail").toString(),
              "Off. Suggestions read only the field you type in. A // note looks around the field once, when you "
              "press Tab.");
    for (const char* name : {"clipboard-context-toggle", "nearby-context-toggle"})
        QMetaObject::invokeMethod(rig.item(name), "flip");
    settleTab();
    EXPECT_TRUE(rig.model->useClipboardContext());
    EXPECT_TRUE(rig.model->useNearbyText());
    EXPECT_TRUE(rig.store->boolValue("useClipboardContext"));
    EXPECT_TRUE(rig.item("clipboard-context-toggle")->property("checked").toBool());
    EXPECT_EQ(rowOf("clipboard-context-toggle")->property("detail").toString(),
              "Up to a page of what you last copied goes with each request. Items marked private by apps like "
              "password managers are skipped.");
    EXPECT_EQ(rowOf("nearby-context-toggle")->property("detail").toString(),
              "When you start typing in a field, its window\u2019s title and the text nearest it, such as the email "
              "you\u2019re answering or the messages above, are read through Accessibility, or from the screen where "
              "an app shows none. Models on this computer use it; nothing is stored.");
    // A change made elsewhere reaches the drawn switch.
    rig.model->setUseNearbyText(false);
    settleTab();
    EXPECT_FALSE(rig.item("nearby-context-toggle")->property("checked").toBool());
    // Text stays on this computer: no note.
    EXPECT_EQ(rig.card<PrivacyCardModel>("privacyCard").contextNoteText(), "");

    QQuickItem* others = rig.item("third-party-extensions-toggle");
    // Refused: nothing stored, the switch stays off.
    QMetaObject::invokeMethod(others, "flip");
    settleTab();
    EXPECT_EQ(rig.asked, 1);
    EXPECT_FALSE(rig.model->extensions().store().allowThirdParty());
    EXPECT_FALSE(others->property("checked").toBool());
    // Allowed: on.
    rig.allowOthers = [] { return true; };
    QMetaObject::invokeMethod(others, "flip");
    settleTab();
    EXPECT_EQ(rig.asked, 2);
    EXPECT_TRUE(rig.model->extensions().store().allowThirdParty());
    EXPECT_TRUE(others->property("checked").toBool());
    // Off never asks.
    QMetaObject::invokeMethod(others, "flip");
    settleTab();
    EXPECT_EQ(rig.asked, 2);
    EXPECT_FALSE(rig.model->extensions().store().allowThirdParty());
    EXPECT_FALSE(others->property("checked").toBool());
}

// A setting the administrator's managed file fixes: its switch on the Settings tab does not
// move, and its row says the company set it, by the state it shows; the same switches stay the
// user's when nothing is forced, and a switch of a setting left alone stays the user's either way.
TEST(SettingsTabView, SwitchesOfFixedSettingsAreLockedWithTheCompanysLine) {
    const QString on = "Your company has turned this on.", off = "Your company has turned this off.";
    struct Case {
        const char* key;
        bool managed;
        SettingsSection section;
        const char* identifier;
        bool shown;
    } cases[] = {
        {"tabHint", false, suggestions, "tab-hint-toggle", false},
        {"separatePunctuation", false, keyboard, "separate-punctuation-toggle", false},
        {"emojiEnabled", false, keyboard, "emoji-toggle", false},
        // Hidden from the task bar: its switch shows off.
        {"hideDockIcon", true, general, "task-bar-toggle", false},
        {"hideDockIcon", false, general, "task-bar-toggle", true},
        {"useNearbyText", true, privacy, "nearby-context-toggle", true},
    };
    for (const Case& c : cases)
        for (bool forced : {false, true}) {
            SCOPED_TRACE(std::string(c.key) + (c.managed ? " true" : " false") + (forced ? " forced" : ""));
            Messages messages;
            SettingsRig rig(0, {}, [&](std::shared_ptr<MemoryPreferences> store) {
                store->set(PreferenceValue(c.managed), c.key);
                if (forced) store->setForced({c.key});
            });
            rig.show(c.section);
            QQuickItem* toggle = nullptr;
            ASSERT_TRUE(settingsEventually([&] { return (toggle = rig.item(c.identifier)) != nullptr; }));
            QQuickItem* row = toggle;
            while (row && !row->property("detail").isValid()) row = row->parentItem();
            ASSERT_NE(row, nullptr);
            EXPECT_EQ(toggle->property("checked").toBool(), c.shown);
            EXPECT_EQ(toggle->isEnabled(), !forced);
            const QString detail = row->property("detail").toString();
            if (forced) EXPECT_EQ(detail.toStdString(), (c.shown ? on : off).toStdString());
            else EXPECT_TRUE(detail != on && detail != off) << detail.toStdString();
            // A flip of a fixed switch changes nothing; of a free one, the setting.
            QMetaObject::invokeMethod(toggle, "flip");
            settleTab();
            EXPECT_EQ(toggle->property("checked").toBool(), forced ? c.shown : !c.shown);
            EXPECT_EQ(rig.store->boolValue(c.key), forced ? c.managed : !c.managed);
            if (c.section == privacy) {
                QQuickItem* free = rig.item("clipboard-context-toggle");
                ASSERT_NE(free, nullptr);
                EXPECT_TRUE(free->isEnabled());
            }
            EXPECT_TRUE(viewMessages(messages).isEmpty()) << viewMessages(messages).join("\n").toStdString();
        }
}

// A choice of a setting the managed file fixes: its control is disabled and its row says the
// company set it, while the card's other choices stay the user's; with nothing forced, every
// choice is the user's and no row says so.
TEST(SettingsTabView, ChoicesOfFixedSettingsAreLockedWithTheCompanysLine) {
    const QString note = "Your company has set this.";
    struct Choice {
        const char* key;
        SettingsSection section;
        const char* control;
        const char* row;  // none: the nearest row around the control
    } choices[] = {
        {"templatePrefix", general, "template-prefix", "prefix-row"},
        {"appearance", general, "appearance", "appearance-row"},
        {"suggestionPhrase", suggestions, "words-ahead", nullptr},
        {"suggestionContext", suggestions, "context-size", nullptr},
        {"writingTone", suggestions, "tone", "tone-row"},
        {"emojiTrigger", keyboard, "emoji-trigger", "emoji-trigger-row"},
        {"emojiSkin", keyboard, "skin-tone", "skin-tone-row"},
        {"showDelay", keyboard, "show-delay", nullptr},
    };
    // Whether a visible text below `item` reads `note`.
    std::function<bool(QQuickItem*)> says = [&](QQuickItem* item) {
        if (!item || !item->isVisible()) return false;
        if (item->property("text").toString() == note) return true;
        for (QQuickItem* child : item->childItems())
            if (says(child)) return true;
        return false;
    };
    for (SettingsSection section : {general, suggestions, keyboard})
        for (const Choice* forced = nullptr; forced != std::end(choices); forced = forced ? forced + 1 : choices) {
            if (forced && forced->section != section) continue;
            SCOPED_TRACE(forced ? forced->key : "nothing forced");
            Messages messages;
            SettingsRig rig(0, {}, [&](std::shared_ptr<MemoryPreferences> store) {
                if (forced) store->setForced({forced->key});
            });
            rig.show(section);
            for (const Choice& c : choices) {
                if (c.section != section) continue;
                SCOPED_TRACE(c.control);
                QQuickItem* row = nullptr;
                QQuickItem* control = nullptr;
                ASSERT_TRUE(settingsEventually([&] {
                    row = c.row ? rig.item(c.row) : nullptr;
                    control = c.row ? kittest::Scene::find(row, c.control) : rig.item(c.control);
                    return control != nullptr;
                }));
                if (!row)
                    for (row = control->parentItem(); row && !row->property("detail").isValid(); row = row->parentItem()) {}
                ASSERT_NE(row, nullptr);
                const bool fixed = forced == &c;
                EXPECT_EQ(control->isEnabled(), !fixed);
                EXPECT_EQ(says(row), fixed);
            }
            EXPECT_TRUE(viewMessages(messages).isEmpty()) << viewMessages(messages).join("\n").toStdString();
        }
}

// Each row of the cards that names a declared row (its `setting`) shows that declaration's title,
// and its help where the declaration has one (the "off" help while a switch is off), so the
// Settings tab and the Home finder call a row the same. Every row of the table below is found,
// once, in the card of its declared section.
TEST(SettingsTabView, RowsShowTheTitlesAndHelpOfTheirDeclarations) {
    const std::pair<const char*, SettingsSection> rows[] = {
        {"phrase", suggestions},           {"contextSize", suggestions},       {"tone", suggestions},
        {"customTones", suggestions},      {"suggestionColor", suggestions},   {"suggestionOpacity", suggestions},
        {"tabHint", suggestions},          {"wordAccept", keyboard},           {"allAccept", keyboard},
        {"separatePunctuation", keyboard}, {"emojiEnabled", keyboard},         {"emojiTrigger", keyboard},
        {"emojiSkin", keyboard},           {"showKey", keyboard},              {"showDelay", keyboard},
        {"selectionShortcut", keyboard},   {"askForSuggestion", keyboard},     {"dismissSuggestion", keyboard},
        {"useClipboardContext", privacy},  {"useNearbyText", privacy},         {"rememberedValues", privacy},
        {"otherPeoplesExtensions", privacy}, {"login", general},               {"templatePrefix", general},
        {"hideDockIcon", general},         {"appearance", general},            {"syncedFolder", general},
    };
    // The nearest part below `row` with this object name: the row's own title and help, not those
    // of the controls it holds.
    const auto part = [](QQuickItem* row, const QString& name) -> QQuickItem* {
        QList<QQuickItem*> level{row};
        while (!level.isEmpty()) {
            QList<QQuickItem*> next;
            for (QQuickItem* item : level) {
                if (item != row && item->objectName() == name) return item;
                next += item->childItems();
            }
            level = next;
        }
        return nullptr;
    };
    // The section of the card holding `item`.
    const auto sectionOf = [](QQuickItem* item) {
        for (; item; item = item->parentItem())
            if (item->objectName().startsWith("settings-card-")) return item->objectName().mid(14).toInt();
        return -1;
    };
    Messages messages;
    SettingsRig rig(0);
    rig.show(std::nullopt);
    ASSERT_TRUE(settingsEventually([&] { return rig.cardBuilt(general) && rig.cardBuilt(about); }));
    std::map<std::string, int> found;
    std::function<void(QQuickItem*)> walk = [&](QQuickItem* item) {
        const QString name = item->property("setting").toString();
        if (!name.isEmpty()) {
            SCOPED_TRACE(name.toStdString());
            ++found[name.toStdString()];
            const QVariantMap declared = rig.model->settingRow(name);
            ASSERT_FALSE(declared.isEmpty()) << "a row names no declaration";
            EXPECT_EQ(sectionOf(item), declared["section"].toInt());
            QQuickItem* title = part(item, "title");
            ASSERT_NE(title, nullptr);
            EXPECT_EQ(title->property("text").toString().toStdString(), declared["title"].toString().toStdString());
            const QString help = declared["help"].toString(), offHelp = declared["offHelp"].toString();
            if (!help.isEmpty() || !offHelp.isEmpty()) {
                const bool off = item->property("isOn").isValid() && !item->property("isOn").toBool();
                QQuickItem* detail = part(item, "detail");
                ASSERT_NE(detail, nullptr);
                EXPECT_EQ(detail->property("text").toString().toStdString(),
                          (off && !offHelp.isEmpty() ? offHelp : help).toStdString());
            }
        }
        for (QQuickItem* child : item->childItems()) walk(child);
    };
    walk(rig.pageItem());
    for (const auto& [name, section] : rows) {
        EXPECT_EQ(found[name], 1) << name << " is not shown once";
        EXPECT_EQ(rig.model->settingRow(name)["section"].toInt(), int(section)) << name;
    }
    EXPECT_TRUE(viewMessages(messages).isEmpty()) << viewMessages(messages).join("\n").toStdString();
}

// Every group of the cards whose switches are declared ends with the switches its declarations
// draw, for its own section and name: a switch declared `byGroup` for any of them shows with no
// change to the card (after the rows the card draws by hand).
TEST(SettingsTabView, EveryGroupOfTheDeclaringCardsEndsWithItsDeclaredSwitches) {
    const auto isA = [](QObject* object, const char* type) {
        return QString(object->metaObject()->className()).startsWith(QString(type) + "_QMLTYPE");
    };
    const auto sectionOf = [](QQuickItem* item) {
        for (; item; item = item->parentItem())
            if (item->objectName().startsWith("settings-card-")) return item->objectName().mid(14).toInt();
        return -1;
    };
    Messages messages;
    SettingsRig rig(0);
    rig.show(std::nullopt);
    ASSERT_TRUE(settingsEventually([&] { return rig.cardBuilt(general) && rig.cardBuilt(about); }));
    // By section: each group's name, and whether it ends with the switches of its own name.
    std::map<int, std::vector<std::pair<std::string, bool>>> groups;
    std::function<void(QQuickItem*)> walk = [&](QQuickItem* item) {
        if (isA(item, "TopicGroup")) {
            const int section = sectionOf(item);
            const QString name = item->property("name").toString();
            QQuickItem* rows = kittest::Scene::find(item, "rows");
            ASSERT_NE(rows, nullptr) << name.toStdString();
            const QList<QQuickItem*> children = rows->childItems();
            QQuickItem* last = children.isEmpty() ? nullptr : children.last();
            const bool ends = last && isA(last, "DeclaredSwitches") && last->property("group").toString() == name &&
                              last->property("section").toInt() == section;
            groups[section].emplace_back(name.toStdString(), ends);
        }
        for (QQuickItem* child : item->childItems()) walk(child);
    };
    walk(rig.pageItem());
    for (SettingsSection section : {general, suggestions, keyboard, privacy}) {
        SCOPED_TRACE(int(section));
        EXPECT_FALSE(groups[int(section)].empty());
        for (const auto& [name, ends] : groups[int(section)]) EXPECT_TRUE(ends) << name;
    }
    EXPECT_TRUE(viewMessages(messages).isEmpty()) << viewMessages(messages).join("\n").toStdString();
}

// The values remembered for template blanks: counted from the stored ones, cleared by the row's
// button (the preference removed), and the Home finder's "Remembered values" lands on that row.
TEST(SettingsTabView, PrivacyCardCountsAndClearsTheRememberedValues) {
    SettingsRig rig(0, {}, [](std::shared_ptr<MemoryPreferences> store) {
        store->set(PreferenceValue(PreferenceTable{{"greeting\u001Fname", PreferenceValue(std::string("Ada"))}}),
                   "fillRecents");
    });
    const HomeFind finder = HomeFind::build(HomeFind::sourcesOf(*rig.model));
    const auto found = finder.best("remembered val");
    ASSERT_TRUE(found.has_value());
    EXPECT_EQ(found->title, "Remembered values");
    HomeFind::open(found->target, *rig.model);
    settleTab();
    EXPECT_EQ(rig.model->settingsSection, privacy);
    ASSERT_TRUE(settingsEventually([&] { return rig.cardBuilt(privacy) && std::abs(rig.topOf(privacy)) < 1; }));
    QQuickItem* row = rig.item("remembered-values");
    ASSERT_TRUE(row);
    QQuickItem* privacyCard = rig.item("privacy-card");
    ASSERT_TRUE(privacyCard);
    EXPECT_TRUE(privacyCard->isAncestorOf(row));
    EXPECT_EQ(row->property("title").toString(), "Remembered values");
    const std::string sentence =
        " kept on this computer, each with its template, to offer in its card next time. A template or pack can say "
        "not to keep them.";
    // One value: the digit and the same sentence.
    EXPECT_EQ(row->property("detail").toString().toStdString(), "1" + sentence);
    QQuickItem* clear = rig.item("clear-remembered");
    ASSERT_TRUE(clear);
    EXPECT_TRUE(clear->isEnabled());

    auto recents = rig.model->blankFill().recents();
    recents["letter\u001Fcity"] = "Lyon";
    rig.model->blankFill().setRecents(recents);
    settleTab();
    EXPECT_EQ(row->property("detail").toString().toStdString(), "2" + sentence);

    QMetaObject::invokeMethod(clear, "clicked");
    settleTab();
    EXPECT_TRUE(rig.model->blankFill().recents().empty());
    EXPECT_FALSE(rig.store->dictionary("fillRecents").has_value());
    EXPECT_EQ(row->property("detail").toString(), "None kept.");
    EXPECT_FALSE(clear->isEnabled());
}

// The Keyboard card names every key in the words it shows, and the accessibility bus reads the
// same words: the legend's caps, the key buttons and the show key's note. The show key is Ctrl on
// a fresh settings file; a stored Globe key is the keyboard's Fn, with no glyph the fonts lack.
TEST(SettingsTabView, KeyboardCardNamesKeysInTheWordsItShows) {
    SettingsRig rig(0);
    rig.show(keyboard);
    ASSERT_TRUE(settingsEventually([&] { return rig.item("key-strip") != nullptr; }));
    auto name = [](QQuickItem* item) {
        QAccessibleInterface* element = QAccessible::queryAccessibleInterface(item);
        return element ? element->text(QAccessible::Name).toStdString() : std::string();
    };
    auto capsOf = [](QQuickItem* from) {
        QStringList caps;
        std::function<void(QQuickItem*)> walk = [&](QQuickItem* item) {
            if (item->property("shown").isValid() && item->property("capHeight").isValid())
                caps << item->property("shown").toString();
            for (QQuickItem* child : item->childItems()) walk(child);
        };
        walk(from);
        return caps.join("+").toStdString();
    };
    const std::string selection = rig.model->selectionShortcut().display();
    const std::vector<std::string> legend = {"Tab, a word", "Ctrl+F, all of it", "Esc, dismiss",
                                             selection + ", actions", "Ctrl+Alt+Space, ask",
                                             "Ctrl, what was fixed", "::, emoji"};
    std::vector<std::string> read;
    for (QQuickItem* row : rig.item("key-strip")->childItems()) {
        if (!row->isVisible() || name(row).empty()) continue;
        read.push_back(name(row));
        // What the caps show is what is read.
        EXPECT_EQ(capsOf(row) + ", ", name(row).substr(0, name(row).find(", ") + 2)) << name(row);
    }
    EXPECT_EQ(read, legend);

    struct Button {
        const char* row;
        const char* shown;
        const char* read;
    } buttons[] = {
        {"word-key-row", "Tab", "Tab"},
        {"all-key-row", "Ctrl+F", "Ctrl+F"},
        {"show-key-row", "Ctrl", "Hold to show what Moxel fixed, Ctrl"},
    };
    for (const Button& b : buttons) {
        QQuickItem* button = kittest::Scene::find(rig.item(b.row), "key-button");
        ASSERT_TRUE(button) << b.row;
        QQuickItem* words = kittest::Scene::find(button, "keyWords");
        ASSERT_TRUE(words) << b.row << ": the key's words are drawn as one text";
        EXPECT_EQ(words->property("text").toString().toStdString(), b.shown) << b.row;
        EXPECT_TRUE(name(button).ends_with(b.read)) << b.row << ": " << name(button);
    }

    rig.model->setShowKey(ShowKey::ofModifiers(ShowKey::Modifiers::of({ShowKey::Modifier::globe})));
    rig.model->setGlobeSeen(false);
    settleTab();
    QQuickItem* showButton = kittest::Scene::find(rig.item("show-key-row"), "key-button");
    ASSERT_TRUE(kittest::Scene::find(showButton, "keyWords"));
    EXPECT_EQ(kittest::Scene::find(showButton, "keyWords")->property("text").toString(), "Fn");
    EXPECT_EQ(name(showButton), "Hold to show what Moxel fixed, Fn");
    const std::string note = kittest::Scene::find(rig.item("show-key-row"), "show-note")->property("text").toString().toStdString();
    EXPECT_EQ(note, "Moxel has not seen an Fn key yet: press yours once to check. Some keyboards have none that your "
                    "desktop can see, and then another key is the one to choose.");
    auto& card = rig.card<KeyboardCardModel>("keyboardCard");
    for (const QVariant& entry : card.strip())
        EXPECT_EQ(entry.toMap()["key"].toString().indexOf(QString::fromUtf8("\U0001F310")), -1);
}

TEST(SettingsTabView, KeyboardCardRecordsAndResetsKeysAndFollowsTheEmojiSwitch) {
    SettingsRig rig(0);
    rig.show(keyboard);
    ASSERT_TRUE(settingsEventually([&] { return rig.item("word-key-row") != nullptr; }));
    auto& card = rig.card<KeyboardCardModel>("keyboardCard");
    // The keys in words, as a sentence names them.
    EXPECT_EQ(card.punctuationDetail(), "Tab takes the next word, then each punctuation mark on its own. Ctrl+F still "
                                        "takes everything.");
    EXPECT_EQ(card.emojiDetail(), "Type ::wave, then Tab to insert it.");
    QQuickItem* wordRow = rig.item("word-key-row");
    QQuickItem* reset = kittest::Scene::find(wordRow, "reset");
    QQuickItem* button = kittest::Scene::find(wordRow, "key-button");
    ASSERT_TRUE(reset && button);
    EXPECT_FALSE(reset->isVisible());
    EXPECT_EQ(button->property("label").toString(), QString::fromStdString(defaultWordAccept().label));

    // Another key: its Reset link shows, and puts the default back.
    rig.model->setWordAccept(AcceptKey(36, 0, "\u21A9"));
    settleTab();
    EXPECT_TRUE(reset->isVisible());
    EXPECT_EQ(button->property("label").toString(), "\u21A9");
    EXPECT_TRUE(card.punctuationDetail().startsWith("Return takes the next word"));
    // While the slot records, its own Reset hides; a second click stops recording.
    QMetaObject::invokeMethod(button, "clicked");
    settleTab();
    EXPECT_EQ(rig.model->recordingShortcut(), ShortcutCapture::word);
    EXPECT_TRUE(button->property("recording").toBool());
    EXPECT_FALSE(reset->isVisible());
    QMetaObject::invokeMethod(button, "clicked");
    settleTab();
    EXPECT_EQ(rig.model->recordingShortcut(), std::nullopt);
    EXPECT_TRUE(reset->isVisible());
    QMetaObject::invokeMethod(reset, "clicked");
    settleTab();
    EXPECT_EQ(rig.model->wordAccept(), defaultWordAccept());
    EXPECT_FALSE(reset->isVisible());

    // The show key: Ctrl by default (no Reset); a chord shows Reset, hidden while the show key
    // records.
    QQuickItem* showRow = rig.item("show-key-row");
    ASSERT_TRUE(showRow);
    QQuickItem* showReset = kittest::Scene::find(showRow, "reset");
    EXPECT_FALSE(showReset->isVisible());
    rig.model->setShowKey(ShowKey::ofChord(KeyShortcut(32, KeyFlag::control, "U")));
    settleTab();
    EXPECT_TRUE(showReset->isVisible());
    card.record(3);
    settleTab();
    EXPECT_EQ(rig.model->recordingShortcut(), ShortcutCapture::show);
    EXPECT_FALSE(showReset->isVisible());
    card.record(3);
    settleTab();
    QMetaObject::invokeMethod(showReset, "clicked");
    settleTab();
    EXPECT_EQ(rig.model->showKey(), ShowKey::standard());
    card.setShowDelay(0);
    EXPECT_EQ(rig.model->showDelay(), ShowDelay::immediately);
    card.setShowDelay(7);
    EXPECT_EQ(rig.model->showDelay(), ShowDelay::immediately);

    // The emoji list off: no skin-tone row, six keys in the legend.
    EXPECT_EQ(card.strip().size(), 7);
    EXPECT_TRUE(rig.item("skin-tone-row")->isVisible());
    rig.model->setEmojiEnabled(false);
    settleTab();
    EXPECT_EQ(card.strip().size(), 6);
    EXPECT_FALSE(rig.item("skin-tone-row")->isVisible());
    card.setSkin(QString::fromUtf8("\U0001F44D\U0001F3FD"));
    EXPECT_EQ(rig.model->emojiSkin(), "\U0001F44D\U0001F3FD");
    card.setSkin("x");
    EXPECT_EQ(rig.model->emojiSkin(), "\U0001F44D\U0001F3FD");
}

// The show-key group reads again what the desktop does with the Fn key when it comes on screen
// and each time the program becomes active, and its note follows each answer.
TEST(SettingsTabView, ShowKeyNoteFollowsWhatTheDesktopDoesWithTheFnKey) {
    SettingsRig rig(0);
    rig.model->setShowKey(ShowKey::ofModifiers(ShowKey::Modifiers::of({ShowKey::Modifier::globe})));
    // Changed in the desktop's settings before the page is opened.
    rig.desktop->fn = FnUsage::emoji;
    rig.show(keyboard);
    ASSERT_TRUE(settingsEventually([&] { return rig.item("show-note") != nullptr; }));
    QQuickItem* note = rig.item("show-note");
    auto& card = rig.card<KeyboardCardModel>("keyboardCard");
    const std::string fix = ". In your desktop\u2019s keyboard settings, give Fn nothing else to do, or choose another key here.";
    EXPECT_EQ(note->property("text").toString().toStdString(), "Your desktop also uses Fn to show Emoji & Symbols" + fix);
    EXPECT_TRUE(card.showWarns());
    EXPECT_EQ(card.quickPress(), "A quick press still shows Emoji & Symbols.");

    struct Case {
        const char* what;
        FnUsage usage;
        std::string note;
        const char* quickPress;
    } cases[] = {
        {"input source", FnUsage::changeInputSource, "Your desktop also uses Fn to change the input source" + fix,
         "A quick press still changes the input source."},
        {"dictation", FnUsage::dictation, "Your desktop also uses Fn to start Dictation" + fix,
         "A quick press still starts Dictation."},
        {"nothing, never seen", FnUsage::doNothing,
         "Moxel has not seen an Fn key yet: press yours once to check. Some keyboards have none that your desktop "
         "can see, and then another key is the one to choose.",
         "A quick press of Fn does nothing, as before."},
    };
    for (const Case& c : cases) {
        // Changed in the desktop's settings, then back to the program.
        rig.desktop->fn = c.usage;
        emit qGuiApp->applicationStateChanged(Qt::ApplicationInactive);
        emit qGuiApp->applicationStateChanged(Qt::ApplicationActive);
        settleTab();
        EXPECT_EQ(note->property("text").toString().toStdString(), c.note) << c.what;
        EXPECT_EQ(card.quickPress().toStdString(), c.quickPress) << c.what;
        EXPECT_TRUE(card.showWarns()) << c.what;
    }
}

// The tone field: titled "New tone" for screen readers, "Name" while empty; Return adds a good
// name without its spaces, chooses it and empties the field, and keeps a refused one as typed.
TEST(SettingsTabView, ToneFieldAddsANewToneOnReturnAndKeepsARefusedOne) {
    SettingsRig rig(0);
    rig.show(suggestions);
    ASSERT_TRUE(settingsEventually([&] { return rig.item("add-tone") != nullptr; }));
    QQuickItem* field = rig.item("add-tone");
    QQuickItem* input = kittest::Scene::find(field, "input");
    ASSERT_TRUE(input);
    EXPECT_EQ(field->property("title").toString(), "New tone");
    EXPECT_EQ(field->property("prompt").toString(), "Name");
    // Its prompt in the second ink, darker than the kit's other prompts.
    QQuickItem* prompt = kittest::Scene::find(field, "prompt");
    ASSERT_TRUE(prompt);
    EXPECT_EQ(prompt->property("color").value<QColor>(),
              Palette::colour(Palette::Name::ink2).resolve(KitAppearance::shared().look()));
    QAccessibleInterface* spoken = QAccessible::queryAccessibleInterface(input);
    ASSERT_TRUE(spoken);
    EXPECT_EQ(spoken->text(QAccessible::Name), "New tone");

    struct Case {
        const char* what;
        QString typed;
        bool added;
    } cases[] = {
        {"spaces around it", "  Gentle ", true},
        {"a standard tone in other capitals", "FRIENDLY", false},
        {"the same custom tone again", "gentle", false},
        {"only blanks", "   ", false},
        {"31 characters", QString(31, QChar('a')), false},
        {"30 characters", QString(30, QChar('b')), true},
    };
    for (const Case& c : cases) {
        input->forceActiveFocus();
        input->setProperty("text", c.typed);
        rig.key(Qt::Key_Return);
        const QString stays = c.added ? QString() : c.typed;
        EXPECT_EQ(input->property("text").toString(), stays) << c.what;
        if (c.added) EXPECT_EQ(rig.model->tone(), c.typed.trimmed().toStdString()) << c.what;
    }
    EXPECT_EQ(rig.model->customTones(), (std::vector<std::string>{"Gentle", std::string(30, 'b')}));
}

// The extensions switch shows the stored permission wherever it changed, and the last line of
// "Always" names the company while this computer takes part in its template counts.
TEST(SettingsTabView, PrivacyCardFollowsThePermissionAndTheCompanysCounts) {
    auto company = [](std::shared_ptr<MemoryPreferences> store) {
        store->set(PreferenceValue(PreferenceTable{{"lid", PreferenceValue("lid-1")}, {"org", PreferenceValue("Harbour")}}),
                   "companyMembership");
        store->setForced({"companyMembership"});
    };
    SettingsRig rig(0, {}, company);
    rig.show(privacy);
    ASSERT_TRUE(settingsEventually([&] { return rig.item("third-party-extensions-toggle") != nullptr; }));
    QQuickItem* others = rig.item("third-party-extensions-toggle");
    EXPECT_FALSE(others->property("checked").toBool());
    rig.model->extensions().store().setAllowThirdParty(true);
    settleTab();
    EXPECT_TRUE(others->property("checked").toBool());
    rig.model->extensions().store().setAllowThirdParty(false);
    settleTab();
    EXPECT_FALSE(others->property("checked").toBool());

    const auto last = [&] {
        QQuickItem* row = rig.item("always-2");
        return row ? row->property("title").toString().toStdString() : std::string("(no row)");
    };
    ASSERT_TRUE(rig.item("always-0"));
    EXPECT_EQ(rig.item("always-0")->property("title").toString(),
              "Password fields, password managers and fields for codes or card numbers are skipped.");
    EXPECT_EQ(rig.item("always-1")->property("title").toString(), "API keys you enter are kept in your keyring.");
    const std::string plain = "No screenshots or writing history are stored, and there are no analytics.";
    const std::string counted = "No screenshots or writing history are stored. Harbour counts how often its team "
                                "templates are used, never by whom (Your company).";
    struct Step {
        const char* what;
        std::function<void(TeamCounts&)> act;
        std::string line;
    } steps[] = {
        {"not counting", [](TeamCounts&) {}, plain},
        {"the company counts", [](TeamCounts& counts) { counts.heard(true, "team-1"); }, counted},
        {"this computer left out", [](TeamCounts& counts) { counts.setThisMac(false); }, plain},
        {"this computer counted again", [](TeamCounts& counts) { counts.setThisMac(true); }, counted},
        {"the company stops", [](TeamCounts& counts) { counts.heard(false, "team-1"); }, plain},
    };
    for (const Step& step : steps) {
        step.act(rig.model->teamCounts());
        EXPECT_TRUE(settingsEventually([&] { return last() == step.line; }, std::chrono::seconds(5)))
            << step.what << ": " << last();
    }
}

TEST(SettingsTabView, EmojiTriggerIsChosenOrTypedAndOnlyGoodMarksAreSaved) {
    Messages messages;
    SettingsRig rig(0);
    rig.show(keyboard);
    ASSERT_TRUE(settingsEventually([&] { return rig.item("emoji-trigger") != nullptr; }));
    QQuickItem* row = rig.item("emoji-trigger-row");
    QQuickItem* detail = kittest::Scene::find(row, "detail");
    QQuickItem* reset = kittest::Scene::find(row, "trigger-reset");
    ASSERT_TRUE(detail && reset);
    // The trigger in a chip before a name, read as one line.
    auto example = [&] {
        QQuickItem* line = kittest::Scene::find(row, "trigger-example");
        QAccessibleInterface* spoken = line ? QAccessible::queryAccessibleInterface(line) : nullptr;
        return spoken ? spoken->text(QAccessible::Name) : QString();
    };
    auto colonNote = [&] {
        QQuickItem* note = kittest::Scene::find(row, "colon-note");
        return note && note->isVisible() ? note->property("text").toString() : QString();
    };
    EXPECT_EQ(example(), QString::fromUtf8("Then the name, such as colon colon wave 👋"));
    ASSERT_TRUE(kittest::Scene::find(row, "example-chip"));
    EXPECT_EQ(kittest::Scene::find(row, "example-chip")->property("prefix").toString(), "::");
    EXPECT_EQ(colonNote(), "");
    EXPECT_FALSE(reset->isVisible());
    const double restHeight = row->height();
    auto entries = rig.item("emoji-trigger")->property("entries").toList();
    ASSERT_EQ(entries.size(), 4);
    EXPECT_EQ(entries[1].toMap()["title"].toString(), "Two colons");
    EXPECT_EQ(entries[3].toMap()["title"].toString(), QString::fromUtf8("Other…"));
    // Each run of marks shows as a chip, in its entry and in the closed pill; "Other…" has none.
    QStringList chips;
    for (const QVariant& entry : entries) chips << entry.toMap()["chip"].toString();
    EXPECT_EQ(chips, (QStringList{":", "::", ";;", ""}));
    QQuickItem* pillChip = kittest::Scene::find(rig.item("emoji-trigger"), "chip");
    ASSERT_TRUE(pillChip);
    EXPECT_TRUE(pillChip->isVisible());
    EXPECT_EQ(pillChip->property("prefix").toString(), "::");

    // "Other…" opens the chip with the focus in it; the field takes three marks at most.
    auto openEditor = [&] {
        QMetaObject::invokeMethod(rig.item("emoji-trigger"), "pick", Q_ARG(QVariant, 3));
        QQuickItem* input = nullptr;
        EXPECT_TRUE(settingsEventually([&] {
            QQuickItem* field = rig.item("marks-field");
            input = field ? kittest::Scene::find(field, "emoji-trigger-field") : nullptr;
            return input && input->hasActiveFocus();
        }));
        return input;
    };
    QQuickItem* input = openEditor();
    ASSERT_TRUE(input);
    EXPECT_FALSE(reset->isVisible());
    // The hint takes the example line's place without moving what follows.
    EXPECT_EQ(row->height(), restHeight);
    EXPECT_EQ(detail->property("text").toString(), "Type one to three marks, then press Return. Esc cancels.");
    // The caret walks the chip's marks: the field is set in the chip's face and spacing.
    EXPECT_NEAR(input->property("font").value<QFont>().letterSpacing(), 0.88, 0.01);
    rig.type("::::");
    EXPECT_EQ(input->property("text").toString(), ":::");
    // A draft changed from outside replaces the field's text, also after a refused edit.
    row->setProperty("draft", ";");
    EXPECT_EQ(input->property("text").toString(), ";");
    row->setProperty("draft", ":::");
    EXPECT_EQ(input->property("text").toString(), ":::");
    for (int i = 0; i < 3; ++i) rig.key(Qt::Key_Backspace);
    // Letters go in and are refused: Return keeps the editor open and saves nothing.
    rig.type("ab");
    EXPECT_EQ(detail->property("text").toString(), "Use one to three marks, like :: or ;;.");
    rig.key(Qt::Key_Return);
    EXPECT_TRUE(rig.item("marks-field") != nullptr);
    EXPECT_EQ(rig.model->emojiTrigger(), "::");
    rig.key(Qt::Key_Backspace);
    rig.key(Qt::Key_Backspace);
    // The template prefix's own marks are refused too.
    rig.type(";");
    EXPECT_EQ(detail->property("text").toString(), "Templates start with ;. Choose other marks.");
    rig.type(";");
    rig.key(Qt::Key_Return);
    EXPECT_TRUE(settingsEventually([&] { return rig.item("marks-field") == nullptr; }));
    EXPECT_EQ(rig.model->emojiTrigger(), ";;");
    EXPECT_TRUE(reset->isVisible());
    QMetaObject::invokeMethod(reset, "clicked");
    settleTab();
    EXPECT_EQ(rig.model->emojiTrigger(), "::");

    // Escape saves nothing, and the focus loss that follows reports nothing more.
    input = openEditor();
    ASSERT_TRUE(input);
    rig.type("!!");
    rig.key(Qt::Key_Escape);
    EXPECT_TRUE(settingsEventually([&] { return rig.item("marks-field") == nullptr; }));
    EXPECT_EQ(rig.model->emojiTrigger(), "::");
    EXPECT_TRUE(rig.quick->isVisible());

    // Leaving the field saves good marks; the user's own run gets an entry of its own.
    input = openEditor();
    ASSERT_TRUE(input);
    rig.type("!!");
    rig.key(Qt::Key_Tab);
    EXPECT_TRUE(settingsEventually([&] { return rig.item("marks-field") == nullptr; }));
    EXPECT_EQ(rig.model->emojiTrigger(), "!!");
    // Tab went on to the next control.
    ASSERT_TRUE(rig.quick->activeFocusItem());
    EXPECT_TRUE(rig.quick->activeFocusItem()->activeFocusOnTab());
    entries = rig.item("emoji-trigger")->property("entries").toList();
    ASSERT_EQ(entries.size(), 5);
    EXPECT_EQ(entries[3].toMap()["title"].toString(), "Custom");

    // With ";;" as the template prefix, its entry can't be chosen.
    rig.model->setTemplatePrefix(";;");
    settleTab();
    entries = rig.item("emoji-trigger")->property("entries").toList();
    EXPECT_EQ(entries[2].toMap()["unavailable"].toString(), "Templates start with ;;");
    QMetaObject::invokeMethod(rig.item("emoji-trigger"), "pick", Q_ARG(QVariant, 2));
    settleTab();
    EXPECT_EQ(rig.model->emojiTrigger(), "!!");
    QMetaObject::invokeMethod(rig.item("emoji-trigger"), "pick", Q_ARG(QVariant, 0));
    settleTab();
    EXPECT_EQ(rig.model->emojiTrigger(), ":");
    EXPECT_EQ(example(), QString::fromUtf8("Then the name, such as colon wave 👋"));
    EXPECT_EQ(colonNote(), "Any colon after a space opens the list.");
    EXPECT_TRUE(viewMessages(messages).isEmpty()) << viewMessages(messages).join("\n").toStdString();
}

// Folders whose "Extensions" resource holds a writing checker of the test's.
class CheckerFolders final : public Folders {
public:
    explicit CheckerFolders(std::filesystem::path root) : root_(std::move(root)) {}
    std::optional<std::filesystem::path> resource(const std::string& name) const override {
        auto path = root_ / name;
        if (!std::filesystem::exists(path)) return std::nullopt;
        return path;
    }

private:
    std::filesystem::path root_;
};

const char* checkerScript = R"(// moxel {"id":"moxel.checker","name":"Writing checker","version":"1.0.0","author":"Ana","description":"Marks and fixes.","withApp":true}
moxel.define({ id: 'moxel.checker', name: 'Writing checker', version: '1.0.0', author: 'Ana', description: 'Marks and fixes.',
  analyze: () => [],
  settings: [
    { id: 'fix', title: 'Fix typos', type: 'toggle', help: 'As you finish a word.', heading: 'Typos', value: false },
    { id: 'underline', title: 'Underline', type: 'choice', options: ['Spelling and grammar', 'Spelling only', 'Grammar only'], value: 'Spelling only' },
    { id: 'about', title: 'About', type: 'info', value: 'Checked on this computer.' },
    { id: 'accepted', title: 'Words to accept', type: 'list', help: 'Never marked.', heading: 'Typos', columns: [{ id: 'word', title: 'Word' }], value: [] },
    { id: 'style', title: 'Style', type: 'text', value: '' }
  ] });
)";

// A rig whose extension store has loaded the test's writing checker.
void withChecker(const std::function<void(SettingsRig&)>& use) {
    const auto resources = std::filesystem::path(::testing::TempDir()) / ("checker-" + std::to_string(::getpid()));
    std::filesystem::create_directories(resources / "Extensions");
    std::ofstream(resources / "Extensions" / "checker.js") << checkerScript;
    auto previous = Platform::folders();
    Platform::setFolders(std::make_shared<CheckerFolders>(resources));
    {
        SettingsRig rig(0, [](AppModel& model) {
            bool loaded = false;
            model.extensions().start([&] { loaded = true; });
            ASSERT_TRUE(settingsEventually([&] { return loaded; }));
        });
        use(rig);
    }
    Platform::setFolders(previous);
    std::filesystem::remove_all(resources);
}

TEST(SettingsTabView, SpellingCardSetsTheWritingCheckerAndItsSampleFollows) {
    Messages messages;
    withChecker([&](SettingsRig& rig) {
        ASSERT_TRUE(rig.model->extensions().store().writingChecker());
        EXPECT_EQ(rig.page().sections(), (std::vector<SettingsSection>{status, suggestions, spelling, model, keyboard, apps, privacy, appIcon, general, about}));
        rig.show(spelling);
        ASSERT_TRUE(settingsEventually([&] { return rig.item("spelling-sample") != nullptr; }));
        auto& card = rig.card<SpellingCardModel>("spellingCard");
        QQuickItem* caption = rig.item("spelling-caption");
        EXPECT_EQ(caption->property("text").toString(), "Typos are marked, not fixed. Point at a mark to see why.");
        EXPECT_EQ(rig.item("spelling-sample")->property("marks").toList().size(), 1);
        EXPECT_EQ(card.summary(), "Marks spelling");
        // Groups by heading, "Options" for the rest; the info setting is left out.
        auto groups = card.groups();
        ASSERT_EQ(groups.size(), 2);
        EXPECT_EQ(groups[0].toMap()["name"].toString(), "Typos");
        EXPECT_EQ(groups[1].toMap()["name"].toString(), "Options");
        auto options = groups[1].toMap()["rows"].toList();
        ASSERT_EQ(options.size(), 2);
        EXPECT_EQ(options[1].toMap()["kind"].toString(), "elsewhere");
        EXPECT_EQ(options[1].toMap()["help"].toString(), QString::fromUtf8("Set on Spelling & Grammar’s page in Add-ons."));

        // The switch and the pop-up write the checker's values; the sample follows.
        ASSERT_TRUE(settingsEventually([&] { return rig.item("spelling-fix") != nullptr; }));
        QMetaObject::invokeMethod(rig.item("spelling-fix"), "flip");
        settleTab();
        EXPECT_EQ(caption->property("text").toString(),
                  "In every app, teh becomes the as you finish the word. Point at a mark to see why.");
        card.setText("underline", "Spelling and grammar");
        settleTab();
        EXPECT_EQ(rig.item("spelling-sample")->property("marks").toList().size(), 2);
        EXPECT_EQ(card.summary(), QString::fromUtf8("Fixes typos \u00B7 marks spelling and grammar"));
        card.setText("underline", "Never");  // not an option: not stored
        EXPECT_EQ(card.summary(), QString::fromUtf8("Fixes typos \u00B7 marks spelling and grammar"));

        // Words: typed into the field, Return adds them first; a word present in another case is not.
        for (const char* word : {"teh", " Quenta ", "TEH"}) {
            QQuickItem* add = kittest::Scene::find(rig.item("add-word"), "input");
            ASSERT_TRUE(add);
            add->forceActiveFocus();
            rig.type(word);
            rig.key(Qt::Key_Return);
            EXPECT_EQ(add->property("text").toString(), "") << word;
        }
        auto store = rig.model->extensions().store().values(*rig.model->extensions().store().writingChecker());
        EXPECT_EQ(store.at("accepted").rowsValue(), (SettingValue::Rows{{{"word", "Quenta"}}, {{"word", "teh"}}}));
        ASSERT_TRUE(settingsEventually([&] { return rig.item("word-teh") != nullptr; }));
        QMetaObject::invokeMethod(kittest::Scene::find(rig.item("word-teh"), "remove"), "clicked");
        settleTab();
        store = rig.model->extensions().store().values(*rig.model->extensions().store().writingChecker());
        EXPECT_EQ(store.at("accepted").rowsValue(), (SettingValue::Rows{{{"word", "Quenta"}}}));

        // Off: only "Teach", which turns it back on.
        rig.model->extensions().store().toggle("moxel.checker");
        card.refresh();
        settleTab();
        EXPECT_TRUE(card.groups().isEmpty());
        EXPECT_TRUE(rig.item("spelling-unlearned")->isVisible());
        EXPECT_EQ(caption->property("text").toString(),
                  "In every app, teh becomes the as you finish the word. Point at a mark to see why.");
        QMetaObject::invokeMethod(rig.item("spelling-teach"), "clicked");
        settleTab();
        EXPECT_FALSE(card.off());
        EXPECT_FALSE(rig.item("spelling-unlearned")->isVisible());
        EXPECT_EQ(card.groups().size(), 2);
    });
    EXPECT_TRUE(viewMessages(messages).isEmpty()) << viewMessages(messages).join("\n").toStdString();
}

// What others change in the extension store or the records shows on the open card at once: a
// word accepted from a mark card, an option set on the checker's own page, the checker unlearned
// and taught again in Add-ons, an app found to check its own spelling.
TEST(SettingsTabView, SpellingCardFollowsChangesMadeElsewhere) {
    Messages messages;
    withChecker([&](SettingsRig& rig) {
        rig.show(spelling);
        ASSERT_TRUE(settingsEventually([&] { return rig.item("spelling-sample") != nullptr; }));
        ExtensionStore& store = rig.model->extensions().store();
        const ExtensionPackage checker = *store.writingChecker();
        auto setting = [&](const std::string& id) {
            for (const auto& s : *checker.settings)
                if (s.id == id) return s;
            return ExtensionPackage::Setting{};
        };
        auto visible = [&](const char* name) {
            QQuickItem* item = rig.item(name);
            return item && item->isVisible();
        };
        auto marks = [&] { return rig.item("spelling-sample")->property("marks").toList().size(); };
        struct Step {
            const char* what;
            std::function<void()> act;
            std::function<bool()> shows;
        } steps[] = {
            {"a word accepted from a mark card", [&] { ASSERT_TRUE(store.accept("Quenta", std::string("moxel.checker"))); },
             [&] { return rig.item("word-Quenta") != nullptr; }},
            {"the underline set on the checker's page",
             [&] { store.setValue(SettingValue::text("Spelling and grammar"), setting("underline"), checker); },
             [&] { return marks() == 2; }},
            {"the checker unlearned", [&] { store.toggle("moxel.checker"); },
             [&] { return visible("spelling-unlearned") && rig.item("word-Quenta") == nullptr; }},
            {"the checker taught again", [&] { store.toggle("moxel.checker"); },
             [&] { return !visible("spelling-unlearned") && rig.item("word-Quenta") != nullptr; }},
            {"an app that checks its own spelling",
             [&] {
                 rig.model->apps().met("org.example.writer", "Writer");
                 rig.model->apps().setOwnSpelling({"org.example.writer"});
             },
             [&] {
                 QQuickItem* own = rig.item("spelling-own");
                 QQuickItem* detail = own ? kittest::Scene::find(own, "detail") : nullptr;
                 return own && own->isVisible() && detail &&
                        detail->property("text").toString().startsWith("Writer checks spelling with a checker of its own");
             }},
        };
        for (const Step& step : steps) {
            step.act();
            EXPECT_TRUE(settingsEventually(step.shows)) << step.what;
        }
    });
    EXPECT_TRUE(viewMessages(messages).isEmpty()) << viewMessages(messages).join("\n").toStdString();
}

// The Spelling & Grammar card with both marks and a word to accept, light and dark.
TEST(SettingsTabLook, SpellingCardLooksAsReviewed) {
    for (bool dark : {false, true}) {
        useLook(dark);
        withChecker([&](SettingsRig& rig) {
            rig.quick->resize(1200, 1000);
            auto& card = rig.card<SpellingCardModel>("spellingCard");
            card.setText("underline", "Spelling and grammar");
            card.addWord("accepted", "Quenta");
            rig.show(spelling);
            ASSERT_TRUE(settingsEventually([&] { return rig.item("spelling-sample") != nullptr && std::abs(rig.topOf(spelling)) < 1; }));
            const QString file = QString("settings-3-%1.png").arg(dark ? "dark" : "light");
            const QImage shot = testing::settledPicture(rig.quick);
            ASSERT_FALSE(shot.isNull());
            EXPECT_TRUE(testing::looksAsReviewed(shot, QString(MOXEL_SETTINGSTAB_REFERENCES) + "/" + file));
        });
    }
    useLook(false);
}

// The Apps section over the real records: the band, the groups, the search from the header and
// from the settings search, switching an app off and removing it.
TEST(SettingsTabView, AppsSectionListsTheAppsMetAndItsRowsActOnTheRecords) {
    Messages messages;
    SettingsRig rig(0);
    AppRecords& records = rig.model->apps();
    rig.show(apps);
    ASSERT_TRUE(settingsEventually([&] { return rig.item("apps-empty-row") != nullptr; }));
    EXPECT_EQ(rig.item("apps-empty-row")->property("title").toString(), "No apps yet");
    EXPECT_EQ(rig.item("apps-sentence")->property("text").toString(), "None met yet.");

    records.met("org.example.mail", "Mail");
    records.met("org.example.writer", "Writer");
    records.met("com.maker.notes", "Notes");
    records.met("com.maker.code", "Code");
    records.worked("org.example.mail", false);
    records.worked("org.example.writer", false);
    records.setEditorConfigured({"com.maker.code"});
    records.setExcluded("com.maker.notes", true);
    settleTab();
    auto& card = rig.card<AppsCardModel>("appsCard");
    EXPECT_FALSE(rig.item("apps-empty")->isVisible());
    EXPECT_EQ(rig.item("apps-sentence")->property("text").toString(), "On in 3 apps, off in Notes.");
    QStringList groupNames;
    for (const QVariant& g : card.groups()) groupNames << g.toMap()["name"].toString();
    EXPECT_EQ(groupNames, (QStringList{QString::fromUtf8("Needs setup · 1"), QString::fromUtf8("On · 2"),
                                       QString::fromUtf8("Off · 1")}));
    EXPECT_TRUE(card.groups().last().toMap()["note"].toString().startsWith("Apps appear here"));
    EXPECT_TRUE(card.groups().first().toMap()["note"].toString().isEmpty());
    ASSERT_TRUE(settingsEventually([&] { return rig.item("app-row-com.maker.code") != nullptr; }));
    EXPECT_EQ(kittest::Scene::find(rig.item("app-row-com.maker.code"), "detail")->property("text").toString(),
              "Restart Code to finish setup");

    // The header's search filters the list; a search that finds nothing offers to clear it.
    QQuickItem* search = kittest::Scene::find(rig.item("apps-search"), "input");
    ASSERT_TRUE(search);
    search->forceActiveFocus();
    rig.type("com.maker");
    EXPECT_EQ(rig.page().appsSearch(), "com.maker");
    groupNames.clear();
    for (const QVariant& g : card.groups()) groupNames << g.toMap()["name"].toString();
    EXPECT_EQ(groupNames, (QStringList{QString::fromUtf8("Needs setup · 1"), QString::fromUtf8("Off · 1")}));
    rig.type("zz");
    ASSERT_TRUE(settingsEventually([&] { return rig.item("apps-empty")->isVisible(); }));
    EXPECT_EQ(rig.item("apps-empty-row")->property("title").toString(), QString::fromUtf8("No apps match “com.makerzz”"));
    QMetaObject::invokeMethod(rig.item("clear-search"), "clicked");
    settleTab();
    EXPECT_EQ(rig.page().appsSearch(), "");
    EXPECT_EQ(search->property("text").toString(), "");
    EXPECT_EQ(card.groups().size(), 3);

    // The settings search with an app's name fills the Apps search and goes there.
    rig.show(status);
    EXPECT_TRUE(rig.page().find("Writer"));
    settleTab();
    EXPECT_EQ(rig.page().appsSearch(), "Writer");
    EXPECT_EQ(rig.model->settingsSection, apps);
    rig.page().setAppsSearch("");
    settleTab();
    // The Home finder's app hit opens the section filtered the same way.
    rig.model->show(Destination{MainTab::write, std::nullopt, std::nullopt, std::nullopt});
    HomeFind::open(HomeFind::Target::app("Mail"), *rig.model);
    settleTab();
    EXPECT_EQ(rig.model->tab(), MainTab::settings);
    EXPECT_EQ(rig.page().appsSearch(), "Mail");
    // The page is made afresh on its tab: its header field shows the name.
    ASSERT_TRUE(settingsEventually([&] {
        QQuickItem* field = rig.item("apps-search");
        QQuickItem* input = field ? kittest::Scene::find(field, "input") : nullptr;
        return input && input->property("text").toString() == "Mail";
    }));
    rig.page().setAppsSearch("");
    settleTab();

    // The switch turns suggestions off in the records; the row moves to "Off".
    ASSERT_TRUE(settingsEventually([&] { return rig.item("app-row-org.example.mail") != nullptr; }));
    QMetaObject::invokeMethod(kittest::Scene::find(rig.item("app-row-org.example.mail"), "suggestions"), "flip");
    settleTab();
    EXPECT_TRUE(records.excluded().count("org.example.mail"));
    EXPECT_EQ(card.groups().last().toMap()["name"].toString(), QString::fromUtf8("Off · 2"));
    // The information popover of one app at a time; removing that app closes it.
    card.toggleInfo("com.maker.code");
    EXPECT_EQ(card.infoShown(), "com.maker.code");
    ASSERT_TRUE(settingsEventually([&] { return rig.item("app-row-com.maker.code") != nullptr; }));
    QMetaObject::invokeMethod(kittest::Scene::find(rig.item("app-row-com.maker.code"), "remove"), "clicked");
    settleTab();
    EXPECT_EQ(card.infoShown(), "");
    EXPECT_FALSE(records.known().count("com.maker.code"));
    EXPECT_TRUE(settingsEventually([&] { return rig.item("app-row-com.maker.code") == nullptr; }));
    EXPECT_TRUE(viewMessages(messages).isEmpty()) << viewMessages(messages).join("\n").toStdString();
}

// Resting the pointer on an app's state tells why (its first note, else its identifier); the
// information popover settles into place; an app removed from the records elsewhere, while its
// popover is open, comes back with it closed.
TEST(SettingsTabView, AppRowsTellTheirFirstNoteAndForgetTheirPopoverWithTheApp) {
    Messages messages;
    SettingsRig rig(0);
    AppRecords& records = rig.model->apps();
    records.met("org.example.mail", "Mail");
    records.worked("org.example.mail", false);
    records.met("com.maker.code", "Code");
    records.setEditorConfigured({"com.maker.code"});
    records.met("org.example.writer", "Writer");
    records.setExcluded("org.example.writer", true);
    rig.show(apps);
    const QRgb warning = Palette::colour(Palette::Name::warningText).resolve(Palette::Look::light).rgba();
    enum class Info { hidden, plain, warning };
    struct Case {
        const char* id;
        QString tip;
        Info info;
    } cases[] = {
        {"org.example.mail", "org.example.mail", Info::hidden},
        {"com.maker.code", "Accessibility mode is on. Restart Code to apply it.", Info::warning},
        {"org.example.writer",
         "Suggestions in Writer are lined up with its text and font on screen, which needs screen reading.", Info::plain},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        QQuickItem* row = nullptr;
        QQuickItem* tip = nullptr;
        ASSERT_TRUE(settingsEventually([&] {
            row = rig.item((std::string("app-row-") + c.id).c_str());
            tip = row ? kittest::Scene::find(row, "detail-tip") : nullptr;
            return tip != nullptr;
        }));
        EXPECT_EQ(tip->property("text").toString(), c.tip);
        QQuickItem* info = kittest::Scene::find(row, "info");
        ASSERT_TRUE(info);
        EXPECT_EQ(info->isVisible(), c.info != Info::hidden);
        if (c.info != Info::hidden) {
            QQuickItem* glyph = kittest::Scene::find(info, "glyph");
            ASSERT_TRUE(glyph);
            EXPECT_EQ(glyph->property("color").value<QColor>().rgba() == warning, c.info == Info::warning);
        }
    }

    // The popover settles into place as it opens.
    auto& card = rig.card<AppsCardModel>("appsCard");
    QObject* popover = rig.item("app-row-com.maker.code")->findChild<QObject*>("info-popover");
    ASSERT_TRUE(popover);
    DesktopLook moving;
    moving.reduceMotion = false;
    KitAppearance::shared().setDesktop(moving);
    settleTab();
    card.toggleInfo("com.maker.code");
    ASSERT_EQ(card.infoShown(), "com.maker.code");
    ASSERT_TRUE(popover->property("visible").toBool());
    EXPECT_LT(popover->property("opacity").toDouble(), 1.0);
    EXPECT_TRUE(settingsEventually([&] {
        return popover->property("opacity").toDouble() == 1.0 && popover->property("scale").toDouble() == 1.0;
    }));
    useLook(false);
    records.forget("com.maker.code");
    records.met("com.maker.code", "Code");
    settleTab();
    EXPECT_EQ(card.infoShown(), "");
    EXPECT_TRUE(settingsEventually([&] { return rig.item("app-row-com.maker.code") != nullptr; }));
    EXPECT_TRUE(viewMessages(messages).isEmpty()) << viewMessages(messages).join("\n").toStdString();
}

// A computer a company set up: the company card follows the status card, with the set-up
// sentence, the team packs sentence and the policy's pills.
TEST(SettingsTabView, CompanyCardShowsWhoSetThisComputerUpAndItsPolicy) {
    Messages messages;
    auto company = [](std::shared_ptr<MemoryPreferences> store) {
        store->set(PreferenceValue(PreferenceTable{{"lid", PreferenceValue("lid-1")},
                                                   {"org", PreferenceValue("Harbour")}}),
                   "companyMembership");
        store->setForced({"companyMembership"});
    };
    SettingsRig rig(0, {}, company);
    EXPECT_EQ(rig.page().sections().at(1), SettingsSection::company);
    rig.show(SettingsSection::company);
    ASSERT_TRUE(settingsEventually([&] { return rig.item("company-set-up") != nullptr; }));
    auto& card = rig.card<CompanyCardModel>("companyCard");
    EXPECT_EQ(rig.item("company-set-up")->property("text").toString(), "Amber Moxel is set up by Harbour on this computer.");
    EXPECT_EQ(kittest::Scene::find(rig.item("team-templates-row"), "detail")->property("text").toString(),
              QString::fromUtf8("None yet. Harbour’s admins add them on the admin page."));
    EXPECT_FALSE(rig.item("see-them")->isVisible());
    EXPECT_FALSE(rig.item("company-updated")->isVisible());
    // No policy: nothing set, no pills.
    EXPECT_FALSE(card.hasPolicy());
    EXPECT_FALSE(rig.item("policy-pills")->isVisible());
    EXPECT_EQ(card.summary(), QString::fromUtf8("Harbour · 3 set by IT"));
    EXPECT_TRUE(rig.item("team-counts") != nullptr);
    EXPECT_TRUE(viewMessages(messages).isEmpty()) << viewMessages(messages).join("\n").toStdString();
}

// The set-up sentence can be selected (to copy the company's or an admin's name) and keeps its
// lines of 20 points.
TEST(SettingsTabView, CompanySetUpSentenceCanBeSelected) {
    Messages messages;
    SettingsRig rig(0, {}, [](std::shared_ptr<MemoryPreferences> store) {
        store->set(PreferenceValue(PreferenceTable{{"lid", PreferenceValue("lid-1")}, {"org", PreferenceValue("A&B <Harbour>")}}),
                   "companyMembership");
        store->setForced({"companyMembership"});
    });
    rig.show(SettingsSection::company);
    ASSERT_TRUE(settingsEventually([&] { return rig.item("set-up-text") != nullptr; }));
    QQuickItem* sentence = rig.item("set-up-text");
    QMetaObject::invokeMethod(sentence, "selectAll");
    EXPECT_EQ(sentence->property("selectedText").toString(), "Amber Moxel is set up by A&B <Harbour> on this computer.");
    EXPECT_TRUE(sentence->property("selectByMouse").toBool());
    EXPECT_NEAR(sentence->property("contentHeight").toDouble() / sentence->property("lineCount").toInt(), 20, 0.5);
    EXPECT_TRUE(viewMessages(messages).isEmpty()) << viewMessages(messages).join("\n").toStdString();
}

// The policy's pills hang from the row's trailing margin, whether they take one line or wrap.
TEST(SettingsTabView, CompanyPolicyPillsEndAtTheRowsMargin) {
    struct Case {
        const char* what;
        PreferenceTable policy;
        int pills;
    } cases[] = {
        {"everything allowed", {}, 3},
        {"several set",
         {{"cloudModels", PreferenceValue(false)}, {"ollama", PreferenceValue("local")},
          {"libraryTemplates", PreferenceValue(false)}, {"teamWinsClashes", PreferenceValue(true)}},
         6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Messages messages;
        SettingsRig rig(0, {}, [&](std::shared_ptr<MemoryPreferences> store) {
            store->set(PreferenceValue(PreferenceTable{{"lid", PreferenceValue("lid-1")},
                                                       {"org", PreferenceValue("Harbour")},
                                                       {"policy", PreferenceValue(c.policy)}}),
                       "companyMembership");
            store->setForced({"companyMembership"});
        });
        rig.quick->resize(1200, 1000);
        rig.show(SettingsSection::company);
        ASSERT_TRUE(settingsEventually([&] { return rig.item("policy-pills") != nullptr; }));
        QQuickItem* row = rig.item("policy-row");
        QQuickItem* pills = rig.item("policy-pills");
        ASSERT_EQ(rig.card<CompanyCardModel>("companyCard").pills().size(), c.pills);
        settleTab();
        double right = 0;
        for (QQuickItem* pill : pills->childItems())
            if (pill->isVisible()) right = std::max(right, pill->mapToItem(row, QPointF(pill->width(), 0)).x());
        EXPECT_NEAR(right, row->width() - 20, 0.5);
        EXPECT_TRUE(viewMessages(messages).isEmpty()) << viewMessages(messages).join("\n").toStdString();
    }
}

// The company card with a policy that sets a few things, light and dark.
TEST(SettingsTabLook, CompanyCardLooksAsReviewed) {
    auto company = [](std::shared_ptr<MemoryPreferences> store) {
        PreferenceTable policy{{"cloudModels", PreferenceValue(false)},       {"ollama", PreferenceValue("local")},
                               {"communityExtensions", PreferenceValue(true)}, {"iCloudSync", PreferenceValue(false)},
                               {"personalTemplates", PreferenceValue(true)},   {"libraryTemplates", PreferenceValue(false)},
                               {"communityTemplates", PreferenceValue(true)},  {"copyTeamTemplates", PreferenceValue(true)},
                               {"teamWinsClashes", PreferenceValue(true)}};
        store->set(PreferenceValue(PreferenceTable{{"lid", PreferenceValue("lid-1")},
                                                   {"org", PreferenceValue("Harbour")},
                                                   {"policy", PreferenceValue(policy)}}),
                   "companyMembership");
        store->setForced({"companyMembership"});
    };
    for (bool dark : {false, true}) {
        useLook(dark);
        SettingsRig rig(0, {}, company);
        rig.quick->resize(1200, 1000);
        auto& card = rig.card<CompanyCardModel>("companyCard");
        EXPECT_TRUE(card.hasPolicy());
        EXPECT_EQ(card.pills().size(), 6);
        rig.show(SettingsSection::company);
        ASSERT_TRUE(settingsEventually([&] { return rig.item("policy-pills") != nullptr && std::abs(rig.topOf(SettingsSection::company)) < 1; }));
        const QString file = QString("settings-1-%1.png").arg(dark ? "dark" : "light");
        const QImage shot = testing::settledPicture(rig.quick);
        ASSERT_FALSE(shot.isNull());
        EXPECT_TRUE(testing::looksAsReviewed(shot, QString(MOXEL_SETTINGSTAB_REFERENCES) + "/" + file));
    }
    useLook(false);
}

// Without a company there is no company section.
TEST(SettingsTabView, NoCompanySectionOnAComputerOfNoCompany) {
    SettingsRig rig(0);
    EXPECT_EQ(std::count(rig.page().sections().begin(), rig.page().sections().end(), SettingsSection::company), 0);
}

TEST(SettingsTabView, PrewarmedPageBuildsEveryCardOffScreen) {
    Messages messages;
    SettingsRig rig(3600);
    ASSERT_TRUE(rig.window->prewarm(MainTab::settings));
    EXPECT_TRUE(viewMessages(messages).isEmpty()) << viewMessages(messages).join("\n").toStdString();
    // The page shown later starts again from its first frame.
    rig.show(std::nullopt);
    ASSERT_TRUE(settingsEventually([&] { return rig.cardBuilt(suggestions); }));
    EXPECT_FALSE(rig.cardBuilt(general));
}

TEST(SettingsTabViews, QmlLintFindsNothing) {
    QString lint = MOXEL_QMLLINT;
    if (!QFile::exists(lint)) GTEST_SKIP() << "qmllint is not installed";
    QStringList files;
    QDirIterator it(QString::fromStdString(test::sourceDir()) + "/AmberMoxel/SettingsTab/qml", {"*.qml"}, QDir::Files);
    while (it.hasNext()) files << it.next();
    ASSERT_GE(files.size(), 6);
    QStringList args{"--import", "disable", "--type", "disable", "--unqualified", "disable",
                     "--property", "disable", "--compiler", "disable", "--alias", "disable"};
    QProcess process;
    process.start(lint, args + files);
    ASSERT_TRUE(process.waitForFinished(120000));
    EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardOutput().toStdString()
                                     << process.readAllStandardError().toStdString();
}

// Each card scrolled to the top, light and dark, against the reviewed pictures
// (MOXEL_UPDATE_REFERENCES=1 writes them afresh, to be looked at before they are kept).
TEST(SettingsTabLook, CardsLookAsReviewed) {
    for (bool dark : {false, true}) {
        useLook(dark);
        SettingsRig rig(0);
        // Tall enough for the longest card.
        rig.quick->resize(1200, 1400);
        // Two apps met, one of them turned off.
        rig.model->apps().met("org.example.mail", "Mail");
        rig.model->apps().worked("org.example.mail", false);
        rig.model->apps().met("org.example.writer", "Writer");
        rig.model->apps().setExcluded("org.example.writer", true);
        rig.show(std::nullopt);
        ASSERT_TRUE(settingsEventually([&] { return rig.cardBuilt(general); }));
        for (SettingsSection section : {status, suggestions, model, keyboard, apps, privacy, appIcon, general, about}) {
            rig.page().go(int(section));
            ASSERT_TRUE(settingsEventually([&] { return std::abs(rig.topOf(section)) < 1 || section == status; }));
            const QString file = QString("settings-%1-%2.png").arg(int(section)).arg(dark ? "dark" : "light");
            // The status card's spinner turns for as long as the access check it shows goes on.
            const QImage shot = testing::settledPicture(rig.quick, 10000, {QStringLiteral("checking-access")});
            ASSERT_FALSE(shot.isNull()) << file.toStdString();
            const QString path = QString(MOXEL_SETTINGSTAB_REFERENCES) + "/" + file;
            EXPECT_TRUE(testing::looksAsReviewed(shot, path));
        }
    }
    useLook(false);
}

}  // namespace
}  // namespace moxel

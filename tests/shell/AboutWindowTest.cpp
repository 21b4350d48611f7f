// The About window reached from the main menu of the real main window over a real app model,
// offscreen: its lines from the information dictionary, its links, the build details copied,
// the legal notices window with the shipped documents, Escape, and no warning from any of
// their views; the views pass the linter.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <map>

#include <QClipboard>
#include <QCoreApplication>
#include <QFile>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QProcess>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <QUrlQuery>
#include <filesystem>
#include <unistd.h>

#include "support/FakeInputIdle.h"
#include "About/AboutWindow.h"
#include "About/LicencesWindow.h"
#include "App/AppModel.h"
#include "Kit/BrandFonts.h"
#include "Kit/KitRegistration.h"
#include "Kit/Links.h"
#include "Kit/SymbolIcon.h"
#include "ModelPage/ModelPageModel.h"
#include "Platform/MemoryPreferences.h"
#include "Shell/Composition/DesktopServices.h"
#include "Shell/MainWindow.h"
#include "kit/KitScene.h"
#include "shell/MainWindowItems.h"
#include "support/QtTestApp.h"
#include "support/QmlLint.h"
#include "support/SourceTree.h"
#include "App/AppModelOptions.h"

namespace moxel {
namespace {

using shelltest::findItem;
using shelltest::settle;

// Every text shown under `from`, visible ones only.
QStringList shownTexts(QQuickItem* from) {
    // Reads depth first: an item's own text comes before the texts of its children. An invisible
    // item ends the walk for everything below it, and a null start gives an empty list, so a
    // caller can pass on the result of a failed lookup.
    QStringList texts;
    if (!from || !from->isVisible()) return texts;
    // An item without a "text" property gives an invalid variant, so plain containers add nothing
    // themselves but their children are still searched.
    const QVariant text = from->property("text");
    if (text.isValid() && !text.toString().isEmpty()) texts << text.toString();
    for (QQuickItem* child : from->childItems()) texts << shownTexts(child);
    return texts;
}

// Builds the model and the main window over an in-memory store, then catches what the views would
// send outside: opened addresses go to `opened`, warnings to `warnings`. The message handler and
// the link opener are process-wide, so only one rig may live at a time.
struct AboutRig {
    std::shared_ptr<MemoryPreferences> store = std::make_shared<MemoryPreferences>();
    std::unique_ptr<AppModel> model;
    std::unique_ptr<MainWindow> window;
    QStringList warnings;
    // The handler found at construction, put back by the destructor.
    QtMessageHandler previous = nullptr;
    std::vector<QUrl> opened;

    AboutRig() {
        testing::qtApp();
        // The static makes the fonts and types register once per process, however many tests build
        // a rig in it.
        static bool once = [] {
            BrandFonts::registerFonts();
            Kit::registerTypes();
            return true;
        }();
        (void)once;
        // Set before the model is built over the store, so the model never sees the store without
        // this value.
        store->set(PreferenceValue(true), "onboardingComplete");
        AppModelOptions options;
        options.preferences = store;
        options.runningUnderTests = true;
        addDesktopServices(options);
        model = std::make_unique<AppModel>(std::move(options));
        // Input never rests and the warming's timers never run: no page is warmed.
        window = std::make_unique<MainWindow>(*model, std::make_shared<FakeInputIdle>(0.0),
                                              std::make_shared<ClockDelayedWork>(Clock::uptime()));
        // These facts go in before the window opens. The expected lines below are made from them:
        // "1.4" and "212" show as "Version 1.4 (212)", and the channel "staging" shows as
        // "Staging".
        window->setInfo({{"CFBundleShortVersionString", "1.4"}, {"CFBundleVersion", "212"}, {"MoxelChannel", "staging"},
                         {"MoxelBuildCommit", "3f2a9c1"}, {"MoxelBuildDate", "2024-03-05T10:00:00Z"}});
        // Set before the handler is installed, because the handler uses this pointer without
        // checking it.
        current() = this;
        // Qt takes a plain function pointer here, so the lambda can capture nothing and reaches
        // the rig through current().
        previous = qInstallMessageHandler([](QtMsgType type, const QMessageLogContext& context, const QString& text) {
            if (type == QtDebugMsg || type == QtInfoMsg) return;
            // Qt leaves the file null when a message carries no source position, hence the
            // fallback. The text is searched as well, since a view's path may stand there instead.
            // Warnings that name neither the About views nor the main menu are dropped and do not
            // reach the previous handler.
            const QString file = context.file ? context.file : "";
            if (file.contains("About/") || text.contains("About/qml") || file.contains("MainMenu") ||
                text.contains("MainMenu.qml"))
                current()->warnings << text;
        });
        // Returning true reports the address as opened, so no browser starts and the test can read
        // the addresses in the order they were asked for.
        Links::setOpener([this](const QUrl& url) {
            opened.push_back(url);
            return true;
        });
        window->open();
        settle();
    }
    // The order matters. The opener captures this rig and the handler reads current(), so both are
    // replaced before the pointer is cleared. The window goes before the model because it was
    // built over a reference to it. Messages sent while the two are destroyed go to the previous
    // handler and are not counted as warnings.
    ~AboutRig() {
        Links::setOpener([](const QUrl&) { return false; });
        qInstallMessageHandler(previous);
        current() = nullptr;
        window.reset();
        model.reset();
    }
    // Returns a reference to the static pointer, so the constructor and destructor can assign
    // through the call.
    static AboutRig*& current() {
        static AboutRig* rig = nullptr;
        return rig;
    }
    QQuickItem* menu() const {
        auto* quick = qobject_cast<QQuickWindow*>(window->window());
        return quick ? findItem(quick->contentItem(), "main-menu") : nullptr;
    }
    // Null until the main window has an About window with a Quick window behind it, so tests
    // assert it before they use it.
    QQuickWindow* about() const {
        return window->aboutWindow() ? qobject_cast<QQuickWindow*>(window->aboutWindow()->window()) : nullptr;
    }
    QQuickItem* aboutItem(const char* name) const { return about() ? findItem(about()->contentItem(), name) : nullptr; }
    // Emits the item's "clicked" signal by name, without a pointer event, so neither the item's
    // position nor what covers it plays a part. A failed ASSERT_TRUE returns from this helper
    // only; the calling test carries on, which is why the callers check the outcome themselves.
    void click(const char* name) {
        QQuickItem* item = aboutItem(name);
        ASSERT_TRUE(item) << name;
        QMetaObject::invokeMethod(item, "clicked");
        settle();
    }
};

TEST(AboutWindow, TheMenuOpensItWithTheBuildFacts) {
    AboutRig rig;
    ASSERT_TRUE(rig.menu());
    // The menu's first item is "About Amber Moxel".
    QObject* popup = rig.menu()->findChild<QObject*>("main-menu-popup");
    ASSERT_TRUE(popup);
    // Starts as null so that a failed itemAt call is caught by the assertion after it.
    QQuickItem* first = nullptr;
    QMetaObject::invokeMethod(popup, "itemAt", Q_RETURN_ARG(QQuickItem*, first), Q_ARG(int, 0));
    ASSERT_TRUE(first);
    EXPECT_EQ(first->property("text").toString(), "About Amber Moxel");
    // Emits the signal that choosing the entry would send, without opening the popup first.
    QMetaObject::invokeMethod(first, "triggered");
    settle();

    QQuickWindow* about = rig.about();
    ASSERT_TRUE(about) << "the About window was not made";
    EXPECT_TRUE(about->isVisible());
    EXPECT_EQ(about->title(), "About Amber Moxel");
    EXPECT_EQ(about->size(), QSize(340, 420));
    // Equal minimum and maximum sizes are what keep the user from resizing the window.
    EXPECT_EQ(about->minimumSize(), about->maximumSize()) << "the About window is not resizable";

    const QStringList texts = shownTexts(about->contentItem());
    EXPECT_TRUE(texts.contains("Amber Moxel"));
    EXPECT_TRUE(texts.contains("Version 1.4 (212) \u00b7 Staging")) << texts.join(" | ").toStdString();
    // The expected year is the one in the rig's build date, 2024-03-05, so the check does not
    // depend on the day the test runs.
    EXPECT_TRUE(texts.contains(QString("\u00a9 2024 ") + AboutInfo::maker));
    EXPECT_TRUE(texts.contains("Made by"));
    EXPECT_TRUE(texts.contains(AboutInfo::maker)) << "no maker pictures: the maker's name shows";
    for (const char* link : {"Website", "Contact Support", "Community", "Terms", "Licences"})
        EXPECT_TRUE(texts.contains(link)) << link;
    // The rig does supply this commit, so its absence shows that a commit alone does not bring up
    // the build line. The item still exists and is merely hidden, which is why the next line can
    // ask it for its visibility.
    EXPECT_FALSE(texts.contains("3f2a9c1")) << "the shell's About window shows no build line";
    EXPECT_FALSE(rig.aboutItem("about-build-line")->isVisible());
    QQuickItem* title = rig.aboutItem("about-title");
    ASSERT_TRUE(title);
    // The label holds the same facts as the visible lines, joined by commas where the version line
    // has a middle dot.
    EXPECT_EQ(rig.window->aboutWindow()->titleLabel(), "Amber Moxel, Version 1.4 (212), Staging");

    // A second open shows the same window.
    AboutWindow* made = rig.window->aboutWindow();
    about->hide();
    rig.window->openAbout();
    settle();
    EXPECT_EQ(rig.window->aboutWindow(), made);
    EXPECT_EQ(rig.about(), about);
    EXPECT_TRUE(about->isVisible());

    // Escape closes it; with Shift held it does not.
    QKeyEvent shifted(QEvent::KeyPress, Qt::Key_Escape, Qt::ShiftModifier);
    QCoreApplication::sendEvent(about, &shifted);
    settle();
    EXPECT_TRUE(about->isVisible());
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QCoreApplication::sendEvent(about, &escape);
    settle();
    EXPECT_FALSE(about->isVisible());
    // Checked last so that it covers opening, reopening and closing.
    EXPECT_TRUE(rig.warnings.isEmpty()) << rig.warnings.join("\n").toStdString();
}

TEST(AboutWindow, LinksOpenTheirAddresses) {
    AboutRig rig;
    rig.window->openAbout();
    settle();
    ASSERT_TRUE(rig.about());
    rig.click("about-website");
    rig.click("about-support");
    rig.click("about-community");
    rig.click("about-terms");
    // Called on the object itself and not through a click, and made last so that its address is
    // the fifth.
    rig.window->aboutWindow()->openCompany();
    // An exact count shows that each action opened one address, and it must hold before the
    // entries are read by index.
    ASSERT_EQ(rig.opened.size(), 5u);
    EXPECT_EQ(rig.opened[0], AboutLinks::website());
    EXPECT_EQ(rig.opened[1].path(), "/support/");
    // The support address carries the build facts in its query, so path and query are compared
    // apart. Full decoding turns the percent escapes back into spaces and commas, which lets the
    // expected value be written as plain text.
    EXPECT_EQ(QUrlQuery(rig.opened[1]).queryItemValue("app", QUrl::FullyDecoded), "Amber Moxel 1.4 (212), staging, commit 3f2a9c1");
    EXPECT_EQ(QUrlQuery(rig.opened[1]).queryItemValue("linux", QUrl::FullyDecoded), AboutLinks::systemName());
    EXPECT_EQ(rig.opened[2], AboutLinks::community());
    EXPECT_EQ(rig.opened[3], AboutLinks::terms());
    EXPECT_EQ(rig.opened[4], AboutLinks::company());
    EXPECT_TRUE(rig.warnings.isEmpty()) << rig.warnings.join("\n").toStdString();
}

TEST(AboutWindow, CopyingBuildDetailsPutsTheSummaryOnTheClipboard) {
    // No rig is needed for an AboutWindow used alone, but the clipboard needs the application
    // object.
    testing::qtApp();
    // A commit and the development flag together bring up the build line; the first test has the
    // commit without the flag, and `noCommit` below has the flag without the commit.
    AboutWindow about(AboutInfo::fromInfo({{"MoxelBuildCommit", "3f2a9c1"}, {"MoxelBuildDirty", true}}), std::nullopt,
                      /*development=*/true);
    EXPECT_TRUE(about.showsBuildLine());
    EXPECT_EQ(about.buildLine(), "3f2a9c1 \u00b7 modified");
    EXPECT_FALSE(about.notices()) << "no resources: no Licences link";
    about.copyBuildDetails();
    EXPECT_TRUE(about.copied());
    // The dirty flag is worded "modified" in the build line but "with uncommitted changes" in the
    // copied summary. With no version in the information, "development build" stands where "1.4
    // (212)" would.
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "Amber Moxel development build, commit 3f2a9c1 with uncommitted changes");
    AboutWindow noCommit(AboutInfo::fromInfo({{"CFBundleShortVersionString", "1.4"}}), std::nullopt, true);
    EXPECT_FALSE(noCommit.showsBuildLine()) << "no commit: no build line, even in development";
}

TEST(AboutWindow, LicencesShowTheShippedDocuments) {
    AboutRig rig;
    rig.window->openAbout();
    settle();
    ASSERT_TRUE(rig.about());
    rig.click("about-licences");
    // The same LicencesWindow object serves the whole test, through closing and reopening, so the
    // reference is kept.
    LicencesWindow& licences = rig.window->aboutWindow()->licences();
    auto* window = qobject_cast<QQuickWindow*>(licences.window());
    ASSERT_TRUE(window) << "the licences window was not made";
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->title(), "Licences");
    EXPECT_EQ(licences.documentName(), "notices");
    QStringList texts = shownTexts(window->contentItem());
    EXPECT_TRUE(texts.contains("Acknowledgements"));
    EXPECT_TRUE(texts.contains("Libraries")) << "the notices' headings show";
    EXPECT_FALSE(texts.contains("Third-party components")) << "the file's own title is not repeated";

    // Each sidebar row wears its own drawing (no neutral square, no drawing shared by two rows).
    const std::map<QString, QString> symbols{{"notices", "doc.text"},
                                             {"gemmaTerms", "text.book.closed"},
                                             {"gemmaPolicy", "hand.raised"},
                                             {"apache", "doc.plaintext"}};
    for (const auto& [id, symbol] : symbols) {
        QQuickItem* row = findItem(window->contentItem(), "licence-row-" + id);
        ASSERT_TRUE(row) << id.toStdString();
        // The drawing is the child with a "name" property. If the row has none, `shown` stays
        // empty and the comparison fails.
        QString shown;
        for (QQuickItem* child : row->childItems())
            if (child->property("name").isValid()) shown = child->property("name").toString();
        EXPECT_EQ(shown, symbol) << id.toStdString();
        // A matching name is not enough: the kit must also have a drawing for that symbol.
        EXPECT_TRUE(SymbolIcon::svg(symbol).has_value()) << symbol.toStdString() << " has no drawing";
    }
    // The long acknowledgements scroll with a bar, and their title and summary can be selected.
    auto* bar = findItem(window->contentItem(), "licences-scroll-bar");
    ASSERT_TRUE(bar) << "the page has no scroll bar";
    // The bar's size is the visible share of the content: 1.0 means everything fits, and 0.25
    // would mean that a quarter of it shows.
    EXPECT_LT(bar->property("size").toDouble(), 1.0) << "the acknowledgements fit without scrolling?";
    for (const char* name : {"licence-title", "licence-summary"}) {
        QQuickItem* text = findItem(window->contentItem(), name);
        ASSERT_TRUE(text) << name;
        EXPECT_TRUE(text->property("selectByMouse").toBool()) << name;
    }

    // The Apache licence: its head as text, the rest in one box.
    licences.choose("apache");
    settle();
    EXPECT_EQ(licences.documentName(), "apache");
    const QVariantList blocks = licences.blockList();
    // An assertion and not an expectation, because the next lines read both blocks by index.
    ASSERT_EQ(blocks.size(), 2);
    EXPECT_EQ(blocks[0].toMap()["kind"].toString(), "paragraph");
    EXPECT_EQ(blocks[1].toMap()["kind"].toString(), "verbatim");
    EXPECT_TRUE(findItem(window->contentItem(), "licence-verbatim"));

    // A document this build does not ship shows the missing-file line.
    licences.choose("gemmaTerms");
    settle();
    // Read afresh, since the earlier list is a snapshot of the acknowledgements page.
    texts = shownTexts(window->contentItem());
    EXPECT_TRUE(texts.contains("A copy of Amber Moxel run from its source has no copy of this file. The app you download has it."));
    EXPECT_TRUE(texts.contains("Gemma Terms of Use"));

    // Closed and opened again through the About window: the same window, at the acknowledgements.
    window->close();
    settle();
    EXPECT_FALSE(window->isVisible());
    rig.click("about-licences");
    EXPECT_EQ(licences.window(), window);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(licences.documentName(), "notices");
    // Connected after the reopening, so the change back to the acknowledgements is not counted. An
    // unknown name is ignored in the same way as the row already shown: neither sends the signal.
    int changes = 0;
    QObject::connect(&licences, &LicencesWindow::documentChanged, [&changes] { ++changes; });
    licences.choose("notices");
    licences.choose("no such document");
    EXPECT_EQ(changes, 0) << "choosing the shown row changes nothing";
    EXPECT_TRUE(rig.warnings.isEmpty()) << rig.warnings.join("\n").toStdString();
}

// The notices' body text, paragraphs and list items alike, keeps 3 points between its wrapped
// lines: every line of a wrapped block is 3 points taller than a line of the font alone.
TEST(AboutWindow, NoticesBodyLinesKeepTheirSpacing) {
    AboutRig rig;
    rig.window->openAbout();
    settle();
    ASSERT_TRUE(rig.about());
    rig.click("about-licences");
    LicencesWindow& licences = rig.window->aboutWindow()->licences();
    auto* window = qobject_cast<QQuickWindow*>(licences.window());
    ASSERT_TRUE(window);
    // A fixed width decides where the text wraps, whatever size the window opened at.
    window->resize(760, 600);
    settle();
    std::map<QString, int> wrapped;  // blocks of each kind with more than one line
    // The object name sits on a block and the text edit may lie deeper inside it, so the kind
    // found on the way down is handed to the children. Text outside both kinds of block keeps an
    // empty kind and is not measured.
    std::function<void(QQuickItem*, const QString&)> walk = [&](QQuickItem* item, const QString& kind) {
        QString now = kind;
        if (item->objectName() == "licence-paragraph" || item->objectName() == "licence-item") now = item->objectName();
        // An item without a line count reads as 0 and so fails the test for more than one line.
        const int lines = item->property("lineCount").toInt();
        if (!now.isEmpty() && item->inherits("QQuickTextEdit") && lines > 1) {
            ++wrapped[now];
            // A line of the font alone takes its line spacing raised to a whole pixel.
            const double natural = std::ceil(QFontMetricsF(item->property("font").value<QFont>()).lineSpacing());
            // If the font's line spacing rounds up to 17, each line must take 20 points, so a
            // block of three lines is 60 high. The tolerance of half a point applies to the
            // average per line.
            EXPECT_NEAR(item->property("contentHeight").toDouble() / lines, natural + 3, 0.5)
                << now.toStdString() << ": " << item->property("text").toString().left(40).toStdString();
        }
        for (QQuickItem* child : item->childItems()) walk(child, now);
    };
    walk(window->contentItem(), QString());
    // Without this check the test would pass when the walk measured no paragraph at all. List
    // items are measured if they wrap, but none has to.
    EXPECT_GT(wrapped["licence-paragraph"], 0) << "no paragraph wraps";
    EXPECT_TRUE(rig.warnings.isEmpty()) << rig.warnings.join("\n").toStdString();
}

// A legal line's licence links open the notices window at the document they name; a host in
// another letter case or naming nothing opens the acknowledgements; other links the browser.
TEST(AboutWindow, LegalLineLinksOpenTheNoticesWindow) {
    AboutRig rig;
    ModelPageModel* page = rig.window->modelPageModel();
    ASSERT_TRUE(page);
    struct Case {
        const char* link;
        const char* document;
    };
    // Neighbouring rows expect different documents, and the first differs from the
    // acknowledgements, so a link that did nothing would leave the wrong document showing. The
    // second row shows that only the host counts: path, query and fragment are ignored.
    const Case cases[] = {
        {"ambermoxel-licences://gemmaPolicy", "gemmaPolicy"},
        {"ambermoxel-licences://gemmaTerms/ignored?path=1#too", "gemmaTerms"},
        {"ambermoxel-licences://GEMMATERMS", "notices"},
        {"ambermoxel-licences://apache", "apache"},
        {"ambermoxel-licences://", "notices"},
    };
    for (const auto& c : cases) {
        page->openLink(c.link);
        settle();
        // Nothing in this test opens the About window beforehand; the first link has to bring it
        // into being.
        ASSERT_TRUE(rig.window->aboutWindow()) << c.link;
        LicencesWindow& licences = rig.window->aboutWindow()->licences();
        auto* window = qobject_cast<QQuickWindow*>(licences.window());
        ASSERT_TRUE(window) << c.link;
        EXPECT_TRUE(window->isVisible()) << c.link;
        EXPECT_EQ(licences.documentName().toStdString(), c.document) << c.link;
    }
    EXPECT_TRUE(rig.opened.empty()) << "a licence link went to the browser";
    page->openLink("https://ambermoxel.app/terms/");
    ASSERT_EQ(rig.opened.size(), 1u);
    EXPECT_EQ(rig.opened.front().toString().toStdString(), "https://ambermoxel.app/terms/");
    // The last row of the table left the window at "notices", and the web link must not change
    // that.
    EXPECT_EQ(rig.window->aboutWindow()->licences().documentName(), "notices") << "the window was left alone";
}

// A shipped wordmark is a template picture: drawn in the line's ink, copper under the pointer.
TEST(AboutWindow, TheMakersWordmarkTakesTheInkAndCopperUnderThePointer) {
    AboutRig rig;  // the kit and its fonts, as the program has them
    // The expected colours below belong to this look, so it is set before the window is made and
    // drawn.
    kittest::useLook(0, false);
    // The process number keeps test programs running at the same time out of each other's folder.
    const std::filesystem::path resources =
        std::filesystem::temp_directory_path() / ("moxel-about-maker-" + std::to_string(::getpid()));
    std::filesystem::create_directories(resources / AboutWindow::makerFolder);
    // Filled from edge to edge, so the middle pixel is certain to lie on the shape. If the picture
    // were drawn in its own green, that pixel would be near (20, 200, 40), far from both expected
    // colours.
    QImage shape(60, 18, QImage::Format_ARGB32);
    shape.fill(QColor(20, 200, 40));  // any colour: only its shape counts
    ASSERT_TRUE(shape.save(QString::fromStdString((resources / AboutWindow::makerFolder / "wordmark.png").string())));
    // A separate window with its own resource folder; the rig's About window is not used here.
    AboutWindow about(AboutInfo::fromInfo(nlohmann::json::object()), resources);
    about.open();
    settle();
    auto* window = qobject_cast<QQuickWindow*>(about.window());
    ASSERT_TRUE(window);
    QQuickItem* wordmark = findItem(window->contentItem(), "about-wordmark");
    ASSERT_TRUE(wordmark);
    EXPECT_TRUE(wordmark->isVisible());
    EXPECT_FALSE(findItem(window->contentItem(), "about-maker")->isVisible()) << "the picture stands for the name";
    // Settles first so that a pointer move has taken effect, then grabs the window and reads the
    // pixel at the wordmark's centre, mapped to window coordinates.
    auto drawn = [&] {
        settle();
        const QPointF middle = wordmark->mapToScene(QPointF(wordmark->width() / 2, wordmark->height() / 2));
        return window->grabWindow().pixelColor(middle.toPoint());
    };
    struct Case {
        const char* what;
        bool pointed;
        QColor colour;
    } cases[] = {{"at rest: the ink", false, QColor(0x2A, 0x27, 0x30)},
                 {"under the pointer: copper", true, QColor(0xB4, 0x56, 0x2B)}};
    for (const Case& c : cases) {
        // The resting point is close to the window's top left corner, away from the wordmark.
        const QPointF point = c.pointed ? wordmark->mapToScene(QPointF(wordmark->width() / 2, wordmark->height() / 2))
                                        : QPointF(4, 4);
        QTest::mouseMove(window, point.toPoint());
        const QColor pixel = drawn();
        // Each channel may differ by up to 3, so small rounding in the drawing does not fail the
        // test.
        EXPECT_NEAR(pixel.red(), c.colour.red(), 3) << c.what;
        EXPECT_NEAR(pixel.green(), c.colour.green(), 3) << c.what;
        EXPECT_NEAR(pixel.blue(), c.colour.blue(), 3) << c.what;
    }
    std::filesystem::remove_all(resources);
}

TEST(AboutWindow, ItsViewsPassTheLinter) {
    // Without the tool the test is reported as skipped, not as passed.
    if (!test::qmlLintInstalled()) GTEST_SKIP() << "qmllint is not installed";
    EXPECT_EQ(test::qmlLintFindings(test::programViews(
                  {"About/qml/AboutWindow.qml", "Mascot/qml/MoxelBrand.qml", "About/qml/LicencesWindow.qml",
                   "About/qml/LicenceBlock.qml", "MainView/qml/WhenSeen.qml", "MainView/qml/MainView.qml"})),
              "");
}

}  // namespace
}  // namespace moxel

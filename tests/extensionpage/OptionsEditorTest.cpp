// An installed extension's Options block on its page, over the real main window, app model,
// extension store and JavaScriptCore script: every kind of option gets its editor, each edit
// (by click or keys) is stored at once, a choice shows the options that depend on it, a changed
// option runs the page's samples again and the live line shows the new result, Restore
// Defaults puts the declared values back; the views load without warnings.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QCoreApplication>
#include <QDir>
#include <QQuickItem>
#include <QQuickTextDocument>
#include <QQuickWindow>
#include <QTest>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <chrono>
#include <fstream>
#include <set>
#include <thread>

#include "App/AppModelOptions.h"
#include "ExtensionPage/ExtensionSamples.h"
#include "App/AppModel.h"
#include "AppState/ExtensionPages.h"
#include "ExtensionPage/CodeColouring.h"
#include "ExtensionPage/ExtensionRail.h"
#include "ExtensionPage/RailOptions.h"
#include "ExtensionStore/Consent.h"
#include "ExtensionStore/ExtensionServices.h"
#include "ExtensionStore/ExtensionStore.h"
#include "Inference/InferenceCenter.h"
#include "Platform/Clock.h"
#include "Platform/MemoryPreferences.h"
#include "Platform/Platform.h"
#include "Routes/RouteTable.h"
#include "Shell/Composition/DesktopServices.h"
#include "Shell/MainWindow.h"
#include "kit/KitScene.h"
#include "library/StoreFixtures.h"
#include "support/ImageDifference.h"
#include "support/QmlLint.h"
#include "support/SourceTree.h"

namespace moxel {
namespace {

using namespace std::chrono_literals;

// The default script for EditorRig, with at least one option of each kind edited below. Its result
// spells out what it was run with: style "short", argument "now" and loud on give "short:now!".
// The first example is empty so that the live line has to skip it, "short-form" depends on the
// style, "names" supplies the slash name, and "suffix" belongs to the command's group.
const std::string stamps = R"(commands: {
    stamp: { title: 'Stamp a date', nameFrom: 'names', examples: ['', 'now'],
        run: function (ctx) { return ctx.settings.style + ':' + ctx.args + (ctx.settings.loud ? '!' : ''); } }
}, settings: [
    { id: 'style', title: 'Style', type: 'choice', options: ['long', 'short', 'iso', 'us', 'eu', 'day', 'week', 'year'], value: 'long' },
    { id: 'note', title: 'Note', type: 'text', value: '', help: 'See [the guide](https://example.org/guide) or [this](http://example.org).' },
    { id: 'count', title: 'Count', type: 'number', value: 3 },
    { id: 'loud', title: 'Loud', type: 'toggle', value: false },
    { id: 'units', title: 'Units', type: 'choices', options: ['km', 'mi'], value: ['km'], custom: true },
    { id: 'words', title: 'Words', type: 'list', columns: [{ id: 'from', title: 'From' }, { id: 'to', title: 'To' }], value: [] },
    { id: 'own', title: 'Own commands', type: 'list', columns: [{ id: 'name', title: 'Name' }, { id: 'js', title: 'Code', code: true, placeholder: 'return 1' }], value: [] },
    { id: 'about', title: 'About', type: 'info', value: 'Dates in your words.' },
    { id: 'short-form', title: 'Short form', type: 'text', value: '', when: { setting: 'style', equals: 'short' } },
    { id: 'names', title: 'Names', type: 'text', value: 'stamp' },
    { id: 'suffix', title: 'Suffix', type: 'text', value: '', group: '/stamp' }
])";

// Polls a condition for up to 20 seconds of real time, whatever the rig's manual clock says. The
// condition is tried first, so one that already holds returns without handling events. Each round
// handles the window's events and then sleeps briefly, which lets other threads get on. False
// means the time ran out.
bool editorEventually(const std::function<bool()>& check) {
    const auto deadline = std::chrono::steady_clock::now() + 20s;
    while (!check()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        std::this_thread::sleep_for(5ms);
    }
    return true;
}

// The whole program around one installed extension, test.stamps, in a temporary folder. A test
// builds it, may store values, calls open() to show the page, then finds items by name, sends real
// clicks and keys, and reads the outcome back from the store.
struct EditorRig {
    // Declared first and so destroyed last: the folder outlives the model and window that use its
    // files.
    test::TemporaryFolder storage;
    std::shared_ptr<MemoryPreferences> store = std::make_shared<MemoryPreferences>();
    // Time on this clock moves only when a test advances it, so a pause before a run lasts until
    // the test ends it.
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
    std::unique_ptr<AppModel> model;
    std::unique_ptr<MainWindow> window;
    // Not owned: it points at the main window's own window and is of no use once that is reset.
    QQuickWindow* quick = nullptr;
    // How many sleepers the clock has when no run is pausing; open() and pause() keep it up to
    // date.
    int idle = 0;

    // The order matters: the script and the preferences are in place before the model is built,
    // the extensions are loaded before the window opens, and the window is built over the finished
    // model. `before` is script text from outside the members, such as a variable that the
    // commands use.
    explicit EditorRig(const std::string& members = stamps, const std::string& before = "") {
        kittest::kitApp();
        std::filesystem::create_directories(storage.path() / "Extensions");
        // The stream is a temporary, so the file is closed and complete at the end of this
        // statement, before the store reads it.
        std::ofstream(storage.path() / "Extensions" / "test.stamps.js", std::ios::binary)
            << test::script("test.stamps", "1.0.0", members, nlohmann::json::object(), before);
        store->set(PreferenceValue(true), "onboardingComplete");
        store->set(PreferenceValue(std::string("addOns")), "mainTab");
        AppModelOptions options;
        options.preferences = store;
        options.runningUnderTests = true;
        options.continuousClock = clock;
        options.seams.storageRoot = storage.path();
        // Consent is answered yes on the spot, so no question can hold up a test.
        options.seams.askConsent = [](const Consent&, std::function<void(bool)> answer) { answer(true); };
        addDesktopServices(options);
        // The options are moved away here. The preferences and the clock stay within reach through
        // the rig's own shared pointers.
        model = std::make_unique<AppModel>(std::move(options));
        bool loaded = false;
        model->extensions().start([&] { loaded = true; });
        editorEventually([&] { return loaded; });
        window = std::make_unique<MainWindow>(*model);
        window->open();
        quick = qobject_cast<QQuickWindow*>(window->window());
        // A fixed size keeps the layout, and with it the reference pictures, the same from run to
        // run.
        quick->resize(1100, 900);
        quick->requestActivate();
        kittest::settle(10);
    }
    // The window goes first because it was built on a reference to the model. The services are
    // then stopped while the model still exists, and the members are destroyed after that.
    ~EditorRig() {
        window.reset();
        model->inference().stop();
        model->extensions().stop();
    }
    ExtensionStore& extensions() const { return model->extensions().store(); }
    // Throws instead of returning nothing, so a script that did not load ends the test with a
    // clear message.
    const ExtensionPackage& package() const {
        for (const auto& package : extensions().installed())
            if (package.id == "test.stamps") return package;
        throw std::runtime_error("test.stamps is not installed");
    }
    // The value in force, which is the declared one when nothing is stored. An id that the package
    // does not declare makes at() throw.
    SettingValue value(const std::string& id) const { return extensions().values(package()).at(id); }
    // Tells a stored value from a declared one, which value() cannot: after Restore Defaults,
    // "style" still has a value but is no longer stored.
    bool storedValue(const std::string& id) const {
        const auto& options = extensions().options();
        auto found = options.find("test.stamps");
        return found != options.end() && found->second.contains(id);
    }
    ExtensionSamples& samples() const { return *window->routes()->model<ExtensionSamples>("extensionSamples"); }
    // Without `under` the search covers the whole window. The result is null when nothing has that
    // name.
    QQuickItem* item(const QString& name, QQuickItem* under = nullptr) const {
        return kittest::Scene::find(under ? under : quick->contentItem(), name);
    }
    // Names such as "input" occur in many rows, so the search starts from the option's own row. A
    // missing row has to return null here: passed on as `under`, it would widen the search to the
    // whole window and find another row's item.
    QQuickItem* in(const QString& row, const QString& name) const {
        QQuickItem* top = item(row);
        return top ? item(name, top) : nullptr;
    }
    // Scrolls the page until the item shows, then clicks its middle.
    bool click(QQuickItem* target) {
        // A hidden or missing item is reported as false, not clicked, so callers assert the
        // result.
        if (!target || !target->isVisible()) return false;
        QQuickItem* page = item("extension-page");
        // Measured against the visible part of the page. In a page 800 high, an item at 1000 moves
        // the content by 1000 - 400 = 600 and so ends up at 400, the middle.
        const QPointF inPage = target->mapToItem(page, QPointF(0, target->height() / 2));
        if (inPage.y() < 0 || inPage.y() > page->height())
            page->setProperty("contentY", page->property("contentY").toReal() + inPage.y() - page->height() / 2);
        // The scroll has to take effect before the position is read again, or the click would land
        // where the item used to be.
        kittest::settle(3);
        const QPointF middle = target->mapToScene(QPointF(target->width() / 2, target->height() / 2));
        QTest::mouseClick(quick, Qt::LeftButton, Qt::NoModifier, middle.toPoint());
        kittest::settle(5);
        return true;
    }
    // Sends one key event per character, as a person would, so an editor that stores on each
    // change is exercised on each. The characters must be in Latin-1. The assertion needs a
    // function that returns nothing, and its failure leaves this helper, not the calling test.
    void type(QQuickItem* target, const QString& keys) {
        ASSERT_NE(target, nullptr);
        target->forceActiveFocus();
        for (QChar c : keys) QTest::keyClick(quick, c.toLatin1());
        kittest::settle(5);
    }
    // Goes to whatever has the focus, so it follows type() or a call that gives an item the focus.
    void key(Qt::Key key) {
        QTest::keyClick(quick, key);
        kittest::settle(5);
    }
    void open() {
        // Counted before the page is shown, because showing it starts the first sample run, whose
        // pause adds a sleeper.
        idle = clock->sleepers();
        ExtensionPages::of(*model).setPageShown(std::string("test.stamps"));
        ASSERT_TRUE(editorEventually([&] { return item("extension-options") && item("extension-options")->isVisible(); }));
    }
    // Lets a run's pause pass on the app's clock.
    void pause() {
        // The run must already be asleep when the clock moves. If the clock were advanced first,
        // the run would begin its pause afterwards and wait for time that never passes.
        clock->waitForSleepers(idle + 1);
        // The count is taken anew for the next run. With 2 idle sleepers the run makes 3, and 3 -
        // 1 gives 2 again; had another lasting sleeper joined, 4 - 1 would carry it into the new
        // count.
        idle = clock->sleepers() - 1;
        clock->advance(120ms);
    }
    // An empty text stands for a line that is not there, so a polling check can go on asking while
    // the page is being built.
    QString liveResult() const {
        QQuickItem* result = item("live-result");
        return result ? result->property("text").toString() : QString();
    }
    // Flattens the rail's rows into one list that shows kind and order together: a heading becomes
    // "[/stamp  Stamp a date]" with two spaces, the slash name's row "name:names", and any other
    // row its bare id.
    QStringList rowOrder() const {
        QStringList ids;
        for (const QVariant& row : window->routes()->model<RailOptions>("railOptions")->rowMaps()) {
            const auto map = row.toMap();
            ids << (map["kind"] == "heading" ? "[" + map["group"].toString() + "  " + map["title"].toString() + "]"
                                             : map["kind"] == "name" ? "name:" + map["id"].toString()
                                                                     : map["id"].toString());
        }
        return ids;
    }
};

TEST(OptionsEditor, EveryOptionIsEditedOnThePageAndAChangeRunsTheSamplesAgain) {
    // Outside the inner block on purpose: it goes on collecting while the rig is closed, so
    // warnings from taking the views down count too.
    kittest::Messages messages;
    {
        EditorRig rig;
        ASSERT_TRUE(rig.extensions().unloadable().empty()) << rig.extensions().unloadable().front().reason;
        rig.open();
        // "short-form" is missing because the style is still "long". The slash name's row comes
        // after the ungrouped options, and the group's heading stands directly before its one
        // option.
        EXPECT_EQ(rig.rowOrder(), (QStringList{"style", "note", "count", "loud", "units", "words", "own", "about",
                                               "name:names", "[/stamp  Stamp a date]", "suffix"}));
        EXPECT_FALSE(rig.item("restore-defaults")->isEnabled()) << "nothing stored yet";
        ASSERT_NE(rig.in("option-about", "title"), nullptr);

        // The live line: the first slash name, the first non-empty example and its sample.
        rig.pause();
        ASSERT_TRUE(editorEventually([&] { return rig.liveResult() == QString::fromUtf8("\u2192 long:now"); }))
            << rig.liveResult().toStdString();
        // The name comes from the "names" option and the argument from the second example, since
        // the first is empty.
        EXPECT_EQ(rig.item("live-name")->property("text").toString(), "/stamp now");

        // A choice from the pop-up: stored, the dependent option shows, the samples run again.
        QQuickItem* style = rig.in("option-style", "choice-editor");
        ASSERT_NE(style, nullptr);
        EXPECT_EQ(style->property("chosen").toString(), "long");
        // Calls the editor's own function with the index of "short", without opening the pop-up.
        QMetaObject::invokeMethod(style, "pick", Q_ARG(QVariant, 1));
        kittest::settle(5);
        EXPECT_EQ(rig.value("style"), SettingValue::text("short"));
        EXPECT_TRUE(rig.rowOrder().contains("short-form"));
        // The button follows whether something is stored, so the first stored value turns it on.
        EXPECT_TRUE(rig.item("restore-defaults")->isEnabled());
        rig.pause();
        ASSERT_TRUE(editorEventually([&] { return rig.liveResult() == QString::fromUtf8("\u2192 short:now"); }))
            << rig.liveResult().toStdString();

        // The checkbox, clicked.
        ASSERT_TRUE(rig.click(rig.in("option-loud", "toggle-editor")));
        // Checked before pause(): the value is stored at once, and only the run of the samples
        // waits.
        EXPECT_EQ(rig.value("loud"), SettingValue::flag(true));
        rig.pause();
        ASSERT_TRUE(editorEventually([&] { return rig.liveResult() == QString::fromUtf8("\u2192 short:now!"); }));

        // Text typed into the text option is stored key by key.
        rig.type(rig.in("option-note", "input"), "hi");
        EXPECT_EQ(rig.value("note"), SettingValue::text("hi"));
        EXPECT_TRUE(rig.in("option-note", "help")->property("text").toString().contains("https://example.org/guide"));
        // The closing quote matters: it matches the address as the end of a link's attribute. The
        // plain http address may stand in the text but must not become a link, unlike the https
        // one above.
        EXPECT_FALSE(rig.in("option-note", "help")->property("text").toString().contains("http://example.org\""));

        // The number: committed text clamped, letters ignored, the stepper stops at the top.
        QQuickItem* number = rig.in("option-count", "number-field");
        ASSERT_NE(number, nullptr);
        QQuickItem* numberInput = rig.item("input", number);
        // Emptied through the property, so the digits typed next do not join the 3 already there.
        numberInput->setProperty("text", "");
        rig.type(numberInput, "250000");
        rig.key(Qt::Key_Return);
        // 250000 is above the upper limit and is stored as the limit itself, 100000.
        EXPECT_EQ(rig.value("count"), SettingValue::number(100000));
        EXPECT_EQ(numberInput->property("text").toString(), "100000") << "no thousands separator";
        ASSERT_TRUE(rig.click(rig.in("option-count", "step-down")));
        // One step down from the limit. The stepper works on the clamped value, not on the 250000
        // that was typed.
        EXPECT_EQ(rig.value("count"), SettingValue::number(99999));
        numberInput->setProperty("text", "");
        rig.type(numberInput, "-");
        rig.key(Qt::Key_Return);
        EXPECT_EQ(rig.value("count"), SettingValue::number(99999)) << "not a number: nothing written";

        // Chips: another one on keeps chip order; the user's own entries come after.
        ASSERT_TRUE(rig.click(rig.in("option-units", "chip-1")));
        EXPECT_EQ(rig.value("units"), SettingValue::choices({"km", "mi"}));
        QQuickItem* field = rig.in("option-units", "custom-field");
        ASSERT_NE(field, nullptr);
        // With nothing typed there is nothing to add, so the button is off.
        EXPECT_FALSE(rig.in("option-units", "custom-add")->isEnabled());
        // Covers three cases in one entry: the text is split at commas, the spaces round " x" are
        // dropped, the blank part between the commas is ignored, and the second x is a duplicate.
        // One "x" is left.
        rig.type(rig.item("input", field), " x, ,x");
        rig.key(Qt::Key_Return);
        EXPECT_EQ(rig.value("units"), SettingValue::choices({"km", "mi", "x"}));
        EXPECT_EQ(rig.item("input", field)->property("text").toString(), "");
        ASSERT_TRUE(rig.click(rig.in("option-units", "chip-0")));
        // Turning a declared choice off leaves the others in their order, with the user's own
        // entry still last.
        EXPECT_EQ(rig.value("units"), SettingValue::choices({"mi", "x"}));

        // The list: a row added, one cell typed, the row removed.
        EXPECT_TRUE(rig.in("option-words", "nothing-yet")->isVisible());
        ASSERT_TRUE(rig.click(rig.in("option-words", "add-row")));
        // A new row starts with an empty text for each declared column, so a cell that was never
        // typed in is still present in the stored value.
        EXPECT_EQ(rig.value("words"), SettingValue::rows({{{"from", ""}, {"to", ""}}}));
        EXPECT_FALSE(rig.in("option-words", "nothing-yet")->isVisible());
        QQuickItem* row = rig.in("option-words", "row-0");
        ASSERT_NE(row, nullptr);
        rig.type(rig.item("input", row), "bc");
        EXPECT_EQ(rig.value("words"), SettingValue::rows({{{"from", "bc"}, {"to", ""}}}));
        // The row is looked up again, because storing a cell may have replaced the item found
        // before.
        ASSERT_TRUE(rig.click(rig.item("remove", rig.in("option-words", "row-0"))));
        EXPECT_EQ(rig.value("words"), SettingValue::rows({}));

        // A code cell is coloured as JavaScript.
        ASSERT_TRUE(rig.click(rig.in("option-own", "add-row")));
        QQuickItem* code = rig.in("option-own", "code");
        ASSERT_NE(code, nullptr);
        auto* document = code->property("textDocument").value<QQuickTextDocument*>();
        // The highlighter attaches itself as a child of the text document, so finding one there
        // proves that this cell is coloured.
        ASSERT_TRUE(document && document->textDocument()->findChild<CodeColouring*>());
        rig.type(code, "return 1");
        EXPECT_EQ(rig.value("own"), SettingValue::rows({{{"name", ""}, {"js", "return 1"}}}));

        // The slash name: an empty field stores the empty text and says the default is used.
        QQuickItem* name = rig.in("option-names", "input");
        ASSERT_NE(name, nullptr);
        name->forceActiveFocus();
        // Five presses for the five letters of "stamp", the declared value.
        for (int i = 0; i < 5; ++i) rig.key(Qt::Key_Backspace);
        // The empty text is a stored value in its own right, not a return to the declared "stamp".
        // The note shown with it explains which name is in use meanwhile.
        EXPECT_EQ(rig.value("names"), SettingValue::text(""));
        ASSERT_NE(rig.in("option-names", "note"), nullptr);
        EXPECT_EQ(rig.in("option-names", "note")->property("text").toString(),
                  "Using the default, /stamp, until there is a name.");

        // Restore Defaults: every value back, the button off again, the samples again.
        ASSERT_TRUE(rig.click(rig.item("restore-defaults")));
        // Checks that the stored entry is gone, which reading the value alone would not show.
        EXPECT_FALSE(rig.storedValue("style"));
        EXPECT_EQ(rig.value("units"), SettingValue::choices({"km"}));
        EXPECT_FALSE(rig.item("restore-defaults")->isEnabled());
        EXPECT_FALSE(rig.rowOrder().contains("short-form"));
        // The editors have to follow as well: the field shows the declared 3, not the 99999 it
        // held before.
        EXPECT_EQ(rig.in("option-count", "number-field")->property("text").toString(), "3");
        rig.pause();
        ASSERT_TRUE(editorEventually([&] { return rig.liveResult() == QString::fromUtf8("\u2192 long:now"); }));
    }
    // Read after the rig is gone. Messages from other parts of the program are left out, since
    // this test answers for the extension page's views.
    QStringList views;
    for (const QString& m : messages.all())
        if (m.contains("/ExtensionPage/")) views << m;
    EXPECT_TRUE(views.isEmpty()) << views.join("\n").toStdString();
}

// A code cell shows its hairline along every side, not only at its corners, light and dark: the
// line is drawn inside the editor, which clips what it holds.
TEST(OptionsEditor, ACodeCellIsOutlinedAlongItsSides) {
    for (bool dark : {false, true}) {
        SCOPED_TRACE(dark ? "dark" : "light");
        // Set before the rig is built, so the window is drawn in this look from the start.
        kittest::useLook(dark ? 1 : 0, true);
        EditorRig rig;
        rig.open();
        ASSERT_TRUE(rig.click(rig.in("option-own", "add-row")));
        QQuickItem* editor = rig.in("option-own", "code-editor");
        ASSERT_NE(editor, nullptr);
        kittest::settle(10);
        // One fixed pixel format, so the colour channels can be compared whatever format the
        // platform's picture has.
        const QImage shot = rig.quick->grabWindow().convertToFormat(QImage::Format_RGB32);
        // The picture is in device pixels and the items are not: at a display scale of 2 the
        // window's width of 1100 gives a picture 2200 wide, and each position is doubled.
        const qreal scale = shot.width() / qreal(rig.quick->width());
        // Takes a point in the editor's own coordinates to its pixel in the picture.
        const auto at = [&](QPointF local) {
            const QPointF p = editor->mapToScene(local) * scale;
            return shot.pixel(int(p.x()), int(p.y()));
        };
        // The largest difference in one channel: (30, 30, 30) against (30, 42, 33) gives 12. A
        // tint in a single channel therefore counts in full.
        const auto apart = [](QRgb a, QRgb b) {
            return std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)), std::abs(qBlue(a) - qBlue(b))});
        };
        const qreal w = editor->width(), h = editor->height();
        // Far enough in from the edge to miss the line, so it gives the plain background to
        // compare with.
        const QRgb fill = at({5, h / 2});
        // Half a unit inside each edge and at the middle of each side. The middles matter, because
        // a clipped outline could still show at the corners.
        for (const QPointF side : {QPointF(0.5, h / 2), QPointF(w - 0.5, h / 2), QPointF(w / 2, h - 0.5), QPointF(w / 2, 0.5)})
            EXPECT_GT(apart(at(side), fill), 8) << "no line at " << side.x() << "," << side.y();
    }
    // The look is shared by the whole process, so it is put back for the tests that follow.
    kittest::useLook(0, true);
}

// Rows go by their places: removing the first of three leaves the second and third in their
// order, each cell's text with them; the remove buttons are numbered from 1 for a screen reader,
// and their tooltip says what they do.
TEST(OptionsEditor, RemovingARowKeepsTheOthersInOrderAndRenumbersTheButtons) {
    EditorRig rig;
    rig.open();
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(rig.click(rig.in("option-words", "add-row")));
    const QStringList typed{"a", "b", "c"};
    // Each row's first input is its "from" cell, so the letters go there and the "to" cells stay
    // empty.
    for (int i = 0; i < 3; ++i) rig.type(rig.item("input", rig.in("option-words", QString("row-%1").arg(i))), typed[i]);
    ASSERT_EQ(rig.value("words"),
              SettingValue::rows({{{"from", "a"}, {"to", ""}}, {{"from", "b"}, {"to", ""}}, {{"from", "c"}, {"to", ""}}}));
    ASSERT_TRUE(rig.click(rig.item("remove", rig.in("option-words", "row-0"))));
    EXPECT_EQ(rig.value("words"), SettingValue::rows({{{"from", "b"}, {"to", ""}}, {{"from", "c"}, {"to", ""}}}));
    // Places are numbered without gaps, so after a removal from three rows the last place is the
    // one that disappears.
    EXPECT_EQ(rig.in("option-words", "row-2"), nullptr);
    for (int i = 0; i < 2; ++i) {
        QQuickItem* row = rig.in("option-words", QString("row-%1").arg(i));
        ASSERT_NE(row, nullptr);
        // Checks the editor's text as well as the store: place 0 now shows "b" and place 1 "c". A
        // row item that kept its old text would be caught here.
        EXPECT_EQ(rig.item("input", row)->property("text").toString(), typed[i + 1]);
        QQuickItem* remove = rig.item("remove", row);
        QAccessibleInterface* button = QAccessible::queryAccessibleInterface(remove);
        ASSERT_TRUE(button);
        // Spoken numbers start at 1 while the places start at 0, so "row-0" has the button "Remove
        // row 1".
        EXPECT_EQ(button->text(QAccessible::Name), QString("Remove row %1").arg(i + 1));
        // Types defined in QML get a generated ending on their class name, so the tooltip is found
        // by the start of the name.
        QString tip;
        for (QQuickItem* child : remove->childItems())
            if (QString(child->metaObject()->className()).startsWith("ToolTipText")) tip = child->property("text").toString();
        EXPECT_EQ(tip, "Remove row") << "the tooltip, without the number";
    }
}

}  // namespace
}  // namespace moxel

namespace moxel {
namespace {

// A choice option of a few choices shows them as tiles, each with what the example gives with
// that choice (a failure as a dash, its sentence for a screen reader), from one run published at
// once; a click picks the choice; a change, or running the examples again, previews them again.
// A choice option of eight choices stays a pop-up.
const std::string tones = R"(commands: {
    greet: { title: 'Greet', nameFrom: 'names', examples: ['Ann'],
        run: function (ctx) {
            runs += 1;
            if (ctx.settings.tone === 'stiff') throw new Error('Too stiff.');
            return ctx.settings.tone + ' ' + ctx.args + (ctx.settings.loud ? '!' : '') + ' #' + runs;
        } }
}, settings: [
    { id: 'tone', title: 'Tone', type: 'choice', options: ['warm', 'cool', 'stiff'], value: 'warm' },
    { id: 'many', title: 'Many', type: 'choice', options: ['a', 'b', 'c', 'd', 'e', 'f', 'g', 'h'], value: 'a' },
    { id: 'loud', title: 'Loud', type: 'toggle', value: false },
    { id: 'names', title: 'Names', type: 'text', value: 'greet' }
])";

TEST(OptionsEditor, ASmallChoiceShowsEachChoiceWithItsPreviewAndAClickPicksIt) {
    kittest::Messages messages;
    {
        // The counter lives outside the command, so each run that does not throw adds a new number
        // to its text and a repeated run can be told from an old result.
        EditorRig rig(tones, "var runs = 0;\n");
        ASSERT_TRUE(rig.extensions().unloadable().empty()) << rig.extensions().unloadable().front().reason;
        auto& options = *rig.window->routes()->model<RailOptions>("railOptions");
        rig.open();
        ASSERT_NE(rig.in("option-many", "choice-editor"), nullptr) << "eight choices stay a pop-up";
        EXPECT_EQ(rig.in("option-many", "tile-0"), nullptr);
        // Looked up at each use, since the tiles may be rebuilt, or be gone, after a change.
        const auto tile = [&](int index) { return rig.in("option-tone", "tile-" + QString::number(index)); };
        // A missing tile gives its own text, so it cannot be taken for one whose preview is still
        // blank.
        const auto sample = [&](int index) {
            QQuickItem* line = tile(index) ? rig.item("tile-sample", tile(index)) : nullptr;
            return line ? line->property("text").toString() : QString("<no tile>");
        };
        ASSERT_NE(tile(2), nullptr);
        // A blank preview is a single space, not an empty text.
        EXPECT_EQ(sample(0), " ") << "blank until the first previews";
        EXPECT_TRUE(tile(0)->property("chosen").toBool());

        // One run for all choices: the samples in the choices' order, published together.
        std::set<size_t> sizes;
        // Notes how many results there are at each publication. A set of just {3} shows that the
        // three choices came together; publishing one by one would have added 1 and 2. Connecting
        // now is early enough, as the clock has not moved and the first run is still in its pause.
        QObject::connect(&options.previews(), &ChoicePreviews::changed, [&] { sizes.insert(options.previews().results().size()); });
        // The clock is advanced at each poll instead of once. The samples and the previews pause
        // on their own, and this ends each pause whenever it begins.
        ASSERT_TRUE(editorEventually([&] {
            rig.clock->advance(120ms);
            return sample(1).startsWith("cool");
        }));
        EXPECT_EQ(sizes, (std::set<size_t>{3}));
        // The run number is left out of the comparison, because how many runs came before is not
        // what is tested.
        EXPECT_TRUE(sample(0).startsWith("warm Ann #")) << sample(0).toStdString();
        // The "stiff" choice throws on purpose. Its tile keeps its title and shows a dash, and the
        // error's sentence goes into the spoken name.
        EXPECT_EQ(sample(2), QString::fromUtf8("\u2014"));
        EXPECT_EQ(tile(2)->property("title").toString(), "stiff");
        const QString spoken = QAccessible::queryAccessibleInterface(tile(2))->text(QAccessible::Name);
        EXPECT_TRUE(spoken.startsWith("stiff: ") && spoken.contains("Too stiff.")) << spoken.toStdString();

        // A click picks the choice: stored, the copper edge moves.
        ASSERT_TRUE(rig.click(tile(1)));
        EXPECT_EQ(rig.value("tone"), SettingValue::text("cool"));
        EXPECT_TRUE(tile(1)->property("chosen").toBool());
        EXPECT_FALSE(tile(0)->property("chosen").toBool());

        // Another option changed: every choice previewed again with it.
        ASSERT_TRUE(rig.click(rig.in("option-loud", "toggle-editor")));
        // "cool" is now the stored tone, yet the first tile must still say "warm": each tile is
        // run with its own choice and with the other options as stored, here loud for the "!".
        ASSERT_TRUE(editorEventually([&] {
            rig.clock->advance(120ms);
            return sample(0).startsWith("warm Ann!");
        })) << sample(0).toStdString();
        EXPECT_TRUE(sample(1).startsWith("cool Ann!"));

        // Running the examples again previews again too.
        const QString before = sample(0);
        rig.samples().again();
        ASSERT_TRUE(editorEventually([&] {
            rig.clock->advance(120ms);
            return sample(0) != before;
        }));
        EXPECT_TRUE(sample(0).startsWith("warm Ann!"));

        // Turned off: no tiles, the choice is a pop-up again.
        rig.extensions().setAllowThirdParty(true);
        // Turns the extension off, so there is nothing to run for a preview and the choice goes
        // back to the pop-up.
        rig.extensions().toggle("test.stamps");
        ASSERT_TRUE(editorEventually([&] { return rig.in("option-tone", "choice-editor") != nullptr; }));
        EXPECT_EQ(tile(0), nullptr);
    }
    QStringList views;
    for (const QString& m : messages.all())
        if (m.contains("/ExtensionPage/")) views << m;
    EXPECT_TRUE(views.isEmpty()) << views.join("\n").toStdString();
}

// The tiles with their previews, the chosen one edged, light and dark, against reviewed pictures.
TEST(OptionsEditor, TheChoiceTilesLookAsReviewed) {
    for (bool dark : {false, true}) {
        kittest::useLook(dark ? 1 : 0, true);
        // Without the run count, so every run draws the same previews.
        std::string fixed = tones;
        // Must match the text in `tones` exactly. If that script is reworded, find() has no result
        // and erase() throws, which ends the test before a picture is compared.
        const std::string count = " + ' #' + runs";
        fixed.erase(fixed.find(count), count.size());
        // The variable is still needed: the command goes on raising it and merely no longer prints
        // it.
        EditorRig rig(fixed, "var runs = 0;\n");
        rig.open();
        const auto sample = [&](int index) {
            QQuickItem* tile = rig.in("option-tone", "tile-" + QString::number(index));
            QQuickItem* line = tile ? rig.item("tile-sample", tile) : nullptr;
            return line ? line->property("text").toString() : QString();
        };
        // Both the tiles and the live line are in the picture, and each has its own run, so both
        // must be done before it is taken.
        ASSERT_TRUE(editorEventually([&] {
            rig.clock->advance(120ms);
            return sample(0).startsWith("warm") && rig.liveResult().startsWith(QString::fromUtf8("\u2192 warm"));
        }));
        // Gives the views time to finish drawing the new texts before the window is grabbed.
        kittest::settle(20);
        const QString path = QString(MOXEL_EXTENSIONPAGE_REFERENCES) + QString("/tiles-%1.png").arg(dark ? "dark" : "light");
        // The folder is made only when the pictures are being renewed; an ordinary run does not
        // create it.
        if (qEnvironmentVariableIntValue("MOXEL_UPDATE_REFERENCES") == 1) QDir().mkpath(MOXEL_EXTENSIONPAGE_REFERENCES);
        EXPECT_TRUE(testing::looksAsReviewed(rig.item("extension-rail")->window()->grabWindow(), path)) << path.toStdString();
    }
    kittest::useLook(0, true);
}

// Quick changes inside the pause run nothing: only the newest reload runs its samples.
TEST(OptionsEditor, ChoicePreviewsOfQuickChangesRunOnlyTheNewest) {
    EditorRig rig(tones, "var runs = 0;\n");
    rig.open();
    // The rail hands its previews out as const, and the test has to start reloads itself to make
    // two in a row.
    auto& previews = const_cast<ChoicePreviews&>(rig.window->routes()->model<RailOptions>("railOptions")->previews());
    const auto& package = rig.package();
    const auto tone = package.settings->front();
    const auto command = package.commands->front();
    int published = 0;
    // Connected while the page's own first previews are still in their pause, as the clock has not
    // moved since the rig was built. The two reloads below take their place too, so a single
    // publication is expected.
    QObject::connect(&previews, &ChoicePreviews::changed, [&] { ++published; });
    // Both calls happen with no clock step between them, so "Bo" is still pausing when "Cy"
    // replaces it.
    previews.reload(package, {tone}, command, "Bo");
    previews.reload(package, {tone}, command, "Cy");
    ASSERT_TRUE(editorEventually([&] {
        rig.clock->advance(120ms);
        return published > 0;
    }));
    // Leaves time for a second publication to arrive, so the count of one means something.
    kittest::settle(5);
    EXPECT_EQ(published, 1);
    const auto& results = previews.results();
    // The failing choice has an entry as well, marked as failed, so there is one result for each
    // of the three choices.
    ASSERT_EQ(results.size(), 3u);
    const auto warm = results.at(ChoicePreviews::key("tone", "warm")).text;
    // The argument tells which reload was run: "Bo" here would mean that the older one had
    // published.
    EXPECT_TRUE(warm.starts_with("warm Cy #")) << warm << ": only the newest publishes";
    EXPECT_FALSE(results.at(ChoicePreviews::key("tone", "cool")).failed);
    EXPECT_TRUE(results.at(ChoicePreviews::key("tone", "stiff")).failed);
}

// The slash-name field just shown is not left with all its text selected when it takes focus;
// half a second on, a select-all stays.
TEST(OptionsEditor, TheSlashNameFieldIsNotLeftAllSelectedWhenItTakesFocus) {
    EditorRig rig;
    rig.open();
    QQuickItem* input = rig.in("option-names", "input");
    QQuickItem* clearer = rig.in("option-names", "selection-clearer");
    ASSERT_TRUE(input && clearer);
    // Focus followed by select-all, which is the state the field must not be left in just after it
    // appears.
    const auto selectAll = [&] {
        input->forceActiveFocus();
        QMetaObject::invokeMethod(input, "selectAll");
    };
    QMetaObject::invokeMethod(clearer, "arm");  // as when the field enters the window
    selectAll();
    // One round of events is what the clearer gets to undo the selection.
    QCoreApplication::processEvents();
    EXPECT_EQ(input->property("selectedText").toString(), "");
    // The cursor stands at the end of "stamp", after its five letters, so typing goes on from
    // there.
    EXPECT_EQ(input->property("cursorPosition").toInt(), 5);
    // The rig's clock is not advanced here, so the clearer must disarm in real time.
    ASSERT_TRUE(editorEventually([&] { return !clearer->property("armed").toBool(); })) << "it disarms by itself";
    selectAll();
    kittest::settle(3);
    // The same steps as before now leave the text selected: once disarmed, the clearer does not
    // touch a selection the user made.
    EXPECT_EQ(input->property("selectedText").toString(), "stamp");
}

TEST(OptionsEditor, TheEditorsPassTheLinter) {
    // Skipped, not failed, where the tool is missing, so the other tests still count on such a
    // machine.
    if (!test::qmlLintInstalled()) GTEST_SKIP() << "qmllint is not installed";
    // The list is kept by hand: a new view is checked here only once its path has been added.
    const QStringList files = test::programViews(
        {"ExtensionPage/qml/RailOptions.qml", "ExtensionPage/qml/SettingEditor.qml", "ExtensionPage/qml/ListEditor.qml",
         "ExtensionPage/qml/ChoiceChips.qml", "ExtensionPage/qml/CodeEditor.qml", "ExtensionPage/qml/Labelled.qml",
         "ExtensionPage/qml/HelpLine.qml", "ExtensionPage/qml/ExtensionPage.qml", "ExtensionPage/qml/AboutSection.qml", "ExtensionPage/qml/RailState.qml",
         "ExtensionPage/qml/NetworkPermission.qml",
         "ExtensionPage/qml/ChoiceTile.qml", "ExtensionPage/qml/SlashSelectionClearer.qml",
         "ExtensionPage/qml/ModelNeed.qml", "ExtensionPage/qml/UseExample.qml"});
    EXPECT_EQ(test::qmlLintFindings(files), "");
}

}  // namespace
}  // namespace moxel

namespace moxel {
namespace {

// The page of an installed extension with every kind of option in its rail card, light and dark,
// against reviewed pictures.
TEST(OptionsEditor, EveryOptionTypeLooksAsReviewed) {
    for (bool dark : {false, true}) {
        kittest::useLook(dark ? 1 : 0, true);
        EditorRig rig;
        auto& store = rig.extensions();
        const auto& package = rig.package();
        // Returns a copy of the declared option. An unknown id throws with the id as its message,
        // so a renamed option is easy to trace.
        const auto setting = [&](const std::string& id) {
            for (const auto& s : *package.settings)
                if (s.id == id) return s;
            throw std::runtime_error(id);
        };
        // Values go straight into the store before the page opens, so the picture shows editors
        // filled from stored values, not from typing. "short" also brings up the dependent
        // "short-form" row, and "nm" is not among the declared units, so it appears as an entry of
        // the user's own.
        store.setValue(SettingValue::text("short"), setting("style"), package);
        store.setValue(SettingValue::choices({"km", "nm"}), setting("units"), package);
        store.setValue(SettingValue::rows({{{"from", "tmrw"}, {"to", "tomorrow"}}}), setting("words"), package);
        store.setValue(SettingValue::rows({{{"name", "half"}, {"js", "// halves it\nreturn ctx.args / 2 + 'x';"}}}),
                       setting("own"), package);
        store.setValue(SettingValue::text("day, we!rd"), setting("names"), package);
        // Taller than the rig's usual window, so that the long rail of options has room in one
        // picture.
        rig.quick->resize(1100, 1900);
        rig.open();
        rig.pause();
        // The live line is in the picture too, so the samples must have run with the stored style
        // first.
        ASSERT_TRUE(editorEventually([&] { return rig.liveResult() == QString::fromUtf8("\u2192 short:now"); }));
        kittest::settle(20);
        const QString path = QString(MOXEL_EXTENSIONPAGE_REFERENCES) + QString("/options-%1.png").arg(dark ? "dark" : "light");
        if (qEnvironmentVariableIntValue("MOXEL_UPDATE_REFERENCES") == 1) QDir().mkpath(MOXEL_EXTENSIONPAGE_REFERENCES);
        EXPECT_TRUE(testing::looksAsReviewed(rig.quick->grabWindow(), path)) << path.toStdString();
    }
    kittest::useLook(0, true);
}

}  // namespace
}  // namespace moxel

namespace moxel {
namespace {

// The About section on the real page: a line per command with the names the package defines
// (not the user's), the listed options, the closing line; the key label follows the settings.
TEST(OptionsEditor, TheAboutSectionSaysWhatThePackageDoes) {
    EditorRig rig;
    const auto& package = rig.package();
    // A name of the user's own is stored before the page opens, to prove below that this section
    // does not pick it up.
    for (const auto& setting : *package.settings)
        if (setting.id == "names") rig.extensions().setValue(SettingValue::text("day"), setting, package);
    rig.open();
    QQuickItem* about = rig.item("extension-about");
    ASSERT_TRUE(about && about->isVisible());
    QQuickItem* first = rig.item("detail-text", rig.item("detail-0", about));
    ASSERT_NE(first, nullptr);
    // Taken from the model, because the key's label follows the settings and is not a fixed word.
    const QString label = QString::fromStdString(rig.model->wordAccept().label);
    const QString shown = first->property("text").toString();
    EXPECT_TRUE(shown.contains("/stamp")) << shown.toStdString();
    EXPECT_FALSE(shown.contains("/day")) << "the package's own names, not the user's";
    // The line is rich text, so the label is escaped in the same way before comparing; a label
    // with "<" or "&" would not match otherwise.
    EXPECT_TRUE(shown.contains("Stamp a date, then " + label.toHtmlEscaped())) << shown.toStdString();
    QQuickItem* options = rig.item("detail-text", rig.item("detail-1", about));
    ASSERT_NE(options, nullptr);
    // Nine of the eleven declared options. "Names" and "Suffix", the slash name and the one tied
    // to a command, are left out, while "Short form" is listed although its condition does not
    // hold at present.
    EXPECT_EQ(options->property("text").toString(),
              "Options: Style, Note, Count, Loud, Units, Words, Own commands, About, Short form");
    QQuickItem* closing = rig.item("detail-text", rig.item("detail-closing", about));
    ASSERT_NE(closing, nullptr);
    EXPECT_TRUE(closing->property("text").toString().contains("use the network or see your keys"));
}

}  // namespace
}  // namespace moxel

namespace moxel {
namespace {

// The rail's state: known with Unlearn; turned off, Teach turns it on again; Unlearn of an
// extension that did not ship with the program removes its file.
TEST(OptionsEditor, TheRailTeachesAndUnlearnsTheExtension) {
    EditorRig rig;
    rig.open();
    ASSERT_TRUE(rig.item("rail-known")->isVisible());
    EXPECT_FALSE(rig.item("rail-teach")->isVisible());

    rig.extensions().setAllowThirdParty(true);  // a file's extension is by other people
    rig.extensions().toggle("test.stamps");
    // The rail follows the store after a delay, so each change of state is waited for.
    ASSERT_TRUE(editorEventually([&] { return rig.item("rail-teach")->isVisible(); }));
    EXPECT_FALSE(rig.item("live-line")->isVisible()) << "a turned-off extension runs nothing";
    ASSERT_TRUE(rig.click(rig.item("rail-teach")));
    // The store is checked before the rail, so a failure shows whether teaching did not work or
    // the page did not follow.
    ASSERT_TRUE(editorEventually([&] { return !rig.extensions().disabled().contains("test.stamps"); }));
    ASSERT_TRUE(editorEventually([&] { return rig.item("rail-known")->isVisible(); }));

    // The same path the rig wrote the script to. It is checked to exist first, or its absence
    // after Unlearn would prove nothing.
    const auto file = rig.storage.path() / "Extensions" / "test.stamps.js";
    ASSERT_TRUE(std::filesystem::exists(file));
    ASSERT_TRUE(rig.click(rig.item("rail-unlearn")));
    ASSERT_TRUE(editorEventually([&] { return !std::filesystem::exists(file); }));
    // The library does not list it: the page closes instead of saying it has no such extension.
    ASSERT_TRUE(editorEventually([&] { return !ExtensionPages::of(*rig.model).pageShown().has_value(); }));
}

// The header beside the name: the maker and version, and the icon lit only while it is on.
TEST(OptionsEditor, TheHeaderSaysWhoMadeItAndWhichVersionAndLightsWhileOn) {
    EditorRig rig;
    rig.open();
    // One heading: the name, then its maker and version in the same text.
    ASSERT_TRUE(editorEventually([&] { return rig.item("extension-name") && rig.item("extension-name")->isVisible(); }));
    QQuickItem* heading = rig.item("extension-name");
    // Read from the heading, so the test does not depend on what the package is called.
    const QString name = heading->property("name").toString();
    ASSERT_FALSE(name.isEmpty());
    EXPECT_EQ(heading->property("heading").toString(), name + QString::fromUtf8("   by Ana \u00B7 version 1.0.0"));
    // The wide gap of three spaces is for the eye; the spoken name has a single space in its
    // place.
    EXPECT_EQ(QAccessible::queryAccessibleInterface(heading)->text(QAccessible::Name),
              name + QString::fromUtf8(" by Ana \u00B7 version 1.0.0"));
    EXPECT_EQ(QAccessible::queryAccessibleInterface(heading)->role(), QAccessible::Heading);
    EXPECT_EQ(rig.item("extension-byline"), nullptr) << "no second text";
    EXPECT_EQ(ExtensionRail::byline("Ana", "1.0.0"), "   by Ana \u00B7 version 1.0.0");
    // Reads the property afresh at each call, so it can be polled after the extension is turned
    // off.
    const auto tinted = [&] { return rig.item("extension-icon")->property("tinted").toBool(); };
    EXPECT_TRUE(tinted());
    rig.extensions().setAllowThirdParty(true);
    rig.extensions().toggle("test.stamps");
    EXPECT_TRUE(editorEventually([&] { return !tinted(); }));
}

// Without recipes (here the extension is off) the page shows the extension's documented uses
// from the shipped uses file: the two steps with their words and boxes, and the file's note.
TEST(OptionsEditor, WithoutRecipesThePageShowsTheDocumentedUses) {
    // Declared outside the inner block so that it outlives the rig, which reads its resources from
    // here.
    test::TemporaryFolder resources;
    // Four uses, one for each way of drawing: a typed command, a selection with a choice, a marked
    // word with a menu bar item, and one with no brackets, which has nothing to show. In "[[/stamp
    // => 12 May]]" the left side is what the user types and the right side is what comes of it.
    test::writeWhole(resources.path() / "LibraryUses.json", R"({"test.stamps": {"about": "Dates in your words.", "uses": [
        {"where": "Mail", "title": "A date", "text": "See you [[/stamp => 12 May]] then."},
        {"where": "Notes", "title": "Chosen", "text": "It is [[late => early]].", "choose": "Stamp"},
        {"where": "Docs", "title": "Marked", "text": "[[teh => the]] end", "mark": true, "menubar": "A timer"},
        {"where": "Nowhere", "title": "No command", "text": "plain words"}]}})");
    // The folders are shared by the whole process. They are replaced before the rig is built and
    // put back after it is closed.
    const auto previous = Platform::folders();
    Platform::setFolders(std::make_shared<test::TestFolders>(resources.path()));
    {
        EditorRig rig;
        rig.extensions().setAllowThirdParty(true);
        // Turned off, the extension has no recipes, and that is what makes the page fall back to
        // the documented uses.
        rig.extensions().toggle("test.stamps");
        rig.open();
        ASSERT_TRUE(editorEventually([&] { return rig.item("extension-in-use") && rig.item("extension-in-use")->isVisible(); }));
        EXPECT_FALSE(rig.item("extension-recipes")->isVisible());
        EXPECT_EQ(rig.item("use-3"), nullptr) << "a use without a bracketed command draws nothing";
        const auto words = [&](const QString& use, const QString& part) {
            QQuickItem* step = rig.item(part, rig.item(use));
            QQuickItem* text = step ? rig.item("step-words", step) : nullptr;
            return text ? text->property("text").toString() : QString("<none>");
        };
        // The boxes hold rich text with a styled part, so it is reduced to plain words before
        // comparing.
        const auto box = [&](const QString& use, const QString& part) {
            QQuickItem* text = rig.item("box-text", rig.item(part, rig.item(use)));
            return text ? QTextDocumentFragment::fromHtml(text->property("text").toString()).toPlainText() : QString("<none>");
        };
        EXPECT_EQ(words("use-0", "use-step-1"), "You type, then");
        EXPECT_EQ(words("use-0", "use-step-2"), "Moxel writes");
        EXPECT_EQ(box("use-0", "use-typed"), "See you /stamp then.");
        EXPECT_TRUE(rig.item("box-text", rig.item("use-typed", rig.item("use-0")))->property("text").toString().contains(
            "&#8201;/stamp&#8201;</span>"))
            << "what is typed stands as a dark chip";
        EXPECT_EQ(box("use-0", "use-given"), "See you 12 May then.");
        const QString shortcut = QString::fromStdString(rig.model->selectionShortcut().display());
        // A use that names a choice begins with a selection, so its first step gives the program's
        // shortcut and then the choice to take.
        EXPECT_EQ(words("use-1", "use-step-1"), "Select it, then " + shortcut + " and Stamp");
        EXPECT_EQ(box("use-1", "use-typed"), "It is late.");
        EXPECT_EQ(words("use-2", "use-step-1"), "You type");
        EXPECT_EQ(words("use-2", "use-step-2"), "Moxel marks it, in the scratchpad");
        // A marked use changes nothing in the text: the second box still has "teh", and the
        // correction appears apart from it as a suggestion.
        EXPECT_EQ(box("use-2", "use-given"), "teh end");
        EXPECT_EQ(rig.item("use-suggests", rig.item("use-2"))->property("text").toString(),
                  QString::fromUtf8("Suggests \u201Cthe\u201D"));
        EXPECT_TRUE(rig.item("use-menubar", rig.item("use-2"))->isVisible());
        EXPECT_EQ(rig.item("footnote", rig.item("extension-in-use"))->property("text").toString(), "Dates in your words.");

        // Turned on, its recipes take the place of the uses.
        rig.extensions().toggle("test.stamps");
        // Waits for the uses to go: once the extension is on again it has recipes, and the two are
        // not shown together.
        ASSERT_TRUE(editorEventually([&] { return !rig.item("extension-in-use")->isVisible(); }));
    }
    // Put back after the rig's block has ended, so the program under test never sees the folders
    // change.
    Platform::setFolders(previous);
}

// The flag decides which advice is given. With false the place passed in is left out, because an
// extension that came from a file cannot be taught again from that page once it is forgotten.
TEST(OptionsEditor, UnlearnSaysWhereToTeachItAgain) {
    EXPECT_EQ(ExtensionRail::unlearnHelp("Dates", true, "this page"), "Moxel forgets Dates. Teach it again from this page.");
    EXPECT_EQ(ExtensionRail::unlearnHelp("Dates", false, "this page"),
              "Moxel forgets Dates. It came from a file, so teaching it again means choosing the file again.");
}

}  // namespace
}  // namespace moxel

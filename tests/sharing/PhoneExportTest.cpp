// The export for phones: its sentences, the popover's model over a real app model and template
// store, the file saved through the chooser (read back by Python's plistlib), a failed write
// told as the app model's error, the saved file shown in its folder, and the view offscreen in
// light and dark.
#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <fstream>
#include <nlohmann/json.hpp>

#include "App/AppModel.h"
#include "Dialogs/AnsweringFileChooser.h"
#include "Kit/KitAppearance.h"
#include "Kit/KitRegistration.h"
#include "Settings/AppSettings.h"
#include "Shell/Composition/DesktopServices.h"
#include "Sharing/PhoneExport.h"
#include "Sharing/PhoneExportModel.h"
#include "TemplateStore/TemplateStore.h"
#include "Templates/TemplatePack.h"
#include "TemplatesWindow/TemplatesView.h"
#include "appmodel/AppModelFakes.h"
#include "imports/ImportTestSupport.h"
#include "notices/FileManagerStandIn.h"
#include "notices/NotificationStandIn.h"
#include "support/ImageDifference.h"
#include "support/QtTestApp.h"
#include "templates/TemplateTestSupport.h"
#include "templatestore/StoreRig.h"
#include "support/SourceTree.h"
#include "Dialogs/FileReveal.h"

namespace moxel {
namespace {

using test::makeTemplate;

// The sentences are checked first as plain functions over exports made by hand, then
// PhoneExportModel is run over an app model whose store was loaded from a temporary folder. In the
// saving tests the chooser gets its answer first, save() asks it and writes the file, and the test
// reads the file, the signals, the model's state or its error. Templates, preferences and the
// chooser belong to one rig, while the desktop look is shared by the whole process, so the picture
// test sets it for each round and puts it back at the end.
TextReplacements::Export withEntries(int entries, int already = 0) {
    TextReplacements::Export exported;
    for (int i = 0; i < entries; ++i) exported.entries.push_back({";t" + std::to_string(i), "text"});
    for (int i = 0; i < already; ++i) exported.already.push_back(";a" + std::to_string(i));
    return exported;
}

// Puts square brackets round the triggers and leaves the other pieces as they are, so one string
// shows both the words and which of them are triggers: a trigger t1, the text " and " and a
// trigger t2 give "[t1] and [t2]".
std::string joined(const std::vector<PhoneExport::Piece>& pieces) {
    std::string out;
    for (const auto& piece : pieces) out += piece.trigger ? "[" + piece.text + "]" : piece.text;
    return out;
}

TEST(PhoneExport, LeadAndButtonFollowTheExport) {
    struct Case {
        int entries, already;
        std::string lead;
    };
    // Shared by the three sentences for exports with nothing new in them. The words around it
    // follow the count of those already there: "Your one" and "it" for 1, "Both" and "them" for 2,
    // "All 5" and "them" for 5.
    const std::string middle = " in Text Replacements already, so your iPhone and iPad have ";
    const Case cases[] = {
        {3, 0, "Apple\u2019s text replacements reach your iPhone and iPad through iCloud, by way of a Mac on the same Apple account. Your templates with nothing to fill can go with them."},
        {0, 0, "Apple\u2019s text replacements reach your iPhone and iPad, but they can\u2019t fill anything in, and each of your templates needs something filled as it\u2019s typed."},
        {0, 1, "Your one template with nothing to fill is" + middle + "it through iCloud."},
        {0, 2, "Both your templates with nothing to fill are" + middle + "them through iCloud."},
        {0, 5, "All 5 of your templates with nothing to fill are" + middle + "them through iCloud."},
    };
    for (const Case& c : cases) EXPECT_EQ(PhoneExport::lead(withEntries(c.entries, c.already)), c.lead) << c.entries << "/" << c.already;
    EXPECT_EQ(PhoneExport::exportTitle(0), "Nothing to export");
    EXPECT_EQ(PhoneExport::exportTitle(1), "Export 1 template\u2026");
    EXPECT_EQ(PhoneExport::exportTitle(12), "Export 12 templates\u2026");
}

TEST(PhoneExport, TriggersInWordsAndInSentences) {
    auto names = [](int n) {
        std::vector<std::string> list;
        for (int i = 1; i <= n; ++i) list.push_back("t" + std::to_string(i));
        return list;
    };
    EXPECT_EQ(joined(PhoneExport::triggers(names(1))), "[t1]");
    EXPECT_EQ(joined(PhoneExport::triggers(names(2))), "[t1] and [t2]");
    EXPECT_EQ(joined(PhoneExport::triggers(names(3))), "[t1], [t2] and [t3]");
    EXPECT_EQ(joined(PhoneExport::triggers(names(8))), "[t1], [t2], [t3], [t4], [t5], [t6], [t7] and [t8]");
    // Eight triggers are named at most. With 8 the list still ends in "and [t8]"; from the ninth
    // on the end is a count, so 9 gives "and 1 more" and 10 gives "and 2 more".
    EXPECT_EQ(joined(PhoneExport::triggers(names(9))), "[t1], [t2], [t3], [t4], [t5], [t6], [t7], [t8] and 1 more");
    EXPECT_EQ(joined(PhoneExport::triggers(names(10))), "[t1], [t2], [t3], [t4], [t5], [t6], [t7], [t8] and 2 more");

    // Two triggers named in a note keep the words around them; a prefix that means something to
    // a pattern is taken literally.
    EXPECT_EQ(joined(PhoneExport::withTriggers("Both ;sig and ;sig-2 are there.", ";")), "Both [sig] and [sig-2] are there.");
    // Read as a pattern, the prefix ".+" would match the "x+" of the second word too. Taken
    // literally it fits only the first, and the prefix itself is left out of the trigger's piece.
    EXPECT_EQ(joined(PhoneExport::withTriggers("Type .+addr or x+addr", ".+")), "Type [addr] or x+addr");
    EXPECT_EQ(joined(PhoneExport::withTriggers("No triggers here.", ";")), "No triggers here.");
}

TEST(PhoneExport, TheExampleIsTheMostUsedTheFirstAmongEquals) {
    // Usage is looked up by template id, while the export knows only triggers with their prefix,
    // so ";mid" has to be led back to the template mid. The pack's order, zed first, differs from
    // string order to show which one decides.
    TemplatePack mine = TemplatePack::mine({makeTemplate("zed", "Z"), makeTemplate("alpha", "A"), makeTemplate("mid", "M")},
                                           std::nullopt);
    TextReplacements::Export exported;
    exported.entries = {{";zed", "Z"}, {";alpha", "A"}, {";mid", "M"}};
    EXPECT_EQ(PhoneExport::example(exported, ";", mine, {}), "alpha") << "never used: the first in string order";
    // mid and zed are level at 4 uses and alpha has none, so alpha is out although it sorts first,
    // and mid wins the tie because it sorts before zed.
    std::map<std::string, TemplateUsage> usage{{mine.templates[2].id, TemplateUsage{4, {}}}, {mine.templates[0].id, TemplateUsage{4, {}}}};
    EXPECT_EQ(PhoneExport::example(exported, ";", mine, usage), "mid");
    // No template in the pack is called sig: an empty export gets this fixed word, whatever the
    // usage says.
    EXPECT_EQ(PhoneExport::example(TextReplacements::Export{}, ";", mine, usage), "sig");
}

// A real app model over a store of own templates.
struct ShareRig {
    testing::DesktopFakes fakes;
    // The name shows up in the popover's saved line, and a test below looks for it there.
    test::TemporaryFolder folder{"moxel-templates"};
    std::shared_ptr<AnsweringFileChooser> chooser = std::make_shared<AnsweringFileChooser>();
    std::shared_ptr<RecordingFileReveal> reveal = std::make_shared<RecordingFileReveal>();
    std::unique_ptr<AppModel> model;

    // `realReveal`: the desktop's own file reveal, from the composition root.
    explicit ShareRig(const std::vector<Template>& templates, bool realReveal = false) {
        testing::qtApp();
        Kit::registerTypes();
        AppModelOptions options;
        options.preferences = std::make_shared<MemoryPreferences>();
        options.runningUnderTests = true;
        fakes.fill(options);
        test::writeText(folder.path() / "MyTemplates.json", TemplatePack::mine(templates, std::nullopt).encoded());
        options.seams.storageRoot = folder.path();
        options.seams.fileChooser = chooser;
        // addDesktopServices supplies the desktop's reveal where this seam is left empty, so the
        // choice has to be made before that call.
        if (!realReveal) options.seams.fileReveal = reveal;
        addDesktopServices(options);
        model = std::make_unique<AppModel>(std::move(options));
        model->start();
        // The store loads through the fakes' queue, which this turns by hand. The bound means the
        // constructor can return without a loaded store, which is why several tests assert
        // loaded() first.
        for (int i = 0; i < 1000 && !model->templates().loaded(); ++i) fakes.queue->runNext();
    }
    // Stops the model before the members it works with go; they are destroyed only after this
    // body.
    ~ShareRig() { model->stop(); }
};

// Two of the five can be exported, sig and thanks, being plain text. form has a blank to fill, and
// d1 and d2 type the date, so three stay behind in groups of one and two. The counts in the tests
// below rest on this split, so a template added here changes them.
std::vector<Template> sampleTemplates() {
    return {makeTemplate("sig", "Best wishes"), makeTemplate("thanks", "Thank you!"), makeTemplate("form", "Dear ${1:name},"),
            makeTemplate("d1", "${date}"), makeTemplate("d2", "${date|long}")};
}

TEST(PhoneExportModel, SavesTheFileThroughTheChooserAndShowsItInItsFolder) {
    ShareRig rig(sampleTemplates());
    ASSERT_TRUE(rig.model->templates().loaded());
    PhoneExportModel popover(*rig.model, {}, "en", std::string("GB"));
    EXPECT_EQ(popover.entries(), 2);
    EXPECT_EQ(popover.exportTitle(), "Export 2 templates\u2026");
    EXPECT_EQ(popover.leftOutTitle(), "3 stay on this computer");
    ASSERT_EQ(popover.groups().size(), 2);
    // The group of two stands first although form comes before d1 and d2 in the samples. The two
    // spaces at the end belong to the expected text.
    EXPECT_EQ(popover.groups()[0].toMap()["head"].toString().toStdString(), "2 type the date  ");
    EXPECT_EQ(popover.groups()[1].toMap()["head"].toString().toStdString(), "1 has blanks to fill  ");
    EXPECT_EQ(popover.example(), "sig");

    int hidden = 0, shown = 0;
    // The popover asks to be hidden for the file chooser and comes back once the file is saved, so
    // one save gives one of each signal.
    QObject::connect(&popover, &PhoneExportModel::hideRequested, [&] { ++hidden; });
    QObject::connect(&popover, &PhoneExportModel::shownAgain, [&] { ++shown; });
    const QString path = QString::fromStdString((rig.folder.path() / "Replacements.plist").string());
    rig.chooser->willAnswer(path);
    // The chooser has its answer ready, and the file is written by the time this returns; the
    // checks below turn no events.
    popover.save();
    ASSERT_EQ(rig.chooser->asked().size(), 1u);
    EXPECT_EQ(rig.chooser->asked()[0].mode, FileChoice::Mode::save);
    EXPECT_EQ(rig.chooser->asked()[0].suggestedName, "Amber Moxel Text Replacements.plist");
    EXPECT_EQ(hidden, 1);
    EXPECT_EQ(shown, 1);
    ASSERT_TRUE(popover.saved());
    EXPECT_EQ(popover.fileName(), "Replacements.plist");
    EXPECT_TRUE(popover.savedLine().startsWith("Saved in moxel-templates-")) << popover.savedLine().toStdString();

    std::string output;
    std::ifstream file(path.toStdString(), std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    // Read by another program's parser, so the file is tested as a property list and not merely
    // against the code that wrote it. The result is compared as parsed JSON, where spacing and the
    // order of keys do not count.
    ASSERT_TRUE(test::pythonOutput("import json, plistlib, sys\nprint(json.dumps(plistlib.load(open(sys.argv[1], 'rb'))))\n", bytes, output));
    EXPECT_EQ(nlohmann::json::parse(output), nlohmann::json::parse(
                                                 R"([{"phrase":"Best wishes","shortcut":";sig"},{"phrase":"Thank you!","shortcut":";thanks"}])"));

    popover.showInFolder();
    EXPECT_EQ(rig.reveal->revealed, QStringList{path});
}

// The way to the phone is told from this computer: the file is copied to a Mac on the phone's
// Apple account (by USB stick or email) and dragged into that Mac's list, never as if this
// computer were the Mac or kept a Text Replacements list of its own. The file it writes is the
// same property list.
TEST(PhoneExportModel, TheWordsAreTheWayFromThisComputerToThePhone) {
    ShareRig rig(sampleTemplates());
    ASSERT_TRUE(rig.model->templates().loaded());
    PhoneExportModel popover(*rig.model, {}, "en", std::string("GB"));
    const QString path = QString::fromStdString((rig.folder.path() / "Replacements.plist").string());
    rig.chooser->willAnswer(path);
    popover.save();
    ASSERT_EQ(rig.chooser->asked().size(), 1u);
    const FileChoice& asked = rig.chooser->asked()[0];
    struct Case {
        const char* where;
        QString words;
        const char* expected;
    } cases[] = {
        {"the file chooser's title", asked.title, "Export for iPhone and iPad"},
        {"the file chooser's message", asked.message,
         "Then copy the file to a Mac signed in to your phone\u2019s Apple account, on a USB stick or by email, and drag "
         "it into Text Replacements there, in System Settings \u203A Keyboard. iCloud takes it to your iPhone and iPad."},
        {"the step after saving", popover.copyStep(),
         "Copy it to a Mac signed in to your phone\u2019s Apple account, on a USB stick or by email, and drag it into "
         "Text Replacements in the Mac\u2019s System Settings \u203A Keyboard"},
        {"the saved file's drag tip", popover.dragTip(), "Drag it into your file manager, an email or a USB stick"},
        {"the lead", popover.lead(),
         "Apple\u2019s text replacements reach your iPhone and iPad through iCloud, by way of a Mac on the same Apple "
         "account. Your templates with nothing to fill can go with them."},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.words.toStdString(), c.expected) << c.where;
        EXPECT_FALSE(c.words.contains("on a Mac,")) << c.where << ": as if this computer were the Mac";
        EXPECT_FALSE(c.words.contains("Text Replacements list")) << c.where << ": no such list on this computer";
    }
    std::ifstream file(path.toStdString(), std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    // Byte for byte what the encoder makes of the entries the popover holds, so nothing is added
    // or lost between the list shown and the file.
    EXPECT_EQ(bytes, TextReplacements::propertyList(popover.state().exported.entries));
}

TEST(PhoneExportModel, ShowInFolderAsksTheDesktopsFileManagerOverDBus) {
    // The bus first: the program's session connection is made on first use, from its address.
    ASSERT_TRUE(test::PrivateSessionBus::shared().ready()) << "no dbus-daemon";
    ShareRig rig(sampleTemplates(), true);
    ASSERT_TRUE(rig.model->templates().loaded());
    test::FileManagerStandIn manager;
    ASSERT_TRUE(manager.ready());
    PhoneExportModel popover(*rig.model, {}, "en", std::string("GB"));
    // The space in the name puts the step from path to URL to the test as well; the expected value
    // is built through QUrl for the same reason.
    const auto path = rig.folder.path() / "Saved Replacements.plist";
    rig.chooser->willAnswer(QString::fromStdString(path.string()));
    popover.save();
    ASSERT_TRUE(popover.saved());
    popover.showInFolder();
    ASSERT_TRUE(test::pump([&] { return !manager.shown.isEmpty(); })) << "the file manager was not asked";
    EXPECT_EQ(manager.shown, QStringList{QUrl::fromLocalFile(QString::fromStdString(path.string())).toString()});
}

TEST(PhoneExportModel, ACancelChangesNothingAFailedWriteIsTheModelsError) {
    ShareRig rig(sampleTemplates());
    PhoneExportModel popover(*rig.model, {}, "en", std::nullopt);
    int shown = 0;
    QObject::connect(&popover, &PhoneExportModel::shownAgain, [&] { ++shown; });
    rig.chooser->willAnswer(std::nullopt);
    popover.save();
    EXPECT_FALSE(popover.saved());
    // A cancel is an ordinary answer and leaves no error behind.
    EXPECT_FALSE(rig.model->errorMessage());

    // The folder "gone" is not created, so the file cannot be opened, and the system's own reason
    // ends the message expected below.
    const auto missing = rig.folder.path() / "gone" / "Replacements.plist";
    rig.chooser->willAnswer(QString::fromStdString(missing.string()));
    popover.save();
    EXPECT_FALSE(popover.saved());
    // The count runs over both saves, so this holds for the cancel above as well.
    EXPECT_EQ(shown, 0) << "the popover does not come back";
    ASSERT_TRUE(rig.model->errorMessage());
    EXPECT_EQ(*rig.model->errorMessage(), "Couldn\u2019t save Replacements.plist: No such file or directory.");
    // With nothing saved there is no file to show, and the call must pass without asking for a
    // reveal.
    popover.showInFolder();
    EXPECT_TRUE(rig.reveal->revealed.isEmpty());
}

TEST(PhoneExportModel, ThePrefixIsReadLive) {
    ShareRig rig(sampleTemplates());
    PhoneExportModel popover(*rig.model, {}, "en", std::nullopt);
    int changes = 0;
    QObject::connect(&popover, &PhoneExportModel::liveChanged, [&] { ++changes; });
    // The popover exists before the prefix changes, so a value copied when it was made would fail
    // here. More than one signal for the change is accepted, but not none.
    rig.model->settings().setTemplatePrefix(",,");
    EXPECT_GE(changes, 1);
    EXPECT_EQ(popover.prefix(), ",,");
}

// The Templates tab offers the export from the menu of all the user's templates, and a route that
// asks for it opens it; with no own templates there is nothing to export.
TEST(PhoneExportModel, TheTemplatesTabMakesItForItsMenuAndItsRoute) {
    ShareRig rig(sampleTemplates());
    TemplatesView view(*rig.model);
    auto* made = qobject_cast<PhoneExportModel*>(view.openPhoneExport());
    ASSERT_TRUE(made);
    EXPECT_EQ(made->entries(), 2);

    ShareRig empty({});
    TemplatesView none(*empty.model);
    EXPECT_EQ(none.openPhoneExport(), nullptr);
}

// The popover before and after saving, light and dark, against the reviewed pictures
// (MOXEL_UPDATE_REFERENCES=1 writes them afresh, to be looked at before they are kept).
TEST(PhoneExportView, LooksAsReviewed) {
    ShareRig rig(sampleTemplates());
    for (bool dark : {false, true}) {
        DesktopLook look;
        look.dark = dark;
        // An animation caught midway would make the picture differ from one run to the next.
        look.reduceMotion = true;
        KitAppearance::shared().setDesktop(look);
        // One popover serves both rounds of the inner loop: the open picture is taken first, then
        // save() moves the same model on to its saved state. The order false, true therefore
        // matters.
        PhoneExportModel popover(*rig.model, {}, "en", std::string("GB"));
        for (bool saved : {false, true}) {
            if (saved) {
                // The saved line names the file's folder. A fixed "Exports" keeps the temporary
                // folder's own name out of the picture.
                std::filesystem::create_directories(rig.folder.path() / "Exports");
                rig.chooser->willAnswer(QString::fromStdString((rig.folder.path() / "Exports" / "Replacements.plist").string()));
                popover.save();
                ASSERT_TRUE(popover.saved());
            }
            // Engine, window and item are made afresh for each picture. The item is declared last
            // and so destroyed first, while its engine and window still exist.
            QQmlEngine engine;
            QStringList warnings;
            QObject::connect(&engine, &QQmlEngine::warnings, [&](const QList<QQmlError>& list) {
                for (const auto& w : list) warnings << w.toString();
            });
            QQuickWindow window;
            window.setColor(dark ? QColor(0x24, 0x21, 0x26) : QColor(Qt::white));
            QQmlComponent component(&engine, QUrl("qrc:/ambermoxel/Sharing/qml/PhoneExportPopover.qml"));
            std::unique_ptr<QObject> made(component.beginCreate(engine.rootContext()));
            ASSERT_TRUE(made) << component.errorString().toStdString();
            // Set between beginCreate and completeCreate, so that the bindings have a model when
            // they are first evaluated. Set afterwards, they would first run without one, and a
            // warning from that fails the test.
            made->setProperty("phoneExport", QVariant::fromValue<QObject*>(&popover));
            component.completeCreate();
            auto* item = qobject_cast<QQuickItem*>(made.get());
            // An item is drawn only as part of a window's item tree, and a component created from
            // code has no visual parent of its own.
            item->setParentItem(window.contentItem());
            // The window takes the popover's own size, so a change in its layout changes the size
            // of the picture too.
            window.resize(int(item->width()), int(item->height()));
            window.show();
            QImage shot = window.grabWindow();
            EXPECT_TRUE(warnings.isEmpty()) << warnings.join("\n").toStdString();
            // The steps say where the file goes from this computer, not as if it were a Mac.
            QStringList sentences;
            // Only items that declare a sentence property give a valid value here; the rest of the
            // tree is passed over. The check below wants the copy step as one whole sentence, not
            // as part of another.
            for (QQuickItem* each : item->findChildren<QQuickItem*>())
                if (each->property("sentence").isValid()) sentences << each->property("sentence").toString();
            EXPECT_TRUE(sentences.contains(QString::fromUtf8(PhoneExport::copyStep))) << sentences.join("\n").toStdString();
            // Four pictures in all, such as phone-export-open-light.png and
            // phone-export-saved-dark.png.
            const QString file = QString("phone-export-%1-%2.png").arg(saved ? "saved" : "open", dark ? "dark" : "light");
            const QString path = QString(MOXEL_SHARING_REFERENCES) + "/" + file;
            EXPECT_TRUE(testing::looksAsReviewed(shot, path));
        }
    }
    // The look outlives this test, so the default is put back for those that run after it in the
    // same process.
    KitAppearance::shared().setDesktop(DesktopLook{});
}

}  // namespace
}  // namespace moxel

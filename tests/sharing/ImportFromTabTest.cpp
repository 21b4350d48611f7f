// "Import from Another App…" in the Templates tab over a real app model and store: an Espanso
// file chosen through the file chooser comes in as the category "Espanso", which the tab then
// shows, with the report sheet's words; a cancel changes nothing; long lists stop at 60 lines.
#include <QCoreApplication>
#include <chrono>
#include <gtest/gtest.h>

#include "App/AppModel.h"
#include "Dialogs/AnsweringFileChooser.h"
#include "Kit/KitRegistration.h"
#include "Shell/Composition/DesktopServices.h"
#include "TemplateStore/TemplateStore.h"
#include "Templates/TemplatePack.h"
#include "TemplatesWindow/TemplatesView.h"
#include "appmodel/AppModelFakes.h"
#include "support/QtTestApp.h"
#include "templates/TemplateTestSupport.h"
#include "templatestore/StoreRig.h"

namespace moxel {
namespace {

// Each test puts the Templates tab's view over an app model whose store was loaded from a
// temporary folder holding one own template, sig. The first test gives the chooser its answer,
// starts the import and turns the event loop, then reads the outcome from the store, the view's
// scope and its report map. The second hands the store a report made by hand, so only the view's
// wording is at work. The chooser's answer has to be set before chooseImport is called.
struct ImportRig {
    testing::DesktopFakes fakes;
    test::TemporaryFolder folder;
    std::shared_ptr<AnsweringFileChooser> chooser = std::make_shared<AnsweringFileChooser>();
    std::unique_ptr<AppModel> model;

    ImportRig() {
        testing::qtApp();
        Kit::registerTypes();
        AppModelOptions options;
        options.preferences = std::make_shared<MemoryPreferences>();
        options.runningUnderTests = true;
        fakes.fill(options);
        // Written before the model starts, so that the store finds it on loading; it is also the
        // template that the imported sig collides with.
        test::writeText(folder.path() / "MyTemplates.json",
                        TemplatePack::mine({test::makeTemplate("sig", "Best wishes")}, std::nullopt).encoded());
        options.seams.storageRoot = folder.path();
        options.seams.fileChooser = chooser;
        addDesktopServices(options);
        model = std::make_unique<AppModel>(std::move(options));
        model->start();
        // Loading moves on only as the fakes' queue is run. The bound ends the loop even if the
        // store never reports that it has loaded.
        for (int i = 0; i < 1000 && !model->templates().loaded(); ++i) fakes.queue->runNext();
    }
    // The model is stopped while the fakes, the folder and the chooser it was given still exist;
    // members are destroyed after this body, the model first.
    ~ImportRig() { model->stop(); }
};

// The import is read on a worker and added through the event loop: turns it until it is done.
bool importFromTabDone(const TemplatesView& view) {
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    // A pass returns once no event is pending or after about 20 ms, so both the flag and the
    // deadline are looked at often.
    while (view.importing() && std::chrono::steady_clock::now() < giveUp)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return !view.importing();
}

TEST(ImportFromTab, AnEspansoFileComesInAsItsCategoryWithTheReport) {
    ImportRig rig;
    TemplatesView view(*rig.model);
    const auto file = rig.folder.path() / "base.yml";
    test::writeText(file, "matches:\n  - trigger: \":sig\"\n    replace: \"Kind regards\"\n  - trigger: \":addr\"\n    replace: \"1 Lane\"\n");

    // A cancel: nothing happens.
    rig.chooser->willAnswer(std::nullopt);
    view.chooseImport();
    EXPECT_FALSE(view.importReportView()["shown"].toBool());
    EXPECT_EQ(rig.model->templates().mine().templates.size(), 1u);

    rig.chooser->willAnswer(QString::fromStdString(file.string()));
    view.chooseImport();
    ASSERT_TRUE(importFromTabDone(view));
    // The cancelled request counts too, so the one that brought the file is at index 1.
    ASSERT_EQ(rig.chooser->asked().size(), 2u);
    EXPECT_EQ(rig.chooser->asked()[1].title, "Import Templates");
    EXPECT_EQ(rig.chooser->asked()[1].message,
              "Choose an export from TextExpander, Espanso, Raycast, Alfred, Snippety, Gloss or Text Blaze, Apple's text "
              "replacements, or a CSV.");
    EXPECT_EQ(rig.model->templates().mine().templates.size(), 3u);
    EXPECT_EQ(view.scopeKind(), "category");
    EXPECT_EQ(view.scopeName(), "Espanso");

    const QVariantMap report = view.importReportView();
    ASSERT_TRUE(report["shown"].toBool());
    EXPECT_EQ(report["title"].toString(), "Imported from Espanso");
    EXPECT_EQ(report["summary"].toString().toStdString(),
              "2 templates in the category \u201CEspanso\u201D. Type ; and a name, then press Tab.");
    const QVariantList sections = report["sections"].toList();
    ASSERT_FALSE(sections.isEmpty());
    EXPECT_EQ(sections[0].toMap()["title"].toString(), "Renamed");
    // The name sig is taken by the rig's own template, so the imported one becomes ;sig-2. The
    // name addr is free and only changes its colon for the prefix, which is listed as a rename as
    // well.
    EXPECT_EQ(sections[0].toMap()["lines"].toStringList().join("|").toStdString(), ":sig \u2192 ;sig-2|:addr \u2192 ;addr");

    view.doneImport();
    EXPECT_FALSE(view.importReportView()["shown"].toBool());
    EXPECT_FALSE(rig.model->templates().importReport());
}

TEST(ImportFromTab, NothingCameInAndLongListsStopAtSixty) {
    ImportRig rig;
    TemplatesView view(*rig.model);
    TemplateImport::Report report(TemplateImport::Source::csv);
    // One row more than the limit: rows 1 to 60 are listed and "and 1 more" stands for row 61.
    for (int i = 0; i < 61; ++i) report.skipped.push_back({"row " + std::to_string(i + 1), "has no text"});
    rig.model->templates().setImportReport(report);
    QVariantMap shown = view.importReportView();
    EXPECT_EQ(shown["summary"].toString(), "Nothing came in.");
    QVariantMap skipped = shown["sections"].toList().at(0).toMap();
    EXPECT_EQ(skipped["title"].toString(), "Not imported");
    EXPECT_EQ(skipped["lines"].toStringList().size(), 60);
    EXPECT_EQ(skipped["lines"].toStringList().front(), "row 1: has no text");
    EXPECT_EQ(skipped["more"].toString(), "and 1 more");

    // Exactly 60 rows are left, so the remainder text is empty. The template added below turns the
    // summary into a count, in the singular.
    report.skipped.pop_back();
    report.templates.push_back(test::makeTemplate("one", "One"));
    rig.model->templates().setImportReport(report);
    shown = view.importReportView();
    EXPECT_EQ(shown["summary"].toString().toStdString(), "1 template in the category \u201CCSV\u201D. Type ; and a name, then press Tab.");
    EXPECT_EQ(shown["sections"].toList().at(0).toMap()["more"].toString(), "");
}

}  // namespace
}  // namespace moxel

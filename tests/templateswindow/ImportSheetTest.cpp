// The import's sheets in the real main window: the report sheet takes its own clicks and keys
// (Done, Return and Escape close it; nothing reaches the card under it), and a large export is
// read while the window keeps turning its event loop, under a sheet whose Cancel (or Escape)
// ends the import with nothing imported.
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <QTimer>
#include <chrono>
#include <fstream>
#include <gtest/gtest.h>

#include "Shell/MainWindow.h"
#include "TemplatesRig.h"

using namespace moxel;
using namespace moxel::tabtest;

namespace {

struct ImportSheetTab : TabRig {
    std::unique_ptr<MainWindow> window;
    QQuickWindow* quick = nullptr;

    explicit ImportSheetTab(std::vector<Template> mine) : TabRig(std::move(mine)) {
        view.reset();  // the route table makes the tab's own
        model->setOnboardingComplete(true);
        window = std::make_unique<MainWindow>(*model);
        window->open();
        quick = qobject_cast<QQuickWindow*>(window->window());
        Destination d;
        d.tab = MainTab::templates;
        model->show(d);
        kittest::settle(10);
    }
    ~ImportSheetTab() { window.reset(); }
    TemplatesView& tab() { return *window->routes()->model<TemplatesView>("templatesView"); }
    QQuickItem* find(const QString& name) { return quick ? kittest::Scene::find(quick->contentItem(), name) : nullptr; }
    bool visible(const QString& name) {
        QQuickItem* item = find(name);
        return item && item->isVisible();
    }
    QPoint middleOf(QQuickItem* item) { return item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint(); }
    bool click(const QString& name) {
        QQuickItem* item = find(name);
        if (!item || !item->isVisible()) return false;
        QTest::mouseClick(quick, Qt::LeftButton, Qt::NoModifier, middleOf(item));
        kittest::settle(10);
        return true;
    }
    // The card whose face holds the window point, if any.
    QQuickItem* cardAt(QPoint point, QQuickItem* from = nullptr) {
        if (!from) from = quick->contentItem();
        for (QQuickItem* child : from->childItems()) {
            if (child->objectName().startsWith("card ") && child->isVisible() &&
                child->mapRectToScene(QRectF(0, 0, child->width(), child->height())).contains(point))
                return child;
            if (QQuickItem* found = cardAt(point, child)) return found;
        }
        return nullptr;
    }
};

std::vector<Template> importSheetTemplates() {
    std::vector<Template> templates;
    for (int i = 0; i < 24; ++i) templates.push_back(makeTemplate("card" + std::to_string(i), "Text " + std::to_string(i)));
    return templates;
}

}  // namespace

TEST(ImportSheet, TheReportSheetTakesItsClicksAndKeys) {
    kittest::Messages messages;
    for (const std::string way : {"click Done", "Return", "Escape"}) {
        SCOPED_TRACE(way);
        ImportSheetTab rig(importSheetTemplates());
        TemplateImport::Report report(TemplateImport::Source::csv);
        rig.store().setImportReport(report);
        kittest::settle(10);
        ASSERT_TRUE(rig.visible("import-report-title"));
        QQuickItem* done = rig.find("import-report-done");
        ASSERT_NE(done, nullptr);
        // A card lies under the button: a click that went through would open it.
        ASSERT_NE(rig.cardAt(rig.middleOf(done)), nullptr) << "no card under Done to catch a click";

        if (way == "click Done") ASSERT_TRUE(rig.click("import-report-done"));
        else QTest::keyClick(rig.quick, way == "Return" ? Qt::Key_Return : Qt::Key_Escape);
        kittest::settle(10);
        EXPECT_FALSE(rig.store().importReport()) << "the sheet let the report go";
        EXPECT_FALSE(rig.visible("import-report-title"));
        EXPECT_FALSE(rig.model->templatesRoute.templateID) << "the click reached the card under the sheet";
        EXPECT_FALSE(rig.visible("template-editor"));
        EXPECT_TRUE(rig.visible("own-cards"));
    }
    EXPECT_TRUE(kittest::warnings(messages).isEmpty()) << kittest::warnings(messages).join("\n").toStdString();
}

TEST(ImportSheet, ALargeImportLeavesTheWindowTurningAndCancelKeepsNothing) {
    kittest::Messages messages;
    for (const std::string way : {"click Cancel", "Escape"}) {
        SCOPED_TRACE(way);
        ImportSheetTab rig(importSheetTemplates());
        const auto before = rig.store().mine();
        // Just under the largest export: about 240,000 rows, each a template to make.
        const auto large = rig.folder.path() / "large.csv";
        {
            std::ofstream out(large, std::ios::binary);
            std::size_t written = 0;
            for (int i = 0; written < 4'900'000; ++i) {
                const std::string row = "t" + std::to_string(i) + ",Text {name} " + std::to_string(i) + "\n";
                out << row;
                written += row.size();
            }
        }
        rig.chooser->willAnswer(QString::fromStdString(large.string()));
        rig.tab().chooseImport();
        ASSERT_TRUE(rig.tab().importing()) << "the import ran on the main thread";

        // The event loop turns while the file is read: timers fire, the progress sheet shows.
        int turns = 0;
        QTimer ticker;
        QObject::connect(&ticker, &QTimer::timeout, [&] { ++turns; });
        ticker.start(0);
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (turns < 50 && rig.tab().importing() && std::chrono::steady_clock::now() < giveUp)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        ticker.stop();
        ASSERT_GE(turns, 50);
        ASSERT_TRUE(rig.tab().importing()) << "the import ended before it could be cancelled";
        ASSERT_TRUE(rig.visible("import-progress-title"));
        EXPECT_EQ(rig.find("import-progress-title")->property("text").toString(), "Importing \u201Clarge.csv\u201D\u2026");

        if (way == "click Cancel") ASSERT_TRUE(rig.click("import-progress-cancel"));
        else QTest::keyClick(rig.quick, Qt::Key_Escape);
        kittest::settle(10);
        EXPECT_FALSE(rig.tab().importing());
        EXPECT_FALSE(rig.visible("import-progress-title"));

        // The next import starts once the cancelled one has let go; only its templates come in.
        const auto small = rig.folder.path() / "small.csv";
        std::ofstream(small, std::ios::binary) << "fresh,Fresh text\n";
        rig.chooser->willAnswer(QString::fromStdString(small.string()));
        rig.tab().chooseImport();
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (rig.tab().importing() && std::chrono::steady_clock::now() < end)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        kittest::settle(10);
        ASSERT_FALSE(rig.tab().importing());
        ASSERT_TRUE(rig.store().importReport());
        EXPECT_EQ(rig.store().importReport()->templates.size(), 1u);
        EXPECT_EQ(rig.store().mine().templates.size(), before.templates.size() + 1);
        EXPECT_EQ(rig.store().mine().templates.back().trigger, "fresh");
        EXPECT_EQ(rig.model->templatesRoute.scope, category("CSV"));
        EXPECT_TRUE(rig.visible("import-report-title"));
    }
    EXPECT_TRUE(kittest::warnings(messages).isEmpty()) << kittest::warnings(messages).join("\n").toStdString();
}

// The status line in the head of the panel under the status icon, at the panel's own width: a
// long line (a failed download with the model's name and why) is shown whole, wrapped onto the
// lines it needs, and the panel grows to hold it rather than cut its words.
#include <gtest/gtest.h>

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>

#include "App/AppModel.h"
#include "App/AppModelOptions.h"
#include "Inference/InferenceCenter.h"
#include "Mascot/MoxelPictures.h"
#include "Panel/MenuBarPanel.h"
#include "Panel/PanelHost.h"
#include "Platform/MemoryPreferences.h"
#include "Shell/Composition/DesktopServices.h"
#include "kit/KitScene.h"

namespace moxel {
namespace {

// The app model's host, with the readiness line replaced by the one under test.
class LineHost final : public PanelHost {
public:
    // Both arguments are taken by value and moved in, so the wrapper shares ownership of the real
    // host and keeps its own copy of the line.
    LineHost(std::shared_ptr<PanelHost> real, std::string line) : real_(std::move(real)), line_(std::move(line)) {}
    std::string readiness() const override { return line_; }
    MoxelStatus moxelStatus() const override { return real_->moxelStatus(); }
    bool suggestionsOn() const override { return real_->suggestionsOn(); }
    bool paused() const override { return real_->paused(); }
    void setPaused(bool paused) override { real_->setPaused(paused); }
    std::string pauseFixedNote() const override { return real_->pauseFixedNote(); }
    std::optional<std::string> updateWaiting() const override { return real_->updateWaiting(); }
    void askForUpdate() override { real_->askForUpdate(); }
    InferenceCenter& inference() const override { return real_->inference(); }
    Permissions& permissions() const override { return real_->permissions(); }
    QObject* moxel() const override { return real_->moxel(); }
    TemplateStore& templates() const override { return real_->templates(); }
    PanelInserter& panel() const override { return real_->panel(); }
    std::string templatePrefix() const override { return real_->templatePrefix(); }
    void insertFromPanel(const std::string& trigger) override { real_->insertFromPanel(trigger); }
    void proposeTemplate(const Template& proposal, const Destination& destination) override {
        real_->proposeTemplate(proposal, destination);
    }
    void openNewTemplate(const std::string& trigger) override { real_->openNewTemplate(trigger); }
    void leaveAddOnsSection() override { real_->leaveAddOnsSection(); }
    // Watchers register with the real host, so a status change there can still make the panel read
    // again; readiness() then gives the same fixed line, and the text under test stays put.
    void watchStatus(QObject* context, std::function<void()> changed) override {
        real_->watchStatus(context, std::move(changed));
    }
    void watchTemplatePrefix(QObject* context, std::function<void()> changed) override {
        real_->watchTemplatePrefix(context, std::move(changed));
    }

private:
    std::shared_ptr<PanelHost> real_;
    std::string line_;
};

TEST(PanelStatusLine, ALongLineWrapsWholeAtThePanelsWidth) {
    kittest::kitApp();
    // QML types have to be registered before an engine loads a document that uses them, so this
    // comes ahead of the loop.
    Mascot::registerTypes();
    AppModelOptions options;
    options.preferences = std::make_shared<MemoryPreferences>();
    options.runningUnderTests = true;
    // The options must be complete here, since the next statement moves them into the model.
    addDesktopServices(options);
    auto model = std::make_unique<AppModel>(std::move(options));

    // The short line has to stay first: its window height is the measure the wrapped cases are
    // compared with.
    struct Case {
        std::string line;
        bool wraps;
    } cases[] = {
        {"Choose a model to start", false},
        {AppModel::failedLine("Quenta 2 Mini", "Couldn\u2019t download, try again", false), true},
        {AppModel::failedLine("Quenta 2 Mini", "Connection lost", true), true},
        {AppModel::failedLine("Quenta Pro", "Not enough disk space", false), true},
    };
    // Zero means no one-line height has been taken yet, and the growth check is skipped while it
    // is.
    double oneLine = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        // Declared before the engine, so it is destroyed last and also collects what QML says
        // while the window is torn down.
        kittest::Messages messages;
        QQmlEngine engine;
        QQmlComponent component(&engine, QUrl(QStringLiteral("qrc:/ambermoxel/Panel/qml/MenuBarPanel.qml")));
        // create() hands over ownership. A load error or a root that is not a window both give
        // null, which the assertion reports with the component's errors.
        std::unique_ptr<QQuickWindow> window(qobject_cast<QQuickWindow*>(component.create()));
        ASSERT_TRUE(window) << component.errorString().toStdString();
        MenuBarPanel panel(std::make_shared<LineHost>(panelHostOf(*model), c.line), {}, false);
        window->setProperty("panel", QVariant::fromValue<QObject*>(&panel));
        window->show();
        kittest::settle();
        // Whether a line wraps depends on the width, so the expectations in the table hold only at
        // 344.
        ASSERT_EQ(window->width(), 344);
        auto* status = kittest::Scene::find(window->contentItem(), "panel-status");
        ASSERT_TRUE(status);
        // Shows that the wrapper's line reached the item; without this the layout checks could
        // pass on some other text.
        EXPECT_EQ(status->property("text").toString().toStdString(), c.line);
        EXPECT_FALSE(status->property("truncated").toBool()) << "the line was cut short";
        const int lines = status->property("lineCount").toInt();
        EXPECT_EQ(lines > 1, c.wraps) << lines << " lines";
        // Every line is laid out inside the item and the item inside the panel, clear of its right edge.
        EXPECT_GE(status->height() + 0.5, status->property("contentHeight").toDouble());
        // The text's right end, in window coordinates, may reach 344 - 14 + 0.5 = 330.5; the half
        // point allows for rounding.
        EXPECT_LE(status->mapToScene({status->property("contentWidth").toDouble(), 0}).x(), window->width() - 14 + 0.5);
        const double bottom = status->mapToScene({0, status->height()}).y();
        auto* finder = kittest::Scene::find(window->contentItem(), "panel-find");
        ASSERT_TRUE(finder);
        EXPECT_LT(bottom, finder->mapToScene({0, 0}).y()) << "the status runs into the finder";
        // A one-line case records the height; a wrapped case must be strictly taller than the last
        // one recorded.
        if (!c.wraps) oneLine = window->height();
        else if (oneLine > 0) EXPECT_GT(window->height(), oneLine) << "the panel did not grow for the second line";
        // The panel was declared after the window and would be destroyed first. Dropping the
        // window here means its bindings never see the panel disappear, which could log QML
        // messages that fail the check below.
        window.reset();
        QStringList mine;
        for (const auto& m : messages.all())
            if (m.contains("qml", Qt::CaseInsensitive)) mine << m;
        EXPECT_TRUE(mine.isEmpty()) << mine.join('\n').toStdString();
    }
    // Inference is stopped while the model is still alive, before it is destroyed at the end of
    // the test.
    model->inference().stop();
}

}  // namespace
}  // namespace moxel

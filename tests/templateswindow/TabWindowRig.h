#pragma once
// The Templates tab in the main window: the tab's rig with a window shown over it, the tab's
// model the one the route table made, and the window's items found by name.
#include <QQuickItem>
#include <QQuickWindow>
#include <memory>

#include "Shell/MainWindow.h"
#include "TemplatesRig.h"

namespace moxel::tabtest {

struct WindowTab : TabRig {
    std::unique_ptr<MainWindow> window;
    QQuickWindow* quick = nullptr;

    explicit WindowTab(std::vector<Template> mine, std::optional<std::vector<std::string>> categories = std::nullopt)
        : TabRig(std::move(mine), std::move(categories)) {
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
    ~WindowTab() { window.reset(); }
    TemplatesView& tab() { return *window->routes()->model<TemplatesView>("templatesView"); }
    QQuickItem* find(const QString& name) { return quick ? kittest::Scene::find(quick->contentItem(), name) : nullptr; }
};

}  // namespace moxel::tabtest

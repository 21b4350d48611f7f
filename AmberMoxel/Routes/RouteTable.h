#pragma once
// The main window's one table of tabs, pages and windows. A page is a QML file shown for a tab
// (and, within the tab, for some of its sections) or as the window's whole frame (the first-run
// wizard); the models its views read are made from the page services once, in registration
// order, and handed to the views under their names. A window route opens a window of its own
// (made on first use and kept) with an argument. The main view asks the table which file a tab
// shows; a tab with no page shows the view's empty state. Main thread only.
#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "Routes/MainTab.h"

class QQmlContext;

namespace moxel {

class AppModel;
class RouteTable;

// What page models and windows are made from.
struct PageServices {
    AppModel& app;
    // Opens other routes (a page's link to a window).
    RouteTable& routes;
    // The information dictionary of the build, for the About window.
    const nlohmann::json& info;
};

class RouteTable final : public QObject {
    Q_OBJECT

public:
    using Make = std::function<std::unique_ptr<QObject>(PageServices& services)>;

    // A model the views read under `name`. Pages that read one model list it alike; it is made
    // once, by the first registration that names it with a `make` (a page may list it without
    // one when an earlier page makes it).
    struct Model {
        std::string name;
        Make make;
    };
    struct Page {
        std::string name;
        // The tab it shows on; none for a page that is the window's whole frame.
        std::optional<MainTab> tab;
        // The sections of the tab it shows for ("" the tab with no section open); none: every
        // section that no other page of the tab names.
        std::vector<std::string> sections;
        // Below the application's QML root, e.g. "MainView/qml/WritePage.qml".
        std::string source;
        std::vector<Model> models;
    };
    struct Window {
        std::string name;
        // The kept window: routes that open the same window give the same name and make.
        std::string window;
        Make make;
        std::function<void(QObject& window, const std::string& argument)> open;
    };

    static constexpr const char* root = "qrc:/ambermoxel/";

    explicit RouteTable(QObject* parent = nullptr);
    ~RouteTable() override;

    // Registration; a name registered twice, a tab or a tab's section given two pages, or a model
    // with no way to make it throws std::logic_error. Tabs show in the order they are added; a
    // tab's place (its index) is where the header, the View menu and Ctrl+1 … show it.
    void addTab(MainTab tab, QString title);
    void addPage(Page page);
    void addWindow(Window window);

    // The titles of the tabs, in tab order.
    QStringList tabTitles() const;
    // A tab's place in the order, -1 when it has none; the tab at a place; a tab by its route
    // name ("home", "write", "templates", "addOns", "settings"), when the table has it.
    int tabIndex(MainTab tab) const;
    std::optional<MainTab> tabAt(int index) const;
    std::optional<MainTab> tabNamed(const std::string& name) const;
    // The file the tab at place `index` shows at `section`, as a URL: the tab's page that names
    // the section, else its page that names none; empty when neither is registered.
    Q_INVOKABLE QString pageFor(int index, const QString& section) const;
    // Whether the tab shows a page at `section`: one of its pages names the section, or one names
    // none. A name no page takes is refused where it is looked up (the main window's section).
    bool hasSection(MainTab tab, const std::string& section) const;
    // The section names the tab's pages are registered for, in registration order.
    std::vector<std::string> sections(MainTab tab) const;
    // The file of the page named `name`, as a URL; empty when there is none.
    Q_INVOKABLE QString source(const QString& name) const;
    std::vector<std::string> pageNames() const;

    // Makes every page's models (first time only) and hands them to `context` under their names.
    void install(QQmlContext& context, PageServices& services);
    QObject* model(const std::string& name) const;
    template <class T>
    T* model(const std::string& name) const {
        return qobject_cast<T*>(model(name));
    }

    // Opens the window route `name`, making its window first if needed. False when no window
    // route has that name.
    bool open(const std::string& name, const std::string& argument, PageServices& services);
    QObject* window(const std::string& window) const;
    template <class T>
    T* window(const std::string& name) const {
        return qobject_cast<T*>(window(name));
    }

    // Lets the windows go, then the models (views first, before the models they are bound to).
    void dropWindows();
    void dropModels();

private:
    std::vector<std::pair<MainTab, QString>> tabs_;
    std::vector<Page> pages_;
    std::vector<Window> windows_;
    // Made objects, in the order they were made.
    std::vector<std::pair<std::string, std::unique_ptr<QObject>>> models_;
    std::vector<std::pair<std::string, std::unique_ptr<QObject>>> windowsMade_;
};

}  // namespace moxel

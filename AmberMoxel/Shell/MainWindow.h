#pragma once
// The application's one main window. It shows the first-run wizard until onboarding is complete
// and the main view (header with the tabs, the suggestions switch and the main menu's place, over
// the shown tab's page) afterwards, switching inside the same window as soon as the app model
// says onboarding is complete. The wizard's frame is a fixed 860 × 600; the main window's starts
// at 1200 × 780, is resizable up to 4000 × 3000 and is remembered in the settings ("Main") from
// the end of the wizard on. A switch keeps the window's top edge and horizontal centre.
// Made on first open and kept after closing (closing hides it). What it shows and opens comes
// from its route table (`Shell/MainWindowRoutes.cpp`). Main thread only.
#include <QObject>
#include <QRect>
#include <QString>
#include <memory>
#include <optional>

#include <nlohmann/json.hpp>

#include "Routes/RouteTable.h"
#include "Shell/TabPrewarmer.h"

class QQmlApplicationEngine;
class QWindow;

namespace moxel {

class AppModel;
class OnboardingModel;
class ModelPageModel;
class AboutWindow;
class TeamCountsModel;
class CompanyMembershipWatch;

class MainWindow final : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString readiness READ readiness NOTIFY readinessChanged)
    Q_PROPERTY(bool noModel READ noModel NOTIFY readinessChanged)
    Q_PROPERTY(QString notice READ notice NOTIFY noticeChanged)
    Q_PROPERTY(bool dark READ dark NOTIFY darkChanged)
    Q_PROPERTY(bool onboarding READ onboarding NOTIFY onboardingChanged)
    Q_PROPERTY(int tab READ tab WRITE setTab NOTIFY tabChanged)
    Q_PROPERTY(QString tabName READ tabName NOTIFY tabChanged)
    Q_PROPERTY(QString addOnsSection READ addOnsSection NOTIFY tabChanged)
    Q_PROPERTY(QStringList tabTitles READ tabTitles CONSTANT)
    Q_PROPERTY(moxel::RouteTable* routes READ routes CONSTANT)
    Q_PROPERTY(QString companyName READ companyName NOTIFY companyChanged)
    Q_PROPERTY(bool switchEnabled READ switchEnabled NOTIFY switchChanged)
    Q_PROPERTY(QString switchHelp READ switchHelp NOTIFY switchChanged)
    Q_PROPERTY(QString errorMessage READ errorMessage NOTIFY errorChanged)

public:
    static constexpr int wizardWidth = 860, wizardHeight = 600;
    static constexpr int mainWidth = 1200, mainHeight = 780;

    // The pages are warmed while the desktop's input is idle, on Qt's event loop.
    explicit MainWindow(AppModel& model, QObject* parent = nullptr);
    // The same, with the idle time and timers of the warming given.
    MainWindow(AppModel& model, std::shared_ptr<InputIdle> idle, std::shared_ptr<DelayedWork> timers,
               QObject* parent = nullptr);
    ~MainWindow() override;

    // Shows the window (making it on first use) and brings it to the front.
    void open();
    bool isOpen() const;
    QWindow* window() const { return window_; }
    // The models of the wizard and the Model page, once the window is made.
    OnboardingModel* onboardingModel() const;
    ModelPageModel* modelPageModel() const;
    RouteTable* routes() { return &routes_; }

    QString readiness() const;
    // The readiness line asks the user to choose a model.
    bool noModel() const;
    // "Title: message" of the notice shown, else the action notice, else empty.
    QString notice() const;
    bool dark() const { return dark_; }
    // The saved appearance: 0 the system's, 1 light, 2 dark.
    void setAppearance(int appearance);
    // The dark look for this run, whatever the saved appearance.
    void forceDark();

    bool onboarding() const;
    // The shown tab, by its place in the route table's order; setting it is a click on a tab:
    // sections and routes stay as they were. A place the table has no tab for changes nothing.
    int tab() const;
    void setTab(int index);
    // The same by the tab's route name ("home", "write", "templates", "addOns", "settings"); false
    // for a name the table has no tab for.
    QString tabName() const;
    Q_INVOKABLE bool showTab(const QString& name);
    // The Add-ons tab's open section by its route name ("model", "extensions", "phrasebooks", …,
    // the names its pages are registered for), or "" (the tab's overview).
    QString addOnsSection() const;
    QStringList tabTitles() const { return routes_.tabTitles(); }
    // The name of the company that set up this computer (its managed membership), else empty.
    QString companyName() const;
    bool switchEnabled() const;
    QString switchHelp() const;

    // A page made after the first starts its arrival motion: the moment is marked for the profiler.
    Q_INVOKABLE void pageArrives();

    // The error the app model reports for the user, shown as an alert over the main view.
    QString errorMessage() const;
    // "OK" (or any other way the alert goes): the error is cleared.
    Q_INVOKABLE void dismissError();

    // The readiness line's "Choose a model": the Model page.
    Q_INVOKABLE void chooseModel();
    // The company chip: Settings at "Your company".
    Q_INVOKABLE void openCompany();

    // The main menu's "Check for Updates…": Settings at About, where the update row follows the
    // check the updater starts.
    Q_INVOKABLE void checkForUpdates();
    // The About window (made on first use, kept), with the build facts of `setInfo`.
    Q_INVOKABLE void openAbout();
    // Opens the notices window at a licence link's document (its raw value).
    void openLicences(const std::string& document);
    AboutWindow* aboutWindow() const;
    // The information dictionary the About window reads (the compiled-in one until set).
    void setInfo(nlohmann::json info) { info_ = std::move(info); }

    // Builds the page the main view shows for `tab` once, off screen at 1200 × 720, marked as
    // prewarming so that its work for a page on screen does not run; then lets it go. False when
    // the main view is not loaded or the route table has no such tab.
    bool prewarm(MainTab tab);
    TabPrewarmer& prewarmer() { return prewarmer_; }

    // The frame the window takes when it changes state: the target size around the same top edge
    // and horizontal centre as `from`.
    static QRect switched(const QRect& from, int width, int height);

signals:
    void readinessChanged();
    void noticeChanged();
    void darkChanged();
    void onboardingChanged();
    void tabChanged();
    void companyChanged();
    void switchChanged();
    void errorChanged();
    void closed();
    // A page was built ahead of time, for the tab of this route name.
    void pageWarmed(const QString& tab);

protected:
    // Escape with no modifier closes the window, unless a popup (a menu, a sheet) is open.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Keeps the app model's Add-ons section one the route table has a page for: an empty name
    // is the overview, and a name no page is registered for (a misspelt link) is refused with a
    // log line and leaves the tab on its overview, never on an empty page.
    void keepKnownSection();
    // Once the main view is built, a move to another tab, by whatever route (a click, a menu, a
    // link, the status panel), drops the suggestion shown and the caret menus and cards open.
    void dropOnTabChange();
    // Gives the window the frame of the present state (first time: `first`).
    void applyState(bool first);
    void saveFrame();
    std::optional<QRect> savedFrame() const;

    AppModel& model_;
    nlohmann::json info_;
    RouteTable routes_;
    PageServices services_{model_, routes_, info_};
    // The team counts for the views that show them ("teamCounts"; null without a company).
    std::unique_ptr<TeamCountsModel> teamCounts_;
    std::unique_ptr<CompanyMembershipWatch> membershipWatch_;  // with the desktop's managed file
    std::unique_ptr<QQmlApplicationEngine> engine_;
    QWindow* window_ = nullptr;
    TabPrewarmer prewarmer_;
    std::optional<bool> applied_;
    bool dark_ = false;
    bool forcedDark_ = false;
    // The tab the main view last showed; none before the view is built.
    std::optional<MainTab> viewTab_;
};

}  // namespace moxel

#pragma once
// The Settings tab's frame: the sections shown as cards in order, the route's section (the app
// model's `settingsSection`), the numbers of the progressive build and of the section in view
// (`SettingsPageBuild`) for the view, going to a section (a new route, or a scroll now when the
// route already names it) and the search field's finder (the Home finder's settings index: the
// page's sections, their rows and, once the page has the Apps section, the applications met).
// The page keeps what it reads of the scroll position to itself: only `go` and `find` change
// the route. Main thread only.
#include <QObject>
#include <QString>
#include <QVariantList>
#include <QVariantMap>
#include <optional>
#include <vector>

#include "AppState/Destination.h"
#include "Overview/HomeFind.h"
#include "SettingsTab/SettingsPageBuild.h"

namespace moxel {

class AppModel;

class SettingsPageModel final : public QObject {
    Q_OBJECT
    Q_PROPERTY(QVariantList sections READ sectionList NOTIFY sectionsChanged)
    Q_PROPERTY(int routeSection READ routeSection NOTIFY routeChanged)
    Q_PROPERTY(int shownSection READ shownSection NOTIFY routeChanged)
    Q_PROPERTY(double settle READ settle WRITE setSettle NOTIFY timingChanged)
    Q_PROPERTY(double pause READ pause WRITE setPause NOTIFY timingChanged)
    Q_PROPERTY(QString appsSearch READ appsSearch WRITE setAppsSearch NOTIFY appsSearchChanged)

public:
    explicit SettingsPageModel(AppModel& model, QObject* parent = nullptr);

    // Sections whose cards this version has, in the tab's order.
    static std::vector<SettingsSection> builtSections();
    // The sections of the page for this app model: Your company on a computer a company set up,
    // Spelling & Grammar while the extension store has a writing checker.
    static std::vector<SettingsSection> sectionsFor(AppModel& model);

    const std::vector<SettingsSection>& sections() const { return sections_; }
    QVariantList sectionList() const;
    // The route's section as a number; -1 for none.
    int routeSection() const;
    // The route's section when the page has it, else the first section.
    int shownSection() const;
    double settle() const { return timing_.settle; }
    void setSettle(double seconds);
    double pause() const { return timing_.pause; }
    void setPause(double seconds);

    Q_INVOKABLE int initialBuilt() const;
    // {kind: "none" | "build" | "scroll", built}
    Q_INVOKABLE QVariantMap goTo(int section, int built, bool prewarming) const;
    // `tops`: section number (as text) → the card's top in the column; answers -1 without sections.
    Q_INVOKABLE int current(const QVariantMap& tops) const;
    Q_INVOKABLE double bottomPadding(double viewport, double lastHeight) const;
    Q_INVOKABLE int shownCards(int built, bool prewarming) const;

    // The margin's and the search field's way to a section: the route, or a scroll to it now
    // when the route names it already (`goNow`).
    Q_INVOKABLE void go(int section);
    // Return in the search field: carries out the best entry (a section of the page scrolls into
    // view; an application fills the Apps section's search and goes there; anything else leaves
    // through the Home finder); false when none matches.
    Q_INVOKABLE bool find(const QString& query);
    // The grey rest of the best entry's title; an empty query lets the finder go, so the next
    // search reads the app model afresh.
    Q_INVOKABLE QString guess(const QString& query);
    // The Apps section's search text (the app model's, which the Home finder fills too).
    QString appsSearch() const;
    void setAppsSearch(const QString& text);

signals:
    void sectionsChanged();
    void routeChanged();
    void goNow(int section);
    void timingChanged();
    void appsSearchChanged();

private:
    // The sections again, after the writing checker or the membership changed.
    void resection();

    AppModel& model_;
    std::vector<SettingsSection> sections_;
    const HomeFind& finder();
    std::optional<HomeFind> finder_;
    SettingsPageBuild::Timing timing_;
};

}  // namespace moxel

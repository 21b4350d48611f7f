#pragma once
// The Extensions gallery of the Add-ons tab: the shelf for the search text (which lives in the
// app model's ExtensionPages), the filter chips with their counts and the chosen filter (back to
// all when a search leaves it nothing), the tiles of Amber Moxel's shelf and the community's, the
// quiet line for a library that is loading, failed or matched nothing, and the actions of its
// controls (teach, open a page, the spotlight, refresh, Teach from File…). Made once by the route
// table; reads the app model afresh on every change. The shelves' tiles are list models updated in
// place, so a search keeps the tiles that stay shown. Main thread only.
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>
#include <optional>

#include "ExtensionStore/ExtensionShelf.h"
#include "Kit/CardList.h"

namespace moxel {

class AppModel;
class SpotlightStage;

class ExtensionsGallery : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString query READ query WRITE setQuery NOTIFY changed)
    Q_PROPERTY(QVariantList chips READ chips NOTIFY changed)
    // The shelves' tiles, one map a row (role "entry"), told apart by "id": every extension of
    // the unsearched shelf, "shown" when the search and the filter keep it; and how many show.
    Q_PROPERTY(QObject* ownTiles READ ownTiles CONSTANT)
    Q_PROPERTY(QObject* othersTiles READ othersTiles CONSTANT)
    Q_PROPERTY(int ownCount READ ownCount NOTIFY changed)
    Q_PROPERTY(int othersCount READ othersCount NOTIFY changed)
    // The ids of the tiles each shelf shows, in their order: what its keyboard grid walks.
    Q_PROPERTY(QStringList ownIds READ ownIds NOTIFY changed)
    Q_PROPERTY(QStringList othersIds READ othersIds NOTIFY changed)
    // The line in the own shelf's place ("" none), whether it offers Refresh, and whether it is
    // the one of a library still being read (a turning ring before it).
    Q_PROPERTY(QString quietLine READ quietLine NOTIFY changed)
    Q_PROPERTY(bool refreshOffered READ refreshOffered NOTIFY changed)
    Q_PROPERTY(bool quietFinding READ quietFinding NOTIFY changed)
    Q_PROPERTY(QString communityLine READ communityLine NOTIFY changed)
    Q_PROPERTY(bool othersTurnedOff READ othersTurnedOff NOTIFY changed)
    // The install banner over the shelves: {id, title, hint, openable}; empty when none is due.
    Q_PROPERTY(QVariantMap banner READ banner NOTIFY changed)
    // The community gate: "ask", "allowed" or "turnedOff".
    Q_PROPERTY(QString gate READ gate NOTIFY changed)
    // The spotlight under the header, following the shown items.
    Q_PROPERTY(QObject* stage READ stageObject CONSTANT)

public:
    explicit ExtensionsGallery(AppModel& app, QObject* parent = nullptr);
    ~ExtensionsGallery() override;

    ExtensionShelf::Shelf shelf() const;
    // The chosen filter as the listing uses it: all when the chosen one would show nothing.
    ExtensionShelf::Filter effective() const;
    // The shown items: Amber Moxel's, then the community's.
    std::vector<ExtensionShelf::Item> ordered() const;

    QString query() const;
    void setQuery(const QString& text);
    QVariantList chips() const;
    QVariantList own() const;
    QVariantList others() const;
    CardList* ownTiles() const { return ownTiles_; }
    CardList* othersTiles() const { return othersTiles_; }
    int ownCount() const { return ownShown_; }
    int othersCount() const { return othersShown_; }
    QStringList ownIds() const { return shownIds(false); }
    QStringList othersIds() const { return shownIds(true); }
    QString quietLine() const;
    bool refreshOffered() const;
    bool quietFinding() const;
    QString communityLine() const;
    bool othersTurnedOff() const;
    QString gate() const;
    QVariantMap banner() const;
    SpotlightStage& stage() const { return *stage_; }
    QObject* stageObject() const;

    // "all", "knows", "canLearn" or "kind:" and a tag.
    Q_INVOKABLE void choose(const QString& filter);
    Q_INVOKABLE void teach(const QString& id);
    Q_INVOKABLE void unlearn(const QString& id);
    Q_INVOKABLE void open(const QString& id);
    Q_INVOKABLE void spotlight(const QString& id);
    Q_INVOKABLE void refresh();
    Q_INVOKABLE void teachFromFile();
    // The gate's "Allow" (the consent question; one at a time) and "Turn off" (at once).
    Q_INVOKABLE void allowOthers();
    Q_INVOKABLE void turnOffOthers();
    // Clears the install notice when it is still the one of `id` (a newer one stays).
    Q_INVOKABLE void dismissBanner(const QString& id);

    // A tile's row {id, name, line, command (the line is a slash command), summary, symbol,
    // knows, update, version (the newer one's), local, broken, fromLibrary, installing, byOthers,
    // control ("knows", "whatsNew", "learning", "allowFirst", "unlearn" or "teach")}; the Add-ons
    // search shows the same tiles.
    static QVariantMap tile(AppModel& app, const ExtensionShelf::Item& item);
    static QString control(AppModel& app, const ExtensionShelf::Item& item);

signals:
    void changed();

private:
    QVariantList tiles(bool byOthers) const;
    QStringList shownIds(bool byOthers) const;
    void followFilter();
    void showTiles();
    // Makes the shelf and the tiles anew (`filter`: the filter follows the shelf), then tells.
    void follow(bool filter);

    AppModel& app_;
    // The shelf of the current state, made once per change (the views read it many times).
    mutable std::optional<ExtensionShelf::Shelf> shelf_;
    // The shelf with no search, whose tiles are the models' rows; kept while only the search changes.
    std::optional<ExtensionShelf::Shelf> everything_;
    ExtensionShelf::Filter filter_ = ExtensionShelf::Filter::all();
    bool filterShown_ = true;
    int observer_ = -1;
    CardList* ownTiles_;
    CardList* othersTiles_;
    int ownShown_ = 0;
    int othersShown_ = 0;
    SpotlightStage* stage_;
};

}  // namespace moxel

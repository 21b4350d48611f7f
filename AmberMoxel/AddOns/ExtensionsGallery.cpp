/*
 * Holds the state of the extensions gallery: two card lists (own and by others), the filter chips,
 * the lines for empty shelves, the install banner and the spotlight stage. Changes in the store,
 * the search, the installs or the keys all end in follow, which drops the cached shelf, rebuilds
 * the tiles, then updates the stage and emits changed. Two shelves are cached: shelf_ for the
 * current search and everything_ for no search, the latter dropped only when the extensions' own
 * state may differ. Actions are handed on to ExtensionTeaching, ExtensionPages, the store or the
 * catalog, and their results come back as such changes.
 */
#include "AddOns/ExtensionsGallery.h"

#include <QPointer>
#include <QVariantMap>
#include <algorithm>
#include <set>

#include "AddOnWords/InstallBannerWords.h"
#include "AddOns/ExtensionTeaching.h"
#include "AddOns/SpotlightStage.h"
#include "App/AppModel.h"
#include "AppState/ExtensionPages.h"
#include "ExtensionStore/Consent.h"
#include "ExtensionStore/ExtensionServices.h"
#include "ExtensionStore/ExtensionStore.h"
#include "Library/LibraryCatalog.h"

namespace moxel {

namespace {

QString text(const std::string& s) { return QString::fromStdString(s); }

// The keys made here must stay readable by filterOf, since a chip's key comes back through choose:
// a kind with the tag "text" becomes "kind:text", and mid(5) there cuts the prefix off again.
QString key(const ExtensionShelf::Filter& filter) {
    switch (filter.which) {
    case ExtensionShelf::Filter::Kind::all: return QStringLiteral("all");
    case ExtensionShelf::Filter::Kind::knows: return QStringLiteral("knows");
    case ExtensionShelf::Filter::Kind::canLearn: return QStringLiteral("canLearn");
    case ExtensionShelf::Filter::Kind::kind: return QStringLiteral("kind:") + text(filter.tag);
    }
    return QStringLiteral("all");
}

std::optional<ExtensionShelf::Filter> filterOf(const QString& key) {
    if (key == QLatin1String("all")) return ExtensionShelf::Filter::all();
    if (key == QLatin1String("knows")) return ExtensionShelf::Filter::knowing();
    if (key == QLatin1String("canLearn")) return ExtensionShelf::Filter::learnable();
    if (key.startsWith(QLatin1String("kind:"))) return ExtensionShelf::Filter::ofKind(key.mid(5).toStdString());
    return std::nullopt;
}

// Which line stands in the own shelf's place, if any.
enum class Quiet { none, unreachable, finding, other };

// The order of the tests decides the line. A failed library counts as unreachable only when
// nothing is installed either: with a failed, empty catalog, three installed extensions and a
// search that matches none, the answer is other, so the line speaks of the search and not of the
// connection.
Quiet quietKind(AppModel& app, int ownShown, int othersShown) {
    auto& store = app.extensions().store();
    // Tiles by other people don't count while theirs are turned off, so the own shelf still gets
    // its line.
    if (ownShown > 0 || (othersShown > 0 && !store.othersTurnedOff())) return Quiet::none;
    auto& catalog = app.extensions().catalog();
    if (catalog.failed() && catalog.extensions().empty() && store.installed().empty()) return Quiet::unreachable;
    if (catalog.loading() && catalog.extensions().empty()) return Quiet::finding;
    return Quiet::other;
}

}  // namespace

ExtensionsGallery::ExtensionsGallery(AppModel& app, QObject* parent)
    : QObject(parent),
      app_(app),
      ownTiles_(new CardList(this)),
      othersTiles_(new CardList(this)),
      stage_(new SpotlightStage(app, [this] { return ordered(); }, this)) {
    QPointer<ExtensionsGallery> self(this);
    // This is a plain callback without a receiver object, so Qt doesn't end it with the gallery;
    // the destructor must hand observer_ back to forget.
    observer_ = app_.extensions().observe([self] {
        if (!self) return;
        self->everything_.reset();
        self->follow(true);
    });
    auto& pages = ExtensionPages::of(app_);
    // A search changes which tiles show but not what they say, so everything_ is kept.
    connect(&pages, &ExtensionPages::queryChanged, this, [this] { follow(true); });
    // Installs, notices and keys can change what a tile says, so everything_ goes too; the chosen
    // filter is left as it is.
    const auto restate = [this] {
        everything_.reset();
        follow(false);
    };
    connect(&ExtensionTeaching::of(app_), &ExtensionTeaching::installingChanged, this, restate);
    connect(&ExtensionTeaching::of(app_), &ExtensionTeaching::noticeChanged, this, restate);
    connect(&app_, &AppModel::keysChanged, this, restate);
    showTiles();
    stage_->follow();
}

// The new state is made before `changed` is told: QML bindings hear a signal before its
// connections do, and read the tiles' counts at once.
void ExtensionsGallery::follow(bool filter) {
    // Reset first, as each step below reads shelf(). The filter is settled before the tiles
    // because their shown flags depend on it, and the stage comes after both because it asks for
    // ordered().
    shelf_.reset();
    if (filter) followFilter();
    showTiles();
    stage_->follow();
    emit changed();
}

ExtensionsGallery::~ExtensionsGallery() { app_.extensions().forget(observer_); }

QObject* ExtensionsGallery::stageObject() const { return stage_; }

ExtensionShelf::Shelf ExtensionsGallery::shelf() const {
    // Built at the first request after a reset and then shared by the chips, the filter and the
    // listing, so that one pass sees one state. Whatever changes its inputs must go through
    // follow.
    if (!shelf_) shelf_ = ExtensionTeaching::shelf(app_, ExtensionPages::of(app_).query());
    return *shelf_;
}

ExtensionShelf::Filter ExtensionsGallery::effective() const { return ExtensionShelf::effective(filter_, shelf()); }

std::vector<ExtensionShelf::Item> ExtensionsGallery::ordered() const {
    const auto shown = ExtensionShelf::filtered(shelf(), effective());
    std::vector<ExtensionShelf::Item> out;
    // Two passes put the own items before those by others and keep the shelf's order within each
    // group: own A, other B, own C comes out as A, C, B.
    for (bool others : {false, true})
        for (const auto& item : shown)
            if (item.byOthers == others) out.push_back(item);
    return out;
}

// A search that leaves the chosen filter no chip takes the filter back to all (on a change
// only: the listing already uses the effective filter meanwhile).
void ExtensionsGallery::followFilter() {
    const auto offered = ExtensionShelf::chips(shelf(), filter_);
    const bool shown = std::any_of(offered.begin(), offered.end(), [&](const auto& chip) { return chip.filter == filter_; });
    // Suppose a kind is chosen and a search then removes its chip: filterShown_ is still true and
    // shown is false, so the filter returns to all. The next line then counts all as shown even
    // without looking for its chip.
    if (filterShown_ && !shown) filter_ = ExtensionShelf::Filter::all();
    filterShown_ = shown || filter_ == ExtensionShelf::Filter::all();
}

QString ExtensionsGallery::query() const { return ExtensionPages::of(app_).queryText(); }
void ExtensionsGallery::setQuery(const QString& text) { ExtensionPages::of(app_).setQueryText(text); }

QVariantList ExtensionsGallery::chips() const {
    // The effective filter is marked as chosen, not filter_, so the marked chip agrees with the
    // tiles listed.
    const auto chosen = effective();
    QVariantList out;
    for (const auto& chip : ExtensionShelf::chips(shelf(), chosen))
        out.push_back(QVariantMap{{"key", key(chip.filter)},
                                  {"title", text(chip.title)},
                                  {"count", chip.count},
                                  {"chosen", chip.filter == chosen}});
    return out;
}

// The tile's trailing control, the first that fits: a check mark once Moxel knows it (after a
// "What’s new" tag when the library has a newer version), the learning label while it is being
// installed, "Allow first" for one by other people not on this computer while theirs are not
// allowed, the unlearn link for a broken one the library cannot teach again, else "Teach".
QString ExtensionsGallery::control(AppModel& app, const ExtensionShelf::Item& item) {
    // Tested before the installs, so a known extension whose update is on its way keeps its tag
    // here; the tile's "installing" value tells of the download.
    if (item.knows()) return item.update() ? QStringLiteral("whatsNew") : QStringLiteral("knows");
    if (ExtensionTeaching::of(app).installing().count(item.id)) return QStringLiteral("learning");
    // One already on this computer but switched off still gets "teach"; ExtensionTeaching then
    // refuses with a message if others' extensions aren't allowed.
    if (item.byOthers && !item.local && !app.extensions().store().othersAllowed()) return QStringLiteral("allowFirst");
    if (item.broken && !item.entry) return QStringLiteral("unlearn");
    return QStringLiteral("teach");
}

QVariantMap ExtensionsGallery::tile(AppModel& app, const ExtensionShelf::Item& item) {
    // installing() returns a new set by value; binding it to a const reference keeps it alive to
    // the end of the function.
    const auto& installing = ExtensionTeaching::of(app).installing();
    const auto update = item.update();
    return QVariantMap{{"id", text(item.id)},
                       {"name", text(item.name)},
                       {"line", text(item.line())},
                       {"command", bool(item.command) && !item.broken},
                       {"summary", text(item.summary)},
                       {"symbol", text(item.symbol)},
                       {"knows", item.knows()},
                       {"update", bool(update)},
                       {"version", update ? text(update->version) : QString()},
                       {"local", item.local},
                       {"broken", text(item.broken.value_or(""))},
                       {"fromLibrary", item.fromLibrary},
                       {"installing", installing.count(item.id) > 0},
                       {"byOthers", item.byOthers},
                       {"control", control(app, item)}};
}

// Gives only the tiles that pass the search and filter, unlike the card lists, which also hold the
// hidden ones.
QVariantList ExtensionsGallery::tiles(bool byOthers) const {
    QVariantList out;
    for (const auto& item : ordered())
        if (item.byOthers == byOthers) out.push_back(tile(app_, item));
    return out;
}

QStringList ExtensionsGallery::shownIds(bool byOthers) const {
    QStringList out;
    for (const auto& item : ordered())
        if (item.byOthers == byOthers) out << text(item.id);
    return out;
}

QVariantList ExtensionsGallery::own() const { return tiles(false); }
QVariantList ExtensionsGallery::others() const { return tiles(true); }

// Every tile of the unsearched shelf stays a row; the search and the filter only say which
// show, so a key typed makes no tile and destroys none.
void ExtensionsGallery::showTiles() {
    // An item can show only if it is in everything_ as well, so both shelves must be renewed when
    // the extensions change.
    if (!everything_) everything_ = ExtensionTeaching::shelf(app_, "");
    std::set<std::string> shown;
    for (const auto& item : ordered()) shown.insert(item.id);
    // Both lists are set on each pass, even to no rows, so the last tile of a group goes away when
    // its extension does. The counts kept here are what the quiet and community lines go by.
    for (bool others : {false, true}) {
        QVariantList rows;
        int count = 0;
        for (const auto& item : everything_->items()) {
            if (item.byOthers != others) continue;
            QVariantMap row = tile(app_, item);
            const bool on = shown.count(item.id) > 0;
            row.insert("shown", on);
            count += on ? 1 : 0;
            rows.push_back(row);
        }
        (others ? othersTiles_ : ownTiles_)->setCards(rows);
        (others ? othersShown_ : ownShown_) = count;
    }
}

QString ExtensionsGallery::quietLine() const {
    switch (quietKind(app_, ownShown_, othersShown_)) {
    case Quiet::none: return {};
    case Quiet::unreachable:
        return QStringLiteral("Couldn\u2019t reach the library. Check your connection, then choose Refresh.");
    case Quiet::finding: return QStringLiteral("Finding the library\u2019s extensions\u2026");
    case Quiet::other: break;
    }
    const QString q = query();
    if (!q.isEmpty()) return QStringLiteral("No extension matches \u201C") + q + QStringLiteral("\u201D.");
    return QStringLiteral("Nothing here yet. Choose Teach from File\u2026, or Refresh the library.");
}

// Asks quietKind with the same counts as quietLine, so Refresh is offered exactly when the
// unreachable line stands.
bool ExtensionsGallery::refreshOffered() const { return quietKind(app_, ownShown_, othersShown_) == Quiet::unreachable; }

bool ExtensionsGallery::quietFinding() const { return quietKind(app_, ownShown_, othersShown_) == Quiet::finding; }

// Looks at the community tiles alone, so it can stand together with quietLine: a search for "zip"
// that finds nothing on either shelf gives a line for each.
QString ExtensionsGallery::communityLine() const {
    if (othersTurnedOff() || othersShown_ > 0) return {};
    const QString q = query();
    if (!q.isEmpty()) return QStringLiteral("No extension from the community matches \u201C") + q + QStringLiteral("\u201D.");
    return QStringLiteral("Nothing from the community yet.");
}

bool ExtensionsGallery::othersTurnedOff() const { return app_.extensions().store().othersTurnedOff(); }

QString ExtensionsGallery::gate() const {
    switch (OthersPermission::gate(app_.extensions().store())) {
    case OthersPermission::Gate::ask: return QStringLiteral("ask");
    case OthersPermission::Gate::allowed: return QStringLiteral("allowed");
    case OthersPermission::Gate::turnedOff: return QStringLiteral("turnedOff");
    }
    return QStringLiteral("ask");
}

// Shown for an extension's notice while that extension is installed.
QVariantMap ExtensionsGallery::banner() const {
    // The notice is shared with phrasebooks and template packs, which give an empty map here.
    // Since presence is looked up on each call, unlearning the extension hides its banner without
    // clearing the notice.
    const auto& notice = app_.installNotice;
    if (!notice || notice->shelf != LibraryLink::Shelf::extensions) return {};
    const auto& installed = app_.extensions().store().installed();
    const bool present = std::any_of(installed.begin(), installed.end(), [&](const auto& p) { return p.id == notice->id; });
    if (!present) return {};
    return {{"id", text(notice->id)},
            {"title", text(InstallBannerWords::title(notice->name, notice->updated, notice->picked, false))},
            {"hint", text(notice->hint.value_or(""))},
            {"openable", true}};
}

void ExtensionsGallery::dismissBanner(const QString& id) {
    // A later install may have replaced the notice: dismissing A's banner once B's notice is set
    // must leave B's alone.
    if (!app_.installNotice || app_.installNotice->id != id.toStdString()) return;
    app_.installNotice.reset();
    follow(false);
}

// The answer needs no handling here, because gate and control read the permission from the store.
void ExtensionsGallery::allowOthers() { app_.extensions().store().confirmThirdParty([](bool) {}); }
void ExtensionsGallery::turnOffOthers() { app_.extensions().store().setAllowThirdParty(false); }

void ExtensionsGallery::choose(const QString& filter) {
    auto chosen = filterOf(filter);
    // An unknown key or the filter already chosen changes nothing and emits nothing.
    if (!chosen || *chosen == filter_) return;
    filter_ = *chosen;
    // Lets followFilter take this filter back at a later change that leaves it no chip. With
    // follow(true) below, that check would already run on the choice just made.
    filterShown_ = true;
    follow(false);
}

// The id is looked up on an unsearched shelf, so this also works for a tile the current search
// hides; an unknown id does nothing.
void ExtensionsGallery::teach(const QString& id) { ExtensionTeaching::of(app_).teach(id.toStdString()); }
void ExtensionsGallery::unlearn(const QString& id) { ExtensionTeaching::of(app_).unlearn(id.toStdString()); }
void ExtensionsGallery::open(const QString& id) { ExtensionPages::of(app_).setPageShown(id.toStdString()); }
void ExtensionsGallery::spotlight(const QString& id) { ExtensionPages::of(app_).setSpotlit(id.toStdString()); }
void ExtensionsGallery::refresh() { app_.extensions().catalog().refresh(); }
void ExtensionsGallery::teachFromFile() { ExtensionTeaching::of(app_).teachFromFile(); }

}  // namespace moxel

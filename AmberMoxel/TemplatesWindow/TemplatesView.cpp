/*
 * Joins the template store, the route kept in the app model and the QML views of the Templates
 * tab. Views read maps and lists built here and call back with ids, names and kinds, which are
 * looked up again in the store. Changes return by two ways, `storeChanged` and `routeMoved`; both
 * end in `changed`, whose first listener drops the kept lists and refills the list models. A new
 * template lives in `fresh_` until it is created and covers the routed page meanwhile. Imports are
 * read on a worker thread and finished on this object's thread.
 */
#include "TemplatesWindow/TemplatesView.h"

#include <QLocale>
#include <QString>
#include <QTimeZone>
#include <algorithm>
#include <set>

#include <nlohmann/json.hpp>

#include "App/AppModel.h"
#include "Design/KeyCombo.h"
#include "Dialogs/FileChooser.h"
#include "ExtensionStore/ExtensionServices.h"
#include "Imports/ImportStop.h"
#include "Kit/KitText.h"
#include "Library/LibraryShelfView.h"
#include "Pipeline/SuggestionPipeline.h"
#include "Sharing/PhoneExportModel.h"
#include "Sharing/SharePopoverModel.h"
#include "Templates/TemplateReading.h"
#include "Templates/Templates.h"
#include "Text/SearchText.h"
#include "Text/TemplateText.h"
#include "TemplateStore/TemplateExport.h"
#include "TemplateStore/TemplateStore.h"
#include "TemplatesWindow/TemplateFoot.h"
#include "Kit/TemplatePageFoot.h"
#include "TemplatesWindow/TemplateParagraphs.h"
#include "TemplatesWindow/TemplatesSidebar.h"
#include "TemplatesWindow/TemplatesTypes.h"

namespace moxel {

namespace {

// Trims spaces and tabs only; a text of nothing else becomes empty, which is how a blank query is
// told from a search.
std::string trimmedHorizontal(const std::string& text) {
    auto first = text.find_first_not_of(" \t");
    if (first == std::string::npos) return {};
    auto last = text.find_last_not_of(" \t");
    return text.substr(first, last - first + 1);
}

std::string counted(std::size_t n) { return std::to_string(n) + (n == 1 ? " template" : " templates"); }

const char* const newTemplateKey = "new template";

}  // namespace

// Trims Unicode spaces such as the no-break space, but leaves line breaks, vertical tabs and form
// feeds, so a name holding them reaches `categoryProblem` with them still in place. A space,
// Sales, a space and a line feed becomes Sales, a space and a line feed: the line feed ends the
// trimming on that side.
std::string CategoryNaming::trimmed(const std::string& name) {
    QString text = QString::fromStdString(name);
    auto space = [](QChar c) { return c == u'\t' || (c.isSpace() && c != u'\n' && c != u'\r' && c != QChar(0x2028) && c != QChar(0x2029) && c != u'\v' && c != u'\f'); };
    qsizetype first = 0, last = text.size();
    while (first < last && space(text[first])) ++first;
    while (last > first && space(text[last - 1])) --last;
    return text.mid(first, last - first).toStdString();
}

std::optional<std::string> CategoryNaming::problem(const std::string& name, const TemplatePack& mine) const {
    const std::string kept = trimmed(name);
    // Keeping the old name is no problem, so a rename that changes nothing can be confirmed.
    if (renaming && kept == *renaming) return std::nullopt;
    return mine.categoryProblem(kept, renaming);
}

// Does one of three things: renames, moves a template into the category, or adds an empty one.
// Gives the trimmed name that now stands, or nothing when the store refused. `renaming` is tested
// first and so wins should both fields be set.
std::optional<std::string> CategoryNaming::commit(const std::string& name, TemplateStore& store) const {
    const std::string kept = trimmed(name);
    if (renaming) {
        // An unchanged name skips the store and still counts as done.
        if (kept != *renaming && !store.renameCategory(*renaming, kept)) return std::nullopt;
    } else if (moving) {
        if (!store.move(*moving, kept)) return std::nullopt;
    } else if (!store.addCategory(kept)) {
        return std::nullopt;
    }
    return kept;
}

TemplatesView::TemplatesView(AppModel& model, QObject* parent) : QObject(parent), model_(model) {
    registerTemplatesWindowTypes();
    // First of every change's listeners: the views then read fresh lists.
    connect(this, &TemplatesView::changed, this, [this] {
        // Must come before the lists are read: `cards`, `rows` and `found` return their kept copy
        // while there is one, and the models would be refilled with old data.
        cardsKept_.reset();
        rowsKept_.reset();
        foundKept_.reset();
        cardList_.setCards(cards());
        // Only the user's own hits go in this model; those from packs are shown by pack through
        // `foundPacks`.
        QVariantList ownFound;
        for (const auto& card : found())
            if (card.toMap().value("own").toBool()) ownFound << card;
        foundList_.setCards(ownFound);
        // The pointer leads into the store's own list, so it is used at once and not kept.
        const TemplatePack* pack = placePack();
        packList_.setCards(pack ? cardsOf(pack->templates, pack) : QVariantList{});
        listList_.setCards(listRows());
        rowList_.setCards(rows());
    });
    connect(&model_, &AppModel::routeChanged, this, &TemplatesView::routeMoved);
    connect(&model_, &AppModel::templatePrefixChanged, this, &TemplatesView::changed);
    // The library's catalogue read or changed: the sidebar's news marks follow it.
    connect(&model_, &AppModel::libraryChanged, this, [this] {
        // The catalogue can change without touching any mark; comparing with the set last drawn
        // spares a rebuild of every list.
        if (packsWithNews() != newsShown_) emit changed();
    });
    registerGhostTypes();
    searchField_.title = QStringLiteral("Search templates");
    searchField_.placeholder = QStringLiteral("Search all templates");
    searchField_.showsTabHint = true;
    searchField_.cancelsBeforeGuess = false;
    searchField_.focusOnAppear = false;
    searchField_.guess = [this](const QString& before) -> std::optional<QString> {
        // A blank field gets no guess. The text is trimmed only for this test: the guess itself is
        // asked for with the text as typed.
        if (trimmedHorizontal(before.toStdString()).empty()) return std::nullopt;
        auto rest = store().searchGuess(before.toStdString());
        return rest ? std::optional<QString>(QString::fromStdString(*rest)) : std::nullopt;
    };
    connect(&searchField_, &GhostFieldModel::textChanged, this, [this] {
        // The query and the field's text follow each other; this comparison and the one in
        // `searchFollows` end the circle.
        if (searchField_.text().toStdString() != store().query()) store().setQuery(searchField_.text().toStdString());
    });
    // The store may already hold a query from before this view, so the field takes it over before
    // anything is observed.
    searchFollows();
    // The search field is brought in line first, so listeners to `changed` find it matching the
    // query.
    observer_ = store().observe([this](TemplateStore::Field field) {
        searchFollows();
        // New words to guess from: the field asks again.
        if (field == TemplateStore::Field::searchWordsReady) searchField_.update();
        storeChanged();
    });
    // `storeChanged` compares against this to notice a page that closes, so it has to start from
    // the true state.
    pageWasOpen_ = pageTemplate().has_value();
    // Filled by hand, because no `changed` has been emitted yet.
    cardList_.setCards(cards());
    // The sidebar's column moves its rows only when rows come or go.
    rowList_.setMovesRows(false);
    rowList_.setCards(rows());
}

TemplatesView::~TemplatesView() {
    // Assigning an empty thread asks the running one to stop and waits for it. The worker holds
    // `this`, so it has to end before any member goes.
    importer_ = std::jthread();
    // The observer also holds `this` and must not outlive it.
    store().unobserve(observer_);
}

TemplateStore& TemplatesView::store() const { return model_.templates(); }

// Methods here copy the model's route, change the copy and hand it back whole through this one, so
// fields they don't touch are carried over.
void TemplatesView::setRoute(TemplatesRoute route) { model_.setTemplatesRoute(std::move(route)); }

void TemplatesView::setNaming(std::optional<CategoryNaming> naming) {
    naming_ = std::move(naming);
    emit changed();
}

void TemplatesView::setDeleting(std::optional<std::string> name) {
    deleting_ = std::move(name);
    emit changed();
}

// ---- Derived values

TemplateScope TemplatesView::scope() const { return model_.templatesRoute.scope; }

// Changes the place alone: an open page stays in the route. A caller that wants the cards calls
// `showCards` as well, as `pick` does.
void TemplatesView::setScope(TemplateScope scope) {
    TemplatesRoute route = model_.templatesRoute;
    route.scope = std::move(scope);
    setRoute(std::move(route));
}

bool TemplatesView::querying() const { return !trimmedHorizontal(store().query()).empty(); }

// Whether company policy lets the user keep templates of their own. What creates, moves or
// restores a template here asks this first.
bool TemplatesView::writes() const { return store().policy().personalTemplates; }

std::string TemplatesView::title() const {
    switch (scope().kind) {
    case TemplateScope::Kind::category: return scope().name;
    case TemplateScope::Kind::all: return "All yours";
    case TemplateScope::Kind::uncategorised: return "Uncategorised";
    case TemplateScope::Kind::unused: return "Not used in 90 days";
    // Packs and teams land here too; their names come from `placePack` or from the home handed to
    // `listed`.
    default: return "Templates";
    }
}

// Team packs come before learned ones, and searches and lookups by id that use this list keep that
// order.
std::vector<TemplatePack> TemplatesView::packsShown() const {
    std::vector<TemplatePack> packs = store().team();
    packs.insert(packs.end(), store().packs().begin(), store().packs().end());
    return packs;
}

std::string TemplatesView::detailsHelp(const Template& t) const { return "Open " + model_.templatePrefix() + t.trigger; }

std::string TemplatesView::companyName() const {
    // The organisation of the membership this computer belongs to, as the sharing words name it.
    if (auto name = model_.organisation()) return *name;
    return "Your company";
}

// Finds the routed template by id: the user's own first, then team packs, then learned packs, so
// the first owner wins if an id occurs twice. The result holds copies and stays good after the
// store changes. Nothing comes back when no template is routed or the routed one is gone.
std::optional<TemplatesView::Opened> TemplatesView::opened() const {
    const auto& id = model_.templatesRoute.templateID;
    if (!id) return std::nullopt;
    for (const auto& t : store().mine().templates)
        if (t.id == *id) return Opened{t, TemplateHome::yours()};
    for (const auto& pack : store().team())
        for (const auto& t : pack.templates)
            if (t.id == *id) return Opened{t, TemplateHome::teamPack(pack, companyName())};
    for (const auto& pack : store().packs())
        for (const auto& t : pack.templates)
            if (t.id == *id) return Opened{t, TemplateHome::learned(pack)};
    return std::nullopt;
}

std::optional<TemplatesView::Opened> TemplatesView::pageTemplate() const {
    // A new template covers whatever the route names, but only while the user may write; if policy
    // changes, the routed page shows again.
    if (fresh_ && writes()) return Opened{*fresh_, TemplateHome::yours()};
    return opened();
}

// The user's own templates for the current place. The search plays no part here; that is left to
// `listed`.
std::vector<Template> TemplatesView::shown() const {
    const auto& index = store().categories();
    switch (scope().kind) {
    case TemplateScope::Kind::uncategorised: return index.loose;
    case TemplateScope::Kind::unused: {
        std::vector<Template> unused = store().unused();
        // Sorted in a copy by trigger; stable, so equal triggers keep the store's order.
        std::stable_sort(unused.begin(), unused.end(), [](const Template& a, const Template& b) {
            return templatetext::standardLess(a.trigger, b.trigger);
        });
        return unused;
    }
    case TemplateScope::Kind::category: {
        // Looked up by folded name, as the groups are keyed. A category without a group gives an
        // empty list.
        auto group = index.groups.find(TemplatePack::fold(scope().name));
        return group == index.groups.end() ? std::vector<Template>{} : group->second;
    }
    // Everything else, pack and team places included, gives all of the user's own.
    default: return index.all;
    }
}

// The list beside an open page. A search replaces the list of the template's home, except on the
// library's own page, where the home still counts.
TemplatesView::Listed TemplatesView::listed(const TemplateHome& home) const {
    if (querying() && scope().kind != TemplateScope::Kind::library) {
        Listed found{"Found", {}};
        auto words = SearchText::words(store().query(), false);
        // Own hits go first, then team packs, then learned ones. `found` cuts this list from the
        // end, so the user's own are the last to be dropped.
        for (const auto& t : store().categories().all)
            if (store().matches(t, words)) found.templates.push_back(t);
        for (const auto& pack : packsShown())
            for (const auto& t : pack.templates)
                if (store().matches(t, words)) found.templates.push_back(t);
        return found;
    }
    if (home.kind == TemplateHome::Kind::yours) return {title(), shown()};
    return {home.pack.name, home.pack.templates};
}

std::string TemplatesView::deletionTitle(const std::string& name) const {
    return "Delete \u201C" + name + "\u201D?";
}

std::string TemplatesView::deletionMessage(const std::string& name) const {
    const auto& groups = store().categories().groups;
    // The dialog names the category as shown, while the groups are keyed by the folded name.
    auto group = groups.find(TemplatePack::fold(name));
    std::size_t n = group == groups.end() ? 0 : group->second.size();
    if (n == 0) return "The category is empty.";
    return "Its " + std::to_string(n) + " template" + (n == 1 ? " is" : "s are") + " kept and move to Uncategorised.";
}

std::string TemplatesView::trashQuestion(const Template& t, const std::string& prefix) {
    // Templates without a title are asked about by what the user types: prefix ; and trigger
    // invoice read as ;invoice.
    return "Delete \u201C" + (t.title ? *t.title : prefix + t.trigger) + "\u201D?";
}

// ---- Operations

void TemplatesView::open(const Template& t) {
    // `pageTemplate` prefers a new template, so it has to go or the chosen one would stay hidden
    // behind it.
    fresh_.reset();
    TemplatesRoute route = model_.templatesRoute;
    route.templateID = t.id;
    setRoute(route);
    // Moves the sidebar to a place that holds the template, unless a search is on.
    openRouted();
    emit changed();
}

// Closes whatever page is open, new or routed; the place and the query stay as they are.
void TemplatesView::showCards() {
    fresh_.reset();
    TemplatesRoute route = model_.templatesRoute;
    route.templateID.reset();
    setRoute(route);
    emit changed();
}

void TemplatesView::startNew() {
    TemplatesRoute route = model_.templatesRoute;
    // Lets the old page go first, so that dropping the new template leads to the cards and not
    // back to that page.
    route.templateID.reset();
    setRoute(route);
    Template t;
    t.id = Template::newID();
    // Started from within a category, the new template belongs to it from the beginning.
    if (scope().kind == TemplateScope::Kind::category) t.category = scope().name;
    fresh_ = t;
    emit changed();
}

// Takes over once the store has the new template: the unsaved copy goes, and the route names the
// saved one by its id.
void TemplatesView::created(const Template& t) {
    fresh_.reset();
    lastOpen_ = t.id;
    TemplatesRoute route = model_.templatesRoute;
    route.templateID = t.id;
    setRoute(route);
    openRouted();
    emit changed();
}

// True for a page of the user's own, a new one included, while policy lets them write. Pages from
// packs are read-only.
bool TemplatesView::editing() const {
    auto shownPage = pageTemplate();
    if (!shownPage || shownPage->home.kind != TemplateHome::Kind::yours || !writes()) return false;
    return true;
}

// The view knows just the id; the template is read back from the store as saved. An id the store
// doesn't hold changes nothing.
void TemplatesView::createdID(const QString& id) {
    for (const auto& t : store().mine().templates)
        if (t.id == id.toStdString()) {
            created(t);
            return;
        }
}

// Brings place and route in line with the routed template. It can run again without harm: once the
// place holds the template, nothing more moves.
void TemplatesView::openRouted() {
    if (!model_.templatesRoute.templateID) return;
    auto found = opened();
    // The template is gone: the route drops it, along with a request to share it.
    if (!found) {
        TemplatesRoute route = model_.templatesRoute;
        route.templateID.reset();
        route.sharing = false;
        setRoute(route);
        return;
    }
    // Sharing opens only for the user's own templates, so the request is cleared for any other
    // page.
    if ((found->home.kind != TemplateHome::Kind::yours || !writes()) && model_.templatesRoute.sharing) {
        TemplatesRoute route = model_.templatesRoute;
        route.sharing = false;
        setRoute(route);
    }
    // Marks the card as selected, also after the page is closed.
    lastOpen_ = found->t.id;
    // During a search the list holds hits from everywhere, so the place stays where the user left
    // it.
    if (querying() && scope().kind != TemplateScope::Kind::library) return;
    switch (found->home.kind) {
    case TemplateHome::Kind::pack: setScope({TemplateScope::Kind::pack, found->home.pack.id}); break;
    case TemplateHome::Kind::team: setScope({TemplateScope::Kind::team, found->home.pack.id}); break;
    case TemplateHome::Kind::yours: {
        // Already in the list on show, as in "All yours" or "Not used in 90 days": moving to its
        // category would pull that list away.
        for (const auto& t : shown())
            if (t.id == found->t.id) return;
        // Otherwise its category; without one Uncategorised, but only if there are categories, as
        // the sidebar has no such row without them; else all.
        if (found->t.category) setScope({TemplateScope::Kind::category, *found->t.category});
        else if (!store().categories().names.empty()) setScope({TemplateScope::Kind::uncategorised, ""});
        else setScope({TemplateScope::Kind::all, ""});
        break;
    }
    }
}

void TemplatesView::openRoutedPhoneExport() {
    if (!model_.templatesRoute.phone) return;
    // The flag is cleared before the signal goes out, so one request opens the export once, even
    // if the route is looked at again.
    TemplatesRoute route = model_.templatesRoute;
    route.phone = false;
    setRoute(route);
    // Under a policy against own templates the request is let go: nothing of the user's goes out.
    if (writes() && !store().mine().templates.empty()) emit phoneExportWanted();
}

// What the foot of a page shows: trigger, caption, note and one row per blank. Works for pack
// templates as well as own ones; an unknown id gives an empty map.
QVariantMap TemplatesView::foot(const QString& id) const {
    const auto found = anyNamed(id.toStdString());
    if (!found) return {};
    const std::vector<Snippet::Hole> holes = TemplatePageFoot::blanks(*found);
    QVariantList rows;
    for (const auto& hole : holes)
        rows << QVariantMap{{"name", QString::fromStdString(TemplatePageFoot::name(hole))},
                            {"options", hole.options.has_value()},
                            {"hint", QString::fromStdString(TemplatePageFoot::described(hole, *found).value_or(""))}};
    const std::string prefix = model_.templatePrefix();
    return {{"trigger", QString::fromStdString(found->trigger)},
            {"caption", QString::fromStdString(TemplatePageFoot::caption(prefix, found->trigger, !holes.empty()))},
            {"note", QString::fromStdString(TemplatePageFoot::note(*found))},
            {"blanks", rows}};
}

void TemplatesView::tryTemplate(const QString& id) {
    const auto found = anyNamed(id.toStdString());
    // Without a trigger there is nothing to type, so such a template can't be tried.
    if (found && !found->trigger.empty()) model_.pipeline().tryTemplate(found->trigger);
}

void TemplatesView::chooseImport() {
    FileChoice choice;
    choice.mode = FileChoice::Mode::open;
    choice.title = QStringLiteral("Import Templates");
    // Any file may be chosen; the sentence says which exports are read.
    choice.message = QString::fromUtf8(
        "Choose an export from TextExpander, Espanso, Raycast, Alfred, Snippety, Gloss or Text Blaze, Apple's text "
        "replacements, or a CSV.");
    choice.nameFilters = {QStringLiteral("All files (*)")};
    // The chooser may answer after this view is gone. The weak pointer is tested before anything
    // of `this` is touched.
    std::weak_ptr<bool> alive = alive_;
    model_.fileChooser().choose(choice, [this, alive](std::optional<QString> path) {
        if (alive.expired() || !path || path->isEmpty()) return;
        startImport(path->toStdString());
    });
}

void TemplatesView::startImport(const std::filesystem::path& file) {
    // One import at a time; a second request is dropped, not queued.
    if (importing_) return;
    importer_ = std::jthread();  // an import cancelled earlier: its thread ends at its next check
    // Numbers this import so that a late result can be told from the current one.
    const int epoch = ++importEpoch_;
    importing_ = file.filename().string();
    emit changed();
    // All the worker needs from the store is read here, before the thread starts, so the thread
    // doesn't share the store with the interface.
    importer_ = std::jthread([this, file, epoch, taken = store().ownTriggers(), now = store().now(),
                              room = store().importRoom()](std::stop_token stop) {
        // Shared so that the queued call can hold the report after the thread has ended. It stays
        // empty when reading fails, and `endImport` tells failure by that.
        auto report = std::make_shared<std::optional<TemplateImport::Report>>();
        std::string failure;
        try {
            *report = TemplateStore::readImport(file, taken, now, room, stop);
        } catch (const TemplateImport::Stopped&) {
            // Stopped on request: nothing is reported, as `importing_` and the epoch were already
            // settled by whoever stopped it.
            return;
        } catch (const std::exception& error) {
            failure = error.what();
        }
        // Queued, so the store is changed on this object's thread and not on the worker's.
        QMetaObject::invokeMethod(this, [this, epoch, report, failure] { endImport(epoch, report, failure); },
                                  Qt::QueuedConnection);
    });
}

void TemplatesView::endImport(int epoch, const std::shared_ptr<std::optional<TemplateImport::Report>>& read,
                              const std::string& failure) {
    // Drops the result of a cancelled import. Started as 3, cancelled, which makes 4, and followed
    // by a new one as 5: a result still carrying 3 matches nothing.
    if (epoch != importEpoch_ || !importing_) return;
    importing_.reset();
    std::optional<TemplateImport::Report> report;
    // The report is moved out of the shared holder; what the store gives back is the one used from
    // here on.
    if (*read) report = store().addImport(std::move(**read));
    else if (store().onError) store().onError(failure);
    // Goes to the category named after the source, but only if something came in; otherwise the
    // user stays where they were.
    if (report && !report->templates.empty())
        setScope({TemplateScope::Kind::category, TemplateImport::rawValue(report->source)});
    emit changed();
}

// Asks the thread to stop without waiting, so the interface stays free; the new epoch turns away a
// result already on its way. The thread itself is waited for at the next import or on destruction.
void TemplatesView::cancelImport() {
    if (!importing_) return;
    importer_.request_stop();
    ++importEpoch_;
    importing_.reset();
    emit changed();
}

QVariantMap TemplatesView::importReportView() const {
    const auto& report = store().importReport();
    // The view tells "no report" by this one key; the others are missing then.
    if (!report) return {{"shown", false}};
    const std::string source = TemplateImport::rawValue(report->source);
    const std::string prefix = model_.templatePrefix();
    const size_t count = report->templates.size();
    QVariantMap view;
    view["shown"] = true;
    view["title"] = QString::fromStdString("Imported from " + source);
    view["summary"] = QString::fromStdString(
        count == 0 ? std::string("Nothing came in.")
                   : std::to_string(count) + " template" + (count == 1 ? "" : "s") + " in the category “" + source +
                         "”. Type " + prefix + " and a name, then press Tab.");
    QVariantList sections;
    // Empty lists leave no section. At most 60 lines are passed on: 75 lines show 60 and "and 15
    // more".
    auto section = [&](const char* title, const std::vector<std::string>& lines) {
        if (lines.empty()) return;
        QStringList shown;
        for (size_t i = 0; i < lines.size() && i < 60; ++i) shown << QString::fromStdString(lines[i]);
        sections << QVariantMap{{"title", QString::fromUtf8(title)},
                                {"lines", shown},
                                {"more", lines.size() > 60 ? QString("and %1 more").arg(lines.size() - 60) : QString()}};
    };
    std::vector<std::string> renamed, skipped;
    // Shown as old name, arrow, new name with the prefix, so the right side is what the user now
    // types.
    for (const auto& r : report->renamed) renamed.push_back(r.from + " → " + prefix + r.to);
    for (const auto& s : report->skipped) skipped.push_back(s.name + ": " + s.reason);
    section("Renamed", renamed);
    section("Not imported", skipped);
    section("Worth knowing", report->notes);
    view["sections"] = sections;
    return view;
}

bool TemplatesView::hasOwnTemplates() const { return !store().mine().templates.empty(); }

void TemplatesView::doneImport() { store().setImportReport(std::nullopt); }

// Each call replaces the model made before and deletes it, so a pointer handed out earlier is dead
// after the next call. Without own templates there is nothing to export and null comes back.
QObject* TemplatesView::openPhoneExport() {
    if (store().mine().templates.empty()) return nullptr;
    // Kept here, not by the view's engine: a parent keeps QML from collecting it.
    phoneExport_ = std::make_unique<PhoneExportModel>(model_, std::map<std::string, std::string>{}, std::string(),
                                                      std::nullopt, this);
    return phoneExport_.get();
}

// Takes any known template, from packs too. As with the phone export, the next call deletes the
// model returned here.
QObject* TemplatesView::openShare(const QString& id) {
    const auto found = anyNamed(id.toStdString());
    if (!found) return nullptr;
    // Kept here, not by the view's engine: a parent keeps QML from collecting it.
    share_ = std::make_unique<SharePopoverModel>(model_, *found, this);
    return share_.get();
}

void TemplatesView::takeProposal() {
    if (!model_.templateProposal) return;
    // Copied and cleared before the policy is asked, so a proposal that isn't allowed is dropped
    // and doesn't come back on the next look.
    Template proposal = *model_.templateProposal;
    model_.templateProposal.reset();
    if (!writes()) return;
    // An old search would otherwise keep showing hits instead of the proposal's place.
    store().setQuery("");
    TemplatesRoute route = model_.templatesRoute;
    route.templateID.reset();
    // The place is the proposal's own category if it has one, otherwise all templates.
    route.scope = proposal.category ? TemplateScope{TemplateScope::Kind::category, *proposal.category}
                                    : TemplateScope{TemplateScope::Kind::all, ""};
    setRoute(route);
    fresh_ = proposal;
    emit changed();
}

void TemplatesView::showLinkedPack() {
    const auto& link = model_.libraryLink;
    if (!link || link->shelf != LibraryLink::Shelf::templatePacks) return;
    // A copy: `link` refers to the model's own value, which is reset below.
    const std::string id = link->id;
    // A pack the store already knows is shown in its own place, and the link is used up.
    if (store().knows(id, link->templates)) {
        setScope({TemplateScope::Kind::pack, id});
        model_.libraryLink.reset();
        return;
    }
    // Templates the store doesn't know are left to the library page, so the link stays in the
    // model for it.
    if (link->templates) {
        setScope({TemplateScope::Kind::library, ""});
        return;
    }
    // No template list came with the link, so a learned pack with the same id is enough to show.
    for (const auto& pack : store().packs())
        if (pack.id == id) {
            setScope({TemplateScope::Kind::pack, id});
            model_.libraryLink.reset();
            return;
        }
    setScope({TemplateScope::Kind::library, ""});
}

void TemplatesView::confirmDeletion() {
    if (deleting_) {
        // A copy, because `deleting_` can change or be cleared while the name is still needed.
        const std::string name = *deleting_;
        store().deleteCategory(name);
        // The deleted category was the one on show, so the view goes to all templates.
        if (scope().kind == TemplateScope::Kind::category && scope().name == name) setScope({TemplateScope::Kind::all, ""});
    }
    // Closes the question and emits `changed`, whether or not there was a name.
    setDeleting(std::nullopt);
}

void TemplatesView::deleteOwn(const Template& t) {
    // The deleted template is no longer the one to mark as selected.
    if (lastOpen_ == t.id) lastOpen_.reset();
    store().deleteTemplate(t.trigger);
    emit changed();
}

void TemplatesView::appeared() {
    // Set first, as `routeMoved` acts on proposals, links and pages only while the tab is on
    // screen.
    onScreen_ = true;
    // Each time the tab comes on screen the library's catalogue is read afresh (unless a read
    // runs already): the sidebar's "What’s new", a pack page's newer version and the search's
    // library side follow it.
    auto& catalog = model_.extensions().catalog();
    if (!catalog.loading()) {
        // The catalogue may finish after this view is gone, so the callback checks before it
        // emits.
        std::weak_ptr<bool> alive = alive_;
        catalog.refresh([this, alive] {
            if (auto live = alive.lock(); live && *live) emit changed();
        });
    }
    // A proposal goes first, as it clears the routed template; then the link chooses a place, and
    // `openRouted` settles what is left.
    takeProposal();
    // Noted before, so that a route change made by `showLinkedPack` doesn't take the same link up
    // again, and after, because the link may have been cleared.
    linkSeen_ = model_.libraryLink;
    showLinkedPack();
    linkSeen_ = model_.libraryLink;
    openRouted();
    openRoutedPhoneExport();
    emit changed();
}

// ---- Following the route and the store

void TemplatesView::routeMoved() {
    // Off screen nothing is taken up; proposals and links wait in the model until `appeared` looks
    // at them.
    if (onScreen_) {
        takeProposal();
        // A library link left since the last look (it comes with its route): a learned pack's
        // place shows it. One the library page is still to show is not taken up again.
        if (model_.libraryLink != linkSeen_) {
            linkSeen_ = model_.libraryLink;
            showLinkedPack();
            linkSeen_ = model_.libraryLink;
        }
        openRoutedPhoneExport();
        openRouted();
    }
    // Refreshed on every move, so a page opened or closed by the route isn't later taken for one
    // that lost its template.
    pageWasOpen_ = pageTemplate().has_value();
    emit changed();
}

void TemplatesView::searchFollows() {
    const QString query = QString::fromStdString(store().query());
    // Setting the same text again would count as a change and come back here through the query.
    if (searchField_.text() != query) searchField_.setText(query);
    const bool cancels = !query.isEmpty();
    // The field has a cancel action exactly while there is a query; it is asked to update only
    // when that changes, not on every letter.
    if (cancels != bool(searchField_.onCancel)) {
        if (cancels) searchField_.onCancel = [this] { store().setQuery(""); };
        else searchField_.onCancel = nullptr;
        searchField_.update();
    }
}

void TemplatesView::storeChanged() {
    // A shown category that is gone (deleted, renamed elsewhere, synced away) leaves at once.
    if (scope().kind == TemplateScope::Kind::category) {
        const auto& names = store().categories().names;
        // Compared by exact name, so a category renamed in letter case alone also leaves;
        // `keepNaming` brings the new name back when the rename was made here.
        if (std::find(names.begin(), names.end(), scope().name) == names.end()) setScope({TemplateScope::Kind::all, ""});
    }
    // A page whose template went away closes, and the route lets it go.
    bool open = pageTemplate().has_value();
    // Acts only on the change from open to closed. Off screen it is left to `appeared`, which
    // calls `openRouted` anyway.
    if (pageWasOpen_ && !open && onScreen_) openRouted();
    pageWasOpen_ = open;
    emit changed();
}

// ---- For the views

QString TemplatesView::scopeKind() const { return QString::fromStdString(TemplatesSidebar::kindName(scope().kind)); }

QString TemplatesView::queryText() const { return QString::fromStdString(store().query()); }

void TemplatesView::setQueryText(const QString& text) { store().setQuery(text.toStdString()); }

QString TemplatesView::prefixText() const { return QString::fromStdString(model_.templatePrefix()); }

bool TemplatesView::hasOwn() const { return !store().mine().templates.empty(); }

// Counts the place, not the search; the hits of a search have `foundCount`.
QString TemplatesView::countText() const {
    std::string text = counted(shown().size());
    if (!writes()) text += " \u00B7 read-only";
    return QString::fromStdString(text);
}

QString TemplatesView::gridLabel() const { return QString::fromStdString(title() + ", " + counted(shown().size())); }

QString TemplatesView::menuLabel() const {
    if (scope().kind == TemplateScope::Kind::category) return QString::fromStdString("More for " + scope().name);
    return QStringLiteral("More");
}

// Empty while the user may write, so the view can show it whenever there is text.
QString TemplatesView::companyNote() const {
    if (writes()) return {};
    std::string who = "Your company\u2019s administrator";
    if (auto name = model_.organisation()) who = *name + "\u2019s IT";
    return QString::fromStdString(who + " turned off your own templates on this computer.");
}

QVariantList TemplatesView::found() const {
    if (!searching()) return {};
    // Built once and kept until the next `changed`, as several readers ask for it in one update.
    if (!foundKept_) {
        auto templates = listed(TemplateHome::yours()).templates;
        // Cuts the cards, not the count: `foundCount` and `foundMore` still go by the full list.
        if (templates.size() > foundShown) templates.resize(foundShown);
        foundKept_ = cardsOf(templates);
    }
    return *foundKept_;
}

// Groups the pack hits among the cards of `found` by pack, so its limit holds here too; a pack
// whose hits all lie past the limit gets no section.
QVariantList TemplatesView::foundPacks() const {
    QVariantList sections;
    if (!searching()) return sections;
    // The cards `found` builds, by pack: the own hits come first and are not among them.
    std::set<std::string> built;
    for (const auto& card : found()) built.insert(card.toMap().value("id").toString().toStdString());
    std::set<std::string> teamIDs;
    for (const auto& pack : store().team()) teamIDs.insert(pack.id);
    const auto words = SearchText::words(store().query(), false);
    for (const auto& pack : packsShown()) {
        std::vector<Template> hits;
        // Both tests are needed: `built` also holds the ids of own hits, and a pack's template
        // sharing such an id must still match by its own words.
        for (const auto& t : pack.templates)
            if (built.count(t.id) && store().matches(t, words)) hits.push_back(t);
        if (hits.empty()) continue;
        const bool team = teamIDs.count(pack.id) > 0;
        sections << QVariantMap{{"id", QString::fromStdString(pack.id)},
                                {"team", team},
                                {"company", QString::fromStdString(companyName())},
                                {"title", QString::fromStdString(team ? companyName() + " \u00B7 " + pack.name : pack.name)},
                                {"cards", cardsOf(hits)}};
    }
    return sections;
}

QString TemplatesView::foundCount() const {
    if (!searching()) return {};
    return QString::fromStdString(counted(listed(TemplateHome::yours()).templates.size()));
}

// With a limit of 50, for example, 53 hits would read "and 3 more"; 50 or fewer give no text.
QString TemplatesView::foundMore() const {
    if (!searching()) return {};
    const std::size_t all = listed(TemplateHome::yours()).templates.size();
    if (all <= foundShown) return {};
    return QString::fromStdString("and " + std::to_string(all - foundShown) + " more: type more of the name to find them.");
}

QString TemplatesView::foundTitle() const {
    if (!searching()) return {};
    return QString::fromUtf8("\u201C") + QString::fromStdString(trimmedHorizontal(store().query())) + QString::fromUtf8("\u201D");
}

int TemplatesView::libraryHitCount() const {
    if (!searching()) return 0;
    // Templates of learned packs are already among the hits from the store, so the catalogue's
    // copies of them aren't counted twice.
    std::set<std::string> learned;
    for (const auto& pack : store().packs())
        for (const auto& t : pack.templates) learned.insert(t.id);
    int hits = 0;
    for (const auto& item : model_.extensions().catalog().templates(SearchText::words(store().query(), false)))
        if (!learned.count(item.templ.id)) ++hits;
    return hits;
}

// A reload counts as looking only while nothing is held yet; with templates at hand the hits are
// already there and no wait is shown.
bool TemplatesView::libraryLooking() const {
    const auto& catalog = model_.extensions().catalog();
    return catalog.previewingAll() || (catalog.loading() && catalog.templates().empty());
}

// A failed read doesn't matter as long as templates from an earlier one can be searched.
bool TemplatesView::libraryUnreachable() const {
    const auto& catalog = model_.extensions().catalog();
    return catalog.failed() && catalog.templates().empty();
}

QString TemplatesView::foundTotal(int libraryHits, bool looking) const {
    if (!searching()) return {};
    // Held at 0, as a negative number turned into an unsigned one would be huge. 3 hits here and 2
    // from the library give "5 found".
    const std::size_t total = listed(TemplateHome::yours()).templates.size() + std::size_t(std::max(0, libraryHits));
    if (total > 0) return QString::number(qulonglong(total)) + QStringLiteral(" found");
    return looking ? QString::fromUtf8("looking\u2026") : QStringLiteral("nothing found");
}

QString TemplatesView::nothingFound(int libraryHits, bool looking, bool unreachable) const {
    // Silent while anything was found or may still turn up; the two sentences below are for a
    // search that has ended with nothing.
    if (!searching() || looking || libraryHits > 0 || !listed(TemplateHome::yours()).templates.empty()) return {};
    if (unreachable)
        return QString::fromUtf8("No template of yours has those words. The library couldn\u2019t be reached, so it wasn\u2019t searched.");
    return QStringLiteral("No template has those words in its shortcut, title, category or text.");
}

// Three states: still looking, with a spinner; finished with packs that couldn't be read, with a
// retry; otherwise no text at all.
QVariantMap TemplatesView::libraryFooter(bool looking) const {
    if (!searching()) return {{"text", QString()}, {"spinner", false}, {"retry", false}};
    if (looking) return {{"text", QString::fromUtf8("Looking through the library\u2026")}, {"spinner", true}, {"retry", false}};
    const auto& catalog = model_.extensions().catalog();
    const int unread = catalog.unreadPacks();
    if (unread < 1) return {{"text", QString()}, {"spinner", false}, {"retry", false}};
    return {{"text", QString::fromStdString(LibraryShelfView::unread(unread, static_cast<int>(catalog.templates().size())))},
            {"spinner", false},
            {"retry", true}};
}

// Emits at once, so the view can show that the search is running, and once more when the catalogue
// is done.
void TemplatesView::searchLibraryAgain() {
    std::weak_ptr<bool> alive = alive_;
    model_.extensions().catalog().readForSearch([this, alive] {
        if (auto live = alive.lock(); live && *live) emit changed();
    });
    emit changed();
}

// Reads the packs' templates again for the footer's retry, with the same two signals.
void TemplatesView::readLibraryPacksAgain() {
    std::weak_ptr<bool> alive = alive_;
    model_.extensions().catalog().previewAllTemplates([this, alive] {
        if (auto live = alive.lock(); live && *live) emit changed();
    });
    emit changed();
}

QString TemplatesView::libraryMore(int libraryHits) const {
    if (!searching() || libraryHits <= libraryShown) return {};
    return QString::fromStdString("and " + std::to_string(libraryHits - libraryShown) +
                                  " more: type more of the name to find them.");
}

// The pack of the current place, team or learned. The pointer leads into the store's list and
// holds only until the store changes, so callers use it at once. Null for every other place and
// for a pack that has gone.
const TemplatePack* TemplatesView::placePack() const {
    const std::vector<TemplatePack>* packs = nullptr;
    if (scope().kind == TemplateScope::Kind::team) packs = &store().team();
    else if (scope().kind == TemplateScope::Kind::pack) packs = &store().packs();
    if (!packs) return nullptr;
    for (const auto& pack : *packs)
        if (pack.id == scope().name) return &pack;
    return nullptr;
}

QString TemplatesView::packTitle() const {
    const TemplatePack* pack = placePack();
    return pack ? QString::fromStdString(pack->name) : QString();
}

// Example: 20 templates and 5 untaught read "20 of 25 templates"; without a number, "20
// templates".
std::string TemplatesView::count(std::size_t n, std::optional<int64_t> untaught) {
    if (!untaught) return counted(n);
    return std::to_string(n) + " of " + std::to_string(int64_t(n) + *untaught) + " templates";
}

QString TemplatesView::packCount() const {
    const TemplatePack* pack = placePack();
    if (!pack) return {};
    const std::size_t n = pack->templates.size();
    if (scope().kind == TemplateScope::Kind::team) return QString::fromStdString(counted(n) + " \u00B7 read-only");
    std::optional<int64_t> untaught;
    const auto whole = store().partial().find(pack->id);
    // The store's number is for the whole pack. If it isn't above what is here, the pack counts as
    // complete and the plain count is shown.
    if (whole != store().partial().end() && whole->second > int64_t(n)) untaught = whole->second - int64_t(n);
    return QString::fromStdString(count(n, untaught) + " \u00B7 version " + pack->version);
}

bool TemplatesView::packFromLibrary() const {
    const TemplatePack* pack = placePack();
    if (!pack) return false;
    const auto source = store().sources().find(pack->id);
    // Either record is enough: the source noted for the pack, or its id among those from the
    // library.
    return (source != store().sources().end() && source->second == TemplateSource::library) ||
           store().fromLibrary().count(pack->id) > 0;
}

QString TemplatesView::packNote() const {
    const TemplatePack* pack = placePack();
    if (!pack) return {};
    // A learned pack is described by its own words and its author; without a description there is
    // no note, not even the author.
    if (scope().kind != TemplateScope::Kind::team) {
        if (pack->description.empty()) return {};
        return QString::fromStdString(pack->description + " By " + pack->author + ".");
    }
    const CompanyPolicy policy = store().policy();
    std::string note = pack->description.empty() ? "" : pack->description + " ";
    note += "Kept up to date by " + companyName();
    // The hint to copy appears only if the user may keep own templates and the company lets team
    // ones be copied.
    note += policy.personalTemplates && policy.copyTeamTemplates ? "; copy one to your own to change it." : ".";
    // Says which side wins when a team template and an own one share a name.
    note += policy.teamWinsClashes ? " A name you also use types the team\u2019s." : " A name you also use types yours.";
    return QString::fromStdString(note);
}

QString TemplatesView::welcomeTitle() const {
    return writes() ? QStringLiteral("No templates of your own yet") : QStringLiteral("No templates of your own");
}

// Only those who may write are told how to make templates; the others are pointed to the company's
// and the library's.
QString TemplatesView::welcomeText() const {
    const std::string prefix = model_.templatePrefix(), key = KeyCombo::inWords(model_.wordAccept().label);
    if (!writes())
        return QString::fromStdString("Type " + prefix + " and a name anywhere and press " + key +
                                      " to use the templates from your company and the library.");
    return QString::fromStdString("Give a text a short name, then type " + prefix + " and the name anywhere and press " +
                                  key + ". Group them in categories such as HR, Engineering or Prompts, or start from a "
                                  "pack in the library.");
}

QVariantList TemplatesView::cards() const {
    // Kept until the next `changed`, so anything that alters a card has to emit it or the old
    // cards stay.
    if (!cardsKept_) cardsKept_ = cardsOf(shown());
    return *cardsKept_;
}

// Asks which other pack takes the trigger from this one, given the order packs are typed in. Empty
// when none does; the user's own pack gets its own wording.
std::string TemplatesView::clashNote(const std::string& trigger, const TemplatePack& pack,
                                     const std::vector<TemplatePack>& order, const std::string& prefix) {
    const auto winner = Templates::shadow(trigger, pack, order);
    if (!winner) return {};
    if (winner->isMine()) return "Yours replaces this";
    return "Also in " + winner->name + ": pick one in the " + prefix + " list";
}

QVariantList TemplatesView::cardsOf(const std::vector<Template>& templates, const TemplatePack* from) const {
    QVariantList cards;
    const auto& usage = store().usage();
    std::set<std::string> own;
    // Gathered once, so that each card needs just a lookup and not a walk through all own
    // templates.
    for (const auto& t : store().mine().templates) own.insert(t.id);
    // Taken once for the whole list, so cards built around midnight agree on what "today" is.
    const Date now = dateNow();
    const Calendar calendar = systemCalendar();
    const QString prefix = QString::fromStdString(model_.templatePrefix());
    // A pack's cards say which pack types a trigger they share, in the order packs are typed.
    std::vector<TemplatePack> order;
    // Needed for the clash notes alone, so it is worked out only when the cards belong to a pack.
    if (from) order = Templates::ordered(store().enabledSources(), store().policy().teamWinsClashes);
    for (const auto& t : templates) {
        auto use = usage.find(t.id);
        const auto reading = TemplateReadingCache::entry(t.text);
        const std::string note = from ? clashNote(t.trigger, *from, order, model_.templatePrefix()) : std::string();
        // A card has a note or a foot, not both: the clash takes the place of the age and the
        // blanks.
        const std::string foot = note.empty() ? TemplateFoot::line(t, now, calendar) : std::string();
        const std::string label = TemplateReading::listLabel(t);
        const int64_t uses = use == usage.end() ? 0 : use->second.count;
        cards << QVariantMap{{"foot", QString::fromStdString(foot)},
                             {"note", QString::fromStdString(note)},
                             {"joins", note.empty() && reading->joins},
                             {"line", QString::fromStdString(reading->oneLine)},
                             {"spoken", cardSpoken(prefix, t.trigger, label, reading->oneLine, note.empty() ? foot : note, uses)},
                             {"id", QString::fromStdString(t.id)},
                             {"trigger", QString::fromStdString(t.trigger)},
                             {"label", QString::fromStdString(label)},
                             {"text", QString::fromStdString(t.text)},
                             {"uses", qint64(uses)},
                             {"selected", lastOpen_ == t.id},
                             {"help", QString::fromStdString(detailsHelp(t))},
                             {"category", QString::fromStdString(t.category.value_or(""))},
                             {"own", own.count(t.id) > 0},
                             {"question", QString::fromStdString(trashQuestion(t, model_.templatePrefix()))}};
    }
    return cards;
}

QString TemplatesView::cardSpoken(const QString& prefix, const std::string& trigger, const std::string& label,
                                  const std::string& line, const std::string& foot, int64_t uses) {
    // Made on first use and kept for the life of the process, as every card needs it.
    static const KitText* const kit = new KitText();
    QStringList parts{kit->triggerSpoken(prefix, QString::fromStdString(trigger))};
    // Empty parts are left out, so no doubled commas are read.
    for (const std::string* part : {&label, &line, &foot})
        if (!part->empty()) parts << QString::fromStdString(*part);
    // Zero uses say nothing, which suits `listRows`, as it passes 0 for every row.
    if (uses == 1) parts << QStringLiteral("used once");
    else if (uses > 1) parts << QStringLiteral("used %1 times").arg(uses);
    return parts.join(QStringLiteral(", "));
}

bool TemplatesView::newCard() const { return writes() && scope().kind != TemplateScope::Kind::unused; }

QVariantList TemplatesView::rows() const {
    if (rowsKept_) return *rowsKept_;
    // Fills the kept list in place through the reference; the caller gets a copy.
    QVariantList& rows = rowsKept_.emplace();
    const auto all = TemplatesSidebar::rows(store(), writes(), companyName());
    const auto& names = store().categories().names;
    // Remembers the marks now drawn, so the catalogue's next change can be compared with them.
    newsShown_ = packsWithNews();
    const std::set<std::string>& news = newsShown_;
    for (const auto& row : all) {
        // Indexed by the enum's number, as is `marks`: both must keep the order of the enums in
        // `SidebarRow`, and a new value needs a name here.
        static const char* kinds[] = {"place", "heading", "newCategory", "browse"};
        static const char* marks[] = {"none", "company", "copper", "grey"};
        rows << QVariantMap{{"kind", kinds[int(row.kind)]},
                            {"identity", QString::fromStdString(row.identity())},
                            {"id", QString::fromStdString(row.identity())},
                            {"scopeKind", QString::fromStdString(TemplatesSidebar::kindName(row.scope.kind))},
                            {"scopeName", QString::fromStdString(row.scope.name)},
                            {"title", QString::fromStdString(row.title)},
                            {"symbol", QString::fromStdString(row.symbol)},
                            {"count", row.count ? QVariant(qint64(*row.count)) : QVariant()},
                            {"mark", marks[int(row.mark)]},
                            {"note", QString::fromStdString(row.note.value_or(""))},
                            {"news", row.kind == SidebarRow::Kind::place && row.scope.kind == TemplateScope::Kind::pack &&
                                         news.count(row.scope.name) > 0},
                            {"spoken", QString::fromStdString(row.spoken()) +
                                           (row.kind == SidebarRow::Kind::place && row.scope.kind == TemplateScope::Kind::pack &&
                                                    news.count(row.scope.name)
                                                ? QString::fromUtf8(", what\u2019s new")
                                                : QString())},
                            {"first", row.kind == SidebarRow::Kind::place && !names.empty() && names.front() == row.scope.name},
                            {"last", row.kind == SidebarRow::Kind::place && !names.empty() && names.back() == row.scope.name},
                            {"naming", naming_ && row.kind == SidebarRow::Kind::place &&
                                           row.scope.kind == TemplateScope::Kind::category && naming_->renaming == row.scope.name},
                            {"chosen", row.kind == SidebarRow::Kind::place ? row.scope == scope()
                                       : row.kind == SidebarRow::Kind::browse
                                           ? scope().kind == TemplateScope::Kind::library
                                           : false}};
    }
    return rows;
}

// Ids of the learned packs for which the catalogue has something newer.
std::set<std::string> TemplatesView::packsWithNews() const {
    std::set<std::string> news;
    for (const auto& pack : store().packs())
        if (model_.extensions().catalog().newer(pack)) news.insert(pack.id);
    return news;
}

QVariantMap TemplatesView::page() const {
    auto shownPage = pageTemplate();
    if (!shownPage) return {};
    // In the order of `TemplateHome::Kind`, which indexes it.
    static const char* homes[] = {"yours", "pack", "team"};
    const Template& t = shownPage->t;
    return {{"id", QString::fromStdString(t.id)},
            {"trigger", QString::fromStdString(t.trigger)},
            {"label", QString::fromStdString(TemplateReading::listLabel(t))},
            {"text", QString::fromStdString(t.text)},
            {"when", QString::fromStdString(t.when.value_or(""))},
            {"home", homes[int(shownPage->home.kind)]},
            {"homeName", QString::fromStdString(shownPage->home.pack.name)},
            {"company", QString::fromStdString(shownPage->home.company)},
            {"eyebrow", QString::fromStdString(shownPage->home.eyebrow(t.category))},
            {"isNew", fresh_.has_value() && writes()},
            // A new template whole (its title, trigger, text and blanks), for the editor to open.
            {"fresh", fresh_ && writes() ? QString::fromStdString(fresh_->toJSON().dump()) : QString()},
            {"category", QString::fromStdString(t.category.value_or(""))},
            {"question", QString::fromStdString(trashQuestion(t, model_.templatePrefix()))}};
}

QString TemplatesView::deletingTitle() const {
    return deleting_ ? QString::fromStdString(deletionTitle(*deleting_)) : QString();
}

QString TemplatesView::deletingMessage() const {
    return deleting_ ? QString::fromStdString(deletionMessage(*deleting_)) : QString();
}

QString TemplatesView::namingText() const {
    if (!naming_) return {};
    return QString::fromStdString(naming_->renaming.value_or(""));
}

// Tested in the same order as in `CategoryNaming::commit`, so the form is named after what keeping
// it will do.
QString TemplatesView::namingKind() const {
    if (!naming_) return {};
    if (naming_->renaming) return QStringLiteral("rename");
    return naming_->moving ? QStringLiteral("move") : QStringLiteral("new");
}

// Every form gets an id of its own, even when the same category is named twice in a row.
void TemplatesView::startNewCategory() { setNaming(CategoryNaming{Template::newID(), std::nullopt, std::nullopt}); }

void TemplatesView::startRename(const QString& category) {
    setNaming(CategoryNaming{Template::newID(), category.toStdString(), std::nullopt});
}

bool TemplatesView::namingKeptOnLeaving(const QString& name) const {
    if (!naming_) return false;
    // Whether leaving the field may keep what was typed. The blank test stands by itself, so an
    // empty field is not kept whatever `problem` says of it.
    return !naming_->problem(name.toStdString(), store().mine()) && !CategoryNaming::trimmed(name.toStdString()).empty();
}

QString TemplatesView::namingNote(const QString& name) const {
    if (!naming_) return {};
    // An empty field shows no complaint, so the form doesn't open with an error.
    if (!name.isEmpty())
        if (auto problem = naming_->problem(name.toStdString(), store().mine())) return QString::fromStdString(*problem);
    if (naming_->moving && !naming_->renaming) return QStringLiteral("The template moves into it.");
    return {};
}

bool TemplatesView::keepNaming(const QString& name) {
    if (!naming_) return false;
    // A copy, as `naming_` is reset below while the old name is still needed.
    const CategoryNaming naming = *naming_;
    if (naming.problem(name.toStdString(), store().mine())) return false;
    // Taken before the rename: a shown category that changes its name stays shown.
    const bool shownRenamed = naming.renaming && scope().kind == TemplateScope::Kind::category &&
                              scope().name == *naming.renaming;
    auto kept = naming.commit(name.toStdString(), store());
    // Refused by the store: the form stays open with the name in it.
    if (!kept) return false;
    naming_.reset();
    // A new category, or one a template was moved into, is shown. A renamed one is shown only if
    // it was on show before, so renaming from elsewhere in the sidebar doesn't move the user.
    if (!naming.renaming || shownRenamed) setScope({TemplateScope::Kind::category, *kept});
    emit changed();
    return true;
}

void TemplatesView::moveCategory(const QString& name, int by) { store().moveCategory(name.toStdString(), by); }

void TemplatesView::exportCategory(const QString& name) {
    auto pack = TemplateExport::categoryPack(name.toStdString(), store());
    if (!pack) return;
    FileChoice choice;
    choice.mode = FileChoice::Mode::save;
    choice.title = QString::fromStdString(TemplateExport::panelTitle(*pack));
    choice.nameFilters = {QStringLiteral("Template packs (*.json)")};
    choice.suggestedName = QString::fromStdString(TemplateExport::fileName(name.toStdString()));
    std::weak_ptr<bool> alive = alive_;
    // The pack is copied into the callback, so the file holds the category as it was when the
    // dialog opened.
    model_.fileChooser().choose(choice, [this, alive, pack = *pack](std::optional<QString> path) {
        if (!path || alive.expired()) return;
        TemplateExport::save(pack, std::filesystem::path(path->toStdString()), store());
    });
}

void TemplatesView::unlearn(const QString& packID) {
    const std::string id = packID.toStdString();
    // Leaves the place first, so the view doesn't stand on a pack that is being removed.
    if (scope() == TemplateScope{TemplateScope::Kind::pack, id}) setScope({TemplateScope::Kind::all, ""});
    store().remove(id);
}

// Looks up by id, despite the name, and gives a copy that stays good when the store changes.
std::optional<Template> TemplatesView::ownNamed(const std::string& id) const {
    for (const auto& t : store().mine().templates)
        if (t.id == id) return t;
    return std::nullopt;
}

// The user's own come first, then team packs, then learned ones, as in `opened`.
std::optional<Template> TemplatesView::anyNamed(const std::string& id) const {
    if (auto t = ownNamed(id)) return t;
    for (const auto& pack : packsShown())
        for (const auto& t : pack.templates)
            if (t.id == id) return t;
    return std::nullopt;
}

void TemplatesView::duplicate(const QString& id) {
    auto t = ownNamed(id.toStdString());
    if (!t || !writes()) return;
    // The copy stays in the same category under a trigger the store chooses, which is how it is
    // found again below and opened.
    auto trigger = store().copy(*t, t->category, TemplateSource::mine);
    if (!trigger) return;
    for (const auto& copy : store().mine().templates)
        if (copy.trigger == *trigger) return open(copy);
}

void TemplatesView::moveTo(const QString& id, const QString& category, bool none) {
    auto t = ownNamed(id.toStdString());
    if (!t || !writes()) return;
    // `none` is a flag of its own, so "no category" isn't confused with an empty name.
    store().move(t->trigger, none ? std::nullopt : std::optional<std::string>(category.toStdString()));
}

void TemplatesView::moveToNewCategory(const QString& id) {
    auto t = ownNamed(id.toStdString());
    if (!t || !writes()) return;
    // Carries the trigger, not the id, as `CategoryNaming::commit` hands it to the store's `move`.
    // The move happens once the name is kept.
    setNaming(CategoryNaming{Template::newID(), std::nullopt, t->trigger});
}

bool TemplatesView::hasRoom() const { return store().importRoom() > 0; }

QStringList TemplatesView::categoryNames() const {
    QStringList names;
    for (const auto& name : store().categories().names) names << QString::fromStdString(name);
    return names;
}

// True when the store names a source for the copy; `copyToYours` makes the same test, so the
// button and the action agree.
bool TemplatesView::copies(const QString& id) const {
    auto t = anyNamed(id.toStdString());
    return t && store().copySource(*t).has_value();
}

void TemplatesView::copyToYours(const QString& id) {
    auto t = anyNamed(id.toStdString());
    if (!t) return;
    auto source = store().copySource(*t);
    if (!source) return;
    // The copy starts without a category, so it is then looked for among all of the user's own.
    auto trigger = store().copy(*t, std::nullopt, *source);
    if (!trigger) return;
    for (const auto& copy : store().mine().templates)
        if (copy.trigger == *trigger) {
            // One move: a route that still named the pack's template would take the pack back.
            fresh_.reset();
            TemplatesRoute route = model_.templatesRoute;
            route.scope = {TemplateScope::Kind::all, ""};
            route.templateID = copy.id;
            setRoute(route);
            openRouted();
            emit changed();
            return;
        }
}

void TemplatesView::endNaming() { setNaming(std::nullopt); }

QString TemplatesView::listTitle() const {
    auto shownPage = pageTemplate();
    return shownPage ? QString::fromStdString(listed(shownPage->home).title) : QString();
}

// Rows for the list beside the open page; none without a page. Unlike the cards, they carry no
// foot and no clash note.
QVariantList TemplatesView::listRows() const {
    QVariantList rows;
    auto shownPage = pageTemplate();
    if (!shownPage) return rows;
    const auto& usage = store().usage();
    const QString prefix = QString::fromStdString(model_.templatePrefix());
    std::set<std::string> own;
    for (const auto& t : store().mine().templates) own.insert(t.id);
    for (const auto& t : listed(shownPage->home).templates) {
        auto use = usage.find(t.id);
        const std::string label = TemplateReading::listLabel(t), line = TemplateReading::oneLine(t.text);
        rows << QVariantMap{{"id", QString::fromStdString(t.id)},
                            // Read as a card is: "Shortcut semicolon invoice, Invoice, …".
                            {"spoken", cardSpoken(prefix, t.trigger, label, line, {}, 0)},
                            {"trigger", QString::fromStdString(t.trigger)},
                            {"label", QString::fromStdString(TemplateReading::listLabel(t))},
                            {"line", QString::fromStdString(line)},
                            {"text", QString::fromStdString(t.text)},
                            {"uses", use == usage.end() ? QVariant() : QVariant(qint64(use->second.count))},
                            {"open", !fresh_ && t.id == shownPage->t.id},
                            {"own", own.count(t.id) > 0},
                            {"category", QString::fromStdString(t.category.value_or(""))},
                            {"question", QString::fromStdString(trashQuestion(t, model_.templatePrefix()))}};
    }
    return rows;
}

// A new template can be started from the list of own ones, but not from search hits, where it
// wouldn't belong; the library's own search doesn't count as one here.
bool TemplatesView::listNew() const {
    auto shownPage = pageTemplate();
    return shownPage && shownPage->home.kind == TemplateHome::Kind::yours && writes() &&
           (!querying() || scope().kind == TemplateScope::Kind::library);
}

std::string TemplatesView::versionName(const Template& t, const Calendar& calendar, const std::string& locale) {
    // Stands when the stamp can't be read or the date comes out empty, so the name never begins
    // with a bare dot.
    std::string when = "Earlier";
    if (auto date = Template::date(t.updated)) {
        std::string written = formatDate(*date, calendar, locale, DateStyle::medium, DateStyle::shortStyle);
        if (!written.empty()) when = written;
    }
    // The first 40 characters, not bytes: a cut never splits one.
    QString label = QString::fromStdString(t.label());
    auto ucs = label.toUcs4();
    if (ucs.size() > 40) label = QString::fromUcs4(ucs.constData(), 40);
    return when + " \u00B7 " + label.toStdString();
}

// Gives each word as one styled text or as pieces, with the other left empty.
// `ClampedParagraph::enough` reads this same shape, so the keys "styled", "pieces" and "text" must
// stay alike in both.
QVariantList TemplatesView::previewWords(const QString& text) {
    QVariantList words;
    static const char* kinds[] = {"text", "marked", "chip"};
    for (const auto& word : TemplateReadingCache::entry(text.toStdString())->words) {
        // A word of plain or italic text is one styled text; one with a chip, code or bold is
        // drawn piece by piece (styled text has no semibold).
        bool plain = true;
        QString styled;
        QVariantList pieces;
        for (const auto& piece : word) {
            const bool bold = piece.marks.contains(TemplateMarks::bold()) && !piece.marks.isEmpty();
            const bool italic = piece.marks.contains(TemplateMarks::italic()) && !piece.marks.isEmpty();
            const bool code = piece.marks.contains(TemplateMarks::code()) && !piece.marks.isEmpty();
            const bool link = piece.marks.contains(TemplateMarks::link()) && !piece.marks.isEmpty();
            if (piece.kind == ReadingPiece::Kind::chip || code || bold) plain = false;
            // Escaped before any marks are wrapped around it; the other way round the marks
            // themselves would show as text.
            QString escaped = QString::fromStdString(piece.text).toHtmlEscaped();
            if (link) escaped = "<u>" + escaped + "</u>";
            if (italic) escaped = "<i>" + escaped + "</i>";
            if (bold) escaped = "<b>" + escaped + "</b>";
            styled += escaped;
            pieces << QVariantMap{{"kind", kinds[int(piece.kind)]},
                                  {"text", QString::fromStdString(piece.text)},
                                  {"bold", bold},
                                  {"italic", italic},
                                  {"code", code},
                                  {"link", link},
                                  {"symbol", QString::fromStdString(piece.symbol.value_or(""))},
                                  {"aside", QString::fromStdString(piece.aside.value_or(""))}};
        }
        // One piece that can't be styled text turns the whole word into pieces, even if the rest
        // is plain.
        words << QVariantMap{{"styled", plain ? styled : QString()}, {"pieces", plain ? QVariantList() : pieces}};
    }
    return words;
}

// The full page keeps every word as pieces and doesn't use styled text, so its shape differs from
// `previewWords`: paragraphs, then words, then pieces.
QVariantList TemplatesView::pageParagraphs(const QString& text) {
    static const char* kinds[] = {"text", "marked", "chip"};
    QVariantList paragraphs;
    for (const auto& paragraph : TemplateParagraphs::paragraphs(text.toStdString())) {
        QVariantList words;
        for (const auto& word : TemplateReading::words(paragraph)) {
            QVariantList pieces;
            for (const auto& piece : word) {
                const auto has = [&](const TemplateMarks& mark) { return !piece.marks.isEmpty() && piece.marks.contains(mark); };
                pieces << QVariantMap{{"kind", kinds[int(piece.kind)]},
                                      {"text", QString::fromStdString(piece.text)},
                                      {"bold", has(TemplateMarks::bold())},
                                      {"italic", has(TemplateMarks::italic())},
                                      {"code", has(TemplateMarks::code())},
                                      {"link", has(TemplateMarks::link())},
                                      {"symbol", QString::fromStdString(piece.symbol.value_or(""))},
                                      {"aside", QString::fromStdString(piece.aside.value_or(""))}};
            }
            // Wrapped as one value: streaming a list into a list appends its elements, and the
            // borders between words would be lost. The same goes for the paragraphs below.
            words << QVariant(pieces);
        }
        paragraphs << QVariant(words);
    }
    return paragraphs;
}

QString TemplatesView::oneLine(const QString& text) { return QString::fromStdString(TemplateReading::oneLine(text.toStdString())); }

// Escaping comes before the spaces are replaced, or the inserted entity would be escaped itself.
// Three spaces become a space, a no-break space and a space, so none is folded away. Chips get the
// given colour as six hex digits, without alpha.
QString TemplatesView::oneLineText(const QString& text, const QColor& chipColour) {
    QString out;
    for (const auto& run : TemplateReading::oneLineText(text.toStdString())) {
        // Plain spaces kept as they stand: styled text would fold a run of them into one.
        QString escaped = QString::fromStdString(run.text).toHtmlEscaped().replace(QStringLiteral("  "), QStringLiteral(" &nbsp;"));
        out += run.chip ? "<font color=\"" + chipColour.name(QColor::HexRgb) + "\">" + escaped + "</font>" : escaped;
    }
    return out;
}

Calendar TemplatesView::systemCalendar() {
    Calendar calendar;
    QByteArray zone = QTimeZone::systemTimeZoneId();
    // If the system names no zone, the calendar keeps its default one.
    if (!zone.isEmpty()) calendar.timeZone = zone.toStdString();
    calendar.locale = QLocale::system().name().toStdString();
    return calendar;
}

// Earlier states of an own template. Each index is the place in the stored history, which
// `restoreVersion` uses to find the state again.
QVariantList TemplatesView::versions(const QString& id) const {
    QVariantList out;
    if (!writes() || !ownNamed(id.toStdString())) return out;
    auto history = store().readHistory();
    auto found = history.find(id.toStdString());
    if (found == history.end()) return out;
    const Calendar calendar = systemCalendar();
    const std::string locale = calendar.locale;
    for (std::size_t i = 0; i < found->second.size(); ++i)
        out << QVariantMap{{"name", QString::fromStdString(versionName(found->second[i], calendar, locale))},
                           {"index", int(i)}};
    return out;
}

bool TemplatesView::restoreVersion(const QString& id, int index) {
    if (!writes() || !ownNamed(id.toStdString()) || index < 0) return false;
    // Read afresh, since the history may have changed after the list was shown; an index past its
    // end restores nothing.
    auto history = store().readHistory();
    auto found = history.find(id.toStdString());
    if (found == history.end() || std::size_t(index) >= found->second.size()) return false;
    return store().restore(found->second[std::size_t(index)]);
}

void TemplatesView::pick(const QString& kind, const QString& name) {
    auto k = TemplatesSidebar::kindNamed(kind.toStdString());
    // An unknown kind is ignored and doesn't fall back to a default place.
    if (!k) return;
    setScope({*k, name.toStdString()});
    // The place is set first; this then closes any open page so that its cards show.
    showCards();
}

void TemplatesView::openID(const QString& id) {
    for (const auto& t : store().mine().templates)
        if (t.id == id.toStdString()) return open(t);
    for (const auto& pack : packsShown())
        for (const auto& t : pack.templates)
            if (t.id == id.toStdString()) return open(t);
}

void TemplatesView::activate(const QString& key) {
    // The key of the card for a new template is not an id, so it is tested before the lookup.
    if (key == newTemplateKey) return startNew();
    // Only templates of the place on show can be activated this way; `openID` searches everywhere.
    for (const auto& t : shown())
        if (t.id == key.toStdString()) return open(t);
}

// Searches the user's own alone, so an id from a pack deletes nothing.
void TemplatesView::deleteOwnID(const QString& id) {
    for (const auto& t : store().mine().templates)
        if (t.id == id.toStdString()) return deleteOwn(t);
}

// Only a category or Uncategorised can take a dropped template, as the other places aren't
// something a template can be filed under.
bool TemplatesView::accepts(const QString& kind) const {
    return writes() && (kind == "category" || kind == "uncategorised");
}

bool TemplatesView::dropOn(const QString& kind, const QString& name, const QString& trigger) {
    if (!accepts(kind) || trigger.isEmpty()) return false;
    // Left empty for Uncategorised, which takes the category away.
    std::optional<std::string> category;
    if (kind == "category") category = name.toStdString();
    return store().move(trigger.toStdString(), category);
}

}  // namespace moxel

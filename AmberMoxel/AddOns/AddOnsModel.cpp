#include "AddOns/AddOnsModel.h"

#include <QPointer>
#include <algorithm>
#include <QVariantMap>

#include "AddOns/AddOnsFind.h"
#include "AddOns/ExtensionTeaching.h"
#include "AddOns/ExtensionsGallery.h"
#include "AddOns/ModelSection.h"
#include "App/AppModel.h"
#include "AppState/ExtensionPages.h"
#include "ExtensionStore/ExtensionServices.h"
#include "ExtensionStore/ExtensionStore.h"
#include "Library/LibraryCatalog.h"

namespace moxel {

namespace {

QString text(const std::string& s) { return QString::fromStdString(s); }

const char* stateName(AddOns::Card::State state) {
    switch (state) {
    case AddOns::Card::State::added: return "added";
    case AddOns::Card::State::off: return "off";
    case AddOns::Card::State::add: return "add";
    }
    return "add";
}

}  // namespace

AddOnsModel::AddOnsModel(AppModel& app, QObject* parent)
    : QObject(parent), app_(app), cardList_(new CardList(this)), models_(new ModelSection(app, this)) {
    connect(&app_, &AppModel::routeChanged, this, &AddOnsModel::navigationChanged);
    // A library link that comes while the tab shows (another start handed it over) is opened as
    // it comes, not only when the tab next appears.
    connect(&app_, &AppModel::routeChanged, this, [this] {
        if (app_.tab() == MainTab::addOns && app_.libraryLink) app_.openLinkedPage();
    });
    connect(&app_, &AppModel::tabChanged, this, &AddOnsModel::navigationChanged);
    connect(&ExtensionPages::of(app_), &ExtensionPages::pageShownChanged, this, &AddOnsModel::navigationChanged);
    connect(&ExtensionPages::of(app_), &ExtensionPages::pageShownChanged, this, &AddOnsModel::shownChanged);
    connect(this, &AddOnsModel::extensionsChanged, this, &AddOnsModel::shownChanged);
    QPointer<AddOnsModel> self(this);
    observer_ = app_.extensions().observe([self] {
        if (self) self->restate();
    });
    connect(&app_, &AppModel::keysChanged, this, &AddOnsModel::restate);
    connect(&ExtensionTeaching::of(app_), &ExtensionTeaching::installingChanged, this, &AddOnsModel::restate);
    cardList_->setCards(extensionCards());
    // The search: its results follow every input; a search that starts looks through the library.
    AddOnsFind& find = AddOnsFind::of(app_);
    searching_ = find.searching();
    connect(&find, &AddOnsFind::queryChanged, this, [this] {
        const bool now = AddOnsFind::of(app_).searching();
        if (now != searching_) {
            searching_ = now;
            emit searchingChanged();
            if (now) lookThrough();
        }
    });
    connect(&find, &AddOnsFind::queryChanged, this, &AddOnsModel::resultsChanged);
    connect(&find, &AddOnsFind::kindChanged, this, &AddOnsModel::resultsChanged);
    connect(this, &AddOnsModel::extensionsChanged, this, &AddOnsModel::resultsChanged);
    connect(models_, &ModelSection::changed, this, &AddOnsModel::resultsChanged);
    connect(&app_, &AppModel::libraryChanged, this, &AddOnsModel::resultsChanged);
    connect(&app_, &AppModel::installingChanged, this, &AddOnsModel::resultsChanged);
    // The search box and the models and extensions sections are sections of the overview like
    // any other.
    addSection({"search", "AddOns/qml/AddOnsSearch.qml", "search"});
    addSection({"model", "AddOns/qml/ModelSection.qml", "side"});
    addSection({"extensions", "AddOns/qml/ExtensionsSection.qml", "main"});
}

AddOnsModel::~AddOnsModel() { app_.extensions().forget(observer_); }

void AddOnsModel::restate() {
    cardList_->setCards(extensionCards());
    emit extensionsChanged();
}

void AddOnsModel::addSection(Section section) { sections_.push_back(std::move(section)); }

QString AddOnsModel::page() const {
    if (ExtensionPages::of(app_).pageShown()) return QStringLiteral("extension");
    if (!app_.addOnsSection || app_.addOnsSection->name.empty()) return QStringLiteral("overview");
    return text(app_.addOnsSection->name);
}

QString AddOnsModel::pageShown() const { return ExtensionPages::of(app_).pageShownText(); }

QString AddOnsModel::backLabel() const {
    return app_.addOnsSection == AddOnsSection::extensions ? QStringLiteral("Extensions") : QStringLiteral("Add-ons");
}

QVariantList AddOnsModel::sections() const {
    QVariantList out;
    for (const auto& section : sections_)
        out.push_back(QVariantMap{{"name", text(section.name)},
                                  {"source", QString::fromLatin1("qrc:/ambermoxel/") + text(section.source)},
                                  {"place", text(section.place)}});
    return out;
}

std::vector<AddOns::Card> AddOnsModel::cards() const {
    auto& store = app_.extensions().store();
    auto& catalog = app_.extensions().catalog();
    const auto commands = [&store](const ExtensionPackage& package) {
        std::vector<std::string> names;
        for (const auto& entry : package.slashCommands(store.values(package))) names.push_back(entry.name);
        return names;
    };
    const auto actions = [&store](const ExtensionPackage& package) {
        return !package.selectionActions(store.values(package)).empty();
    };
    return AddOns::cards(store.installed(), store.builtIn(), store.disabled(), catalog.extensions(), catalog.uses(),
                         commands, actions, cardCount);
}

QVariantList AddOnsModel::extensionCards() const {
    std::set<std::string> listed;
    for (const auto& entry : app_.extensions().catalog().extensions()) listed.insert(entry.id);
    QVariantList out;
    for (const auto& card : cards()) {
        const char* use = card.use.kind == AddOns::Card::Use::Kind::command   ? "command"
                          : card.use.kind == AddOns::Card::Use::Kind::actions ? "actions"
                                                                              : "none";
        out.push_back(QVariantMap{{"id", text(card.id)},
                                  {"name", text(card.name)},
                                  {"summary", text(card.summary)},
                                  {"use", QString::fromLatin1(use)},
                                  {"command", text(card.use.command)},
                                  {"state", QString::fromLatin1(stateName(card.state))},
                                  {"listed", listed.count(card.id) > 0}});
    }
    return out;
}

QString AddOnsModel::addedNote() const {
    std::set<std::string> installed;
    for (const auto& package : app_.extensions().store().installed()) installed.insert(package.id);
    return text(AddOns::addedNote(installed, app_.extensions().catalog().extensions()).value_or(""));
}

bool AddOnsModel::libraryLoading() const { return app_.extensions().catalog().loading(); }
bool AddOnsModel::libraryFailed() const { return app_.extensions().catalog().failed(); }
int AddOnsModel::libraryCount() const { return int(app_.extensions().catalog().extensions().size()); }

QStringList AddOnsModel::installing() const {
    QStringList out;
    for (const auto& id : ExtensionTeaching::of(app_).installing()) out << text(id);
    return out;
}

QVariantMap AddOnsModel::shownExtension() const {
    const auto& shown = ExtensionPages::of(app_).pageShown();
    if (!shown) return {};
    for (const auto& package : app_.extensions().store().installed())
        if (package.id == *shown)
            return {{"name", text(package.name)}, {"description", text(package.description)}, {"found", true}};
    for (const auto& entry : app_.extensions().catalog().extensions())
        if (entry.id == *shown)
            return {{"name", text(entry.name)}, {"description", text(entry.description)}, {"found", true}};
    return {{"name", QString()}, {"description", QString()}, {"found", false}};
}

QObject* AddOnsModel::modelsObject() const { return models_; }

QObject* AddOnsModel::findObject() const { return &AddOnsFind::of(app_); }

bool AddOnsModel::searching() const { return AddOnsFind::of(app_).searching(); }

QVariantMap AddOnsModel::results() const {
    const AddOnsFind& find = AddOnsFind::of(app_);
    if (!find.searching()) return {};
    const AddOnsFind::Results found = find.results(app_);
    QVariantList models;
    for (const auto& m : found.models) models.push_back(models_->cardView(m));
    QVariantList tiles;
    for (const auto& item : found.extensions) {
        if (tiles.size() == searchTileCount) break;
        tiles.push_back(ExtensionsGallery::tile(app_, item));
    }
    QVariantList chips;
    for (const auto& item : found.phrasebooks)
        chips.push_back(QVariantMap{{"id", text(item.id)},
                                    {"name", text(item.name)},
                                    {"inUse", item.inUse},
                                    {"busy", app_.installing.count(item.id) > 0}});
    return {{"models", models},
            {"modelCount", int(found.models.size())},
            {"modelLegal", models_->legal(found.models)},
            {"showsModels", found.showsModels},
            {"extensions", tiles},
            {"extensionCount", int(found.extensions.size())},
            {"showsExtensions", found.showsExtensions},
            {"phrasebooks", chips},
            {"showsPhrasebooks", found.showsPhrasebooks},
            {"noMatch", text(found.noMatch)},
            {"libraryFailed", app_.extensions().catalog().failed()}};
}

void AddOnsModel::lookThrough() { AddOnsFind::lookThrough(app_.extensions().catalog()); }

void AddOnsModel::seeAllExtensions() {
    ExtensionPages::of(app_).setQuery(AddOnsFind::of(app_).trimmed());
    openSection("extensions");
}

QString AddOnsModel::selectionShortcut() const { return text(app_.selectionShortcut().display()); }

void AddOnsModel::appeared() {
    // Under a search the library's phrasebooks are read too, once its shelves are.
    LibraryCatalog* catalog = &app_.extensions().catalog();
    if (searching()) catalog->refresh([catalog] { catalog->readAllPhrasebooks(); });
    else catalog->refresh();
    app_.openLinkedPage();
}

void AddOnsModel::back() {
    if (!app_.addOnsSection) return;
    app_.addOnsSection.reset();
    emit app_.routeChanged();
}

bool AddOnsModel::openSection(const QString& name) {
    const AddOnsSection section{name.toStdString()};
    app_.show(Destination{MainTab::addOns, {}, section, {}});
    return app_.addOnsSection == section;
}

void AddOnsModel::openExtension(const QString& id) { ExtensionPages::of(app_).setPageShown(id.toStdString()); }

void AddOnsModel::closeExtension() { ExtensionPages::of(app_).setPageShown(std::nullopt); }

void AddOnsModel::add(const QString& id) { ExtensionTeaching::of(app_).teach(id.toStdString()); }
void AddOnsModel::allowOthers() { app_.extensions().store().confirmThirdParty([](bool) {}); }
void AddOnsModel::unlearn(const QString& id) { ExtensionTeaching::of(app_).unlearn(id.toStdString()); }

void AddOnsModel::tryInWrite(const QString& id, const QString& command) {
    app_.tryCommand(AddOns::tryExample(id.toStdString(), command.toStdString(), app_.extensions()));
}

void AddOnsModel::retryLibrary() { app_.extensions().catalog().refresh(); }

}  // namespace moxel

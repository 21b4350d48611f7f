#include "LibraryBrowser/LinkedPackage.h"

#include <QVariantList>

#include "AddOnWords/CapabilityLabel.h"
#include "App/AppModel.h"
#include "AppState/ExtensionPages.h"
#include "ExtensionStore/ExtensionServices.h"
#include "ExtensionStore/PhraseShelf.h"
#include "LibraryBrowser/LibraryTeaching.h"
#include "TemplateStore/TemplateStore.h"

namespace moxel {

namespace {

QString q(const std::string& text) { return QString::fromStdString(text); }

const char* nounOf(LibraryLink::Shelf shelf) {
    switch (shelf) {
    case LibraryLink::Shelf::extensions: return "extensions";
    case LibraryLink::Shelf::templatePacks: return "template packs";
    case LibraryLink::Shelf::phrasebooks: return "phrasebooks";
    }
    return "";
}

}  // namespace

LinkedPackage::LinkedPackage(AppModel& model, LibraryLink::Shelf shelf, QObject* parent)
    : QObject(parent), model_(model), shelf_(shelf) {
    connect(&model_, &AppModel::extensionsChanged, this, &LinkedPackage::touch);
    connect(&model_, &AppModel::libraryChanged, this, &LinkedPackage::touch);
    connect(&model_, &AppModel::installingChanged, this, &LinkedPackage::touch);
    connect(&model_, &AppModel::routeChanged, this, &LinkedPackage::touch);
    storeObserver_ = model_.templates().observe([this](TemplateStore::Field) { touch(); });
}

LinkedPackage::~LinkedPackage() {
    *alive_ = false;
    model_.templates().unobserve(storeObserver_);
}

const std::vector<ExtensionRegistry::Entry>& LinkedPackage::entries() const {
    const auto& catalog = model_.extensions().catalog();
    switch (shelf_) {
    case LibraryLink::Shelf::extensions: return catalog.extensions();
    case LibraryLink::Shelf::templatePacks: return catalog.templates();
    case LibraryLink::Shelf::phrasebooks: return catalog.phrases();
    }
    return catalog.extensions();
}

std::map<std::string, std::string> LinkedPackage::installed() const {
    std::map<std::string, std::string> names;
    const auto& store = model_.extensions().store();
    switch (shelf_) {
    case LibraryLink::Shelf::extensions:
        for (const auto& p : store.installed()) names.emplace(p.id, p.name);
        break;
    case LibraryLink::Shelf::templatePacks:
        for (const auto& p : model_.templates().packs()) names.emplace(p.id, p.name);
        break;
    case LibraryLink::Shelf::phrasebooks:
        for (const auto& p : store.phrasebooks()) names.emplace(p.id, p.name);
        break;
    }
    return names;
}

std::optional<LibraryLink> LinkedPackage::link() const {
    if (!model_.libraryLink || model_.libraryLink->shelf != shelf_) return std::nullopt;
    return model_.libraryLink;
}

std::optional<ExtensionRegistry::Entry> LinkedPackage::entry(const std::string& id) const {
    for (const auto& e : entries())
        if (e.id == id) return e;
    return std::nullopt;
}

LinkedPackage::State LinkedPackage::state() const {
    auto l = link();
    if (!l) return State::hidden;
    if (installed().count(l->id)) return State::alreadyThere;
    if (entry(l->id)) return State::found;
    const auto& catalog = model_.extensions().catalog();
    if (catalog.failed()) return State::notReachable;
    if (!catalog.loading() && !entries().empty()) return State::missing;
    return State::finding;
}

QVariantMap LinkedPackage::row(const ExtensionRegistry::Entry& e) const {
    const bool extension = shelf_ == LibraryLink::Shelf::extensions;
    QVariantList chips;
    for (const auto& capability : e.capabilities) {
        auto [symbol, label] = CapabilityLabel::describe(capability, model_);
        chips.append(QVariantMap{{"symbol", q(symbol)}, {"label", q(label)}});
    }
    const bool community = e.source == ExtensionRegistry::Source::community;
    const auto& store = model_.extensions().store();
    // The trailing control: being taught, the request to allow what other people made first (an
    // extension, a template pack or a phrasebook from the community's shelf alike), or Teach.
    QString control = QStringLiteral("teach");
    if (extension ? model_.installing.count(e.id) > 0 : model_.learningPacks.count(e.id) > 0)
        control = QStringLiteral("learning");
    else if (community && !store.othersAllowed())
        control = QStringLiteral("allowFirst");
    return {{"id", q(e.id)},
            {"symbol", extension ? q(e.icon.value_or("puzzlepiece.extension")) : QStringLiteral("character.book.closed")},
            {"name", q(e.name)},
            {"author", q(e.author + (community ? " \u00b7 community" : ""))},
            {"summary", q(e.description)},
            {"summaryLines", 2},
            {"chips", chips},
            {"control", control}};
}

QVariantMap LinkedPackage::view() const {
    const State s = state();
    if (s == State::hidden) return {{"shown", false}};
    const auto l = *link();
    QVariantMap view{{"shown", true}, {"label", q(std::string("From ") + linkHost)}};
    const std::string noun = nounOf(shelf_);
    const auto& store = model_.extensions().store();
    switch (s) {
    case State::hidden: break;
    case State::alreadyThere: {
        const std::string name = installed().at(l.id);
        std::string title = "Moxel knows " + name;
        if (shelf_ == LibraryLink::Shelf::phrasebooks)
            title = store.disabled().count(l.id) ? name + " is on this computer" : "Using " + name;
        else if (shelf_ == LibraryLink::Shelf::extensions && store.isBuiltIn(l.id))
            title = name + " comes with Amber Moxel";
        view["state"] = QStringLiteral("alreadyThere");
        view["symbol"] = QStringLiteral("checkmark.circle");
        view["title"] = q(title);
        break;
    }
    case State::found: {
        const auto e = *entry(l.id);
        view["state"] = QStringLiteral("found");
        if (shelf_ == LibraryLink::Shelf::phrasebooks) {
            const auto& catalog = model_.extensions().catalog();
            auto shelf = PhraseShelf::make({}, {}, {e}, {}, catalog.phrasePackages(), "");
            view["phrasebook"] = shelf.notInUse.empty() ? QString() : q(shelf.notInUse.front().id);
            break;
        }
        view["row"] = row(e);
        if (shelf_ == LibraryLink::Shelf::extensions && e.source == ExtensionRegistry::Source::community &&
            !store.othersAllowed())
            view["community"] = store.othersTurnedOff()
                                    ? QStringLiteral("Your company has turned off extensions from other people.")
                                    : QStringLiteral("Other people made it. To teach it, allow extensions from other people "
                                                     "at the head of the community\u2019s shelf, or in Settings \u203a "
                                                     "Security & Privacy.");
        break;
    }
    case State::notReachable:
        view["state"] = QStringLiteral("notReachable");
        view["symbol"] = QStringLiteral("wifi.exclamationmark");
        view["title"] = QStringLiteral("Couldn\u2019t reach the library");
        view["message"] = QStringLiteral("Check your connection, then choose Refresh in the library below.");
        break;
    case State::missing:
        view["state"] = QStringLiteral("missing");
        view["symbol"] = QStringLiteral("questionmark.circle");
        view["title"] = q("The library has none of its " + noun + " by that name");
        view["message"] = QStringLiteral("The link may be from an older page. Search the library below.");
        break;
    case State::finding:
        view["state"] = QStringLiteral("finding");
        view["title"] = QStringLiteral("Finding it in the library\u2026");
        break;
    }
    return view;
}

void LinkedPackage::open(const LibraryLink& l) {
    if (entries().empty()) {
        std::weak_ptr<bool> alive = alive_;
        auto& catalog = model_.extensions().catalog();
        if (catalog.loading()) return;  // the refresh under way tells `touch`, which loads then
        catalog.refresh([alive, this, l] {
            if (auto live = alive.lock(); !live || !*live) return;
            if (opened_ == l && onScreen_) load(l);
            touch();
        });
        return;
    }
    load(l);
}

void LinkedPackage::load(const LibraryLink& l) {
    if (installed().count(l.id)) return;
    auto e = entry(l.id);
    if (!e) return;
    auto& catalog = model_.extensions().catalog();
    switch (shelf_) {
    case LibraryLink::Shelf::extensions: catalog.loadDetails(*e); break;
    case LibraryLink::Shelf::phrasebooks: catalog.loadPhrasebook(*e); break;
    case LibraryLink::Shelf::templatePacks:
        if (!catalog.templatePreviews().count(e->id)) catalog.previewTemplates(*e);
        break;
    }
}

void LinkedPackage::touch() {
    auto l = link();
    if (onScreen_ && l) {
        const bool nowInstalled = installed().count(l->id) > 0;
        if (opened_ != l) {
            opened_ = l;
            wasInstalled_ = nowInstalled;
            open(*l);
        } else if (nowInstalled && !wasInstalled_) {
            // Taught or switched on from the group itself: the link has been answered.
            model_.libraryLink.reset();
            opened_.reset();
        } else {
            wasInstalled_ = nowInstalled;
        }
    }
    emit changed();
}

void LinkedPackage::appeared() {
    onScreen_ = true;
    opened_.reset();
    touch();
}

void LinkedPackage::disappeared() { onScreen_ = false; }

void LinkedPackage::done() {
    model_.libraryLink.reset();
    opened_.reset();
    emit changed();
}

void LinkedPackage::teach() {
    auto l = link();
    if (!l) return;
    auto e = entry(l->id);
    if (!e) return;
    std::weak_ptr<bool> alive = alive_;
    auto again = [alive, this] {
        if (auto live = alive.lock(); live && *live) touch();
    };
    if (shelf_ == LibraryLink::Shelf::extensions)
        model_.installFromLibrary(*e, true, again);
    else if (shelf_ == LibraryLink::Shelf::templatePacks)
        LibraryTeaching::teach(model_, *e, std::nullopt, true, again);
}

void LinkedPackage::openPage() {
    auto l = link();
    if (!l || !entry(l->id)) return;
    ExtensionPages::of(model_).setPageShown(l->id);
}

}  // namespace moxel

#include "AddOns/AddOnsFind.h"

#include "AddOns/ExtensionTeaching.h"
#include "AddOns/ModelSection.h"
#include "App/AppModel.h"
#include "ExtensionStore/ExtensionServices.h"
#include "ExtensionStore/ExtensionStore.h"
#include "Inference/InferenceCenter.h"
#include "Library/LibraryCatalog.h"

namespace moxel {

const char* AddOnsFind::rawValue(Kind kind) {
    switch (kind) {
    case Kind::all: return "All";
    case Kind::models: return "Models";
    case Kind::extensions: return "Extensions";
    case Kind::phrasebooks: return "Phrasebooks";
    }
    return "All";
}

std::optional<AddOnsFind::Kind> AddOnsFind::kindNamed(std::string_view raw) {
    for (Kind kind : {Kind::all, Kind::models, Kind::extensions, Kind::phrasebooks})
        if (raw == rawValue(kind)) return kind;
    return std::nullopt;
}

AddOnsFind& AddOnsFind::of(QObject& owner) {
    if (auto* find = owner.findChild<AddOnsFind*>(QString(), Qt::FindDirectChildrenOnly)) return *find;
    return *new AddOnsFind(&owner);
}

void AddOnsFind::setQuery(std::string query) {
    if (query == query_) return;
    query_ = std::move(query);
    emit queryChanged();
}

void AddOnsFind::setKind(Kind kind) {
    if (kind == kind_) return;
    kind_ = kind;
    emit kindChanged();
}

void AddOnsFind::setKindText(const QString& kind) {
    if (const auto parsed = kindNamed(kind.toStdString())) setKind(*parsed);
}

std::string AddOnsFind::trimmed() const { return QString::fromStdString(query_).trimmed().toStdString(); }

std::vector<BuiltInModel> AddOnsFind::models(std::string_view query, AppModel& app) {
    std::vector<BuiltInModel> found;
    for (const BuiltInModel& m : app.inference().catalogue())
        if (m.purpose == BuiltInModel::Purpose::writing && ExtensionShelf::matches(query, {m.name, ModelSection::tagline(m)}))
            found.push_back(m);
    return found;
}

AddOnsFind::Results AddOnsFind::results(AppModel& app) const {
    const std::string q = trimmed();
    Results out;
    out.models = models(q, app);
    const ExtensionShelf::Shelf shelf = ExtensionTeaching::shelf(app, q);
    out.extensions = ExtensionShelf::filtered(shelf, ExtensionShelf::Filter::all());
    const ExtensionStore& store = app.extensions().store();
    const LibraryCatalog& catalog = app.extensions().catalog();
    PhraseShelf::Shelf phrases = PhraseShelf::make(store.phrasebooks(), store.disabled(), catalog.phrases(),
                                                   store.fromLibrary(), catalog.phrasePackages(), q);
    out.phrasebooks = std::move(phrases.inUse);
    out.phrasebooks.insert(out.phrasebooks.end(), phrases.notInUse.begin(), phrases.notInUse.end());
    const bool all = kind_ == Kind::all;
    out.showsModels = (all || kind_ == Kind::models) && !out.models.empty();
    out.showsExtensions = (all || kind_ == Kind::extensions) && !out.extensions.empty();
    out.showsPhrasebooks = (all || kind_ == Kind::phrasebooks) && !out.phrasebooks.empty();
    if (!out.showsModels && !out.showsExtensions && !out.showsPhrasebooks) {
        if (all) out.noMatch = "Nothing in Add-ons matches \u201C" + q + "\u201D.";
        else out.noMatch = "No " + QString::fromLatin1(rawValue(kind_)).toLower().toStdString() + " match \u201C" + q + "\u201D.";
    }
    return out;
}

void AddOnsFind::lookThrough(LibraryCatalog& catalog) {
    if (!catalog.failed() && (!catalog.extensions().empty() || !catalog.phrases().empty())) {
        catalog.readAllPhrasebooks();
        return;
    }
    LibraryCatalog* shelves = &catalog;
    catalog.refresh([shelves] { shelves->readAllPhrasebooks(); });
}

}  // namespace moxel

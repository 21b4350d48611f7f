#include "LibraryBrowser/TemplateLibraryModel.h"

#include <algorithm>

#include "AddOnWords/InstallBannerWords.h"
#include "App/AppModel.h"
#include "ExtensionStore/ExtensionServices.h"
#include "LibraryBrowser/Kits.h"
#include "LibraryBrowser/LibraryTeaching.h"
#include "TemplateStore/TemplateStore.h"
#include "Templates/TemplateReading.h"
#include "Text/SearchText.h"

namespace moxel {

namespace {

QString q(const std::string& text) { return QString::fromStdString(text); }

// The domain named over a link opened from outside the program.
constexpr const char* linkDomain = "ambermoxel.app";

// A template's label as every list reads it: its title, else its first line with blanks and
// fields read by their words, never the template language as written.
QString labelOf(const Template& t) { return q(TemplateReading::listLabel(t)); }

QVariantList rowsOf(const std::vector<Template>& templates, std::size_t most) {
    QVariantList rows;
    for (std::size_t i = 0; i < templates.size() && i < most; ++i)
        rows.append(QVariantMap{{"trigger", q(templates[i].trigger)}, {"label", labelOf(templates[i])}});
    return rows;
}

}  // namespace

TemplateLibraryModel::TemplateLibraryModel(AppModel& model, QObject* parent) : QObject(parent), model_(model), state_(new LibraryState(this)) {
    connect(state_, &LibraryState::published, this, &TemplateLibraryModel::changed);
    connect(this, &TemplateLibraryModel::changed, this, &TemplateLibraryModel::followCards);
    connect(&model_, &AppModel::routeChanged, this, &TemplateLibraryModel::touch);
    connect(&model_, &AppModel::templatePrefixChanged, this, &TemplateLibraryModel::changed);
    // The catalogue read or read again: what the library offers newer may change.
    connect(&model_, &AppModel::libraryChanged, this, [this] {
        if (waitsForRead_ && !catalog().loading()) {
            waitsForRead_ = false;
            touch();
            return;
        }
        emit changed();
    });
    observer_ = store().observe([this](TemplateStore::Field) { touch(); });
}

TemplateLibraryModel::~TemplateLibraryModel() {
    *alive_ = false;
    store().unobserve(observer_);
}

LibraryCatalog& TemplateLibraryModel::catalog() const { return model_.extensions().catalog(); }
TemplateStore& TemplateLibraryModel::store() const { return model_.templates(); }

bool TemplateLibraryModel::querying() const { return LibraryShelfView::querying(store().query()); }
bool TemplateLibraryModel::readingForSearch() const { return querying() && catalog().previewingAll(); }

LibraryKey TemplateLibraryModel::key() const {
    LibraryKey key;
    key.shelf = catalog().templates();
    for (const auto& pack : store().packs()) key.installed.insert(pack.id);
    key.query = store().query();
    key.tag = state_->tag();
    if (querying()) key.lines = catalog().searchLines();
    return key;
}

// A search for the key as it stands, unless that key's search is the one already asked for.
void TemplateLibraryModel::keyMoved() {
    if (!onScreen_) return;
    auto now = key();
    if (asked_ && *asked_ == now) return;
    asked_ = now;
    state_->refresh(std::move(now));
}

void TemplateLibraryModel::touch() {
    if (onScreen_ || searchOnScreen_) {
        // Once per search: the library's packs read so that their templates can be searched (a
        // read with nothing left to do answers at once).
        const bool searching = querying();
        if (!searching) readForSearch_ = false;
        if (searching && !readForSearch_) {
            readForSearch_ = true;
            catalog().readForSearch([alive = std::weak_ptr<bool>(alive_), this] {
                if (auto live = alive.lock(); live && *live) touch();
            });
        }
        keyMoved();
        openLink();
    }
    emit changed();
}

QVariantList TemplateLibraryModel::libraryFound() const {
    QVariantList list;
    if (!querying()) return list;
    std::set<std::string> learned;
    for (const auto& pack : store().packs())
        for (const auto& t : pack.templates) learned.insert(t.id);
    for (const auto& item : catalog().templates(SearchText::words(store().query(), false))) {
        if (learned.count(item.templ.id)) continue;
        if (list.size() >= LibraryShelfView::page) break;
        list.append(QVariantMap{{"id", q(item.id())},
                                {"packID", q(item.packID)},
                                {"templateID", q(item.templ.id)},
                                {"packName", q(item.packName)},
                                {"trigger", q(item.templ.trigger)},
                                {"label", labelOf(item.templ)},
                                {"text", q(item.templ.text)},
                                {"oneLine", q(TemplateReading::oneLine(item.templ.text))}});
    }
    return list;
}

void TemplateLibraryModel::teachTemplate(const QString& packID, const QString& templateID) {
    auto e = entry(packID.toStdString());
    if (!e) return;
    std::weak_ptr<bool> alive = alive_;
    LibraryTeaching::teach(model_, *e, std::set<std::string>{templateID.toStdString()}, true, [alive, this] {
        if (auto live = alive.lock(); live && *live) touch();
    });
}

QVariantMap TemplateLibraryModel::rest(const QString& packID) const {
    const std::string id = packID.toStdString();
    const auto whole = store().partial().find(id);
    if (whole == store().partial().end()) return {};
    const auto& packs = store().packs();
    const auto pack = std::find_if(packs.begin(), packs.end(), [&](const TemplatePack& p) { return p.id == id; });
    if (pack == packs.end() || int64_t(pack->templates.size()) >= whole->second) return {};
    const int64_t more = whole->second - int64_t(pack->templates.size());
    return QVariantMap{{"name", q("the other " + std::to_string(more) + " templates in " + pack->name)},
                       {"learning", model_.learningPacks.count(id) > 0}};
}

void TemplateLibraryModel::teachRest(const QString& packID) {
    const std::string id = packID.toStdString();
    const auto& packs = store().packs();
    const auto pack = std::find_if(packs.begin(), packs.end(), [&](const TemplatePack& p) { return p.id == id; });
    if (pack == packs.end() || rest(packID).isEmpty()) return;
    std::weak_ptr<bool> alive = alive_;
    LibraryTeaching::teachRest(model_, id, pack->name, [alive, this] {
        if (auto live = alive.lock(); live && *live) touch();
    });
}

QVariantMap TemplateLibraryModel::newer(const QString& packID) const {
    const std::string id = packID.toStdString();
    const auto& packs = store().packs();
    const auto pack = std::find_if(packs.begin(), packs.end(), [&](const TemplatePack& p) { return p.id == id; });
    if (pack == packs.end()) return {};
    const auto entry = catalog().newer(*pack);
    if (!entry) return {};
    return QVariantMap{{"name", q(pack->name)}, {"version", q(entry->version)},
                       {"learning", model_.learningPacks.count(entry->id) > 0}};
}

void TemplateLibraryModel::teachNewer(const QString& packID) {
    const std::string id = packID.toStdString();
    const auto& packs = store().packs();
    const auto pack = std::find_if(packs.begin(), packs.end(), [&](const TemplatePack& p) { return p.id == id; });
    if (pack == packs.end()) return;
    const auto entry = catalog().newer(*pack);
    if (!entry) return;
    std::weak_ptr<bool> alive = alive_;
    LibraryTeaching::teachNewer(model_, *entry, [alive, this] {
        if (auto live = alive.lock(); live && *live) touch();
    });
}

void TemplateLibraryModel::dismissBanner(const QString& packID) {
    if (bannerPack().isEmpty() || bannerPack() != packID) return;
    model_.installNotice.reset();
    touch();
}

void TemplateLibraryModel::searchAppeared() {
    searchOnScreen_ = true;
    touch();
}

void TemplateLibraryModel::searchDisappeared() { searchOnScreen_ = false; }

std::optional<ExtensionRegistry::Entry> TemplateLibraryModel::entry(const std::string& id) const {
    for (const auto& e : catalog().templates())
        if (e.id == id) return e;
    return std::nullopt;
}

std::optional<ExtensionRegistry::Entry> TemplateLibraryModel::linkedEntry() const {
    const auto& link = model_.libraryLink;
    if (!link || link->shelf != LibraryLink::Shelf::templatePacks) return std::nullopt;
    return entry(link->id);
}

void TemplateLibraryModel::openLink() {
    const auto& link = model_.libraryLink;
    if (!onScreen_ || !link || link->shelf != LibraryLink::Shelf::templatePacks) return;
    const std::string id = link->id;
    std::weak_ptr<bool> alive = alive_;
    auto again = [alive, this] {
        if (auto live = alive.lock(); live && *live) touch();
    };
    if (catalog().templates().empty()) {
        if (opened_ == id || catalog().loading()) return;
        opened_ = id;
        catalog().refresh(again);
        return;
    }
    opened_ = id;
    auto found = entry(id);
    if (!found || catalog().templatePreviews().count(id) || catalog().templatePreviewLoading().count(id) ||
        catalog().previewFailed().count(id))
        return;
    catalog().previewTemplates(*found, again);
}

QString TemplateLibraryModel::countLine() const {
    std::set<std::string> installed;
    for (const auto& pack : store().packs()) installed.insert(pack.id);
    return q(LibraryShelfView::knowsLine(catalog().templates(), installed));
}

bool TemplateLibraryModel::refreshEnabled() const { return !catalog().loading(); }

LibraryShelfView::Status TemplateLibraryModel::status() const {
    LibraryShelfView::StatusFacts f;
    f.loading = catalog().loading();
    f.failed = catalog().failed();
    f.shelfEmpty = catalog().templates().empty();
    f.loaded = state_->loaded();
    f.resultsEmpty = state_->results().empty();
    f.readingForSearch = readingForSearch();
    f.typed = !store().query().empty();
    f.topic = state_->tag().has_value();
    return LibraryShelfView::status(f);
}

QVariantList TemplateLibraryModel::topics() const {
    QVariantList list;
    if (state_->tags().size() < 2) return list;
    list.append(QVariantMap{{"tag", QString()}, {"title", QStringLiteral("All")}, {"count", -1}, {"chosen", !state_->tag()}});
    for (const auto& [tag, count] : state_->tags())
        list.append(QVariantMap{{"tag", q(tag)},
                                {"title", q(LibraryShelfView::topicTitle(tag))},
                                {"count", count},
                                {"chosen", state_->tag() == tag}});
    return list;
}

QVariantMap TemplateLibraryModel::card(const ExtensionRegistry::Entry& e, bool linked) const {
    const auto& previews = catalog().templatePreviews();
    auto sample = previews.find(e.id);
    auto found = state_->found().find(e.id);
    const bool matched = found != state_->found().end() && !found->second.empty() && !linked;
    const std::vector<Template> none;
    const std::vector<Template>& shown = matched ? found->second : sample != previews.end() ? sample->second.templates : none;
    const LearnState state = packLearnState(e.id, store().packs(), model_.learningPacks);
    std::optional<std::string> phrasebook;
    if (state.kind != LearnState::Kind::knows) phrasebook = Kits::phrasebookName(e.id, model_);
    QStringList chips;
    for (const auto& c : e.capabilities) chips.append(q(c));
    const bool loading = catalog().templatePreviewLoading().count(e.id) > 0;
    return {{"id", q(e.id)},
            {"name", q(e.name)},
            {"byline", q("by " + e.author + (e.source == ExtensionRegistry::Source::community ? " \u00b7 community" : ""))},
            {"description", q(e.description)},
            {"chips", chips},
            {"phrasebook", q(phrasebook.value_or(""))},
            {"templates", rowsOf(shown, 3)},
            {"more", q(LibraryShelfView::moreLine(shown.size(), matched))},
            {"previewOffered", sample == previews.end() && !matched},
            {"previewLoading", loading},
            {"state", q(state.name())},
            {"linked", linked}};
}

void TemplateLibraryModel::followCards() {
    const QVariantList cards = makeCards();
    QStringList ids;
    for (const QVariant& card : cards) ids << card.toMap().value("id").toString();
    if (ids != cards_.ids()) {
        std::set<std::string> learned;
        for (const auto& pack : store().packs()) learned.insert(pack.id);
        if (cardsLearned_ && *cardsLearned_ != learned) emit cardsMoving();
        cardsLearned_ = std::move(learned);
    }
    cards_.setCards(cards);
}

QVariantList TemplateLibraryModel::makeCards() const {
    QVariantList list;
    const auto& link = model_.libraryLink;
    int count = 0;
    for (const auto& e : state_->results()) {
        if (count >= state_->shown()) break;
        ++count;
        if (link && link->id == e.id) continue;
        list.append(card(e, false));
    }
    return list;
}

QString TemplateLibraryModel::moreText() const {
    return q(LibraryShelfView::showMore(static_cast<int>(state_->results().size()), state_->shown()));
}

QString TemplateLibraryModel::searchText() const {
    if (readingForSearch()) return QStringLiteral("Looking through the library\u2026");
    if (canTryAgain())
        return q(LibraryShelfView::unread(catalog().unreadPacks(), static_cast<int>(catalog().templates().size())));
    return {};
}

bool TemplateLibraryModel::canTryAgain() const {
    return !readingForSearch() && querying() && catalog().unreadPacks() >= 1;
}

QVariantMap TemplateLibraryModel::link() const {
    const auto& link = model_.libraryLink;
    if (!link || link->shelf != LibraryLink::Shelf::templatePacks) return {{"shown", false}};
    QVariantMap view{{"shown", true},
                     {"heading", model_.libraryLinkFrom ? q("Goes with " + *model_.libraryLinkFrom)
                                                        : q(std::string("From ") + linkDomain)}};
    auto e = linkedEntry();
    if (!e) {
        const bool missing = !catalog().loading() && !catalog().templates().empty();
        view["kind"] = missing ? QStringLiteral("missing") : QStringLiteral("finding");
        view["text"] = missing ? QStringLiteral("The library has no template pack by that name. The link may be from an older page.")
                               : QStringLiteral("Finding it in the library\u2026");
        return view;
    }
    view["card"] = card(*e, true);
    if (!link->templates) {
        view["kind"] = QStringLiteral("card");
        return view;
    }
    QVariantMap pick{{"name", q(e->name)}};
    const auto& previews = catalog().templatePreviews();
    auto sample = previews.find(e->id);
    if (sample == previews.end()) {
        view["kind"] = QStringLiteral("pick");
        pick["reading"] = true;
        pick["byline"] = q("by " + e->author);
        view["pick"] = pick;
        return view;
    }
    const auto picked = sample->second.picked(*link->templates);
    if (picked.templates.empty()) {
        view["kind"] = QStringLiteral("none");
        view["text"] = q("None of the templates the link picked are in " + e->name + " now. The link may be from an older page.");
        return view;
    }
    std::optional<TemplatePack> known;
    for (const auto& p : store().packs())
        if (p.id == e->id) known = p;
    const auto& partial = store().partial();
    std::size_t knownCount = 0;
    for (const auto& t : picked.templates) knownCount += LinkedPicks::knows(t, known, partial) ? 1 : 0;
    const bool mixed = knownCount > 0 && knownCount < picked.templates.size();
    QVariantList rows;
    for (const auto& t : picked.templates)
        rows.append(QVariantMap{{"trigger", q(t.trigger)},
                                {"label", labelOf(t)},
                                {"known", mixed && LinkedPicks::knows(t, known, partial)}});
    const LearnState state = LinkedPicks::state(picked.templates, known, partial, model_.learningPacks.count(e->id) > 0);
    view["kind"] = QStringLiteral("pick");
    pick["reading"] = false;
    pick["byline"] = q(LinkedPicks::subtitle(picked.templates.size(), sample->second.templates.size(), e->author));
    pick["rows"] = rows;
    pick["leftOut"] = picked.missing > 0 ? q(LinkedPicks::leftOut(picked.missing, e->name)) : QString();
    pick["phrasebook"] = known ? QString() : q(Kits::phrasebookName(e->id, model_).value_or(""));
    pick["state"] = q(state.name());
    pick["knowsText"] = picked.templates.size() == 1 ? QStringLiteral("Knows this") : QStringLiteral("Knows these");
    pick["teachName"] = q(LinkedPicks::teachName(picked.templates.size(), e->name));
    view["pick"] = pick;
    return view;
}

QString TemplateLibraryModel::banner() const {
    const auto& notice = model_.installNotice;
    if (!notice || notice->shelf != LibraryLink::Shelf::templatePacks) return {};
    for (const auto& pack : store().packs())
        if (pack.id == notice->id) return q(notice->name);
    return {};
}

QString TemplateLibraryModel::bannerPack() const { return banner().isEmpty() ? QString() : q(model_.installNotice->id); }

QString TemplateLibraryModel::bannerHint() const {
    return banner().isEmpty() ? QString() : q(model_.installNotice->hint.value_or(""));
}

QString TemplateLibraryModel::bannerTitle() const {
    if (banner().isEmpty()) return {};
    const auto& notice = *model_.installNotice;
    return q(InstallBannerWords::title(notice.name, notice.updated, notice.picked, false));
}

QString TemplateLibraryModel::prefix() const { return q(model_.templatePrefix()); }

void TemplateLibraryModel::appeared() {
    onScreen_ = true;
    // A read someone else started (the Templates tab's, as it came on screen): its end is heard.
    if (catalog().loading()) waitsForRead_ = true;
    if (catalog().templates().empty() && !catalog().loading()) {
        std::weak_ptr<bool> alive = alive_;
        catalog().refresh([alive, this] {
            if (auto live = alive.lock(); live && *live) touch();
        });
    }
    touch();
}

void TemplateLibraryModel::disappeared() {
    onScreen_ = false;
    state_->cancel();
    asked_.reset();
}

void TemplateLibraryModel::chooseTopic(const QString& tag) {
    state_->setTag(tag.isEmpty() ? std::nullopt : std::optional<std::string>(tag.toStdString()));
    touch();
}

void TemplateLibraryModel::showMore() {
    state_->setShown(state_->shown() + LibraryState::page);
    emit changed();
}

void TemplateLibraryModel::refresh() {
    const bool searching = querying();
    std::weak_ptr<bool> alive = alive_;
    catalog().refresh([alive, this, searching] {
        if (auto live = alive.lock(); !live || !*live) return;
        touch();
        if (searching) tryAgain();
    });
    touch();
}

void TemplateLibraryModel::tryAgain() {
    std::weak_ptr<bool> alive = alive_;
    catalog().previewAllTemplates([alive, this] {
        if (auto live = alive.lock(); live && *live) touch();
    });
    touch();
}

void TemplateLibraryModel::preview(const QString& id) {
    auto e = entry(id.toStdString());
    if (!e || catalog().templatePreviewLoading().count(e->id)) return;
    std::weak_ptr<bool> alive = alive_;
    catalog().previewTemplates(*e, [alive, this] {
        if (auto live = alive.lock(); live && *live) touch();
    });
    touch();
}

void TemplateLibraryModel::teach(const QString& id) {
    auto e = entry(id.toStdString());
    if (!e) return;
    std::weak_ptr<bool> alive = alive_;
    LibraryTeaching::teach(model_, *e, std::nullopt, true, [alive, this] {
        if (auto live = alive.lock(); live && *live) touch();
    });
}

void TemplateLibraryModel::teachPicks() {
    auto e = linkedEntry();
    const auto& link = model_.libraryLink;
    if (!e || !link || !link->templates) return;
    auto sample = catalog().templatePreviews().find(e->id);
    if (sample == catalog().templatePreviews().end()) return;
    std::set<std::string> ids;
    for (const auto& t : sample->second.picked(*link->templates).templates) ids.insert(t.id);
    if (ids.empty()) return;
    std::weak_ptr<bool> alive = alive_;
    LibraryTeaching::teach(model_, *e, ids, true, [alive, this] {
        if (auto live = alive.lock(); live && *live) touch();
    });
}

void TemplateLibraryModel::teachFromFile() {
    std::weak_ptr<bool> alive = alive_;
    LibraryTeaching::teachFromFile(model_, [alive, this] {
        if (auto live = alive.lock(); live && *live) touch();
    });
}

void TemplateLibraryModel::done() {
    model_.libraryLink.reset();
    opened_.reset();
    touch();
}

}  // namespace moxel

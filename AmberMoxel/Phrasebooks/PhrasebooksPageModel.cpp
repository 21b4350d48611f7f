/*
 * Feeds the phrasebook pages: two searchable lists, one open phrasebook with a search of its own
 * words, and a row of chips. The getters build the shelf afresh from the store and the catalogue,
 * so the model keeps little beyond the two search texts and the open id. Changes in the app model
 * arrive through `storeChanged` or go straight to `changed`, which tells the view to read again.
 * Actions mostly look the id up on the current shelf, then hand the work to the app model, the
 * store or the catalogue.
 */
#include "Phrasebooks/PhrasebooksPageModel.h"

#include <QFontMetricsF>
#include <cmath>

#include "App/AppModel.h"
#include "AppState/ExtensionPages.h"
#include "ExtensionStore/ExtensionServices.h"
#include "Kit/CardList.h"
#include "Kit/KitText.h"
#include "Phrasebooks/PhrasebookWords.h"

namespace moxel {

namespace {

QString q(const std::string& text) { return QString::fromStdString(text); }

QStringList list(const std::vector<std::string>& texts) {
    QStringList out;
    for (const auto& t : texts) out << q(t);
    return out;
}

}  // namespace

double chipWidth(const std::string& term) {
    // Made once, on the first call, which therefore needs the Qt application to exist already. The
    // font and the 22 points of padding must match the drawn chips, since `chipSets` breaks its
    // lines by this width.
    static const QFontMetricsF metrics(KitText().systemFont(13));
    return std::ceil(metrics.horizontalAdvance(q(term))) + 22;
}

PhrasebooksPageModel::PhrasebooksPageModel(AppModel& model, QObject* parent)
    : QObject(parent), model_(model), chipList_(new CardList(this)) {
    chipList_->setCards(chips());
    // Connected before a view can connect, and Qt runs slots in the order they were connected, so
    // the chip list is already up to date when the view's own handlers run.
    connect(this, &PhrasebooksPageModel::changed, this, [this] { chipList_->setCards(chips()); });
    connect(&model_, &AppModel::extensionsChanged, this, &PhrasebooksPageModel::storeChanged);
    connect(&model_, &AppModel::libraryChanged, this, &PhrasebooksPageModel::storeChanged);
    // An install starting or ending changes only the busy marks, so there is no need to check
    // whether the open phrasebook is still there.
    connect(&model_, &AppModel::installingChanged, this, &PhrasebooksPageModel::changed);
    // The open page's steps name the accept key, so the details have to be read again as well as
    // the keys.
    connect(&model_, &AppModel::keysChanged, this, [this] {
        emit keysChanged();
        emit changed();
    });
    // A phrasebook's page asked for from elsewhere (a kit's "See its words").
    auto& pages = ExtensionPages::of(model_);
    // Acts only on a page being asked for. `setOpenID` with an empty id clears the request itself,
    // and a signal raised by that must not lead back into it.
    connect(&pages, &ExtensionPages::phrasePageChanged, this, [this, &pages] {
        if (pages.phrasePage()) setOpenID(pages.phrasePageText());
    });
    // A request made before this model existed sent its signal too early to be heard, so it is
    // picked up here. Nothing listens to this model yet, so no `changed` is needed.
    if (pages.phrasePage()) open_ = *pages.phrasePage();
}

PhrasebooksPageModel::~PhrasebooksPageModel() { *alive_ = false; }

PhraseShelf::Shelf PhrasebooksPageModel::shelf(const std::string& query) const {
    const ExtensionStore& store = model_.extensions().store();
    const LibraryCatalog& catalog = model_.extensions().catalog();
    // Sorted and filtered again on each call. A getter that needs both the searched and the whole
    // shelf pays for two, but there is no cached copy to bring up to date.
    return PhraseShelf::make(store.phrasebooks(), store.disabled(), catalog.phrases(), store.fromLibrary(),
                             catalog.phrasePackages(), query);
}

std::optional<PhraseShelf::Item> PhrasebooksPageModel::item(const std::string& id) const {
    // Looks on the whole shelf, so a phrasebook the page's search hides can still be opened,
    // switched or updated. The caller gets a copy, which outlives the shelf built here.
    PhraseShelf::Shelf all = shelf("");
    for (const auto* items : {&all.inUse, &all.notInUse})
        for (const auto& item : *items)
            if (item.id == id) return item;
    return std::nullopt;
}

void PhrasebooksPageModel::storeChanged() {
    // The open phrasebook left the shelf: back to the list.
    if (open_ && !item(*open_)) {
        open_.reset();
        find_.clear();
        // Nor is it asked for any longer: asking for it again, once it is back, opens it.
        ExtensionPages::of(model_).setPhrasePage(std::nullopt);
    }
    // Sent even when the open phrasebook stayed or none was open, as the lists and counts may have
    // changed.
    emit changed();
}

void PhrasebooksPageModel::setQuery(const QString& value) {
    std::string text = value.toStdString();
    if (text == query_) return;
    query_ = std::move(text);
    const bool now = searching();
    // Reads the catalogue's phrasebooks only when the search goes from blank to not blank: typing
    // "l" reads them, going on to "la" does not, and clearing the field and typing again does.
    if (now && !wasSearching_) readForSearch();
    wasSearching_ = now;
    emit changed();
}

bool PhrasebooksPageModel::searching() const { return PhrasebookWords::searching(query_); }

// An id that is not on the shelf reads as no open phrasebook, in step with `detail`, which is then
// empty.
QString PhrasebooksPageModel::openID() const { return open_ && item(*open_) ? q(*open_) : QString(); }

void PhrasebooksPageModel::setOpenID(const QString& id) {
    // Opening a phrasebook or going back clears the search of its words.
    find_.clear();
    if (id.isEmpty()) {
        open_.reset();
        // Back to the lists: the page asked for from elsewhere is not opened again.
        ExtensionPages::of(model_).setPhrasePage(std::nullopt);
    } else
        open_ = id.toStdString();
    emit changed();
}

void PhrasebooksPageModel::setFind(const QString& value) {
    std::string text = value.toStdString();
    if (text == find_) return;
    find_ = std::move(text);
    emit changed();
}

QVariantMap PhrasebooksPageModel::card(const PhraseShelf::Item& item, int index) const {
    const LibraryCatalog& catalog = model_.extensions().catalog();
    QVariantMap m;
    m["id"] = q(item.id);
    m["name"] = q(item.name);
    m["summary"] = q(item.summary);
    m["inUse"] = item.inUse;
    m["busy"] = model_.installing.count(item.id) > 0;
    // Keeps words not read yet apart from a phrasebook without words, since `terms` is an empty
    // list for both.
    m["read"] = item.terms.has_value();
    // Words already at hand win over a failed read. Only an item with a catalogue entry can be
    // marked as failed, because the failures are looked up by the entry's id.
    m["failed"] = !item.terms && item.entry && catalog.phraseFailed().count(item.entry->id) > 0;
    m["terms"] = item.terms ? list(*item.terms) : QStringList();
    m["termCount"] = item.terms ? q(PhrasebookWords::terms(item.terms->size())) : QString();
    // The empty text stands for no update.
    m["update"] = item.update ? q(item.update->version) : QString();
    m["index"] = index;
    return m;
}

QVariantMap PhrasebooksPageModel::cardOf(const QString& id) const {
    const auto found = item(id.toStdString());
    return found ? card(*found, 0) : QVariantMap();
}

QVariantList PhrasebooksPageModel::cards(const std::vector<PhraseShelf::Item>& items) const {
    QVariantList out;
    // Numbers restart at 0 in each list, and follow the order left after the search.
    int index = 0;
    for (const auto& item : items) out << card(item, index++);
    return out;
}

QVariantList PhrasebooksPageModel::inUse() const { return cards(shelf(query_).inUse); }
QVariantList PhrasebooksPageModel::notInUse() const { return cards(shelf(query_).notInUse); }
// Counted without the search, so the headings keep their numbers while the lists shrink.
QString PhrasebooksPageModel::inUseCount() const { return q(PhrasebookWords::sectionCount(shelf("").inUse.size(), true)); }
QString PhrasebooksPageModel::notInUseCount() const {
    return q(PhrasebookWords::sectionCount(shelf("").notInUse.size(), false));
}

QString PhrasebooksPageModel::inUseQuiet() const {
    if (!shelf(query_).inUse.empty()) return {};
    // The whole shelf has some in use, so it was the search that hid them.
    if (!shelf("").inUse.empty()) return q("None of the ones in use match “" + query_ + "”.");
    return QStringLiteral("Switch one on below, or add one from a file.");
}

QString PhrasebooksPageModel::notInUseState() const {
    const LibraryCatalog& catalog = model_.extensions().catalog();
    // Judged without the search: a failed or running refresh takes over the section only when
    // there is nothing at all to list. With entries from before, the grid stays.
    const bool none = shelf("").notInUse.empty();
    if (none && catalog.failed()) return QStringLiteral("failed");
    if (none && catalog.loading()) return QStringLiteral("loading");
    if (!shelf(query_).notInUse.empty()) return QStringLiteral("grid");
    return QStringLiteral("quiet");
}

QString PhrasebooksPageModel::notInUseQuiet() const {
    const QString state = notInUseState();
    if (state == "failed") return QStringLiteral("Couldn’t reach the library. Check your connection, then choose Refresh.");
    if (state == "loading") return QStringLiteral("Finding the library’s phrasebooks…");
    if (state == "grid") return {};
    // Only the quiet state is left here. Entries on the whole shelf mean the search matched none
    // of them; no entries mean there is nothing left to switch on.
    if (!shelf("").notInUse.empty()) return q("No phrasebook here matches “" + query_ + "”.");
    return QStringLiteral("Every phrasebook is in use.");
}

QVariantList PhrasebooksPageModel::note() const {
    const ExtensionStore& store = model_.extensions().store();
    std::vector<ExtensionPackage> on;
    // Goes by the installed phrasebooks alone, leaving out those switched off; ones that are only
    // in the catalogue do not enter the note.
    for (const auto& package : store.phrasebooks())
        if (!store.disabled().count(package.id)) on.push_back(package);
    QVariantList out;
    for (const auto& run : PhrasebookWords::runs(PhrasebookWords::note(on)))
        out << QVariantMap{{"text", q(run.text)}, {"emphasised", run.emphasised}};
    return out;
}

QVariantMap PhrasebooksPageModel::detail() const {
    if (!open_) return {};
    std::optional<PhraseShelf::Item> found = item(*open_);
    if (!found) return {};
    const PhraseShelf::Item& it = *found;
    const std::string field = PhrasebookWords::field(it.domain);
    // Starts from the same map as a list card, so the page and the list agree on the shared keys.
    QVariantMap m = card(it, 0);
    m["meta"] = q(PhrasebookWords::meta(it));
    m["whatItDoes"] = q(PhrasebookWords::whatItDoes(it.domain));
    m["field"] = q(field);
    m["removable"] = it.local && !it.fromLibrary;
    m["words"] = list(PhrasebookWords::words(it, find_));
    m["count"] = q(PhrasebookWords::count(it, find_));
    // With fewer than two words, or none read yet, there is nothing worth searching.
    m["showFind"] = it.terms && it.terms->size() >= 2;
    // A phrasebook without words, or with words still unread, gets no message here, as the search
    // is not why its list is empty.
    m["noWord"] = it.terms && !it.terms->empty() && PhrasebookWords::words(it, find_).empty()
                      ? q("No word here matches “" + find_ + "”.")
                      : QString();
    // The key as the caps below name it ("Tab", not its glyph).
    const std::string key = KitText().spoken(q(model_.wordAccept().label), QStringLiteral(" ")).toStdString();
    m["steps"] = list(PhrasebookWords::trySteps(field, key));
    m["placeholder"] = q("Start a sentence about " + field + "…");
    m["tryWhenOn"] = q("Switch " + it.name + " on, then start a sentence about " + field +
                       " to see its words come up in the suggestions.");
    return m;
}

QString PhrasebooksPageModel::wordAccept() const { return q(model_.wordAccept().label); }
QString PhrasebooksPageModel::allAccept() const { return q(model_.allAccept().label); }
QObject* PhrasebooksPageModel::app() const { return &model_; }

QVariantList PhrasebooksPageModel::chipSets(const QStringList& terms, double width) const {
    std::vector<std::string> words;
    for (const auto& t : terms) words.push_back(t.toStdString());
    QVariantList out;
    // Each entry is one set of chips as a list of its own. Without the QVariant around it, the
    // set's words would not stay together as a single entry.
    for (const auto& set : PhraseShelf::sets(words, width, chipWidth)) out << QVariant(list(set));
    return out;
}

void PhrasebooksPageModel::setUse(const QString& id, bool on) {
    // An id no longer on the shelf is ignored, as when a view acts on a card that has just gone.
    if (auto found = item(id.toStdString())) model_.setUse(*found, on, true);
}

void PhrasebooksPageModel::update(const QString& id) {
    auto found = item(id.toStdString());
    if (found && found->update) model_.installFromLibrary(*found->update, true);
}

void PhrasebooksPageModel::remove(const QString& id) {
    // The id goes straight to the store. If the phrasebook leaves the shelf with it,
    // `storeChanged` closes its page.
    model_.extensions().store().remove(id.toStdString());
}

void PhrasebooksPageModel::loadWords(const QString& id) {
    // After the view that asks has been built: the catalogue's change redraws the lists.
    QMetaObject::invokeMethod(
        this,
        [this, id = id.toStdString()] {
            // Looked up when the queued call runs, not when it was asked for: by then the
            // phrasebook may be gone or its words read, and neither needs a load. Qt drops the
            // call if this model is destroyed first.
            auto found = item(id);
            if (found && !found->terms && found->entry) model_.extensions().catalog().loadPhrasebook(*found->entry);
        },
        Qt::QueuedConnection);
}

void PhrasebooksPageModel::refresh() { model_.extensions().catalog().refresh(); }

void PhrasebooksPageModel::addFromFile() { model_.installExtension(); }

void PhrasebooksPageModel::seen() {
    // For a page that comes up with a search still in its field. `setQuery` would see no change
    // from blank and read nothing, so the reading starts here; the flag is set so that the next
    // letter does not start it again.
    wasSearching_ = searching();
    if (wasSearching_) readForSearch();
}

void PhrasebooksPageModel::readForSearch() {
    LibraryCatalog& catalog = model_.extensions().catalog();
    auto readAll = [&catalog] { catalog.readAllPhrasebooks(); };
    // With a failed or empty catalogue there are no entries to read words for, so the refresh goes
    // first and the reading is handed to it. The callback holds the catalogue and not this model,
    // so the catalogue must outlive the refresh.
    if (catalog.failed() || (catalog.extensions().empty() && catalog.phrases().empty()))
        catalog.refresh(readAll);
    else
        readAll();
}

QObject* PhrasebooksPageModel::chipList() const { return chipList_; }

QVariantList PhrasebooksPageModel::chips() const {
    const ExtensionStore& store = model_.extensions().store();
    const LibraryCatalog& catalog = model_.extensions().catalog();
    // The search is left out, so the chips do not change with what is typed on the page. The
    // library's packages are left out too, as a chip shows only a name and its state. Those in use
    // come first.
    PhraseShelf::Shelf all = PhraseShelf::make(store.phrasebooks(), store.disabled(), catalog.phrases(), {}, {}, "");
    QVariantList out;
    for (const auto* items : {&all.inUse, &all.notInUse})
        for (const auto& item : *items)
            out << QVariantMap{{"id", q(item.id)},
                               {"name", q(item.name)},
                               {"inUse", item.inUse},
                               {"busy", model_.installing.count(item.id) > 0}};
    return out;
}

QString PhrasebooksPageModel::chipsQuiet() const {
    if (!chips().isEmpty()) return {};
    const LibraryCatalog& catalog = model_.extensions().catalog();
    if (catalog.failed()) return QStringLiteral("Couldn’t reach the library. Check your connection, then choose Refresh.");
    if (catalog.loading()) return QStringLiteral("Finding the library’s phrasebooks…");
    // An empty catalogue that neither failed nor is loading leaves the row without a message.
    return {};
}

// Offered only beside the failure message; chips already there stay without it even after a failed
// refresh.
bool PhrasebooksPageModel::chipsRefresh() const { return chips().isEmpty() && model_.extensions().catalog().failed(); }

QString PhrasebooksPageModel::browseTitle() const {
    const qsizetype count = chips().size();
    // The number is that of the chips, in use or not: 12 chips give "Browse all 12".
    return count > 0 ? QStringLiteral("Browse all %1").arg(count) : QStringLiteral("Browse the library");
}

void PhrasebooksPageModel::flip(const QString& id) {
    // Turns round the state on the shelf now, not the one the chip was drawn with.
    if (auto found = item(id.toStdString())) model_.setUse(*found, !found->inUse, true);
}

void PhrasebooksPageModel::browse() { model_.show(Destination{MainTab::addOns, {}, AddOnsSection::phrasebooks, {}}); }

void PhrasebooksPageModel::leave() {
    // Cleared before the page is shown, as the destination names no section.
    model_.addOnsSection.reset();
    model_.show(Destination{MainTab::addOns, {}, {}, {}});
}

}  // namespace moxel

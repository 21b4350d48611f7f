/*
 * Builds the maps that the view of one extension's page binds to, and carries out the page's
 * teach, update, unlearn and network actions. The getters look the shown id up again in the store
 * and the library's catalog on each read, and the only thing remembered between reads is whether
 * the extension was installed. An installed package goes before the library's entry for the same
 * id, which fills in when there is none. Apart from setNetwork(), the actions emit nothing
 * themselves and rely on the AppModel signals connected in the constructor. A page that only the
 * library lists needs its package downloaded before about() can describe it, which readListed()
 * starts.
 */
#include "ExtensionPage/ExtensionRail.h"

#include <QPointer>
#include <QStringList>
#include <algorithm>
#include <utility>
#include <QVariantList>

#include "App/AppModel.h"
#include "AppState/ExtensionPages.h"
#include "ExtensionPage/PackageDetails.h"
#include "ExtensionStore/Consent.h"
#include "ExtensionStore/ExtensionServices.h"
#include "ExtensionStore/ExtensionStore.h"
#include "Library/LibraryCatalog.h"

namespace moxel {

// The properties share changed() as their one notifier, so whatever data a getter comes to read
// needs its signal connected here, or the view keeps showing the old map.
ExtensionRail::ExtensionRail(AppModel& app) : app_(app) {
    connect(&ExtensionPages::of(app_), &ExtensionPages::pageShownChanged, this, &ExtensionRail::changed);
    connect(&app_, &AppModel::extensionsChanged, this, &ExtensionRail::changed);
    connect(&app_, &AppModel::keysChanged, this, &ExtensionRail::changed);
    connect(&app_, &AppModel::templatePrefixChanged, this, &ExtensionRail::changed);
    connect(&app_, &AppModel::libraryChanged, this, &ExtensionRail::changed);
    connect(&app_, &AppModel::installingChanged, this, &ExtensionRail::changed);
    // A page only the library lists describes the library's download of the package.
    connect(&ExtensionPages::of(app_), &ExtensionPages::pageShownChanged, this, [this] { readListed(true); });
    connect(&app_, &AppModel::libraryChanged, this, [this] { readListed(false); });
    // Each page starts from its own value. Without this, going from an installed extension to one
    // that is neither installed nor listed would look like an uninstall to the next closeIfGone(),
    // which would close the new page.
    connect(&ExtensionPages::of(app_), &ExtensionPages::pageShownChanged, this,
            [this] { wasInstalled_ = installed().has_value(); });
    connect(&app_, &AppModel::extensionsChanged, this, &ExtensionRail::closeIfGone);
    connect(&app_, &AppModel::libraryChanged, this, &ExtensionRail::closeIfGone);
    // The connections report later changes only, so a page that is already open when the rail is
    // made is looked at here.
    wasInstalled_ = installed().has_value();
    readListed(true);
}

// Acts on the step from installed to not installed. The exchange stores the new value before the
// test, so one removal is acted on once even though two signals lead here. For example, an
// extension removed while the library lists it keeps its page, and the stored value is now false,
// so a later library change that drops the entry leaves the page open too.
void ExtensionRail::closeIfGone() {
    const bool now = installed().has_value();
    const bool was = std::exchange(wasInstalled_, now);
    if (!was || now || listed()) return;
    ExtensionPages::of(app_).setPageShown(std::nullopt);
}

// A download that failed is tried again when the page opens again, not on every change of the
// library (the failure itself is one).
void ExtensionRail::readListed(bool again) {
    // about() describes an installed package from the store, so there is nothing to download for
    // it.
    if (installed()) return;
    const auto entry = listed();
    if (!entry) return;
    auto& catalog = app_.extensions().catalog();
    // Read already, or on its way. This runs on each change of the library, and without the test
    // each of them could start the same download again.
    if (catalog.details().count(entry->id) || catalog.detailsLoading().count(entry->id)) return;
    if (!again && catalog.detailsFailed().count(entry->id)) return;
    // The download may end after the rail is destroyed. The pointer is null by then and the
    // callback does nothing, where a captured this would dangle.
    QPointer<ExtensionRail> self(this);
    catalog.loadDetails(*entry, [self] {
        if (self) emit self->changed();
    });
}

// Serves both the installed and the downloaded case of about(). The key label, the shortcut and
// the template prefix are read at the time of the call, which is why the constructor listens for
// changes to them. A line without a quote gets empty text and hasQuote false, so the view can tell
// it from a quote that is empty.
QVariantList ExtensionRail::detailLines(const ExtensionPackage& package, bool builtIn,
                                        const std::optional<ExtensionNetworkUse>& ownUse) const {
    QVariantList lines;
    const PackageDetails::Inputs inputs{app_.wordAccept().label, app_.selectionShortcut().display(), app_.templatePrefix(),
                                        builtIn, ownUse};
    for (const auto& line : PackageDetails::lines(package, inputs))
        lines << QVariantMap{{"symbol", QString::fromStdString(line.symbol)},
                             {"names", QString::fromStdString(line.names)},
                             {"text", QString::fromStdString(line.text)},
                             {"quote", QString::fromStdString(line.quote.value_or(""))},
                             {"hasQuote", line.quote.has_value()}};
    return lines;
}

// Both forms end by saying that the extension stays off without the network. No origin is given,
// as the package is an installed one; about() gives one when it describes a library download.
std::string NetworkPermission::words(const ExtensionPackage& package, const ExtensionStore& store) {
    if (const auto use = store.ownNetworkUse(package, std::nullopt))
        return use->sentence(package.name) + " Without the network it stays off.";
    return package.name + " makes network calls from this computer, and Amber Moxel doesn\u2019t review where they go. "
                          "Without them it stays off.";
}

// A package that is turned off still counts as installed, and callers test disabled() themselves.
// A phrasebook does not count, so for its id the getters fall back to the library's entry. The
// result is a copy, so it stays valid while an action such as unlearn() changes the store's list.
std::optional<ExtensionPackage> ExtensionRail::installed() const {
    const auto& page = ExtensionPages::of(app_).pageShown();
    if (!page) return std::nullopt;
    for (const auto& package : app_.extensions().store().installed())
        if (package.id == *page && !package.isPhrasebook()) return package;
    return std::nullopt;
}

// Does not look at the store, so an installed extension can have an entry too. state() and
// closeIfGone() use that to tell whether it can be had from the library again.
std::optional<ExtensionRegistry::Entry> ExtensionRail::listed() const {
    const auto& page = ExtensionPages::of(app_).pageShown();
    if (!page) return std::nullopt;
    for (const auto& entry : app_.extensions().catalog().extensions())
        if (entry.id == *page) return entry;
    return std::nullopt;
}

// An entry with the right id but no newer version does not end the search, so a second entry for
// the same id is still considered. listed() stops at the first match and may therefore return a
// different entry.
std::optional<ExtensionRegistry::Entry> ExtensionRail::newer(const ExtensionPackage& package) const {
    for (const auto& entry : app_.extensions().catalog().extensions())
        if (entry.id == package.id && ExtensionRegistry::isUpdate(entry.version, package.version)) return entry;
    return std::nullopt;
}

std::string ExtensionRail::unlearnHelp(const std::string& name, bool fromLibrary, const std::string& place) {
    if (fromLibrary) return "Moxel forgets " + name + ". Teach it again from " + place + ".";
    return "Moxel forgets " + name + ". It came from a file, so teaching it again means choosing the file again.";
}

std::string ExtensionRail::byline(const std::string& author, const std::string& version) {
    return "   by " + author + " \u00B7 version " + version;
}

QVariantMap ExtensionRail::header() const {
    const auto package = installed();
    const auto entry = listed();
    if (!package && !entry) return {{"shown", false}};
    // False for a page that is only listed as well as for a package that is turned off.
    const bool live = package && !app_.extensions().store().disabled().contains(package->id);
    // Reading the entry without a test is sound here and on the next line: with no package, the
    // return above has made sure that there is an entry.
    const std::string symbol = package ? package->symbol() : entry->icon.value_or("puzzlepiece.extension");
    const std::string line = package ? byline(package->author, package->version) : byline(entry->author, entry->version);
    return {{"shown", true},
            {"symbol", QString::fromStdString(symbol)},
            {"live", live},
            {"byline", QString::fromStdString(line)}};
}

// A use with a choice goes first, whether or not it is also typed. With the shortcut "X" and the
// choice "Shorten" the words are "Select it, then X and Shorten".
std::string ExtensionRail::firstStep(const ExtensionUse& use, const std::string& shortcut) {
    if (use.choose) return "Select it, then " + shortcut + " and " + *use.choose;
    return use.isTyped() ? "You type, then" : "You type";
}

// Goes by the shown id alone, so the uses appear for installed and listed extensions alike, and a
// turned-off one keeps them.
QVariantMap ExtensionRail::inUse() const {
    const auto& page = ExtensionPages::of(app_).pageShown();
    if (!page) return {{"shown", false}};
    const auto& uses = app_.extensions().catalog().uses();
    const auto found = uses.find(*page);
    if (found == uses.end() || found->second.uses.empty()) return {{"shown", false}};
    const auto q = [](const std::string& text) { return QString::fromStdString(text); };
    const std::string shortcut = app_.selectionShortcut().display();
    QVariantList rows;
    for (const auto& use : found->second.uses) {
        const auto parts = use.parts();
        if (!parts) continue;  // no bracketed command: nothing to draw
        // A mark goes before a fix in the second step and in givenStyle. A marked use whose result
        // is "their" gets the style "mark" and the suggestion line naming "their"; the same use
        // without a result keeps the style "mark" but has an empty suggestion.
        const bool mark = use.mark.value_or(false);
        const bool fix = use.fix.value_or(false);
        // typedStyle takes the first that applies of choose, fix and typed, and pays no heed to
        // the mark. The key label is filled in for typed uses only and is empty for the rest.
        rows << QVariantMap{
            {"place", q(use.place)},
            {"title", q(use.title)},
            {"step1", q(firstStep(use, shortcut))},
            {"key", use.isTyped() ? q(app_.wordAccept().label) : QString()},
            {"before", q(parts->before)},
            {"typed", q(parts->typed)},
            {"typedStyle", use.choose ? "choose" : fix ? "fix" : use.isTyped() ? "chip" : "plain"},
            {"result", q(parts->result)},
            {"after", q(parts->after)},
            {"step2", mark ? "Moxel marks it, in the scratchpad" : fix ? "Moxel fixes it as you finish the word" : "Moxel writes"},
            {"givenStyle", mark ? "mark" : parts->result.empty() ? "none" : "result"},
            {"suggests", mark && !parts->result.empty() ? q("Suggests \u201C" + parts->result + "\u201D") : QString()},
            {"menubar", use.menubar ? q(*use.menubar + " in the menu bar") : QString()}};
    }
    // Uses can exist and still give no rows, when none of them has parts. The whole section is
    // then hidden, its about text included.
    if (rows.isEmpty()) return {{"shown", false}};
    return {{"shown", true}, {"about", q(found->second.about.value_or(""))}, {"uses", rows}};
}

// The forms are tried in order and the first that fits wins, so moving a branch changes what the
// page offers.
QVariantMap ExtensionRail::state() const {
    const auto& page = ExtensionPages::of(app_).pageShown();
    const auto package = installed();
    const auto entry = listed();
    if (!page || (!package && !entry)) return {{"shown", false}};
    const auto& store = app_.extensions().store();
    const std::string name = package ? package->name : entry->name;
    QVariantMap out{{"shown", true}, {"known", false}, {"update", false}, {"name", QString::fromStdString(name)}};
    // Comes before the installed test, so an extension that is on and being updated shows as
    // "learning", with known and update left false.
    if (app_.installing.count(*page)) {
        out["form"] = "learning";
    } else if (package && !store.disabled().contains(package->id)) {
        out["form"] = "known";
        out["known"] = true;
        // unlearn() only turns a built-in extension off, and a listed one keeps its page after
        // removal, so both can be taught again from here. Without either, the help says that the
        // file has to be chosen again.
        const bool fromLibrary = store.isBuiltIn(package->id) || entry.has_value();
        out["unlearnHelp"] = QString::fromStdString(unlearnHelp(name, fromLibrary, "this page"));
        // Looked up in this branch only, so a turned-off extension shows no update even when the
        // library has one.
        if (const auto update = newer(*package)) {
            out["update"] = true;
            out["version"] = QString::fromStdString(update->version);
        }
    } else if (!store.othersAllowed() &&
               (package ? store.isByOthers(package->id) : entry->source == ExtensionRegistry::Source::community)) {
        // Turning one by other people back on is teaching it too: only while their extensions are allowed.
        out["form"] = "allowFirst";
        out["hint"] = QString::fromStdString(store.othersTurnedOff() ? OthersPermission::turnedOff : OthersPermission::toTeach);
    } else {
        out["form"] = "teach";
    }
    return out;
}

// A package that does not state whether it uses the network is treated as one that does not, and
// gets no section. The grant is read from the store whether the extension is on or off.
QVariantMap ExtensionRail::permission() const {
    const auto package = installed();
    if (!package || !package->network.value_or(false)) return {{"shown", false}};
    const auto& store = app_.extensions().store();
    return {{"shown", true},
            {"granted", store.networkGrants().contains(package->id)},
            {"words", QString::fromStdString(NetworkPermission::words(*package, store))}};
}

// Repeats the test that hides the section in permission(), so a call for any other page does
// nothing.
void ExtensionRail::setNetwork(bool on) {
    const auto package = installed();
    if (!package || !package->network.value_or(false)) return;
    auto& store = app_.extensions().store();
    if (on) {
        store.confirmNetwork(*package, std::nullopt);
    } else {
        store.withdrawNetwork(package->id);
    }
    // The switch shows the stored grant, whatever was flipped.
    emit changed();
}

// Searches again when called and does not depend on what state() last reported, so it installs the
// entry listed at that moment, or nothing if none is newer any more.
void ExtensionRail::update() {
    const auto package = installed();
    if (!package) return;
    if (const auto entry = newer(*package)) app_.installFromLibrary(*entry, true);
}

void ExtensionRail::teach() {
    const auto package = installed();
    auto& store = app_.extensions().store();
    if (package) {
        // toggle() flips the state, so without this a call for an extension that is already on
        // would turn it off.
        if (!store.disabled().contains(package->id)) return;
        // The same condition gives the "allowFirst" form in state(). A call that arrives all the
        // same ends in a message, and the extension stays off.
        if (store.isByOthers(package->id) && !store.othersAllowed()) {
            app_.setErrorMessage(std::string(OthersPermission::toTeach));
            return;
        }
        store.toggle(package->id);
        return;
    }
    if (const auto entry = listed()) app_.installFromLibrary(*entry, true);
}

void ExtensionRail::unlearn() {
    const auto package = installed();
    if (!package) return;
    auto& store = app_.extensions().store();
    if (store.isBuiltIn(package->id)) {
        // Keeps a second call from turning the extension on again. A built-in one stays in the
        // installed list, so closeIfGone() does not see it as gone.
        if (!store.disabled().contains(package->id)) store.toggle(package->id);
    } else {
        store.remove(package->id);
    }
}

QVariantMap ExtensionRail::about() const {
    const auto& page = ExtensionPages::of(app_).pageShown();
    if (!page) return {{"shown", false}};
    const auto& store = app_.extensions().store();
    for (const auto& package : store.installed()) {
        // The same choice as installed() makes, so this section and the header describe the same
        // package.
        if (package.id != *page || package.isPhrasebook()) continue;
        const bool builtIn = store.isBuiltIn(package.id);
        QStringList notes;
        for (const auto& note : PackageDetails::notes(package, builtIn, store.disabled().contains(package.id),
                                                      store.networkGrants().contains(package.id)))
            notes << QString::fromStdString(note);
        QVariantList lines;
        const auto ownUse = store.ownNetworkUse(package, std::nullopt);
        // Packages without a script (phrase-only or broken ones) show no details.
        if (store.scripts().contains(package.id)) lines = detailLines(package, builtIn, ownUse);
        return {{"shown", true},
                {"notes", notes},
                {"lines", lines},
                {"details", store.scripts().contains(package.id)},
                {"closing", QString::fromStdString(PackageDetails::closing(package, ownUse))}};
    }
    // A page the library lists: no notes; the details of the library's download once it is read.
    if (const auto entry = listed()) {
        const auto& details = app_.extensions().catalog().details();
        const auto download = details.find(entry->id);
        // Until the download is read the section is shown empty, and the callback in readListed()
        // makes the view ask again. A download that turns out to be a phrasebook keeps this empty
        // form.
        if (download == details.end() || download->second.isPhrasebook())
            return {{"shown", true}, {"notes", QStringList()}, {"lines", QVariantList()}, {"details", false}, {"closing", QString()}};
        const auto& package = download->second;
        // The package is not in the store's installed list, so where it comes from is worked out
        // from the entry's source: community stays community, and any other source counts as the
        // library.
        const auto origin = entry->source == ExtensionRegistry::Source::community ? ExtensionStore::Origin::community
                                                                                  : ExtensionStore::Origin::library;
        const auto ownUse = store.ownNetworkUse(package, origin);
        return {{"shown", true},
                {"notes", QStringList()},
                {"lines", detailLines(package, store.isBuiltIn(package.id), ownUse)},
                {"details", true},
                {"closing", QString::fromStdString(PackageDetails::closing(package, ownUse))}};
    }
    return {{"shown", false}};
}

}  // namespace moxel

#include "ExtensionPage/ExtensionRail.h"

#include <QStringList>
#include <algorithm>
#include <QVariantList>

#include "App/AppModel.h"
#include "AppState/ExtensionPages.h"
#include "ExtensionPage/PackageDetails.h"
#include "ExtensionStore/ExtensionServices.h"
#include "ExtensionStore/ExtensionStore.h"
#include "Library/LibraryCatalog.h"

namespace moxel {

ExtensionRail::ExtensionRail(AppModel& app) : app_(app) {
    connect(&ExtensionPages::of(app_), &ExtensionPages::pageShownChanged, this, &ExtensionRail::changed);
    connect(&app_, &AppModel::extensionsChanged, this, &ExtensionRail::changed);
    connect(&app_, &AppModel::keysChanged, this, &ExtensionRail::changed);
    connect(&app_, &AppModel::templatePrefixChanged, this, &ExtensionRail::changed);
    connect(&app_, &AppModel::libraryChanged, this, &ExtensionRail::changed);
}

std::optional<ExtensionPackage> ExtensionRail::installed() const {
    const auto& page = ExtensionPages::of(app_).pageShown();
    if (!page) return std::nullopt;
    for (const auto& package : app_.extensions().store().installed())
        if (package.id == *page && !package.isPhrasebook()) return package;
    return std::nullopt;
}

std::string ExtensionRail::unlearnHelp(const std::string& name, bool fromLibrary, const std::string& place) {
    if (fromLibrary) return "Moxel forgets " + name + ". Teach it again from " + place + ".";
    return "Moxel forgets " + name + ". It came from a file, so teaching it again means choosing the file again.";
}

QVariantMap ExtensionRail::state() const {
    const auto package = installed();
    if (!package) return {{"shown", false}};
    auto& services = app_.extensions();
    const auto& store = services.store();
    const auto& listed = services.catalog().extensions();
    const bool fromLibrary = store.isBuiltIn(package->id) ||
                             std::any_of(listed.begin(), listed.end(), [&](const auto& entry) { return entry.id == package->id; });
    return {{"shown", true},
            {"known", !store.disabled().contains(package->id)},
            {"name", QString::fromStdString(package->name)},
            {"unlearnHelp", QString::fromStdString(unlearnHelp(package->name, fromLibrary, "this page"))}};
}

void ExtensionRail::teach() {
    const auto package = installed();
    auto& store = app_.extensions().store();
    if (package && store.disabled().contains(package->id)) store.toggle(package->id);
}

void ExtensionRail::unlearn() {
    const auto package = installed();
    if (!package) return;
    auto& store = app_.extensions().store();
    if (store.isBuiltIn(package->id)) {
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
        if (package.id != *page || package.isPhrasebook()) continue;
        const bool builtIn = store.isBuiltIn(package.id);
        QStringList notes;
        for (const auto& note : PackageDetails::notes(package, builtIn, store.disabled().contains(package.id),
                                                      store.networkGrants().contains(package.id)))
            notes << QString::fromStdString(note);
        QVariantList lines;
        const auto ownUse = store.ownNetworkUse(package, std::nullopt);
        // Packages without a script (phrase-only or broken ones) show no details.
        if (store.scripts().contains(package.id)) {
            const PackageDetails::Inputs inputs{app_.wordAccept().label, app_.selectionShortcut().display(),
                                                app_.templatePrefix(), builtIn, ownUse};
            for (const auto& line : PackageDetails::lines(package, inputs))
                lines << QVariantMap{{"symbol", QString::fromStdString(line.symbol)},
                                     {"names", QString::fromStdString(line.names)},
                                     {"text", QString::fromStdString(line.text)},
                                     {"quote", QString::fromStdString(line.quote.value_or(""))},
                                     {"hasQuote", line.quote.has_value()}};
        }
        return {{"shown", true},
                {"notes", notes},
                {"lines", lines},
                {"details", store.scripts().contains(package.id)},
                {"closing", QString::fromStdString(PackageDetails::closing(package, ownUse))}};
    }
    return {{"shown", false}};
}

}  // namespace moxel

#include "ExtensionPage/ExtensionRail.h"

#include <QStringList>
#include <QVariantList>

#include "App/AppModel.h"
#include "AppState/ExtensionPages.h"
#include "ExtensionPage/PackageDetails.h"
#include "ExtensionStore/ExtensionServices.h"
#include "ExtensionStore/ExtensionStore.h"

namespace moxel {

ExtensionRail::ExtensionRail(AppModel& app) : app_(app) {
    connect(&ExtensionPages::of(app_), &ExtensionPages::pageShownChanged, this, &ExtensionRail::changed);
    connect(&app_, &AppModel::extensionsChanged, this, &ExtensionRail::changed);
    connect(&app_, &AppModel::keysChanged, this, &ExtensionRail::changed);
    connect(&app_, &AppModel::templatePrefixChanged, this, &ExtensionRail::changed);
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

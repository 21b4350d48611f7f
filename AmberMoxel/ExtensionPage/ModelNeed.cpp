/*
 * Works out, each time it is asked, which model the shown extension names and whether that model
 * is installed, downloading or on offer. item() finds the model, and both note() and download()
 * start from it, so the offer and the download it starts concern the same model. Changes of page,
 * extensions, catalogue and downloads are all passed on as the one changed signal, after which a
 * reader fetches the note again.
 */
#include "ExtensionPage/ModelNeed.h"

#include "App/AppModel.h"
#include "AppState/ExtensionPages.h"
#include "ExtensionStore/ExtensionServices.h"
#include "ExtensionStore/ExtensionStore.h"
#include "Inference/BuiltInDownloads.h"
#include "Inference/InferenceCenter.h"
#include "Models/LegalWords.h"
#include "Models/ModelDownloads.h"
#include "Models/ModelUpdateWords.h"

namespace moxel {

ModelNeed::State ModelNeed::state(const std::string& id, bool installed, const std::optional<std::string>& downloading) {
    if (installed) return State::installed;
    // With no download running the optional is empty and never equals an id, so the offer follows.
    if (downloading == id) return State::downloading;
    return State::offer;
}

std::string ModelNeed::title(const BuiltInModel& item, bool partial) {
    return std::string(partial ? "Resume" : "Download") + " " + item.name + " (" + ModelUpdateWords::fileSize(item.bytes) +
           ")";
}

ModelNeed::ModelNeed(AppModel& app, QObject* parent) : QObject(parent), app_(app) {
    connect(&ExtensionPages::of(app_), &ExtensionPages::pageShownChanged, this, &ModelNeed::changed);
    connect(&app_, &AppModel::extensionsChanged, this, &ModelNeed::changed);
    connect(&app_.inference(), &InferenceCenter::catalogueChanged, this, &ModelNeed::changed);
    if (auto downloads = app_.inference().downloads()) {
        // Held weakly so this object does not keep the downloads alive. The observer captures
        // this, so it has to be taken off before this object goes.
        downloads_ = downloads;
        observer_ = downloads->observe([this](ModelDownloads::Field) { emit changed(); });
    }
}

ModelNeed::~ModelNeed() {
    // If the downloads are already gone the lock gives null and there is nothing left to
    // unobserve.
    if (auto downloads = downloads_.lock()) downloads->unobserve(observer_);
}

std::optional<BuiltInModel> ModelNeed::item() const {
    const auto& page = ExtensionPages::of(app_).pageShown();
    if (!page) return std::nullopt;
    for (const auto& package : app_.extensions().store().installed()) {
        if (package.id != *page || package.isPhrasebook()) continue;
        const auto named = package.toolModel();
        if (!named) return std::nullopt;
        // The inference center's own entry with the same id is preferred; the package's
        // description serves when the center knows none.
        for (const auto& known : app_.inference().builtInDownloads().knownModels())
            if (known.id == named->id) return known;
        return named;
    }
    return std::nullopt;
}

QVariantMap ModelNeed::note() const {
    const auto item = this->item();
    const auto downloads = app_.inference().downloads();
    if (!item || !downloads) return {{"shown", false}};
    const State now = state(item->id, downloads->installed().contains(item->id), downloads->downloading());
    QVariantMap note{{"shown", true}, {"name", QString::fromStdString(item->name)}};
    switch (now) {
    case State::installed: note["state"] = "installed"; break;
    case State::downloading:
        note["state"] = "downloading";
        note["progress"] = downloads->progress();
        note["bytes"] = double(item->downloadBytes());
        note["checking"] = downloads->checking();
        break;
    case State::offer:
        note["state"] = "offer";
        note["title"] = QString::fromStdString(title(*item, downloads->partial().contains(item->id)));
        note["enabled"] = !downloads->downloading().has_value();
        note["terms"] = QString::fromStdString(LegalWords::gemma(*item).value_or(""));
        note["help"] = QString::fromUtf8(help);
        break;
    }
    return note;
}

void ModelNeed::download() {
    const auto item = this->item();
    const auto downloads = app_.inference().downloads();
    // The checks are made again here because a download may have begun since the note was last
    // read.
    if (!item || !downloads || downloads->downloading() || downloads->installed().contains(item->id)) return;
    app_.inference().builtInDownloads().download(*item);
}

}  // namespace moxel

// The finder's kept index.
#include "Overview/HomeFindSource.h"

#include "App/AppModel.h"
#include "AppRecords/AppRecords.h"
#include "ExtensionStore/ExtensionServices.h"
#include "TemplateStore/TemplateStore.h"

namespace moxel {

HomeFindSource::HomeFindSource(AppModel& model, Build build) : model_(model), build_(std::move(build)) {
    if (!build_) build_ = [](AppModel& m) { return HomeFind::build(HomeFind::sourcesOf(m)); };
    templatesToken_ = model_.templates().observe([this](TemplateStore::Field field) {
        using F = TemplateStore::Field;
        // What the Templates tab searches for, and where the files sync, are no part of the index.
        if (field == F::query || field == F::searchWordsReady || field == F::importReport || field == F::inICloud ||
            field == F::cloudFolder)
            return;
        drop();
    });
    appsToken_ = model_.apps().observe([this](AppRecords::Property) { drop(); });
    extensionsToken_ = model_.extensions().observe([this] { drop(); });
}

HomeFindSource::~HomeFindSource() {
    model_.templates().unobserve(templatesToken_);
    model_.apps().stopObserving(appsToken_);
    model_.extensions().forget(extensionsToken_);
}

const HomeFind& HomeFindSource::index() {
    if (!index_) index_ = build_(model_);
    return *index_;
}

void HomeFindSource::drop() {
    // Only a built index is dropped: the change is told once per index.
    if (!index_) return;
    index_.reset();
    ++outdated_;
    if (onOutdated) onOutdated();
}

}  // namespace moxel

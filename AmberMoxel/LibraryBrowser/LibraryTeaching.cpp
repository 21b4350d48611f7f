#include "LibraryBrowser/LibraryTeaching.h"

#include <algorithm>
#include <exception>
#include <filesystem>
#include <memory>
#include <vector>

#include "App/AppModel.h"
#include "App/PackageFile.h"
#include "Dialogs/FileChooser.h"
#include "Errors/ExtensionError.h"
#include "ExtensionStore/ExtensionServices.h"
#include "TemplateStore/TemplateFiles.h"

namespace moxel::LibraryTeaching {

namespace {

std::string sentenceOf(std::exception_ptr error) {
    try {
        std::rethrow_exception(error);
    } catch (const ExtensionError& refused) {
        return refused.text();
    } catch (const std::exception&) {
    }
    return "Moxel couldn\u2019t read that template pack.";
}

TemplateStore::Part storePart(const Part& part) {
    TemplateStore::Part p;
    if (part) {
        p.kind = TemplateStore::PartKind::templates;
        p.ids.assign(part->begin(), part->end());
    }
    return p;
}

bool learn(AppModel& model, const ExtensionRegistry::Entry& entry, const TemplateStore::Part& part, bool announce,
           std::function<void()> changed) {
    if (!model.learningPacks.insert(entry.id).second) return false;
    if (changed) changed();
    AppModel* app = &model;
    // A pack from the community's shelf is a community pack; the maker's shelf gives library packs.
    const TemplateSource source =
        entry.source == ExtensionRegistry::Source::community ? TemplateSource::community : TemplateSource::library;
    model.extensions().catalog().packageData(entry, [app, entry, part, announce, changed, source](LibraryCatalog::Bytes bytes) {
        std::optional<std::string> failure;
        if (auto* data = std::get_if<std::string>(&bytes)) {
            try {
                auto learned = app->templates().install(*data, source, part);
                app->templates().noteInstalled(learned.pack.id, true);
                if (announce) {
                    InstallNotice notice;
                    notice.id = learned.pack.id;
                    notice.name = learned.pack.name;
                    notice.updated = learned.updated;
                    notice.shelf = LibraryLink::Shelf::templatePacks;
                    // A picked part of a larger pack says how many more its page teaches.
                    std::optional<int64_t> whole;
                    if (part.kind == TemplateStore::PartKind::templates)
                        if (auto it = app->templates().partial().find(learned.pack.id); it != app->templates().partial().end())
                            whole = it->second;
                    auto tip = PackageFile::packTip(learned.pack, app->templatePrefix(), app->wordAccept().label, whole);
                    notice.hint = tip.hint;
                    notice.picked = tip.picked;
                    app->installNotice = notice;
                }
            } catch (...) {
                failure = sentenceOf(std::current_exception());
            }
        } else {
            failure = sentenceOf(std::get<std::exception_ptr>(bytes));
        }
        app->learningPacks.erase(entry.id);
        if (failure) app->setErrorMessage(*failure);
        if (changed) changed();
    });
    return true;
}

}  // namespace

bool teach(AppModel& model, const ExtensionRegistry::Entry& entry, const Part& part, bool announce,
           std::function<void()> changed) {
    return learn(model, entry, storePart(part), announce, std::move(changed));
}

bool teachNewer(AppModel& model, const ExtensionRegistry::Entry& entry, std::function<void()> changed) {
    return learn(model, entry, {TemplateStore::PartKind::known, {}}, true, std::move(changed));
}

void teachRest(AppModel& model, const std::string& packID, const std::string& packName, std::function<void()> changed) {
    AppModel* app = &model;
    auto go = [app, packID, packName, changed] {
        const auto& shelf = app->extensions().catalog().templates();
        const auto entry = std::find_if(shelf.begin(), shelf.end(), [&](const auto& e) { return e.id == packID; });
        if (entry == shelf.end()) {
            app->setErrorMessage("Couldn\u2019t find " + packName + " in the library. Check your connection, then try again.");
            if (changed) changed();
            return;
        }
        teach(*app, *entry, std::nullopt, true, changed);
    };
    if (model.extensions().catalog().templates().empty()) {
        // The catalogue's callbacks go with it, and it goes with the app model.
        model.extensions().catalog().refresh(go);
        return;
    }
    go();
}

std::optional<std::string> learnFile(AppModel& model, const std::string& path) {
    // A pack file is a community pack, whoever wrote it.
    if (!model.templates().policy().communityTemplates)
        return "Your company has turned off community templates on this computer.";
    // Read as an extension or phrasebook file is, with its sentences for a file too large or
    // unreadable, and without the store's folder lock: nothing is left in the user's folder.
    const auto bytes = PackageFile::read(path, TemplateFiles::packLimit);
    if (!bytes.bytes) return bytes.error;
    if (!TemplatePack::looks(*bytes.bytes))
        return PackageFile::notATemplatePack(*bytes.bytes, std::filesystem::path(path).filename().string());
    try {
        auto learned = model.templates().install(*bytes.bytes, TemplateSource::community, {});
        model.templates().noteInstalled(learned.pack.id, false);
        InstallNotice notice{learned.pack.id, learned.pack.name, learned.updated};
        notice.hint = PackageFile::packTip(learned.pack, model.templatePrefix(), model.wordAccept().label).hint;
        notice.shelf = LibraryLink::Shelf::templatePacks;
        model.installNotice = notice;
        TemplatesRoute route;
        route.scope = {TemplateScope::Kind::pack, learned.pack.id};
        Destination destination;
        destination.tab = MainTab::templates;
        destination.templates = route;
        model.templates().setQuery("");
        model.show(destination);
    } catch (...) {
        return sentenceOf(std::current_exception());
    }
    return std::nullopt;
}

void teachFromFile(AppModel& model, std::function<void()> changed) {
    FileChoice choice;
    choice.mode = FileChoice::Mode::open;
    choice.title = QStringLiteral("Teach Moxel a Template Pack");
    choice.nameFilters = {QStringLiteral("Template packs (*.json)")};
    choice.message = QStringLiteral("Choose a pack file: one you made, or one exported or shared from Amber Moxel.");
    choice.acceptLabel = QStringLiteral("Teach");
    AppModel* app = &model;
    model.fileChooser().choose(choice, [app, changed](std::optional<QString> path) {
        if (!path || path->isEmpty()) return;
        if (auto failure = learnFile(*app, path->toStdString())) app->setErrorMessage(*failure);
        if (changed) changed();
    });
}

}  // namespace moxel::LibraryTeaching

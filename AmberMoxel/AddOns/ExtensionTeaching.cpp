#include "AddOns/ExtensionTeaching.h"

#include <QPointer>
#include <filesystem>

#include "AddOnWords/CapabilityLabel.h"
#include "App/AppModel.h"
#include "App/PackageFile.h"
#include "Dialogs/FileChooser.h"
#include "Errors/ExtensionError.h"
#include "ExtensionStore/Consent.h"
#include "ExtensionStore/ExtensionServices.h"
#include "ExtensionStore/ExtensionStore.h"
#include "Extensions/ExtensionScript.h"
#include "Platform/Perf.h"
#include "Library/LibraryCatalog.h"
#include "TemplateStore/TemplateStore.h"
#include "Templates/TemplatePack.h"

namespace moxel {

namespace {

std::string sentence(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
        return "The extension could not be installed.";
    }
}

// A file chosen as a script: named so, or not beginning as a JSON object does.
bool scriptFile(const std::string& path, const std::string& bytes) {
    if (path.ends_with(".js")) return true;
    const auto first = bytes.find_first_not_of(" \t\r\n");
    return first == std::string::npos || bytes[first] != '{';
}

// The shelf a package just installed is announced on: a phrasebook's, else the extensions'.
LibraryLink::Shelf shelfOf(const ExtensionPackage& package) {
    return package.schemaVersion == ExtensionPackage::phrasebookSchema ? LibraryLink::Shelf::phrasebooks
                                                                        : LibraryLink::Shelf::extensions;
}

// A pack's refusal as the store words it; anything else as a pack that could not be read.
std::string packSentence(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const ExtensionError& refused) {
        return refused.text();
    } catch (...) {
    }
    return "Moxel couldn\u2019t read that template pack.";
}

}  // namespace

ExtensionTeaching::ExtensionTeaching(AppModel& app) : QObject(&app), app_(app) {
    // An install started elsewhere (an extension's page) is one of ours to show too.
    connect(&app_, &AppModel::installingChanged, this, &ExtensionTeaching::installingChanged);
}

std::set<std::string> ExtensionTeaching::installing() const {
    std::set<std::string> out = installing_;
    out.insert(app_.installing.begin(), app_.installing.end());
    return out;
}

ExtensionTeaching& ExtensionTeaching::of(AppModel& app) {
    if (auto* teaching = app.findChild<ExtensionTeaching*>(QString(), Qt::FindDirectChildrenOnly)) return *teaching;
    return *new ExtensionTeaching(app);
}

ExtensionShelf::Shelf ExtensionTeaching::shelf(AppModel& app, std::string_view query) {
    auto& store = app.extensions().store();
    auto& catalog = app.extensions().catalog();
    ExtensionShelf::Inputs inputs;
    inputs.installed = store.installed();
    inputs.off = store.disabled();
    inputs.library = ExtensionShelf::Library(catalog.extensions());
    inputs.fromLibrary = store.fromLibrary();
    for (const auto& package : store.installed())
        if (store.isBuiltIn(package.id)) inputs.builtIn.insert(package.id);
    inputs.command = [&store](const ExtensionPackage& package) {
        return ExtensionShelf::command(package, store.values(package));
    };
    AppModel* model = &app;
    inputs.capability = [model](const ExtensionPackage& package) -> std::optional<std::string> {
        const auto chips = CapabilityLabel::installed(package, *model);
        if (chips.empty()) return std::nullopt;
        return chips.front().second;
    };
    inputs.libraryLine = [model](const ExtensionRegistry::Entry& entry) -> std::optional<std::string> {
        if (entry.capabilities.empty()) return std::nullopt;
        return CapabilityLabel::describe(entry.capabilities.front(), *model).second;
    };
    inputs.uses = catalog.uses();
    inputs.broken = store.unloadable();
    inputs.fromCommunity = store.fromCommunity();
    return Perf::interval("ExtensionShelf.make", [&] { return ExtensionShelf::make(inputs, query); });
}

void ExtensionTeaching::teach(const ExtensionShelf::Item& item) {
    auto& store = app_.extensions().store();
    if (item.local) {
        if (!store.disabled().count(item.id)) return;
        // Switching on one by other people is teaching it: only while their extensions are allowed.
        if (store.isByOthers(item.id) && !store.othersAllowed()) {
            app_.setErrorMessage(std::string(OthersPermission::toTeach));
            return;
        }
        store.toggle(item.id);
        return;
    }
    if (item.entry) installFromLibrary(*item.entry, true);
}

void ExtensionTeaching::teach(const std::string& id) {
    for (const auto& item : shelf(app_, "").items())
        if (item.id == id) return teach(item);
}

void ExtensionTeaching::unlearn(const ExtensionShelf::Item& item) {
    // The item may be the one a view shows, which the store's change replaces at once: what the
    // store is handed is a copy.
    const std::string id = item.id;
    auto& store = app_.extensions().store();
    if (item.builtIn) {
        if (!store.disabled().count(id)) store.toggle(id);
        return;
    }
    store.remove(id);
}

void ExtensionTeaching::unlearn(const std::string& id) {
    for (const auto& item : shelf(app_, "").items())
        if (item.id == id) return unlearn(item);
}

void ExtensionTeaching::installFromLibrary(const ExtensionRegistry::Entry& given, bool announce) {
    // The entry may belong to a view's item, which the change told below replaces at once: the
    // install works on a copy of it.
    const ExtensionRegistry::Entry entry = given;
    // Already on its way, from here or from its page.
    if (app_.installing.count(entry.id) || !installing_.insert(entry.id).second) return;
    // The app model's set too, so that the extension's page shows it being learned.
    app_.installing.insert(entry.id);
    emit app_.installingChanged();
    const std::string id = entry.id;
    const auto origin = entry.source == ExtensionRegistry::Source::community ? ExtensionStore::Origin::community
                                                                               : ExtensionStore::Origin::library;
    QPointer<ExtensionTeaching> self(this);
    auto ended = [self, id](const std::optional<std::string>& failure) {
        if (!self) return;
        self->installing_.erase(id);
        self->app_.installing.erase(id);
        if (failure) self->app_.setErrorMessage(*failure);
        emit self->app_.installingChanged();
    };
    app_.extensions().catalog().packageData(entry, [self, origin, announce, ended](LibraryCatalog::Bytes bytes) {
        if (!self) return;
        if (auto* error = std::get_if<std::exception_ptr>(&bytes)) return ended(sentence(*error));
        auto& store = self->app_.extensions().store();
        store.install(std::get<std::string>(std::move(bytes)), origin,
                      [self, origin, announce, ended](ExtensionStore::InstallResult result) {
                          if (!self) return;
                          if (auto* error = std::get_if<std::exception_ptr>(&result)) return ended(sentence(*error));
                          const auto& installed = std::get<std::optional<ExtensionStore::Installed>>(result);
                          // Declined by the user (extensions by other people): nothing learned.
                          if (installed) {
                              self->app_.extensions().store().noteInstalled(installed->package.id, origin);
                              if (announce) {
                                  self->app_.installNotice =
                                      InstallNotice{installed->package.id, installed->package.name, installed->updated};
                                  self->app_.installNotice->hint = self->hintFor(installed->package);
                                  self->app_.installNotice->shelf = shelfOf(installed->package);
                                  emit self->noticeChanged();
                              }
                          }
                          ended(std::nullopt);
                      });
    });
}

void ExtensionTeaching::teachFromFile() {
    FileChoice choice;
    choice.title = QStringLiteral("Teach from File");
    choice.nameFilters = {QStringLiteral("Extensions, phrasebooks and template packs (*.js *.json)"),
                          QStringLiteral("All files (*)")};
    QPointer<ExtensionTeaching> self(this);
    app_.fileChooser().choose(choice, [self](std::optional<QString> path) {
        if (self && path) self->installFile(path->toStdString());
    });
}

void ExtensionTeaching::installFile(const std::string& path) {
    // A file larger than any package is refused by its size and by the read itself, which takes
    // no more than a byte past the limit.
    PackageFile read = PackageFile::read(path, ExtensionPackage::byteLimit);
    if (!read.bytes) {
        app_.setErrorMessage(read.error);
        return;
    }
    std::optional<std::string> bytes = std::move(read.bytes);
    // A byte order mark an editor put before the header is no part of the script.
    if (bytes->starts_with("\xEF\xBB\xBF")) bytes->erase(0, 3);
    // A template pack chosen here is learned as a template pack, before anything reads it as an
    // extension.
    if (TemplatePack::looks(*bytes)) return learnPack(*bytes);
    // A file that is no JSON package is read as a script: refused by what a script lacks, never
    // as JSON that doesn't parse.
    if (!ExtensionScript::looksLikeScript(*bytes) && scriptFile(path, *bytes)) {
        app_.setErrorMessage(std::filesystem::path(path).filename().string() +
                             " has no // moxel header. A script\u2019s first line is \u201C// moxel \u201D and its "
                             "id, name, version, author and description as JSON; moxel.define follows it.");
        return;
    }
    QPointer<ExtensionTeaching> self(this);
    app_.extensions().store().install(std::move(*bytes), ExtensionStore::Origin::file,
                                      [self](ExtensionStore::InstallResult result) {
                                          if (!self) return;
                                          if (auto* failure = std::get_if<std::exception_ptr>(&result)) {
                                              self->app_.setErrorMessage(sentence(*failure));
                                              return;
                                          }
                                          const auto& installed = std::get<std::optional<ExtensionStore::Installed>>(result);
                                          if (!installed) return;
                                          self->app_.extensions().store().noteInstalled(installed->package.id,
                                                                                        ExtensionStore::Origin::file);
                                          self->app_.installNotice = InstallNotice{
                                              installed->package.id, installed->package.name, installed->updated};
                                          self->app_.installNotice->hint = self->hintFor(installed->package);
                                          self->app_.installNotice->shelf = shelfOf(installed->package);
                                          emit self->noticeChanged();
                                      });
}

void ExtensionTeaching::learnPack(const std::string& bytes) {
    // A pack from a file is one by other people, whoever wrote it: only while the company allows
    // community templates.
    TemplateStore& templates = app_.templates();
    if (!templates.policy().communityTemplates) {
        app_.setErrorMessage("Your company has turned off community templates on this computer.");
        return;
    }
    try {
        const TemplateStore::Learned learned = templates.install(bytes, TemplateSource::community, {});
        templates.noteInstalled(learned.pack.id, false);
        InstallNotice notice{learned.pack.id, learned.pack.name, learned.updated};
        notice.hint = PackageFile::packTip(learned.pack, app_.templatePrefix(), app_.wordAccept().label).hint;
        notice.shelf = LibraryLink::Shelf::templatePacks;
        app_.installNotice = notice;
        emit noticeChanged();
    } catch (...) {
        app_.setErrorMessage(packSentence(std::current_exception()));
    }
}

std::optional<std::string> ExtensionTeaching::hintFor(const ExtensionPackage& package) const {
    return PackageFile::installHint(package, app_.extensions().store(),
                                    {app_.templatePrefix(), app_.wordAccept().label, app_.selectionShortcut().display()});
}

}  // namespace moxel

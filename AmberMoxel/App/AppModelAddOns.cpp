// Add-ons brought in from the library or from a file, and phrasebooks switched on and off.
#include <exception>
#include <filesystem>
#include <system_error>

#include "App/AppModel.h"
#include "App/AppModelPrivate.h"
#include "App/PackageFile.h"
#include "Errors/ExtensionError.h"
#include "ExtensionStore/Consent.h"
#include "ExtensionStore/ExtensionServices.h"
#include "TemplateStore/TemplateStore.h"
#include "Templates/TemplatePack.h"
#include "Dialogs/FileChooser.h"

namespace moxel {

namespace {

// Rethrowing is how the concrete type behind the pointer is recovered: a std::exception gives its
// own text, and anything else thrown gets the fixed sentence. The pointer must not be null,
// because std::rethrow_exception has no defined behaviour for one.
std::string describe(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
        return "Could not install that add-on.";
    }
}

// Whatever is not marked as a library source counts as community. Installs from a chosen file do
// not come through here; they pass Origin::file themselves.
ExtensionStore::Origin originOf(const ExtensionRegistry::Entry& entry) {
    return entry.source == ExtensionRegistry::Source::library ? ExtensionStore::Origin::library
                                                              : ExtensionStore::Origin::community;
}

// Shared by the library and file installs, so both announce an add-on alike. The shelf follows the
// package's schema version: the phrasebook schema leads to phrasebooks, any other to extensions.
InstallNotice noticeOf(const ExtensionStore::Installed& installed, const ExtensionStore& store,
                       const PackageFile::Keys& keys) {
    const ExtensionPackage& package = installed.package;
    InstallNotice notice;
    notice.id = package.id;
    notice.name = package.name;
    notice.updated = installed.updated;
    notice.hint = PackageFile::installHint(package, store, keys);
    notice.shelf = package.schemaVersion == ExtensionPackage::phrasebookSchema ? LibraryLink::Shelf::phrasebooks
                                                                                : LibraryLink::Shelf::extensions;
    return notice;
}

}  // namespace

// Fetches the package, then hands its bytes to the store, each step continuing in a callback.
// `done` means that this call is over, not that the add-on is installed: it also runs after a
// failure and at once when the same id is already being installed. A caller that needs the result
// must look in the store, as setUse does. It does not run from a callback that finds the model
// gone.
void AppModel::installFromLibrary(const ExtensionRegistry::Entry& entry, bool announce, std::function<void()> done) {
    auto finish = [done] {
        if (done) done();
    };
    if (installing.count(entry.id)) return finish();
    // From here on the id blocks further installs of the same add-on until `end` erases it. Every
    // path that still has a live model must therefore finish through `end`.
    installing.insert(entry.id);
    emit installingChanged();
    // The callbacks hold only a weak reference, so they do not prolong the flag's life. Each one
    // checks that the flag exists and is still true before it touches `this`.
    std::weak_ptr<bool> alive = d_->alive_;
    // The id is copied because `entry` is a reference that the callbacks may outlive; `origin` is
    // worked out before the fetch for the same reason.
    auto end = [this, alive, id = entry.id, finish] {
        auto live = alive.lock();
        if (!live || !*live) return;
        // Erased before `finish`, so that `done` already sees the id as free and could start the
        // same install again.
        installing.erase(id);
        emit installingChanged();
        finish();
    };
    const ExtensionStore::Origin origin = originOf(entry);
    d_->extensions_->catalog().packageData(entry, [this, alive, origin, announce, end](LibraryCatalog::Bytes bytes) {
        auto live = alive.lock();
        if (!live || !*live) return;
        if (auto* error = std::get_if<std::exception_ptr>(&bytes)) {
            setErrorMessage(describe(*error));
            return end();
        }
        ExtensionStore& store = d_->extensions_->store();
        store.install(std::get<std::string>(bytes), origin,
                      [this, alive, origin, announce, end](ExtensionStore::InstallResult result) {
                          auto live = alive.lock();
                          if (!live || !*live) return;
                          if (auto* error = std::get_if<std::exception_ptr>(&result)) {
                              setErrorMessage(describe(*error));
                          } else if (const auto& installed = std::get<std::optional<ExtensionStore::Installed>>(result)) {
                              // The result is either an exception or an optional. An empty
                              // optional shows neither an error nor a notice and goes straight on
                              // to `end`.
                              ExtensionStore& store = d_->extensions_->store();
                              store.noteInstalled(installed->package.id, origin);
                              // `announce` silences only this notice; errors are shown either way.
                              if (announce) installNotice = noticeOf(*installed, store, {templatePrefix(), wordAccept().label, selectionShortcut().display()});
                          }
                          end();
                      });
    });
}

void AppModel::installExtension() {
    FileChoice choice;
    choice.nameFilters = {QStringLiteral("Extensions and phrasebooks (*.json *.js)")};
    std::weak_ptr<bool> alive = d_->alive_;
    fileChooser().choose(choice, [this, alive](std::optional<QString> path) {
        auto live = alive.lock();
        // An empty path ends the call without a message.
        if (!live || !*live || !path) return;
        const std::filesystem::path file = path->toStdString();
        PackageFile read = PackageFile::read(file, ExtensionStore::fileLimit);
        if (!read.bytes) {
            setErrorMessage(read.error);
            return;
        }
        std::optional<std::string> bytes = std::move(read.bytes);
        // A template pack offered here is learned as a template pack.
        if (TemplatePack::looks(*bytes)) {
            try {
                // Unlike the extension store, which reports through a callback, this install
                // reports failure by throwing. The notice is assigned last, so a throw on the way
                // leaves the previous one as it was.
                TemplateStore::Learned learned = templates().install(*bytes, TemplateSource::community, {});
                templates().noteInstalled(learned.pack.id, false);
                InstallNotice notice{learned.pack.id, learned.pack.name, learned.updated};
                notice.hint = PackageFile::packTip(learned.pack, templatePrefix(), wordAccept().label).hint;
                notice.shelf = LibraryLink::Shelf::templatePacks;
                installNotice = notice;
            } catch (...) {
                setErrorMessage(describe(std::current_exception()));
            }
            return;
        }
        // The store asks the company policy and the user about a script by others before any of
        // it runs.
        d_->extensions_->store().install(std::move(*bytes), ExtensionStore::Origin::file,
                                     [this, alive](ExtensionStore::InstallResult result) {
                                         auto live = alive.lock();
                                         if (!live || !*live) return;
                                         if (auto* error = std::get_if<std::exception_ptr>(&result)) {
                                             setErrorMessage(describe(*error));
                                         } else if (const auto& installed =
                                                        std::get<std::optional<ExtensionStore::Installed>>(result)) {
                                             ExtensionStore& store = d_->extensions_->store();
                                             store.noteInstalled(installed->package.id, ExtensionStore::Origin::file);
                                             installNotice = noticeOf(*installed, store, {templatePrefix(), wordAccept().label, selectionShortcut().display()});
                                         }
                                     });
    });
}

// Switching off happens within the call, while switching on may first have to ask for permission
// and install. `done` follows either way, also when permission is refused, so it does not prove
// that the phrasebook changed state.
void AppModel::setUse(const PhraseShelf::Item& item, bool on, bool announce, std::function<void()> done) {
    auto finish = [done] {
        if (done) done();
    };
    ExtensionStore& store = d_->extensions_->store();
    // Holding the store by reference is fine here because the lambda is used only before this
    // method returns. `switchOn` can run later and fetches the store anew.
    auto installed = [&store, id = item.id] {
        for (const auto& package : store.phrasebooks())
            if (package.id == id) return true;
        return false;
    };
    if (!on) {
        // `toggle` flips the state, so it is called only for an installed phrasebook that is still
        // on. Without the check, switching off twice would turn it on again.
        if (installed() && !store.disabled().count(item.id)) store.toggle(item.id);
        return finish();
    }
    std::weak_ptr<bool> alive = d_->alive_;
    // Puts it in use once it is installed; nothing when it is not (not listed, or the install failed).
    auto switchOn = [this, alive, id = item.id, finish] {
        auto live = alive.lock();
        if (!live || !*live) return;
        ExtensionStore& store = d_->extensions_->store();
        for (const auto& package : store.phrasebooks()) {
            // A phrasebook that is not in the disabled set is already in use and is left alone,
            // since a toggle would switch it off.
            if (package.id == id && store.disabled().count(id)) store.toggle(id);
        }
        finish();
    };
    // `item` is captured by copy, as the permission answer may arrive after the caller's reference
    // has ended. A local item, or one without an entry, skips the install.
    auto installThenSwitch = [this, item, announce, switchOn] {
        if (!item.local && item.entry) return installFromLibrary(*item.entry, announce, switchOn);
        switchOn();
    };
    // A phrasebook by other people, as an extension by them, needs their add-ons allowed.
    const bool byOthers = (!item.local && item.entry && item.entry->source == ExtensionRegistry::Source::community) ||
                          (item.local && store.fromCommunity().count(item.id));
    if (!byOthers || store.othersAllowed()) return installThenSwitch();
    // When add-ons by others are turned off, the user gets a message in place of the question.
    if (store.othersTurnedOff()) {
        setErrorMessage(OthersPermission::turnedOff);
        return finish();
    }
    store.confirmThirdParty([alive, installThenSwitch, finish](bool allowed) {
        auto live = alive.lock();
        if (!live || !*live) return;
        if (allowed) return installThenSwitch();
        // A refusal installs and toggles nothing and shows no message, but the caller still hears
        // that the call has ended.
        finish();
    });
}

}  // namespace moxel

/*
 * Gives the views ready-made texts and states for the links between template packs and
 * phrasebooks, worked out through Kits on each call. The views hand back ids, and the methods look
 * the pack or phrasebook up again, so an id that no longer matches does nothing. Actions go to the
 * app model, whose signals and template observer come back as `changed`. Callbacks that can run
 * late hold a weak pointer to a liveness flag and test it before they touch this object.
 */
#include "LibraryBrowser/KitLinks.h"

#include <QVariantMap>

#include "App/AppModel.h"
#include "AppState/ExtensionPages.h"
#include "ExtensionStore/ExtensionServices.h"
#include "LibraryBrowser/Kits.h"
#include "LibraryBrowser/LibraryTeaching.h"
#include "Library/LibraryShelfView.h"
#include "TemplateStore/TemplateStore.h"

namespace moxel {

KitLinks::KitLinks(AppModel& model, QObject* parent) : QObject(parent), model_(model) {
    // Unlike the Qt connections below, this observer does not end with the object. It captures
    // `this`, so the destructor has to remove it, and the model has to outlive this object.
    observer_ = model_.templates().observe([this](TemplateStore::Field field) {
        if (field == TemplateStore::Field::packs) emit changed();
    });
    connect(&model_, &AppModel::extensionsChanged, this, &KitLinks::changed);
    connect(&model_, &AppModel::libraryChanged, this, &KitLinks::changed);
    connect(&model_, &AppModel::installingChanged, this, &KitLinks::changed);
}

KitLinks::~KitLinks() {
    *alive_ = false;
    model_.templates().unobserve(observer_);
}

QVariantList KitLinks::packs(const QString& phrasebookID) const {
    QVariantList list;
    for (const auto& pack : Kits::packs(phrasebookID.toStdString(), model_)) {
        // Being known wins over being learned: a pack that is both reads as known.
        const LearnState state = pack.known ? LearnState::knows()
                                 : model_.learningPacks.count(pack.id) ? LearnState::learning()
                                                                        : LearnState::canLearn();
        const std::string name = pack.name;
        list.append(QVariantMap{
            {"id", QString::fromStdString(pack.id)},
            {"name", QString::fromStdString(name)},
            {"summary", QString::fromStdString(pack.summary)},
            {"known", pack.known},
            {"state", QString::fromStdString(state.name())},
            {"title", QString::fromStdString("The " + name + " template pack")},
            {"help", QString::fromStdString(pack.known ? "Goes with the " + name + " template pack, which Moxel knows: open it"
                                                       : "Goes with the " + name +
                                                             " template pack: open it in the library, to teach Moxel")},
            {"openHelp", QString::fromStdString("The " + name + " pack\u2019s templates, in Templates")},
            {"spoken", QString::fromStdString("Open the " + name + " template pack, which goes with it")}});
    }
    return list;
}

void KitLinks::open(const QString& packID, const QString& phrasebookID, const QString& phrasebook) {
    // The loop walks its own list of copies, so the pack stays valid while Kits::open changes the
    // model. A pack that no longer goes with this phrasebook opens nothing.
    for (const auto& pack : Kits::packs(phrasebookID.toStdString(), model_))
        if (pack.id == packID.toStdString()) {
            // This is the phrasebook's name, not its id: it ends up in the words "the <name>
            // phrasebook".
            Kits::open(pack, phrasebook.toStdString(), model_);
            return;
        }
}

void KitLinks::teach(const QString& packID, const QString& phrasebookID) {
    for (const auto& pack : Kits::packs(phrasebookID.toStdString(), model_))
        if (pack.id == packID.toStdString()) {
            // A learned pack can be in the kit without a library entry, and teaching needs the
            // entry.
            if (!pack.entry) return;
            std::weak_ptr<bool> alive = alive_;
            LibraryTeaching::teach(model_, *pack.entry, std::nullopt, true, [alive, this] {
                // The lock fails once the object is gone; the flag's value covers the time while
                // it is being destroyed and the pointer still exists.
                if (auto live = alive.lock(); live && *live) emit changed();
            });
            return;
        }
}

QString KitLinks::helps(const QString& domain) const {
    // An empty domain from the view stands for none, which gives the "its words" sentence.
    return QString::fromStdString(Kits::helps(domain.isEmpty() ? std::nullopt : std::optional<std::string>(domain.toStdString())));
}

QVariantMap KitLinks::phrasebook(const QString& packID) const {
    auto book = Kits::phrasebook(packID.toStdString(), model_);
    if (!book) return {};
    const std::string& name = book->name;
    // `busy` follows the model's installing set and is separate from `inUse`; the
    // installingChanged connection makes the views read it again.
    return QVariantMap{
        {"id", QString::fromStdString(book->id)},
        {"name", QString::fromStdString(name)},
        {"inUse", book->inUse},
        {"busy", model_.installing.count(book->id) > 0},
        {"title", QString::fromStdString("The " + name + " phrasebook")},
        {"helps", QString::fromStdString(Kits::helps(book->domain))},
        {"wordsHelp", QString::fromStdString("Every word in " + name + ", on its page in Add-ons")},
        {"offer", QString::fromStdString("The " + name +
                                         " phrasebook goes with it. Switch it on while you write in its field.")}};
}

void KitLinks::setUse(const QString& packID, bool on, bool announce) {
    if (auto book = Kits::phrasebook(packID.toStdString(), model_)) model_.setUse(*book, on, announce);
}

void KitLinks::readWords(const QString& packID) {
    // After the view that asks has been built: the catalogue's change redraws it.
    std::weak_ptr<bool> alive = alive_;
    // Queued, so it runs on a later turn of the event loop even though the caller is on the same
    // thread. The id is copied because the caller's string may be gone by then.
    QMetaObject::invokeMethod(
        this,
        [alive, this, id = packID.toStdString()] {
            if (auto live = alive.lock(); !live || !*live) return;
            // Looked up inside the queued call, so words that arrived in the meantime are not
            // asked for twice. A phrasebook without a library entry has nothing to load from.
            auto book = Kits::phrasebook(id, model_);
            if (book && !book->terms && book->entry) model_.extensions().catalog().loadPhrasebook(*book->entry);
        },
        Qt::QueuedConnection);
}

void KitLinks::seeWords(const QString& packID) {
    auto book = Kits::phrasebook(packID.toStdString(), model_);
    // Without a phrasebook the user stays on the present page.
    if (!book) return;
    model_.show(Destination{MainTab::addOns, {}, AddOnsSection::phrasebooks, {}});
    ExtensionPages::of(model_).setPhrasePage(book->id);
}

}  // namespace moxel

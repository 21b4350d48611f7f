/*
 * Answers the popover's properties from two sources: the template copied at construction, which
 * stays fixed, and the app model's store, settings and team membership, looked up again on each
 * read. Nothing read from the app model is cached here, so the signals are what make a view read
 * again. Work that can finish after the popover is gone, the file chooser and the send thread,
 * reaches back through QPointers and the shared open_ flag, not through a plain this.
 */
#include "Sharing/SharePopoverModel.h"

#include <QClipboard>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPointer>
#include <QTimer>
#include <filesystem>
#include <thread>

#include "App/AppModel.h"
#include "Dialogs/Announcer.h"
#include "Dialogs/FileChooser.h"
#include "Settings/AppSettings.h"
#include "Sharing/ShareTeam.h"
#include "Team/SentTemplate.h"
#include "Team/TeamService.h"
#include "TemplateStore/TemplateExport.h"
#include "TemplateStore/TemplateStore.h"
#include "Templates/MomentSource.h"

namespace moxel {

namespace {

QString q(const std::string& text) { return QString::fromStdString(text); }

std::optional<CompanyMembership> membershipOf(const AppModel& model) {
    const auto service = ShareTeam::of(model);
    return service ? service->membership() : std::nullopt;
}

// A membership whose organisation is absent or empty counts as unnamed: member() still answers
// true for it, while company() is blank and send() refuses.
std::optional<std::string> orgOf(const AppModel& model) {
    auto membership = membershipOf(model);
    if (!membership || !membership->org || membership->org->empty()) return std::nullopt;
    return membership->org;
}

}  // namespace

// The app model is held by reference and has to outlive this object. The settings connection names
// this as its context, so Qt drops it on destruction; the store's observer has no such tie and
// must be removed by the id kept in observer_, or the store would call into a destroyed object.
SharePopoverModel::SharePopoverModel(AppModel& model, Template shared, QObject* parent)
    : QObject(parent), model_(model), template_(std::move(shared)) {
    QObject::connect(&model.settings(), &AppSettings::changed, this, [this] { emit liveChanged(); });
    observer_ = model.templates().observe([this](TemplateStore::Field) {
        emit liveChanged();
        // status() is worded with the sender taken from the store, so a store change can alter it
        // while sending_ stays the same.
        emit sendingChanged();
    });
}

SharePopoverModel::~SharePopoverModel() {
    *open_ = false;
    model_.templates().unobserve(observer_);
}

QString SharePopoverModel::prefix() const { return q(model_.templatePrefix()); }
QString SharePopoverModel::trigger() const { return q(template_.trigger); }
QString SharePopoverModel::label() const { return q(template_.label()); }
QString SharePopoverModel::company() const { return q(orgOf(model_).value_or("")); }
bool SharePopoverModel::member() const { return membershipOf(model_).has_value(); }

QString SharePopoverModel::reach() const {
    auto org = orgOf(model_);
    return org ? q(SharePopover::reach(*org, model_.templates().admins())) : QString();
}

QString SharePopoverModel::tooLong() const {
    auto bytes = SharePopover::tooLong(template_);
    return bytes ? q(SentTemplate::tooLong(*bytes)) : QString();
}

QString SharePopoverModel::sending() const {
    switch (sending_.kind) {
    case SharePopover::Sending::Kind::ready: return QStringLiteral("ready");
    case SharePopover::Sending::Kind::sending: return QStringLiteral("sending");
    case SharePopover::Sending::Kind::sent: return QStringLiteral("sent");
    case SharePopover::Sending::Kind::failed: return QStringLiteral("failed");
    }
    return {};
}

QString SharePopoverModel::status() const {
    return q(SharePopover::said(sending_, SentTemplate::sender(model_.templates().me())).words);
}

bool SharePopoverModel::statusWarning() const { return SharePopover::said(sending_, std::nullopt).warning; }

bool SharePopoverModel::synced() const { return model_.templates().inICloud(); }

bool SharePopoverModel::syncSwitchable() const {
    const TemplateStore& store = model_.templates();
    return SharePopover::syncSwitchable(store.inICloud(), SharePopover::syncAllowed(membershipOf(model_)));
}

QString SharePopoverModel::syncLine() const {
    const TemplateStore& store = model_.templates();
    return q(SharePopover::syncLine(store.inICloud(), SharePopover::syncAllowed(membershipOf(model_)),
                                    store.cloudAvailable(), orgOf(model_)));
}

void SharePopoverModel::copyText() {
    const TemplateStore& store = model_.templates();
    const std::string text = SharePopover::text(template_, store.me(), store.company(), MomentSource::now());
    QClipboard* clipboard = QGuiApplication::clipboard();
    clipboard->clear();
    clipboard->setText(q(text));
    copied_ = true;
    emit copiedChanged();
    // Each copy ends the confirmation two seconds later; none is called off.
    QTimer::singleShot(2000, this, [this] {
        // An earlier copy's timer may already have cleared the flag; then nothing changed and no
        // signal is due.
        if (!copied_) return;
        copied_ = false;
        emit copiedChanged();
    });
}

void SharePopoverModel::exportFile() {
    const TemplateStore& store = model_.templates();
    // Built before the chooser opens and captured by value, so the callback needs nothing from
    // this object, which may be destroyed while the dialog is up.
    const TemplatePack pack = TemplateExport::templatePack(template_, store.me(), model_.templatePrefix());
    FileChoice choice;
    choice.mode = FileChoice::Mode::save;
    choice.title = q(TemplateExport::panelTitle(pack));
    choice.nameFilters = {QStringLiteral("Template packs (*.json)")};
    choice.suggestedName = q(TemplateExport::fileName(template_.label()));
    emit doneRequested();
    QPointer<AppModel> app(&model_);
    model_.fileChooser().choose(choice, [app, pack](std::optional<QString> path) {
        if (!path || path->isEmpty() || !app) return;
        TemplateExport::save(pack, std::filesystem::path(path->toStdString()), app->templates());
    });
}

void SharePopoverModel::setSending(SharePopover::Sending sending) {
    if (sending_ == sending) return;
    sending_ = std::move(sending);
    emit sendingChanged();
}

// Needs a named organisation, an attached service, no send in progress and a template that fits;
// otherwise it returns silently. The state becomes sending before the thread starts, so a second
// call stops at the first check. After a failure it can be called again.
void SharePopoverModel::send() {
    const auto org = orgOf(model_);
    const auto service = ShareTeam::of(model_);
    if (!org || !service || sending_.kind == SharePopover::Sending::Kind::sending) return;
    if (SharePopover::tooLong(template_)) return;
    setSending({SharePopover::Sending::Kind::sending, {}, false});

    const std::optional<std::string> from = SentTemplate::sender(model_.templates().me());
    QPointer<SharePopoverModel> self(this);
    QPointer<AppModel> app(&model_);
    std::shared_ptr<bool> open = open_;
    const std::string prefix = model_.templatePrefix();
    const std::string company = *org;
    // The thread works on copies: the template, sender and names as they stood when the send
    // began, plus a shared_ptr that keeps the service alive even if the app model goes. The
    // QPointers are just carried along here and first tested in the queued call on the main
    // thread.
    std::thread([service, sent = template_, from, self, app, open, prefix, company] {
        std::optional<TeamServiceError> error;
        try {
            service->sendToAdmins(sent, from);
        } catch (const TeamServiceError& e) {
            error = e;
        } catch (...) {
            // An exception leaving a thread's function would end the process, so anything else
            // thrown is reported as unreachable.
            error = TeamServiceError::unreachable();
        }
        // Back on the main thread; the app model may be gone by then.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self, app, open, error, prefix, company, trigger = sent.trigger] {
                if (!app) return;
                if (!error) {
                    if (self) self->setSending({SharePopover::Sending::Kind::sent, {}, false});
                    app->announcer().announce(q("Sent to " + company + "\u2019s admins"));
                    return;
                }
                const std::string sentence = SentTemplate::problem(*error, company);
                if (self) self->setSending(SharePopover::Sending::failed(sentence, SentTemplate::retries(*error)));
                // The flag, not self, decides where a failure is told, since this object may still
                // exist after closed(). The message for a closed popover also takes the prefix and
                // trigger, to tell which template it was.
                if (*open) app->announcer().announce(q(sentence));
                else app->setErrorMessage(SharePopover::unsentMessage(prefix, trigger, company, sentence));
            },
            Qt::QueuedConnection);
    }).detach();
}

// Turning on with no folder available opens the chooser and finishes in its callback, so the call
// can return with synced() still false. Otherwise a real change goes straight to the store, and a
// request matching the current state just signals.
void SharePopoverModel::setSynced(bool on) {
    TemplateStore& store = model_.templates();
    if (on && !store.inICloud() && !store.cloudAvailable()) {
        if (!syncSwitchable()) return;
        FileChoice choice;
        choice.mode = FileChoice::Mode::folder;
        choice.title = QStringLiteral("Choose a Synced Folder");
        // A kept folder that has gone missing: start beside where it was.
        if (!store.cloudFolder().empty()) {
            // With /media/disk/Moxel kept but missing, the chooser starts in /media/disk if that
            // is still a folder; otherwise choice.folder is left at its default.
            const QString parent = QFileInfo(q(store.cloudFolder())).absolutePath();
            if (QFileInfo(parent).isDir()) choice.folder = parent;
        }
        QPointer<SharePopoverModel> self(this);
        QPointer<AppModel> app(&model_);
        model_.fileChooser().choose(choice, [self, app](std::optional<QString> path) {
            if (!app) return;
            // Only a real folder given as a whole path; a cancel leaves everything as it was.
            if (path && QDir::isAbsolutePath(*path) && QFileInfo(*path).isDir() && !app->templates().inICloud()) {
                // The path is made plain before it is compared and stored: /data/a/../b/ becomes
                // /data/b.
                const std::string folder = QDir::cleanPath(*path).toStdString();
                // The program's own folder, or one inside it, would be pruned when the files
                // come back: refused.
                if (SharePopover::insideStorage(folder, app->templates().storageRoot()))
                    app->setErrorMessage(std::string(SharePopover::ownFolderRefused));
                else
                    app->templates().setInICloud(true, folder);
            }
            // Sent after a cancel or a refusal too, so the view reads synced() again and a switch
            // already moved on can fall back.
            if (self) emit self->liveChanged();
        });
        return;
    }
    if (on != store.inICloud()) store.setInICloud(on);
    emit liveChanged();
}

void SharePopoverModel::closed() { *open_ = false; }

}  // namespace moxel

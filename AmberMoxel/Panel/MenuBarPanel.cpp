/*
 * Turns the state of the shared PanelHost into what a small Qt panel shows: a status line, a tone,
 * a suggestions switch and a few rows that call for action. The texts, tone and rows are worked
 * out from the host at each read, and changed() tells readers to read again when the host's
 * status, the inference center or the permissions change. Clicks travel back as the action words
 * that rows() hands out and activateRow() takes. Navigation, dismissal and quitting go through the
 * callbacks in Actions, which may be unset.
 */
#include "Panel/MenuBarPanel.h"

#include "Inference/InferenceCenter.h"
#include "Panel/PanelHost.h"
#include "Panel/PanelTemplateList.h"
#include "Permissions/Permissions.h"

namespace moxel {

MenuBarPanel::MenuBarPanel(std::shared_ptr<PanelHost> host, Actions actions, bool settlesIn, QObject* parent)
    : QObject(parent), host_(std::move(host)), actions_(std::move(actions)), settlesIn_(settlesIn) {
    // The parameters were moved from in the initializer list, so the body must use host_ and
    // actions_. The template list shares the panel's open and dismiss callbacks.
    templates_ = std::make_unique<PanelTemplateList>(
        host_, PanelTemplateList::Actions{actions_.open, actions_.dismiss});
    host_->watchStatus(this, [this] { emit changed(); });
    // These connect signal to signal, and with this panel as receiver Qt drops them when it is
    // destroyed.
    connect(&host_->inference(), &InferenceCenter::readyChanged, this, &MenuBarPanel::changed);
    connect(&host_->inference(), &InferenceCenter::loadingChanged, this, &MenuBarPanel::changed);
    connect(&host_->inference(), &InferenceCenter::answeringChanged, this, &MenuBarPanel::changed);
    connect(&host_->permissions(), &Permissions::changed, this, &MenuBarPanel::changed);
}

// Defined here, where PanelTemplateList is a complete type, as deleting the list needs.
MenuBarPanel::~MenuBarPanel() = default;

QObject* MenuBarPanel::moxel() const { return host_->moxel(); }

QObject* MenuBarPanel::templates() const { return templates_.get(); }

QString MenuBarPanel::statusText() const {
    std::string text = host_->readiness();
    // The active model's name follows a middle dot only when inference is ready. With noScreen it
    // is left out, so the line holds the readiness text alone.
    if (host_->inference().ready() && host_->moxelStatus() != MoxelStatus::noScreen)
        text += " \xC2\xB7 " + host_->inference().activeName();
    return QString::fromStdString(text);
}

// Unlike the mascot's mood, missing access shows here as "warning" and checking as "working".
QString MenuBarPanel::tone() const {
    switch (host_->moxelStatus()) {
    case MoxelStatus::ready: return "ready";
    case MoxelStatus::loading:
    case MoxelStatus::downloading:
    case MoxelStatus::checking: return "working";
    case MoxelStatus::noModel:
    case MoxelStatus::paused: return "idle";
    case MoxelStatus::noAccess:
    case MoxelStatus::noScreen: return "warning";
    }
    return "idle";
}

bool MenuBarPanel::suggestionsOn() const { return host_->suggestionsOn(); }

// A model that is still loading is enough; a fixed pause note locks the switch whatever the model
// does.
bool MenuBarPanel::switchEnabled() const {
    return (host_->inference().ready() || host_->inference().loading()) && host_->pauseFixedNote().empty();
}

QString MenuBarPanel::switchTip() const {
    // The fixed note must be asked first, since it disables the switch too. After it, a disabled
    // switch can only mean that no model is ready or loading.
    if (const std::string fixed = host_->pauseFixedNote(); !fixed.empty()) return QString::fromStdString(fixed);
    if (!switchEnabled()) return "Choose a model to turn suggestions on";
    if (host_->paused()) return "Turn suggestions back on everywhere";
    return "Turn suggestions off everywhere";
}

// Gives at most two rows: one for the step the status calls for, then one for a waiting update.
// Each action word must match a branch in activateRow().
QVariantList MenuBarPanel::rows() const {
    QVariantList out;
    auto row = [&](const char* title, const QString& trailing, bool attention, const char* action) {
        QVariantMap m;
        m["title"] = QString::fromUtf8(title);
        m["trailing"] = trailing;
        m["attention"] = attention;
        m["action"] = QString::fromUtf8(action);
        out.push_back(m);
    };
    const auto status = host_->moxelStatus();
    if (status == MoxelStatus::noModel) {
        row("Choose a model\xE2\x80\xA6", "to start", true, "model");
    } else if (status == MoxelStatus::noAccess || status == MoxelStatus::noScreen) {
        auto need = host_->permissions().need();
        // With no need reported, the status chooses one, so `need` holds a value before the switch
        // reads it.
        if (!need)
            need = status == MoxelStatus::noAccess ? AccessNeed::allowAccessibility : AccessNeed::allowScreenRecording;
        switch (*need) {
        case AccessNeed::allowAccessibility: row("Allow Accessibility\xE2\x80\xA6", "for your apps", true, "status"); break;
        case AccessNeed::reopenForKeyboard: row("Reopen Amber Moxel", "for your keyboard", true, "relaunch"); break;
        case AccessNeed::allowScreenRecording: row("Allow screen reading\xE2\x80\xA6", "for your apps", true, "status"); break;
        case AccessNeed::reopenForScreenRecording:
            row("Reopen Amber Moxel", "for screen reading", true, "relaunch");
            break;
        }
    }
    if (auto waiting = host_->updateWaiting())
        row("Update Amber Moxel\xE2\x80\xA6", QString::fromStdString(*waiting), false, "update");
    return out;
}

// The host stores the opposite sense: on means not paused.
void MenuBarPanel::setSuggestions(bool on) { host_->setPaused(!on); }

// A word that matches no branch does nothing.
void MenuBarPanel::activateRow(const QString& action) {
    Destination d;
    if (action == "model") {
        // The Model page: the Add-ons tab's main page, with no section open.
        host_->leaveAddOnsSection();
        d.tab = MainTab::addOns;
        if (actions_.open) actions_.open(d);
    } else if (action == "status") {
        d.tab = MainTab::settings;
        d.settings = SettingsSection::status;
        if (actions_.open) actions_.open(d);
    } else if (action == "relaunch") {
        // Dismissed first, so that the panel's callback has run before the relaunch is asked for;
        // the update branch keeps the same order.
        dismiss();
        host_->permissions().relaunch();
    } else if (action == "update") {
        dismiss();
        host_->askForUpdate();
    }
}

void MenuBarPanel::openScratchpad() {
    Destination d;
    d.tab = MainTab::write;
    if (actions_.open) actions_.open(d);
}

// No section is set, unlike the "status" row, which opens the same tab at its status section.
void MenuBarPanel::openSettings() {
    Destination d;
    d.tab = MainTab::settings;
    if (actions_.open) actions_.open(d);
}

void MenuBarPanel::quit() {
    if (actions_.quit) actions_.quit();
}

void MenuBarPanel::dismiss() {
    if (actions_.dismiss) actions_.dismiss();
}

}  // namespace moxel

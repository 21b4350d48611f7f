// Assignments of the settings: each writes the store every time and notifies on change only.
#include <algorithm>
#include <cmath>

#include "App/AppDesktop.h"
#include "App/AppModel.h"
#include "App/AppModelPrivate.h"
#include "App/Ports/OverlayDisplay.h"
#include "Design/KeyCombo.h"
#include "Extensions/SlashText.h"
#include "Permissions/Permissions.h"
#include "Pipeline/FeaturePorts.h"
#include "Pipeline/SuggestionPipeline.h"
#include "Settings/AppSettings.h"
#include "Settings/SettingRows.h"

#include <QMetaProperty>
#include <type_traits>

namespace moxel {

namespace {

// Only a Boolean setting is a flag: the others' getters and setters are never called here.
template <class Type, class Get>
std::optional<bool> asFlag(Get get) {
    if constexpr (std::is_same_v<Type, bool>) return get();
    else return std::nullopt;
}

template <class Type, class Set>
bool setAsFlag(Set set, bool on) {
    if constexpr (std::is_same_v<Type, bool>) return set(on);
    else return false;
}

// A Boolean setting's value by its name; nothing for a name that is none.
std::optional<bool> flagOf(const AppSettings& settings, std::string_view wanted) {
#define MOXEL_SETTING_FLAG(name, Name, Type, key, fallback, Codec, forcing, signal, row) \
    if (wanted == #name) return asFlag<Type>([&] { return settings.name(); });
    MOXEL_SETTINGS(MOXEL_SETTING_FLAG)
#undef MOXEL_SETTING_FLAG
    return std::nullopt;
}

// A setting of the table by its name; nothing for a name that is none.
std::optional<AppSettings::Id> idOf(std::string_view wanted) {
#define MOXEL_SETTING_NAMED(name, Name, Type, key, fallback, Codec, forcing, signal, row) \
    if (wanted == #name) return AppSettings::Id::name;
    MOXEL_SETTINGS(MOXEL_SETTING_NAMED)
#undef MOXEL_SETTING_NAMED
    return std::nullopt;
}

}  // namespace

void AppModel::setPaused(bool value) {
    if (!d_->settings_->setPaused(value)) return;
    if (paused()) {
        invalidate(false);
        if (d_->ports_->marks) d_->ports_->marks->hideMarks();
    }
    refreshActivity();
    emit menuBarChanged();
}

void AppModel::setSeparatePunctuation(bool value) { d_->settings_->setSeparatePunctuation(value); }

void AppModel::setSuggestionColor(std::optional<SuggestionColor> value) {
    if (d_->settings_->setSuggestionColor(value)) applySuggestionLook();
}

void AppModel::setSuggestionOpacity(double value) {
    if (d_->settings_->setSuggestionOpacity(value)) applySuggestionLook();
}

void AppModel::setAppearance(int value) {
    if (d_->settings_->setAppearance(value)) applyAppearance();
}

void AppModel::setHideDockIcon(bool value) { d_->settings_->setHideDockIcon(value); }

void AppModel::setTabHint(bool value) {
    if (d_->settings_->setTabHint(value) && !tabHint()) takeTabHintAway();
}

double AppModel::tabHintDelay() const { return d_->settings_->tabHintDelay(); }

bool AppModel::holdsDisplay() const { return d_->settings_->typingDisplayHold(); }

void AppModel::setPhrase(SuggestionPhrase value) { d_->settings_->setPhrase(value); }

void AppModel::setContextSize(SuggestionContext value) { d_->settings_->setContextSize(value); }

void AppModel::setCustomTones(std::vector<std::string> value) {
    if (!d_->settings_->setCustomTones(std::move(value))) return;
    auto all = allTones(customTones());
    if (std::find(all.begin(), all.end(), tone()) == all.end()) setTone("Friendly");
}

void AppModel::setTone(std::string value) { d_->settings_->setTone(std::move(value)); }

void AppModel::setEmojiEnabled(bool value) {
    if (d_->settings_->setEmojiEnabled(value) && !emojiEnabled() && d_->ports_->menus) d_->ports_->menus->close(false, true);
}

void AppModel::setEmojiTrigger(std::string value) {
    if (d_->settings_->setEmojiTrigger(std::move(value)) && d_->ports_->menus) {
        d_->ports_->menus->close(false, true);
        d_->ports_->menus->forgetKeys(false, true);
    }
}

void AppModel::setEmojiSkin(std::string value) { d_->settings_->setEmojiSkin(std::move(value)); }

void AppModel::setTemplatePrefix(std::string value) {
    // Only a prefix offered: no text, a space or a letter would make ordinary words triggers.
    const auto& offered = Abbreviation::prefixes();
    if (std::find(offered.begin(), offered.end(), value) == offered.end()) return;
    if (d_->settings_->setTemplatePrefix(std::move(value)) && d_->ports_->menus) {
        d_->ports_->menus->close(true, false);
        d_->ports_->menus->forgetKeys(true, false);
    }
}

void AppModel::setUseClipboardContext(bool value) {
    if (!d_->settings_->setUseClipboardContext(value)) return;
    d_->pipeline_->clearContextCounts(true, false);
    invalidate(false);
}

void AppModel::setUseNearbyText(bool value) {
    if (!d_->settings_->setUseNearbyText(value)) return;
    d_->pipeline_->clearContextCounts(false, true);
    invalidate(false);
}

void AppModel::setGlobeSeen(bool value) { d_->settings_->setGlobeSeen(value); }

std::string AppModel::tabHintDetail() const {
    return "A small key after the grey words once they have sat for a moment. " +
           KeyCombo::spoken(wordAccept().label, "-") + " takes the next word, " +
           KeyCombo::spoken(allAccept().label, "-") + " all of them.";
}

void AppModel::applySuggestionLook() {
    if (d_->display_) d_->display_->applyLook();
}

void AppModel::applyAppearance() { emit appearanceApplied(appearance()); }

void AppModel::refreshActivity() {
    std::optional<pid_t> front = frontPID();
    bool wanted = front && int(*front) != d_->desktop_->ownPID() && !paused() && d_->permissions_->accessibilityGranted() &&
                  d_->permissions_->keyboardReady();
    d_->desktop_->setTypingActivity(wanted);
}

// The key cap goes at once and does not come back for the suggestion shown.
void AppModel::takeTabHintAway() { d_->pipeline_->takeKeyCapAway(); }


QVariantMap AppModel::settingRow(const QString& name) const {
    const auto* declared = SettingRows::named(name.toStdString());
    if (!declared) return {};
    const SettingRow& row = declared->row;
    return {{"title", QString::fromUtf8(row.title)},
            {"help", QString::fromUtf8(row.help)},
            {"offHelp", QString::fromUtf8(row.offHelp)},
            {"identifier", QString::fromUtf8(row.identifier)},
            {"group", QString::fromUtf8(row.group)},
            {"section", int(row.section)}};
}

QStringList AppModel::groupSwitches(int section, const QString& group) const {
    QStringList out;
    for (const auto* declared : SettingRows::drawnBy(SettingsSection(section), group.toStdString()))
        if (flagOf(*d_->settings_, declared->name)) out.push_back(QString::fromUtf8(declared->name));
    return out;
}

bool AppModel::fixed(const QString& name) const {
    const auto id = idOf(name.toStdString());
    return id && d_->settings_->forced(*id);
}

QString AppModel::fixedNote(const QString& name, bool shownOn) const {
    if (!fixed(name)) return {};
    // By what the switch shows: a row may show a setting the other way round (the task bar).
    return shownOn ? QStringLiteral("Your company has turned this on.")
                   : QStringLiteral("Your company has turned this off.");
}

// The suggestions switch shows on while suggestions are not paused.
QString AppModel::pauseFixedNote() const { return fixedNote(QStringLiteral("paused"), !paused()); }

bool AppModel::flag(const QString& name) const { return flagOf(*d_->settings_, name.toStdString()).value_or(false); }

bool AppModel::setFlag(const QString& name, bool on) {
    const std::string wanted = name.toStdString();
    if (!flagOf(*d_->settings_, wanted)) return false;
    const int own = metaObject()->indexOfProperty(wanted.c_str());
    if (own >= 0 && metaObject()->property(own).isWritable()) {
        setProperty(wanted.c_str(), on);
        return flag(name) == on;
    }
#define MOXEL_SETTING_SET_FLAG(name, Name, Type, key, fallback, Codec, forcing, signal, row) \
    if (wanted == #name) return setAsFlag<Type>([this](auto value) { return d_->settings_->set##Name(value); }, on);
    MOXEL_SETTINGS(MOXEL_SETTING_SET_FLAG)
#undef MOXEL_SETTING_SET_FLAG
    return false;
}

}  // namespace moxel

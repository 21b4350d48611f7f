#include "Kit/SettingsSummary.h"

#include <array>

#include "App/AppModel.h"
#include "Permissions/Permissions.h"

namespace moxel {

namespace {

struct SectionFacts {
    const char* title;
    const char* symbol;
};

const SectionFacts& facts(SettingsSection section) {
    static const std::array<SectionFacts, 11> all{{
        {"Status", "waveform.path.ecg"},
        {"Your company", "building.2"},
        {"What Moxel types", "text.cursor"},
        {"Spelling & Grammar", "textformat.abc.dottedunderline"},
        {"Model", "cpu"},
        {"Keyboard", "keyboard"},
        {"Apps", "square.grid.2x2"},
        {"Security & Privacy", "lock.shield"},
        {"App icon", "tshirt"},
        {"General", "gearshape"},
        {"About", "moxel:face"},
    }};
    return all[size_t(section)];
}

}  // namespace

std::string SettingsSections::title(SettingsSection section) { return facts(section).title; }
std::string SettingsSections::symbol(SettingsSection section) { return facts(section).symbol; }
std::string SettingsSections::cardTitle(SettingsSection section) {
    return section == SettingsSection::status ? "Is Moxel working?" : title(section);
}

SummaryLine SettingsSummary::line(SettingsSection section, const AppModel& model) {
    switch (section) {
    case SettingsSection::status: {
        bool access = model.permissions().accessibilityGranted();
        bool screen = model.permissions().screenRecording();
        if (access && screen) return {"Both permissions allowed", {}, ""};
        if (screen) return {"Accessibility off", {}, ""};
        if (access) return {"Screen Recording off", {}, ""};
        return {"Both permissions off", {}, ""};
    }
    case SettingsSection::general:
        return {model.loginEnabled() ? "Starts at login \u00B7 " : "Not at login \u00B7 ", model.templatePrefix(),
                "for templates"};
    case SettingsSection::keyboard:
        return {model.wordAccept().label + " for a word, " + model.allAccept().label + " for all", {}, ""};
    default: return {};
    }
}

void SettingsSummaryLine::setSection(int section) {
    if (section < 0 || section >= settingsSectionCount || section == section_) return;
    section_ = section;
    refresh();
}

QObject* SettingsSummaryLine::model() const { return model_.data(); }

void SettingsSummaryLine::setModel(QObject* model) {
    auto* app = qobject_cast<AppModel*>(model);
    if (app == model_) return;
    if (model_) disconnect(model_, nullptr, this, nullptr);
    model_ = app;
    if (app) {
        for (auto signal : {&AppModel::keysChanged, &AppModel::templatePrefixChanged, &AppModel::readinessChanged})
            connect(app, signal, this, &SettingsSummaryLine::refresh);
        connect(&app->permissions(), &Permissions::changed, this, &SettingsSummaryLine::refresh);
    }
    refresh();
}

void SettingsSummaryLine::refresh() {
    SummaryLine now = model_ ? SettingsSummary::line(SettingsSection(section_), *model_) : SummaryLine{};
    line_ = now;
    emit changed();
}

}  // namespace moxel

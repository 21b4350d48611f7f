/*
 * Holds the sections' fixed titles and symbols and composes a section's summary line from the
 * settings and a few facts. SettingsSummaryLine keeps one such line current: follow() takes the
 * settings and permissions objects from the model's properties and connects to their signals, and
 * refresh() then works the whole line out again and emits changed().
 */
#include "Kit/SettingsSummary.h"

#include <array>

#include "Design/KeyCombo.h"
#include "Settings/AppSettings.h"
#include "Text/TemplateText.h"

namespace moxel {

namespace {

struct SectionFacts {
    const char* title;
    const char* symbol;
};

const SectionFacts& facts(SettingsSection section) {
    // Rows are picked by the section's numeric value without a range check, so their order must
    // match the enum's and the value must lie in 0 to 10.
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

SummaryLine SettingsSummary::line(SettingsSection section, const AppSettings& settings, const SummaryFacts& facts) {
    switch (section) {
    case SettingsSection::suggestions: return {suggestions(settings.phrase(), settings.tone()), {}, ""};
    case SettingsSection::status:
    case SettingsSection::privacy: {
        if (facts.accessibility && facts.screenRecording) return {"Both permissions allowed", {}, ""};
        if (facts.screenRecording) return {"Accessibility off", {}, ""};
        if (facts.accessibility) return {"Screen reading off", {}, ""};
        return {"Both permissions off", {}, ""};
    }
    case SettingsSection::general:
        // The prefix is a part of its own between the text before it and the text after it.
        return {facts.startsAtLogin ? "Starts at login \u00B7 " : "Not at login \u00B7 ", settings.templatePrefix(),
                "for templates"};
    case SettingsSection::keyboard:
        return {KeyCombo::inWords(settings.wordAccept().label) + " for a word, " + KeyCombo::inWords(settings.allAccept().label) +
                    " for all",
                {}, ""};
    default: return {};
    }
}

std::string SettingsSummary::suggestions(SuggestionPhrase phrase, const std::optional<std::string>& tone) {
    // Apart from paragraph, a phrase's numeric value is its word count: a value of 5 without a
    // tone gives "5 words ahead".
    std::string text = phrase == SuggestionPhrase::paragraph ? "A paragraph" : std::to_string(int(phrase)) + " words";
    text += " ahead";
    if (tone) text += " \u00B7 " + templatetext::lowercased(*tone, "") + " tone";
    return text;
}

void SettingsSummaryLine::setSection(int section) {
    // An index out of range leaves the old section in place, which keeps the cast in refresh()
    // within the enum.
    if (section < 0 || section >= settingsSectionCount || section == section_) return;
    section_ = section;
    refresh();
}

QObject* SettingsSummaryLine::model() const { return model_.data(); }

void SettingsSummaryLine::setModel(QObject* model) {
    if (model == model_) return;
    // Must run before follow() overwrites these pointers. Otherwise the old objects would go on
    // refreshing this line, and one shared by both models would be connected twice.
    for (QObject* source : {model_.data(), static_cast<QObject*>(settings_.data()), permissions_.data()})
        if (source) disconnect(source, nullptr, this, nullptr);
    follow(model);
    refresh();
}

void SettingsSummaryLine::follow(QObject* model) {
    model_ = model;
    settings_ = model ? qobject_cast<AppSettings*>(model->property("settings").value<QObject*>()) : nullptr;
    permissions_ = model ? model->property("permissions").value<QObject*>() : nullptr;
    // Without settings nothing is connected, and refresh() gives an empty line.
    if (!settings_) return;
    connect(settings_, &AppSettings::changed, this, [this](AppSettings::Id id) {
        using enum AppSettings::Id;
        // A setting newly used in a summary must be added here, or the line goes stale when it
        // changes.
        if (id == wordAccept || id == allAccept || id == selectionShortcut || id == showKey || id == showDelay ||
            id == templatePrefix || id == phrase || id == tone)
            refresh();
    });
    // The model is known only as a QObject, so the signal is looked up by name; the test avoids a
    // failed connection on a model that lacks it.
    if (model->metaObject()->indexOfSignal("readinessChanged()") >= 0)
        connect(model, SIGNAL(readinessChanged()), this, SLOT(refresh()));
    if (permissions_) connect(permissions_, SIGNAL(changed()), this, SLOT(refresh()));
}

void SettingsSummaryLine::refresh() {
    SummaryLine now;
    if (settings_) {
        SummaryFacts facts;
        if (permissions_) {
            facts.accessibility = permissions_->property("accessibilityGranted").toBool();
            facts.screenRecording = permissions_->property("screenRecording").toBool();
        }
        // A property the model does not have reads as an invalid variant, which toBool() turns
        // into false.
        facts.startsAtLogin = model_ && model_->property("loginEnabled").toBool();
        now = SettingsSummary::line(SettingsSection(section_), *settings_, facts);
    }
    line_ = now;
    // Emitted even when the line is unchanged, and also when it has become empty, so views drop
    // the old text.
    emit changed();
}

}  // namespace moxel

#pragma once
// The Options block of an installed extension's page: which of the extension's options apply now,
// in which order (ungrouped rows, the slash-name rows, then one section per group), the live line
// of its first runnable command, and every edit written at once through the extension store (no
// local copy of the values). The rules of the editors themselves (a number clamped into range,
// chips toggled in chip order, the user's own choices added, list rows added, removed and edited)
// are plain functions beside it. A small choice option of an extension that is on and stays off
// the network shows its choices as tiles, each with the result of the live line's command run
// with that choice. Main thread.
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "ExtensionPage/ChoicePreviews.h"
#include "Extensions/ExtensionPackage.h"
#include "Extensions/SettingValue.h"

class QQuickTextDocument;

namespace moxel {

class AppModel;

class RailOptions : public QObject {
    Q_OBJECT
    // False while the page shows no installed extension with options.
    Q_PROPERTY(bool shown READ shown NOTIFY changed)
    // Rows in order: {kind: "setting" | "name" | "heading", …} (see row maps in the source).
    Q_PROPERTY(QVariantList rows READ rowMaps NOTIFY changed)
    // {shown, name, command, example}: the result is the page's sample under command and example.
    Q_PROPERTY(QVariantMap line READ lineMap NOTIFY changed)
    Q_PROPERTY(bool stored READ stored NOTIFY changed)
    // The page's sample generation: running the examples again runs the previews again too.
    Q_PROPERTY(int sampleGeneration READ sampleGeneration WRITE setSampleGeneration NOTIFY changed)

public:
    using Setting = ExtensionPackage::Setting;
    using Command = ExtensionPackage::Command;
    using Values = ExtensionPackage::Values;

    struct Trigger {
        std::string id;
        std::string fallback;
        bool operator==(const Trigger&) const = default;
    };
    struct Row {
        enum class Kind { setting, name, heading };
        Kind kind = Kind::setting;
        std::string id;       // setting and name rows: the setting's id
        std::string heading;  // heading rows: the group name and the configured command's title
        std::string title;
        std::string fallback;  // name rows
        bool operator==(const Row&) const = default;
    };

    static constexpr int64_t largestNumber = 100'000;
    static constexpr size_t rowLimit = 100;

    explicit RailOptions(AppModel& app);

    // The first command with a changeable name, no written examples and at least one example.
    static std::optional<Command> command(const ExtensionPackage& package);
    // The first non-empty example, else the first; nothing without examples.
    static std::optional<std::string> lineExample(const Command& command);
    // Per setting in order: the command (or the compose feature) whose slash names it holds.
    static std::vector<Trigger> triggers(const ExtensionPackage& package);
    // The choice options shown as tiles: none unless the extension is on, stays off the network
    // and has a runnable command; then the shown choice options with 1 to 7 choices.
    static std::vector<Setting> previewable(const ExtensionPackage& package, const Values& values, bool live);
    // The rows shown for these values, in order.
    static std::vector<Row> layout(const ExtensionPackage& package, const Values& values);

    // The editors' rules.
    static int64_t clamped(int64_t number);
    // A number typed in the user's locale (no thousands separators); nothing when it is not one.
    static std::optional<int64_t> typedNumber(const QString& text);
    static std::vector<std::string> chips(const std::vector<std::string>& options, const std::vector<std::string>& chosen);
    // Nothing when the click changes nothing (the last chosen chip stays on).
    static std::optional<std::vector<std::string>> toggled(const std::vector<std::string>& options,
                                                           const std::vector<std::string>& chosen,
                                                           const std::string& chip);
    static std::optional<std::vector<std::string>> added(const std::vector<std::string>& chosen, const std::string& entry);
    // Whether the chips' columns are the wide ones: a chip's text is longer than 24 characters
    // as a reader counts them (an accented letter or an emoji is one).
    static bool wideChips(const std::vector<std::string>& chips);
    // The noun of a list's add button: the one column's title in lower case, else "row".
    static std::string rowNoun(const std::vector<Setting::Column>& columns);
    static SettingValue::Rows withRow(SettingValue::Rows rows, const std::vector<Setting::Column>& columns);
    static SettingValue::Rows withoutRow(SettingValue::Rows rows, size_t index);
    static SettingValue::Rows withCell(SettingValue::Rows rows, size_t index, const std::string& column,
                                       const std::string& text);

    bool shown() const;
    QVariantList rowMaps() const;
    QVariantMap lineMap() const;
    // The user stored some value for this extension.
    bool stored() const;
    int sampleGeneration() const { return int(generation_); }
    void setSampleGeneration(int generation);
    const ChoicePreviews& previews() const { return previews_; }

    Q_INVOKABLE void setText(const QString& id, const QString& text);
    // A committed number field: clamped; text that is no whole number writes nothing.
    Q_INVOKABLE void commitNumber(const QString& id, const QString& text);
    Q_INVOKABLE void step(const QString& id, int by);
    Q_INVOKABLE void setFlag(const QString& id, bool on);
    Q_INVOKABLE void toggleChip(const QString& id, const QString& chip);
    Q_INVOKABLE void addChoices(const QString& id, const QString& entry);
    Q_INVOKABLE void addRow(const QString& id);
    Q_INVOKABLE void removeRow(const QString& id, int index);
    Q_INVOKABLE void setCell(const QString& id, int index, const QString& column, const QString& text);
    Q_INVOKABLE void restoreDefaults();
    // A link of a help line: only secure web addresses open.
    Q_INVOKABLE void openLink(const QString& link);
    // Colours the code of a code editor's document as JavaScript.
    Q_INVOKABLE void colourCode(QQuickTextDocument* document);

signals:
    void changed();

private:
    std::optional<ExtensionPackage> package() const;
    std::optional<Setting> setting(const ExtensionPackage& package, const QString& id) const;
    SettingValue value(const ExtensionPackage& package, const Setting& setting) const;
    void write(const QString& id, const std::function<std::optional<SettingValue>(const Setting&, const SettingValue&)>& make);

    // Starts the previews again when the page, the values, the generation or `live` changed.
    void follow();

    AppModel& app_;
    ChoicePreviews previews_;
    long long generation_ = 0;
    std::optional<std::string> page_;
    std::optional<std::string> previewKey_;
};

}  // namespace moxel

#pragma once
// The settings sections with the title and the symbol of each (the topic cards'
// header), and the one-line summary of a section's state read from the settings and a few facts
// passed in: for `status` which permissions are allowed; for `general` whether the application
// starts at login, the template prefix as a chip and "for templates"; for `keyboard` the two
// accept keys; for `suggestions` the words ahead and the tone; `privacy` reads as `status`. Sections whose pages are still to come sum up as an empty line.
// `SettingsSummaryLine` is the summary for a view: it follows a model object's properties
// `settings` (AppSettings), `permissions` (`accessibilityGranted`, `screenRecording`, `changed`)
// and `loginEnabled`, and its `readinessChanged`. Main thread.
#include <QObject>
#include <QVariant>
#include <QPointer>
#include <optional>
#include <string>

#include "AppState/Destination.h"
#include "Settings/SettingValues.h"

namespace moxel {

class AppSettings;

// The settings sections in order, as the main window's routes name them.
inline constexpr int settingsSectionCount = 11;

namespace SettingsSections {
std::string title(SettingsSection section);
std::string symbol(SettingsSection section);
// The topic card's title: "Is Moxel working?" for `status`, else the title.
std::string cardTitle(SettingsSection section);
}  // namespace SettingsSections

struct SummaryLine {
    std::string before;
    std::optional<std::string> chip;
    std::string after;
    bool operator==(const SummaryLine&) const = default;
};

// What a summary shows beside the settings.
struct SummaryFacts {
    bool accessibility = false;
    bool screenRecording = false;
    bool startsAtLogin = false;
};

namespace SettingsSummary {
SummaryLine line(SettingsSection section, const AppSettings& settings, const SummaryFacts& facts);
// "4 words ahead · friendly tone"; without a tone the text ends after "ahead".
std::string suggestions(SuggestionPhrase phrase, const std::optional<std::string>& tone);
}

class SettingsSummaryLine : public QObject {
    Q_OBJECT
    Q_PROPERTY(int section READ section WRITE setSection NOTIFY changed)
    Q_PROPERTY(QObject* model READ model WRITE setModel NOTIFY changed)
    Q_PROPERTY(QString before READ before NOTIFY changed)
    Q_PROPERTY(QString chip READ chip NOTIFY changed)
    Q_PROPERTY(bool hasChip READ hasChip NOTIFY changed)
    Q_PROPERTY(QString after READ after NOTIFY changed)
public:
    using QObject::QObject;
    int section() const { return section_; }
    void setSection(int section);
    QObject* model() const;
    void setModel(QObject* model);
    QString before() const { return QString::fromStdString(line_.before); }
    QString chip() const { return QString::fromStdString(line_.chip.value_or("")); }
    bool hasChip() const { return line_.chip.has_value(); }
    QString after() const { return QString::fromStdString(line_.after); }

signals:
    void changed();

private slots:
    void refresh();

private:
    void follow(QObject* model);
    int section_ = 0;
    QPointer<QObject> model_;
    QPointer<AppSettings> settings_;
    QPointer<QObject> permissions_;
    SummaryLine line_;
};

}  // namespace moxel

#pragma once
// The settings sections with the title and the symbol of each (the topic cards'
// header), and the one-line summary of a section's state read from the app model: for `status`
// which permissions are allowed; for `general` whether the application starts at login, the
// template prefix as a chip and "for templates"; for `keyboard` the two accept keys. Sections
// whose pages are still to come sum up as an empty line. `SettingsSummaryLine` is the summary
// for a view: it follows the app model's changes. Main thread.
#include <QObject>
#include <QPointer>
#include <optional>
#include <string>

namespace moxel {

class AppModel;

// The sections in order (status, company, suggestions, spelling, model, keyboard, apps, privacy,
// appIcon, general, about), as the app model's routes name them (App/AppModel.h).
enum class SettingsSection;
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

namespace SettingsSummary {
SummaryLine line(SettingsSection section, const AppModel& model);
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

private:
    void refresh();
    int section_ = 0;
    QPointer<AppModel> model_;
    SummaryLine line_;
};

}  // namespace moxel

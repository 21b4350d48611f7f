#pragma once
// The Apps section over the app model's records: every application known (met this launch or
// turned off) as an entry, the preview band's tiles and sentence, the list grouped after the
// search, the one information popover open, and the actions of a row (suggestions on or off,
// remove, text to the cloud recipient, an editor's accessibility mode, our spelling marks too,
// reading the screen). Follows the records, the permissions and the inference center. Main
// thread only.
#include <QObject>
#include <QString>
#include <QVariantList>
#include <vector>

#include "SettingsTab/AppsPage.h"

namespace moxel {

class AppModel;

class AppsCardModel final : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString search READ search WRITE setSearch NOTIFY changed)
    Q_PROPERTY(QString infoShown READ infoShown WRITE setInfoShown NOTIFY changed)
    Q_PROPERTY(int known READ known NOTIFY changed)
    // [{id, name, off}]
    Q_PROPERTY(QVariantList tiles READ tiles NOTIFY changed)
    Q_PROPERTY(QString sentence READ sentence NOTIFY changed)
    // [{title, name ("On · 3"), note, entries: [{id, name, off, status, setup, works, notes,
    // needsEnabling, needsScreen, screenButton, ownSpelling, moxelSpelling, cloud ("" none, "on", "off")}]}]
    Q_PROPERTY(QVariantList groups READ groups NOTIFY changed)
    Q_PROPERTY(QString recipient READ recipient NOTIFY changed)

public:
    explicit AppsCardModel(AppModel& model, QObject* parent = nullptr);
    ~AppsCardModel() override;

    QString search() const { return search_; }
    void setSearch(const QString& text);
    QString infoShown() const { return infoShown_; }
    void setInfoShown(const QString& id);
    int known() const;
    QVariantList tiles() const;
    QString sentence() const;
    QVariantList groups() const;
    QString recipient() const;
    std::vector<AppEntry> entries() const;

    Q_INVOKABLE void setOn(const QString& id, bool on);
    Q_INVOKABLE void forget(const QString& id);
    Q_INVOKABLE void allowCloud(const QString& id, bool allowed);
    Q_INVOKABLE void enableEditor(const QString& id);
    Q_INVOKABLE void setMoxelSpelling(const QString& id, bool on);
    Q_INVOKABLE void readScreen();
    Q_INVOKABLE void toggleInfo(const QString& id);

signals:
    void changed();

private:
    AppModel& model_;
    QString search_;
    QString infoShown_;
    int token_ = 0;
};

}  // namespace moxel

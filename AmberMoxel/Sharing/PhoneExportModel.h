#pragma once
// The phone export popover's model: the export kept from when the popover opened, what the
// popover shows of it (the lead, the steps, what goes and what stays, the button), saving it
// through the file chooser and, once saved, the file's row and showing it in its folder. The
// prefix and the use counts are read live. Main thread only.
#include <QObject>
#include <QString>
#include <QVariantList>
#include <map>
#include <optional>
#include <string>

#include "Sharing/PhoneExport.h"

namespace moxel {

class AppModel;

class PhoneExportModel final : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString prefix READ prefix NOTIFY liveChanged)
    Q_PROPERTY(QString lead READ lead CONSTANT)
    Q_PROPERTY(int entries READ entries CONSTANT)
    Q_PROPERTY(QString exportTitle READ exportTitle CONSTANT)
    Q_PROPERTY(QVariantList notes READ notes NOTIFY liveChanged)
    Q_PROPERTY(QString leftOutTitle READ leftOutTitle CONSTANT)
    Q_PROPERTY(QVariantList groups READ groups CONSTANT)
    Q_PROPERTY(QString example READ example NOTIFY liveChanged)
    Q_PROPERTY(bool saved READ saved NOTIFY savedChanged)
    Q_PROPERTY(QString savedPath READ savedPath NOTIFY savedChanged)
    Q_PROPERTY(QString fileName READ fileName NOTIFY savedChanged)
    Q_PROPERTY(QString savedLine READ savedLine NOTIFY savedChanged)
    Q_PROPERTY(QString copyStep READ copyStep CONSTANT)
    Q_PROPERTY(QString dragTip READ dragTip CONSTANT)

public:
    // Computes the export from the app model's own templates now. `existing`: the desktop's
    // text replacements to compare with (Linux desktops keep none). `language` and `region`:
    // the locale's (the process's own when empty).
    explicit PhoneExportModel(AppModel& model, std::map<std::string, std::string> existing = {},
                              std::string language = {}, std::optional<std::string> region = std::nullopt,
                              QObject* parent = nullptr);
    ~PhoneExportModel() override;

    const PhoneExport::State& state() const { return state_; }
    QString prefix() const;
    QString lead() const;
    int entries() const { return int(state_.exported.entries.size()); }
    QString exportTitle() const;
    // Each note as its pieces: {text, trigger}.
    QVariantList notes() const;
    // "<n> stay on this computer", or "" with nothing left out.
    QString leftOutTitle() const;
    // Each group of left-out templates: {head: "<count> <words>  ", triggers: [{text, trigger}]}.
    QVariantList groups() const;
    QString example() const;
    bool saved() const { return state_.saved.has_value(); }
    QString savedPath() const;
    QString fileName() const;
    // "Saved in <folder>. Drag it from here or from your file manager."
    QString savedLine() const;
    // The step from this computer to the phone, and the saved file's drag tip.
    QString copyStep() const { return QString::fromUtf8(PhoneExport::copyStep); }
    QString dragTip() const { return QString::fromUtf8(PhoneExport::dragTip); }

    // Closes the popover (hideRequested), asks where to save and writes the file; on success
    // the popover comes back in its saved form (shownAgain); a failure is the app model's error.
    Q_INVOKABLE void save();
    // Shows the saved file selected in the file manager.
    Q_INVOKABLE void showInFolder();

signals:
    void liveChanged();
    void savedChanged();
    void hideRequested();
    void shownAgain();

private:
    AppModel& model_;
    PhoneExport::State state_;
    int observer_ = 0;
};

}  // namespace moxel

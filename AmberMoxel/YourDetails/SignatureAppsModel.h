#pragma once
// The applications that receive the signature styled (bold and links pasted, elsewhere typed as
// plain text): the row's summary of those chosen and the form's list of every candidate with its
// switch, over the records of the applications. Main thread only.
#include <QObject>
#include <QString>
#include <QVariantList>
#include <optional>
#include <string>
#include <vector>

#include "AppRecords/AppRecords.h"

namespace moxel {

namespace SignatureApps {
// The names of the chosen applications sorted as files are, joined as a list ("A, B, and C"
// in English); nothing when none is chosen.
std::optional<std::string> names(const AppRecords::Ids& ids, const AppRecords& records, const char* locale = nullptr);
// Every candidate as (id, name), sorted by name.
std::vector<std::pair<std::string, std::string>> apps(const AppRecords& records);
}  // namespace SignatureApps

class SignatureAppsModel final : public QObject {
    Q_OBJECT
    // The chosen apps' names, or "" for none.
    Q_PROPERTY(QString summary READ summary NOTIFY changed)
    // [{id, name, on}]
    Q_PROPERTY(QVariantList apps READ apps NOTIFY changed)

public:
    explicit SignatureAppsModel(AppRecords& records, QObject* parent = nullptr);
    ~SignatureAppsModel() override;
    QString summary() const;
    QVariantList apps() const;
    Q_INVOKABLE void setStyled(const QString& id, bool on);

signals:
    void changed();

private:
    AppRecords& records_;
    int token_ = 0;
};

}  // namespace moxel

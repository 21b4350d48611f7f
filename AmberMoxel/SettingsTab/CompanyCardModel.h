#pragma once
// The "Your company" section over the membership this computer is set up with and the template
// store's team data: the organisation, the set-up sentence with its admins, when the team data
// last arrived, the team packs shared, the policy's pills and "See them". Reads only; follows the
// template store's team fields and the membership the administrator's file sets. Main thread only.
#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>

namespace moxel {

class AppModel;

class CompanyCardModel final : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool present READ present NOTIFY changed)
    Q_PROPERTY(QString org READ org NOTIFY changed)
    Q_PROPERTY(QString setUp READ setUp NOTIFY changed)
    Q_PROPERTY(QString updated READ updated NOTIFY changed)
    Q_PROPERTY(QString teamTemplates READ teamTemplates NOTIFY changed)
    Q_PROPERTY(bool hasTeam READ hasTeam NOTIFY changed)
    Q_PROPERTY(bool hasPolicy READ hasPolicy NOTIFY changed)
    Q_PROPERTY(QStringList pills READ pills NOTIFY changed)
    Q_PROPERTY(QString summary READ summary NOTIFY changed)
    Q_PROPERTY(QString adminPage READ adminPage CONSTANT)
    Q_PROPERTY(QString howTeamsWork READ howTeamsWork CONSTANT)

public:
    explicit CompanyCardModel(AppModel& model, QObject* parent = nullptr);
    ~CompanyCardModel() override;

    bool present() const { return !org_.isEmpty(); }
    QString org() const { return org_; }
    QString setUp() const;
    QString updated() const;
    QString teamTemplates() const;
    bool hasTeam() const;
    bool hasPolicy() const;
    QStringList pills() const;
    // The margin's line: the organisation and how many things IT sets.
    QString summary() const;
    QString adminPage() const;
    QString howTeamsWork() const;

    // "See them": the Templates tab on the first team pack.
    Q_INVOKABLE void seeThem();

    // Seconds since 1970; the wall clock unless set.
    std::function<double()> now;

signals:
    void changed();

private:
    void readOrganisation();

    AppModel& model_;
    QString org_;
    int token_ = 0;
};

}  // namespace moxel

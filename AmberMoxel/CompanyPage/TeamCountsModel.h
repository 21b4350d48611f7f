#pragma once
// The team counts as the views show them: the company settings rows (one of three forms), the
// one-time note for Home and the "What this computer sends" popover, over this computer's
// TeamCounts and the template store's team packs, for the organisation `org`. Main thread;
// `changed` follows every change of the counts (sent from any thread, delivered here) and of
// the team packs.
#include <QObject>
#include <QString>
#include <QVariantList>

#include <functional>
#include <string>
#include <vector>

#include "Team/TeamCounts.h"
#include "TemplateStore/TemplateStore.h"

namespace moxel {

class TeamCountsModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString org READ org CONSTANT)
    Q_PROPERTY(int form READ form NOTIFY changed)
    Q_PROPERTY(QString rowTitle READ rowTitle CONSTANT)
    Q_PROPERTY(QString detail READ detail NOTIFY changed)
    Q_PROPERTY(bool thisMac READ thisMac NOTIFY changed)
    Q_PROPERTY(QString switchDetail READ switchDetail NOTIFY changed)
    Q_PROPERTY(bool noteDue READ noteDue NOTIFY changed)
    Q_PROPERTY(QString noteTitle READ noteTitle CONSTANT)
    Q_PROPERTY(QString noteText READ noteText CONSTANT)
    Q_PROPERTY(QString sendsSubtitle READ sendsSubtitle CONSTANT)
    Q_PROPERTY(QString lastTitle READ lastTitle NOTIFY changed)
    Q_PROPERTY(QString lastSubtitle READ lastSubtitle NOTIFY changed)
    Q_PROPERTY(QVariantList lastLines READ lastLines NOTIFY changed)
    Q_PROPERTY(QString lastEmpty READ lastEmpty NOTIFY changed)
    Q_PROPERTY(QVariantList thisWeekLines READ thisWeekLines NOTIFY changed)
    Q_PROPERTY(QString thisWeekEmpty READ thisWeekEmpty NOTIFY changed)

public:
    // `locale` writes the days and months ("en_GB"); the system's when empty. Both outlive the
    // model (the app model's); `templates` may be null (no team packs to name the lines).
    TeamCountsModel(TeamCounts& counts, TemplateStore* templates, QString org, std::string locale = {},
                    QObject* parent = nullptr);
    ~TeamCountsModel() override;

    QString org() const { return org_; }
    int form() const;
    QString rowTitle() const;
    QString detail() const;
    bool thisMac() const { return counts_->thisMac(); }
    QString switchDetail() const;
    // Due and the company has a name.
    bool noteDue() const { return !org_.isEmpty() && counts_->noteDue(); }
    QString noteTitle() const;
    QString noteText() const;
    QString sendsSubtitle() const;
    QString lastTitle() const;
    QString lastSubtitle() const;
    QVariantList lastLines() const;
    QString lastEmpty() const;
    QVariantList thisWeekLines() const;
    QString thisWeekEmpty() const;

    // The note came on screen; "OK"; the "Count this computer" switch.
    Q_INVOKABLE void told() { counts_->told(); }
    Q_INVOKABLE void closeNote() { counts_->closeNote(); }
    Q_INVOKABLE void setThisMac(bool on) { counts_->setThisMac(on); }

    // The team packs that name the lines: the template store's unless set.
    std::function<std::vector<TemplatePack>()> teamPacks;

signals:
    void changed();

private:
    QVariantList linesOf(const TemplateCounts::Uses& uses) const;

    TeamCounts* counts_;
    TemplateStore* templates_;
    QString org_;
    std::string locale_;
    int observer_ = -1;
};

}  // namespace moxel

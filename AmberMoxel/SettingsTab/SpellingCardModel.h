#pragma once
// The Spelling & Grammar card over the writing checker of the extension store: whether there is
// one and whether it is off, the sample's marks and caption, its option groups with their rows
// (a switch, a pop-up, the accepted words, or a pointer to its page in Add-ons), the apps that
// check spelling themselves, and the writes of those rows. Reads afresh after each of its own
// writes, whenever the extension store or the records of the apps that check their own spelling
// change (a word accepted from a mark card, the checker turned off in Add-ons), and on `refresh`.
// Main thread only.
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <optional>

#include "Extensions/ExtensionPackage.h"
#include "Extensions/SettingValue.h"

namespace moxel {

class AppModel;

class SpellingCardModel final : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool present READ present NOTIFY changed)
    Q_PROPERTY(bool off READ off NOTIFY changed)
    // Moves with every change of a value, for bindings that read `flag`, `text` and `words`.
    Q_PROPERTY(int revision READ revision NOTIFY changed)
    Q_PROPERTY(QString sentence READ sentence CONSTANT)
    // [{start, length, grammar}] in UTF-16 units of the sentence.
    Q_PROPERTY(QVariantList marks READ marks NOTIFY changed)
    Q_PROPERTY(QString caption READ caption NOTIFY changed)
    Q_PROPERTY(QString summary READ summary NOTIFY changed)
    // [{name, rows: [{id, title, help, kind ("toggle", "choice", "words", "elsewhere"), options}]}];
    // told only when that shape changes, so the rows stay while their values change.
    Q_PROPERTY(QVariantList groups READ groups NOTIFY groupsChanged)
    Q_PROPERTY(QString ownDetail READ ownDetail NOTIFY changed)

public:
    explicit SpellingCardModel(AppModel& model, QObject* parent = nullptr);
    ~SpellingCardModel() override;

    bool present() const;
    bool off() const;
    QString sentence() const;
    QVariantList marks() const;
    QString caption() const;
    QString summary() const;
    QVariantList groups() const { return groups_; }
    QString ownDetail() const;
    int revision() const { return revision_; }

    // The values of the rows.
    Q_INVOKABLE bool flag(const QString& id) const;
    Q_INVOKABLE QString text(const QString& id) const;
    Q_INVOKABLE QStringList words(const QString& id) const;

    Q_INVOKABLE void setFlag(const QString& id, bool on);
    Q_INVOKABLE void setText(const QString& id, const QString& value);
    // The add field's Return: false when the word was not taken (the field is emptied anyway).
    Q_INVOKABLE bool addWord(const QString& id, const QString& typed);
    Q_INVOKABLE void removeWord(const QString& id, const QString& word);
    // "Teach": the checker on again.
    Q_INVOKABLE void teach();
    Q_INVOKABLE void showInApps();
    Q_INVOKABLE void refresh();

signals:
    void changed();
    void groupsChanged();

private:
    QVariantList shape() const;
    std::optional<SettingValue> value(const QString& id) const;
    std::optional<ExtensionPackage> checker() const;
    std::optional<ExtensionPackage::Setting> setting(const ExtensionPackage& package, const QString& id) const;
    AppModel& model_;
    QVariantList groups_;
    int revision_ = 0;
    int appsToken_ = 0;
};

}  // namespace moxel

#pragma once
// The status panel's template list: the search field's text and guess, at most five ranked rows
// with the highlighted one, the note under them and the states for no templates and no match.
// Keys come from the search field: arrows move the highlight, Return inserts the highlighted
// template into the application that was in front, Option-Return opens its page, Escape hides
// the guess, then clears the query. Rows from the company's team packs carry its name.
#include <QObject>
#include <QString>
#include <QVariantList>
#include <functional>
#include <memory>
#include <optional>

#include "Panel/PanelTemplates.h"

namespace moxel {

class PanelHost;
struct Destination;

class PanelTemplateList final : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString query READ query WRITE setQuery NOTIFY changed)
    Q_PROPERTY(int chosen READ chosen WRITE setChosen NOTIFY changed)
    Q_PROPERTY(QVariantList rows READ rows NOTIFY changed)
    Q_PROPERTY(QString guess READ guess NOTIFY changed)
    Q_PROPERTY(int total READ total NOTIFY changed)
    Q_PROPERTY(QString prefix READ prefix NOTIFY changed)
    Q_PROPERTY(QString targetName READ targetName NOTIFY targetChanged)
    Q_PROPERTY(QString note READ note NOTIFY changed)
    Q_PROPERTY(bool newTemplateNote READ newTemplateNote NOTIFY changed)
    Q_PROPERTY(QString cleaned READ cleaned NOTIFY changed)
    Q_PROPERTY(QString shortcut READ shortcut NOTIFY changed)
public:
    struct Actions {
        std::function<void(const Destination&)> open;  // closes the panel, shows the main window there
        std::function<void()> dismiss;
    };
    PanelTemplateList(std::shared_ptr<PanelHost> host, Actions actions, QObject* parent = nullptr);
    ~PanelTemplateList() override;

    QString query() const { return query_; }
    void setQuery(const QString& value);
    int chosen() const { return chosen_; }
    void setChosen(int value);
    QVariantList rows() const;
    QString guess() const;
    int total() const { return int(index().all().size()); }
    QString prefix() const;
    QString targetName() const;
    QString note() const;
    bool newTemplateNote() const;
    QString cleaned() const;
    QString shortcut() const;

    // Up (-1) or Down (+1): true when handled (there are rows).
    Q_INVOKABLE bool move(int delta);
    Q_INVOKABLE void submit();
    Q_INVOKABLE void alternate();
    // Escape: true when it hid the guess shown or, with no guess shown, cleared the query;
    // false with nothing typed (Escape goes on to the panel). A guess hidden stays hidden until
    // the query changes.
    Q_INVOKABLE bool cancel();
    Q_INVOKABLE void activate(int position, bool option);
    Q_INVOKABLE void newTemplate();
    Q_INVOKABLE void makeShortcut();
    Q_INVOKABLE void openAll();

    const PanelTemplates& index() const;
    std::vector<PanelTemplates::Row> shownRows() const { return index().shown(query_.toStdString()); }
    std::optional<PanelTemplates::Row> pick() const;

signals:
    void changed();
    void targetChanged();

private:
    void insert(const PanelTemplates::Row& row);
    void openPage(const PanelTemplates::Row& row);

    std::shared_ptr<PanelHost> host_;
    Actions actions_;
    QString query_;
    int chosen_ = 0;
    bool guessHidden_ = false;
    mutable std::optional<PanelTemplates> index_;
    int observer_ = -1;
};

}  // namespace moxel

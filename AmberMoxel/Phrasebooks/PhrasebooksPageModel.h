#pragma once
// The Phrasebooks page's model: the phrasebooks in use and not in use as cards, narrowed by the
// page's search; the page of one phrasebook with its words and their search; the switches,
// updates, removals and the file added, all through the app model. It keeps the two search
// texts and the open phrasebook in memory, and reads the store and catalogue afresh on each of
// their changes. Main thread.
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>
#include <memory>
#include <optional>
#include <string>

#include "ExtensionStore/PhraseShelf.h"

namespace moxel {

class AppModel;
class CardList;

// A chip's width: the word in the 13-point system font, rounded up, plus 11 points each side.
double chipWidth(const std::string& term);

class PhrasebooksPageModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString query READ query WRITE setQuery NOTIFY changed)
    Q_PROPERTY(bool searching READ searching NOTIFY changed)
    Q_PROPERTY(QString openID READ openID WRITE setOpenID NOTIFY changed)
    Q_PROPERTY(QString find READ find WRITE setFind NOTIFY changed)
    Q_PROPERTY(QVariantList inUse READ inUse NOTIFY changed)
    Q_PROPERTY(QVariantList notInUse READ notInUse NOTIFY changed)
    Q_PROPERTY(QString inUseCount READ inUseCount NOTIFY changed)
    Q_PROPERTY(QString notInUseCount READ notInUseCount NOTIFY changed)
    Q_PROPERTY(QString inUseQuiet READ inUseQuiet NOTIFY changed)
    // "failed", "loading", "grid" or "quiet".
    Q_PROPERTY(QString notInUseState READ notInUseState NOTIFY changed)
    Q_PROPERTY(QString notInUseQuiet READ notInUseQuiet NOTIFY changed)
    Q_PROPERTY(QVariantList note READ note NOTIFY changed)  // [{text, emphasised}]
    Q_PROPERTY(QVariantMap detail READ detail NOTIFY changed)
    Q_PROPERTY(QString wordAccept READ wordAccept NOTIFY keysChanged)
    Q_PROPERTY(QString allAccept READ allAccept NOTIFY keysChanged)
    Q_PROPERTY(QObject* app READ app CONSTANT)
    // The Add-ons overview's section: every phrasebook as a chip, in use first, unfiltered.
    Q_PROPERTY(QVariantList chips READ chips NOTIFY changed)
    // The same chips as a list model keyed by id, so that the chips that stay are kept (and move)
    // when a switch or an install changes the list.
    Q_PROPERTY(QObject* chipList READ chipList CONSTANT)
    Q_PROPERTY(QString browseTitle READ browseTitle NOTIFY changed)
    // The Add-ons block's line while it has no chip: the library can't be reached, or is being
    // read; empty otherwise.
    Q_PROPERTY(QString chipsQuiet READ chipsQuiet NOTIFY changed)
    Q_PROPERTY(bool chipsRefresh READ chipsRefresh NOTIFY changed)
public:
    explicit PhrasebooksPageModel(AppModel& model, QObject* parent = nullptr);
    ~PhrasebooksPageModel() override;

    // The whole shelf for a search text.
    PhraseShelf::Shelf shelf(const std::string& query) const;
    std::optional<PhraseShelf::Item> item(const std::string& id) const;

    QString query() const { return QString::fromStdString(query_); }
    void setQuery(const QString& value);
    bool searching() const;
    QString openID() const;
    void setOpenID(const QString& id);
    QString find() const { return QString::fromStdString(find_); }
    void setFind(const QString& value);
    QVariantList inUse() const;
    QVariantList notInUse() const;
    QString inUseCount() const;
    QString notInUseCount() const;
    QString inUseQuiet() const;
    QString notInUseState() const;
    QString notInUseQuiet() const;
    QVariantList note() const;
    QVariantMap detail() const;
    QString wordAccept() const;
    QString allAccept() const;
    QObject* app() const;
    QVariantList chips() const;
    QObject* chipList() const;
    QString browseTitle() const;
    QString chipsQuiet() const;
    bool chipsRefresh() const;

    // The card of one phrasebook of the whole shelf, first in its list (no stagger); empty when
    // the shelf has no phrasebook of that id.
    Q_INVOKABLE QVariantMap cardOf(const QString& id) const;
    // The chip sets of a card's words at the band's width (lists of words).
    Q_INVOKABLE QVariantList chipSets(const QStringList& terms, double width) const;
    Q_INVOKABLE void setUse(const QString& id, bool on);
    Q_INVOKABLE void update(const QString& id);
    Q_INVOKABLE void remove(const QString& id);
    // Asks the library for a phrasebook's words when they are not read yet.
    Q_INVOKABLE void loadWords(const QString& id);
    Q_INVOKABLE void refresh();
    Q_INVOKABLE void addFromFile();
    // The page is shown: starts the library read a search needs.
    Q_INVOKABLE void seen();
    // Back to the Add-ons tab's overview.
    Q_INVOKABLE void leave();
    // A chip switches its phrasebook to the other state.
    Q_INVOKABLE void flip(const QString& id);
    // The Add-ons tab's phrasebooks section: this page.
    Q_INVOKABLE void browse();

signals:
    void changed();
    void keysChanged();

private:
    QVariantMap card(const PhraseShelf::Item& item, int index) const;
    QVariantList cards(const std::vector<PhraseShelf::Item>& items) const;
    void storeChanged();
    void readForSearch();

    AppModel& model_;
    std::string query_;
    std::optional<std::string> open_;
    std::string find_;
    bool wasSearching_ = false;
    CardList* chipList_ = nullptr;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace moxel

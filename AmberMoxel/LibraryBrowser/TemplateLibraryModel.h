#pragma once
// The library place of the Templates tab: the library's template packs the user has not learned,
// narrowed by the tab's search and a topic, one card each, the pack a library link names at the
// head (its card, or only the templates the link picks), and the teach, preview, refresh and
// show-more actions. The page keeps only its search state (`LibraryState`, asked again whenever
// its key changes); the shelf, previews, learned packs, the link and the install notice are read
// from the app model on every read. Main thread.
#include <QObject>
#include <QString>
#include <QVariantList>
#include <QVariantMap>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include "Kit/CardList.h"
#include "Library/LibraryShelfView.h"
#include "LibraryBrowser/LibraryState.h"

namespace moxel {

class AppModel;
class LibraryCatalog;
class TemplateStore;

class TemplateLibraryModel final : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString countLine READ countLine NOTIFY changed)
    Q_PROPERTY(bool refreshEnabled READ refreshEnabled NOTIFY changed)
    Q_PROPERTY(QString statusText READ statusText NOTIFY changed)
    Q_PROPERTY(bool statusSpinner READ statusSpinner NOTIFY changed)
    Q_PROPERTY(QVariantList topics READ topics NOTIFY changed)
    // The pack cards as a list model: a card that stays keeps its view and only a card whose
    // face changed is told, so a pack read for a search remakes no other card.
    Q_PROPERTY(QObject* cards READ cardList CONSTANT)
    Q_PROPERTY(QString moreText READ moreText NOTIFY changed)
    Q_PROPERTY(QString searchText READ searchText NOTIFY changed)
    Q_PROPERTY(bool searchSpinner READ searchSpinner NOTIFY changed)
    Q_PROPERTY(bool canTryAgain READ canTryAgain NOTIFY changed)
    Q_PROPERTY(QVariantMap link READ link NOTIFY changed)
    Q_PROPERTY(QString banner READ banner NOTIFY changed)
    Q_PROPERTY(QString bannerPack READ bannerPack NOTIFY changed)  // the id of the pack `banner` names
    Q_PROPERTY(QString bannerHint READ bannerHint NOTIFY changed)  // how to use that pack first
    Q_PROPERTY(QString bannerTitle READ bannerTitle NOTIFY changed)  // the install banner's headline
    Q_PROPERTY(QString prefix READ prefix NOTIFY changed)
    Q_PROPERTY(QVariantList libraryFound READ libraryFound NOTIFY changed)

public:
    explicit TemplateLibraryModel(AppModel& model, QObject* parent = nullptr);
    ~TemplateLibraryModel() override;

    QString countLine() const;
    bool refreshEnabled() const;
    QString statusText() const { return QString::fromStdString(status().text); }
    bool statusSpinner() const { return status().spinner; }
    QVariantList topics() const;
    CardList* cardList() { return &cards_; }
    QString moreText() const;
    QString searchText() const;
    bool searchSpinner() const { return readingForSearch(); }
    bool canTryAgain() const;
    QVariantMap link() const;
    QString banner() const;
    QString bannerPack() const;
    QString bannerHint() const;
    QString bannerTitle() const;
    QString prefix() const;
    // The Templates search's library templates: matching the search, not among the learned packs'
    // templates, best first, at most a page. {id, packID, packName, trigger, label, text, oneLine}.
    QVariantList libraryFound() const;

    const LibraryState& state() const { return *state_; }
    LibraryKey key() const;
    // The card of one pack as the views read it.
    QVariantMap card(const ExtensionRegistry::Entry& entry, bool linked) const;

    // On screen: fetches the shelf when it is empty, opens a pending link, starts the results.
    Q_INVOKABLE void appeared();
    Q_INVOKABLE void disappeared();
    Q_INVOKABLE void chooseTopic(const QString& tag);  // "" for all
    Q_INVOKABLE void showMore();
    Q_INVOKABLE void refresh();
    Q_INVOKABLE void tryAgain();
    Q_INVOKABLE void preview(const QString& id);
    Q_INVOKABLE void teach(const QString& id);
    // Teaches the templates the pending link picks.
    Q_INVOKABLE void teachPicks();
    Q_INVOKABLE void teachFromFile();
    Q_INVOKABLE void done();
    // One library template taught alone from its pack.
    Q_INVOKABLE void teachTemplate(const QString& packID, const QString& templateID);
    // A learned pack's templates the library has and the pack does not, for its page's "Teach
    // the rest": {name: "the other N templates in <pack>", learning}; empty for a pack learned whole.
    Q_INVOKABLE QVariantMap rest(const QString& packID) const;
    // Teaches the whole pack from its library entry.
    Q_INVOKABLE void teachRest(const QString& packID);
    // The library's newer version of a learned pack, for its page's what's-new pill: {name,
    // version, learning}; empty when the library has none (or was not read).
    Q_INVOKABLE QVariantMap newer(const QString& packID) const;
    // Teaches that newer version: the same templates of a pack learned in part, else the whole.
    Q_INVOKABLE void teachNewer(const QString& packID);
    // Clears the install notice while it is still the one of `packID`.
    Q_INVOKABLE void dismissBanner(const QString& packID);
    // The Templates search's results are on screen (they read the packs for search) or gone.
    Q_INVOKABLE void searchAppeared();
    Q_INVOKABLE void searchDisappeared();

signals:
    void changed();
    // Told just before the cards change after the learned packs did (a pack learned from its
    // card leaves the grid): the grid moves its cards for that change.
    void cardsMoving();

private:
    LibraryCatalog& catalog() const;
    TemplateStore& store() const;
    LibraryShelfView::Status status() const;
    bool querying() const;
    bool readingForSearch() const;
    std::optional<ExtensionRegistry::Entry> entry(const std::string& id) const;
    std::optional<ExtensionRegistry::Entry> linkedEntry() const;
    void openLink();
    void keyMoved();
    void touch();

    AppModel& model_;
    QVariantList makeCards() const;
    void followCards();

    LibraryState* state_;
    CardList cards_;
    // The learned packs when the cards' list last changed (none before the first cards).
    std::optional<std::set<std::string>> cardsLearned_;
    // The key of the search last asked for.
    std::optional<LibraryKey> asked_;
    std::optional<std::string> opened_;  // the link last opened
    bool onScreen_ = false;
    bool searchOnScreen_ = false;
    bool readForSearch_ = false;  // the packs were read for the search under way
    // The page came on screen while a read of the catalogue it did not start ran: it follows
    // that read's end.
    bool waitsForRead_ = false;
    int observer_ = 0;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace moxel

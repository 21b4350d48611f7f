#pragma once
// The Add-ons tab's frame: which page shows (an extension's page while one is open, else the
// page of the section, else the overview), the back actions, the sections the overview places
// and, on each appearance, a fresh read of the library and the opening of a pending library
// link. Also the overview's extensions section: its cards, the library note and what a card's
// buttons do. Made once by the route table; reads the app model afresh on every change. Main
// thread only.
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>
#include <set>
#include <string>
#include <vector>

#include "AddOns/AddOnsTexts.h"
#include "Kit/CardList.h"

namespace moxel {

class AppModel;
class ModelSection;

class AddOnsModel : public QObject {
    Q_OBJECT
    // "extension" (an extension's page), else the open section's route name ("extensions",
    // "model", "phrasebooks", …), else "overview".
    Q_PROPERTY(QString page READ page NOTIFY navigationChanged)
    Q_PROPERTY(QString pageShown READ pageShown NOTIFY navigationChanged)
    Q_PROPERTY(QString backLabel READ backLabel NOTIFY navigationChanged)
    Q_PROPERTY(QVariantList sections READ sections CONSTANT)
    Q_PROPERTY(QVariantList extensionCards READ extensionCards NOTIFY extensionsChanged)
    // The same cards as a list model (role "entry"), kept in place while their ids stay, so that
    // the section moves the cards that stay and fades those that come and go.
    Q_PROPERTY(QObject* extensionCardList READ extensionCardList CONSTANT)
    Q_PROPERTY(QString addedNote READ addedNote NOTIFY extensionsChanged)
    Q_PROPERTY(bool libraryLoading READ libraryLoading NOTIFY extensionsChanged)
    Q_PROPERTY(bool libraryFailed READ libraryFailed NOTIFY extensionsChanged)
    Q_PROPERTY(int libraryCount READ libraryCount NOTIFY extensionsChanged)
    // The ids being taught from the cards, until their install ends.
    Q_PROPERTY(QStringList installing READ installing NOTIFY extensionsChanged)
    // The open extension: {name, description (whole), found}.
    Q_PROPERTY(QVariantMap shownExtension READ shownExtension NOTIFY shownChanged)
    Q_PROPERTY(QString selectionShortcut READ selectionShortcut NOTIFY extensionsChanged)
    // The models section's cards.
    Q_PROPERTY(QObject* models READ modelsObject CONSTANT)
    // The search box's state (query, kind) and whether a search is under way.
    Q_PROPERTY(QObject* find READ findObject CONSTANT)
    Q_PROPERTY(bool searching READ searching NOTIFY searchingChanged)
    // The search's groups: {models (cards as `models.cards`), modelCount, modelLegal (the terms
    // line of the matching models, or empty), showsModels, extensions
    // (the first 12 tiles as the gallery's), extensionCount, showsExtensions, phrasebooks ({id,
    // name, inUse, busy}), showsPhrasebooks, noMatch, libraryFailed}.
    Q_PROPERTY(QVariantMap results READ results NOTIFY resultsChanged)

public:
    // A block of the overview: the QML file (below the program's QML root) and where it sits:
    // "side" (the narrow column beside the extensions), "main" (the wide column) or "below".
    struct Section {
        std::string name;
        std::string source;
        std::string place;
    };
    // The cards the extensions section shows at most.
    static constexpr int cardCount = 6;

    explicit AddOnsModel(AppModel& app, QObject* parent = nullptr);
    ~AddOnsModel() override;

    // Places a section on the overview, after those added before at the same place.
    void addSection(Section section);

    QString page() const;
    QString pageShown() const;
    QString backLabel() const;
    QVariantList sections() const;
    std::vector<AddOns::Card> cards() const;
    QVariantList extensionCards() const;
    CardList* extensionCardList() const { return cardList_; }
    QString addedNote() const;
    bool libraryLoading() const;
    bool libraryFailed() const;
    QString selectionShortcut() const;
    int libraryCount() const;
    QStringList installing() const;
    QVariantMap shownExtension() const;
    ModelSection& models() const { return *models_; }
    QObject* modelsObject() const;
    QObject* findObject() const;
    bool searching() const;
    QVariantMap results() const;
    // The extension tiles the search shows at most; more are reached on the Extensions page.
    static constexpr int searchTileCount = 12;

    // The tab came on screen: the library is read afresh and a pending link is opened.
    Q_INVOKABLE void appeared();
    // Back from a section's page to the overview (the open extension page stays).
    Q_INVOKABLE void back();
    // A section of the tab by its route name ("model", "extensions", "phrasebooks", … as the
    // route table registers them); false when the main window refuses a name it has no page for.
    Q_INVOKABLE bool openSection(const QString& name);
    Q_INVOKABLE void openExtension(const QString& id);
    Q_INVOKABLE void closeExtension();
    // A card's Teach: switches an installed extension back on, or installs it from the library.
    Q_INVOKABLE void add(const QString& id);
    // A tile's "Allow first": asks to allow extensions from other people (one question at a time).
    Q_INVOKABLE void allowOthers();
    // A broken card's Unlearn.
    Q_INVOKABLE void unlearn(const QString& id);
    // "Try in Write": the card's example typed into the scratchpad.
    Q_INVOKABLE void tryInWrite(const QString& id, const QString& command);
    Q_INVOKABLE void retryLibrary();
    // The library's shelves read and its phrasebooks downloaded, so that a search sees them all
    // (run when a search starts and by the results' "Try Again").
    Q_INVOKABLE void lookThrough();
    // "See all N on the Extensions page": the gallery searching for the same text.
    Q_INVOKABLE void seeAllExtensions();

signals:
    void navigationChanged();
    void extensionsChanged();
    void shownChanged();
    void searchingChanged();
    void resultsChanged();

private:
    // The cards made anew, then `extensionsChanged`.
    void restate();

    AppModel& app_;
    CardList* cardList_;
    std::vector<Section> sections_;
    int observer_ = -1;
    ModelSection* models_;
    bool searching_ = false;
};

}  // namespace moxel

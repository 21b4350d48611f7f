#pragma once
// Where the user is among the add-on pages of the main window: the extension whose page is open
// in the Add-ons tab, the one in the Extensions gallery's spotlight, the phrasebook whose page is
// open, and the search texts of those pages. One for the life of the app model (`of`, a child it
// makes on first use); nothing is saved.
// A value equal to the stored one (texts compare canonically) is stored and tells no observer;
// a new phrasebook page empties its search.
// Main thread.
#include <QObject>
#include <QString>

#include <optional>
#include <string>

namespace moxel {

class ExtensionPages final : public QObject {
    Q_OBJECT
    // QML sees an absent id as `pageOpen` false (an empty id is a present one).
    Q_PROPERTY(bool pageOpen READ pageOpen NOTIFY pageShownChanged)
    Q_PROPERTY(QString pageShown READ pageShownText NOTIFY pageShownChanged)
    Q_PROPERTY(QString spotlit READ spotlitText NOTIFY spotlitChanged)
    Q_PROPERTY(QString phrasePage READ phrasePageText NOTIFY phrasePageChanged)
    Q_PROPERTY(QString phraseFind READ phraseFindText WRITE setPhraseFindText NOTIFY phraseFindChanged)
    Q_PROPERTY(QString query READ queryText WRITE setQueryText NOTIFY queryChanged)
    Q_PROPERTY(QString phraseQuery READ phraseQueryText WRITE setPhraseQueryText NOTIFY phraseQueryChanged)

public:
    using Id = std::optional<std::string>;
    explicit ExtensionPages(QObject* parent = nullptr) : QObject(parent) {}
    // The one of the app model `owner`, made as its child on first use.
    static ExtensionPages& of(QObject& owner);

    const Id& pageShown() const { return pageShown_; }
    const Id& spotlit() const { return spotlit_; }
    const Id& phrasePage() const { return phrasePage_; }
    const std::string& phraseFind() const { return phraseFind_; }
    const std::string& query() const { return query_; }
    const std::string& phraseQuery() const { return phraseQuery_; }

    void setPageShown(Id id);
    void setSpotlit(Id id);
    void setPhrasePage(Id id);
    void setPhraseFind(std::string text);
    void setQuery(std::string text);
    void setPhraseQuery(std::string text);

    bool pageOpen() const { return pageShown_.has_value(); }
    QString pageShownText() const { return QString::fromStdString(pageShown_.value_or("")); }
    QString spotlitText() const { return QString::fromStdString(spotlit_.value_or("")); }
    QString phrasePageText() const { return QString::fromStdString(phrasePage_.value_or("")); }
    QString phraseFindText() const { return QString::fromStdString(phraseFind_); }
    QString queryText() const { return QString::fromStdString(query_); }
    QString phraseQueryText() const { return QString::fromStdString(phraseQuery_); }
    void setPhraseFindText(const QString& text) { setPhraseFind(text.toStdString()); }
    void setQueryText(const QString& text) { setQuery(text.toStdString()); }
    void setPhraseQueryText(const QString& text) { setPhraseQuery(text.toStdString()); }

    Q_INVOKABLE void openPage(const QString& id) { setPageShown(id.toStdString()); }
    Q_INVOKABLE void closePage() { setPageShown(std::nullopt); }

signals:
    void pageShownChanged();
    void spotlitChanged();
    void phrasePageChanged();
    void phraseFindChanged();
    void queryChanged();
    void phraseQueryChanged();

private:
    Id pageShown_;
    Id spotlit_;
    Id phrasePage_;
    std::string phraseFind_;
    std::string query_;
    std::string phraseQuery_;
};

}  // namespace moxel

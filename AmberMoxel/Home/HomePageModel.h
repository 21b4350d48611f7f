#pragma once
// The Home page: its finder field (the text, the grey guess, the card of ranked results or of
// nothing found with examples, the highlighted row, and the keys that move, open, close and
// clear). The finder's index is built from the app model when the writer starts typing and kept
// until something it was built from changes; a change while the card shows ranks it afresh. Each
// change of the result summary ("3 found", "Nothing found") is said to screen readers. Made once
// by the route table; main thread only.
#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QQuickWindow>
#include <QString>
#include <QVariantList>
#include <memory>
#include <optional>

#include "Ghost/GhostFieldModels.h"
#include "Overview/HomeFind.h"
#include "Overview/HomeFindSource.h"

namespace moxel {

class AppModel;

class HomePageModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(QObject* field READ fieldObject CONSTANT)
    Q_PROPERTY(QString query READ query WRITE setQuery NOTIFY findChanged)
    Q_PROPERTY(bool cardShown READ cardShown NOTIFY findChanged)
    Q_PROPERTY(QString guess READ guess NOTIFY findChanged)
    Q_PROPERTY(QVariantList results READ results NOTIFY findChanged)
    Q_PROPERTY(int chosen READ chosen NOTIFY findChanged)
    Q_PROPERTY(QString found READ found NOTIFY findChanged)
    Q_PROPERTY(QString summary READ summary NOTIFY findChanged)
    // What the card reads as: "2 found. Chosen: Keyboard, Settings", "Nothing found called zqx".
    Q_PROPERTY(QString cardSummary READ cardSummary NOTIFY findChanged)
    Q_PROPERTY(QString nothingTitle READ nothingTitle NOTIFY findChanged)
    Q_PROPERTY(QString searchedLine READ searchedLine NOTIFY findChanged)
    Q_PROPERTY(QVariantList examples READ examples NOTIFY findChanged)
    Q_PROPERTY(QString templatePrefix READ templatePrefix NOTIFY findChanged)
    Q_PROPERTY(QObject* app READ appObject CONSTANT)
    // The headline, the next step's button ("" none) and where typed text goes.
    Q_PROPERTY(QString headlineTitle READ headlineTitle NOTIFY statusChanged)
    Q_PROPERTY(QString headlineDetail READ headlineDetail NOTIFY statusChanged)
    Q_PROPERTY(QString nextLabel READ nextLabel NOTIFY statusChanged)
    Q_PROPERTY(QString privacy READ privacy NOTIFY statusChanged)
    // The text of the Try it field.
    Q_PROPERTY(QString trying MEMBER trying_ NOTIFY tryingChanged)
    // Today in the locale's words, and the mascot's mood.
    Q_PROPERTY(QString eyebrow READ eyebrow NOTIFY statusChanged)
    Q_PROPERTY(QString mood READ mood NOTIFY statusChanged)
    // Under the mascot: "loading", "ready" (the model chip) or "" (nothing).
    Q_PROPERTY(QString chip READ chip NOTIFY statusChanged)
    Q_PROPERTY(QString modelName READ modelName NOTIFY statusChanged)
    Q_PROPERTY(bool paused READ paused NOTIFY statusChanged)
    Q_PROPERTY(QString chipLabel READ chipLabel NOTIFY statusChanged)
    Q_PROPERTY(QString latency READ latency NOTIFY statusChanged)
    Q_PROPERTY(QString wordKey READ wordKey NOTIFY sectionsChanged)
    Q_PROPERTY(QString allKey READ allKey NOTIFY sectionsChanged)
    // Your templates: rows {id, trigger, label, home, uses, tooltip}.
    Q_PROPERTY(QVariantList favourites READ favourites NOTIFY sectionsChanged)
    Q_PROPERTY(bool ownAllowed READ ownAllowed NOTIFY sectionsChanged)
    Q_PROPERTY(QString noFavourites READ noFavourites NOTIFY sectionsChanged)
    Q_PROPERTY(QString allTitle READ allTitle NOTIFY sectionsChanged)
    // The company's section ("" company: the apps section instead).
    Q_PROPERTY(QString company READ company NOTIFY sectionsChanged)
    Q_PROPERTY(QString teamSummary READ teamSummary NOTIFY sectionsChanged)
    Q_PROPERTY(bool hasTeam READ hasTeam NOTIFY sectionsChanged)
    Q_PROPERTY(bool canShare READ canShare NOTIFY sectionsChanged)
    Q_PROPERTY(QString adminPage READ adminPage CONSTANT)
    // The applications met: rows {name, on}.
    Q_PROPERTY(QVariantList apps READ apps NOTIFY sectionsChanged)

public:
    explicit HomePageModel(AppModel& app, QObject* parent = nullptr);
    ~HomePageModel() override;

    GhostFieldModel& field() { return field_; }
    QObject* appObject() const;
    QObject* fieldObject() { return &field_; }

    QString query() const { return query_; }
    void setQuery(const QString& text);
    bool cardShown() const;
    QString guess() const;
    QVariantList results() const;
    int chosen() const;  // the highlighted row (0 without results)
    QString found() const;
    QString summary() const;
    QString cardSummary() const;
    QString nothingTitle() const;
    QString searchedLine() const;
    QVariantList examples() const;
    QString templatePrefix() const;
    QString headlineTitle() const;
    QString headlineDetail() const;
    QString nextLabel() const;
    QString privacy() const;
    Q_INVOKABLE void followNext();
    QString eyebrow() const;
    QString mood() const;
    QString chip() const;
    QString modelName() const;
    bool paused() const;
    QString chipLabel() const;
    QString latency() const;
    QString wordKey() const;
    QString allKey() const;
    QVariantList favourites() const;
    bool ownAllowed() const;
    QString noFavourites() const;
    QString allTitle() const;
    QString company() const;
    QString teamSummary() const;
    bool hasTeam() const;
    bool canShare() const;
    QString adminPage() const;
    QVariantList apps() const;

    // Where the page's buttons and links go.
    Q_INVOKABLE void chooseModel();
    Q_INVOKABLE void writeMore();
    Q_INVOKABLE void openTemplate(const QString& id);
    Q_INVOKABLE void newTemplate();
    Q_INVOKABLE void allTemplates();
    Q_INVOKABLE void seeTeam();
    Q_INVOKABLE void share();
    Q_INVOKABLE void chooseApps();

    // Today's weekday, day and month in the locale's words (the default locale when none).
    static QString dayFor(double millisecondsSince1970, const char* locale);

    // The keys of the field.
    Q_INVOKABLE void submit();
    Q_INVOKABLE void cancel();
    Q_INVOKABLE bool move(bool down);
    // Escape while the field holds text belongs to the field: the window, which closes on it,
    // hears of it only when the field is empty. The view calls this with the field's editor.
    Q_INVOKABLE void guardEscape(QQuickItem* editor);
    // A click on a row or an example, or Return or Space on a row in focus.
    Q_INVOKABLE void choose(int row);
    // The view tells whether a row of the card has the keyboard focus: the card stays open while
    // the focus is in the field or on a row, and closes once it has left both.
    Q_INVOKABLE void cardFocus(bool focused);
    Q_INVOKABLE void tryExample(int index);

    // "12 found", "40+ found".
    static QString foundText(std::size_t count);
    // "your templates, Settings, extensions and apps".
    static QString phrase(const std::vector<std::string>& searched);
    static QString symbolOf(const HomeFind::Result& result);
    static QString spoken(const HomeFind::Result& result, const QString& prefix);

    // The index the finder ranks with (built on demand).
    const HomeFind& finder();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

signals:
    void findChanged();
    void tryingChanged();
    void statusChanged();
    void sectionsChanged();

private:
    bool hasQuery() const;
    std::vector<HomeFind::Result> currentResults() const;
    void changed(const QString& text);
    // Tells the views, and says a new result summary to screen readers.
    void findUpdated();
    // After the focus moved: closes the card unless the field or a row has the focus.
    void closeUnlessFocused();

    AppModel& app_;
    GhostFieldModel field_;
    QString query_;
    QString trying_;
    int chosen_ = 0;
    bool resultsOpen_ = false;
    bool cardFocused_ = false;
    std::unique_ptr<HomeFindSource> source_;
    QString announced_;  // the result summary last said
    bool refreshQueued_ = false;
    QPointer<QQuickItem> editor_;
    QPointer<QQuickWindow> window_;
    int templatesToken_ = 0;
    int appsToken_ = 0;
};

}  // namespace moxel

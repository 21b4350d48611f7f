#pragma once
// The Write page: the scratchpad's text (the app model's draft, kept across a quit), its heading
// and word count, the Clear, Suggest and Cancel buttons, and the writing marks its margin lists.
// Made once by the route table; main thread only.
#include <QObject>
#include <QString>
#include <QVariantList>
#include <memory>
#include <optional>
#include <string>

#include "AppState/Destination.h"
#include "AppState/MoxelStatus.h"
#include "CompanyPage/TemplateSharing.h"
#include "Permissions/AccessState.h"
#include "TemplateStore/TeamLink.h"

#include "Write/ScratchpadDraft.h"
#include "Write/WritingMarks.h"

namespace moxel {

class AppModel;

class WritePageModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(QObject* marks READ marksObject CONSTANT)
    Q_PROPERTY(QObject* app READ appObject CONSTANT)
    Q_PROPERTY(QString draft READ draft WRITE setDraft NOTIFY draftChanged)
    Q_PROPERTY(int words READ words NOTIFY draftChanged)
    Q_PROPERTY(QString wordCount READ wordCount NOTIFY draftChanged)
    Q_PROPERTY(QString heading READ heading NOTIFY draftChanged)
    Q_PROPERTY(bool canSuggest READ canSuggest NOTIFY stateChanged)
    Q_PROPERTY(bool manualPending READ manualPending NOTIFY stateChanged)
    // The margin.
    Q_PROPERTY(QString statusDot READ statusDot NOTIFY stateChanged)
    Q_PROPERTY(QString readiness READ readiness NOTIFY stateChanged)
    Q_PROPERTY(QString modelName READ modelName NOTIFY stateChanged)
    Q_PROPERTY(QString latency READ latency NOTIFY stateChanged)
    Q_PROPERTY(QString statusLink READ statusLink NOTIFY stateChanged)
    Q_PROPERTY(QString notice READ notice NOTIFY stateChanged)
    Q_PROPERTY(bool noticeBusy READ noticeBusy NOTIFY stateChanged)
    Q_PROPERTY(QString wordKey READ wordKey NOTIFY stateChanged)
    Q_PROPERTY(QString allKey READ allKey NOTIFY stateChanged)
    Q_PROPERTY(QString selectionKey READ selectionKey NOTIFY stateChanged)
    Q_PROPERTY(QString templatePrefix READ templatePrefix NOTIFY stateChanged)
    Q_PROPERTY(QVariantList favourites READ favourites NOTIFY stateChanged)
    Q_PROPERTY(QString sharingTitle READ sharingTitle NOTIFY stateChanged)

public:
    explicit WritePageModel(AppModel& app, QObject* parent = nullptr);

    WritingMarks& marks() { return marks_; }
    QObject* marksObject() { return &marks_; }
    QObject* appObject() const;

    QString draft() const;
    void setDraft(const QString& text);
    int words() const { return wordsIn(draft()); }
    QString wordCount() const;
    QString heading() const;
    // A model answers, suggestions are not paused and the draft is not empty (spaces count).
    bool canSuggest() const;
    bool manualPending() const;

    // Empties the scratchpad (an edit the scratchpad's undo takes back), drops the shown
    // suggestion and gives the scratchpad the keyboard.
    Q_INVOKABLE void clear();
    // Asks for a suggestion at the scratchpad's caret now.
    Q_INVOKABLE void suggest();
    // Drops the suggestion asked for and its pending work (what Escape does).
    Q_INVOKABLE void cancel();

    // The status block: the dot's palette colour, the status line, the model that answers (while
    // one is ready or loading) with the last latency, and the link to the next step ("" none).
    QString statusDot() const;
    QString readiness() const;
    QString modelName() const;
    QString latency() const;
    QString statusLink() const;
    Q_INVOKABLE void followStatusLink();
    QString notice() const;
    bool noticeBusy() const;
    QString wordKey() const;
    QString allKey() const;
    QString selectionKey() const;  // "" while no selection action is installed
    QString templatePrefix() const;
    // The three most used templates: {trigger, label}.
    QVariantList favourites() const;
    QString sharingTitle() const;
    Q_INVOKABLE void allTemplates();
    Q_INVOKABLE void share();

    static const char* dotFor(MoxelStatus status);
    // The link under the status line: its title and where it goes (none: a relaunch).
    struct StatusLink {
        std::string title;
        std::optional<Destination> destination;
    };
    static std::optional<StatusLink> linkFor(MoxelStatus status, std::optional<AccessNeed> need);
    // The proposal to share the most used own template with the company (TemplateSharing).
    std::optional<TemplateSharing> sharing() const;

    // The words of a text: the pieces between white space, empty ones dropped.
    static int wordsIn(const QString& text);
    // "Scratchpad · " and the day in the locale's words: weekday, day and month in full.
    static QString headingFor(double millisecondsSince1970, const char* locale);

signals:
    void draftChanged();
    void stateChanged();

private:
    AppModel& app_;
    WritingMarks marks_;
    ScratchpadDraft kept_;
};

}  // namespace moxel

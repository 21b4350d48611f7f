#pragma once
// The Write page: the scratchpad's text (the app model's draft), its heading and word count, the
// Clear, Suggest and Cancel buttons, and the writing marks its margin lists. Made once by the
// route table; main thread only.
#include <QObject>
#include <QString>
#include <memory>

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

    // Empties the scratchpad, drops the shown suggestion and gives the scratchpad the keyboard.
    Q_INVOKABLE void clear();
    // Asks for a suggestion at the scratchpad's caret now.
    Q_INVOKABLE void suggest();
    // Drops the suggestion asked for and its pending work (what Escape does).
    Q_INVOKABLE void cancel();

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
};

}  // namespace moxel

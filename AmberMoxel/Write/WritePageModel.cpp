// The Write page's model.
#include "Write/WritePageModel.h"

#include <QDateTime>
#include <unicode/datefmt.h>
#include <unicode/dtptngen.h>
#include <unicode/locid.h>
#include <unicode/smpdtfmt.h>

#include "App/AppModel.h"
#include "Write/PracticeTextView.h"

namespace moxel {

WritePageModel::WritePageModel(AppModel& app, QObject* parent) : QObject(parent), app_(app) {
    registerWriteTypes();
    connect(&app_, &AppModel::practiceDraftChanged, this, [this] {
        emit draftChanged();
        emit stateChanged();
    });
    for (auto signal : {&AppModel::pausedChanged, &AppModel::readinessChanged, &AppModel::visibleSuggestionChanged,
                        &AppModel::actionNoticeChanged})
        connect(&app_, signal, this, &WritePageModel::stateChanged);
    connect(&app_.inference(), &InferenceCenter::readyChanged, this, &WritePageModel::stateChanged);
}

QObject* WritePageModel::appObject() const { return &app_; }

QString WritePageModel::draft() const { return QString::fromStdString(app_.practiceDraft()); }

void WritePageModel::setDraft(const QString& text) { app_.setPracticeDraft(text.toStdString()); }

int WritePageModel::wordsIn(const QString& text) {
    int count = 0;
    bool inWord = false;
    for (QChar c : text) {
        if (c.isSpace()) {
            inWord = false;
        } else if (!inWord) {
            inWord = true;
            ++count;
        }
    }
    return count;
}

QString WritePageModel::wordCount() const {
    int n = words();
    return QString::number(n) + (n == 1 ? QStringLiteral(" word") : QStringLiteral(" words"));
}

QString WritePageModel::headingFor(double milliseconds, const char* locale) {
    UErrorCode status = U_ZERO_ERROR;
    icu::Locale where = locale ? icu::Locale(locale) : icu::Locale::getDefault();
    std::unique_ptr<icu::DateTimePatternGenerator> generator(
        icu::DateTimePatternGenerator::createInstance(where, status));
    if (U_FAILURE(status)) return QStringLiteral("Scratchpad");
    icu::UnicodeString pattern = generator->getBestPattern(icu::UnicodeString("EEEEdMMMM"), status);
    icu::SimpleDateFormat format(pattern, where, status);
    if (U_FAILURE(status)) return QStringLiteral("Scratchpad");
    icu::UnicodeString out;
    format.format(milliseconds, out);
    std::string day;
    out.toUTF8String(day);
    return QStringLiteral("Scratchpad \u00B7 ") + QString::fromStdString(day);
}

QString WritePageModel::heading() const {
    return headingFor(double(QDateTime::currentMSecsSinceEpoch()), nullptr);
}

bool WritePageModel::canSuggest() const {
    return app_.inference().ready() && !app_.paused() && !app_.practiceDraft().empty();
}

bool WritePageModel::manualPending() const { return app_.pipeline().manualSuggestionPending(); }

void WritePageModel::clear() {
    app_.setPracticeDraft("");
    app_.invalidate(false);
    app_.pipeline().focusScratchpad();
}

void WritePageModel::suggest() {
    app_.pipeline().suggestInPractice();
    emit stateChanged();
}

void WritePageModel::cancel() {
    app_.pipeline().dismiss();
    emit stateChanged();
}

}  // namespace moxel

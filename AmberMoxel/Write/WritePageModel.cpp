// The Write page's model.
#include "Write/WritePageModel.h"

#include <QDateTime>
#include <unicode/datefmt.h>
#include <unicode/dtptngen.h>
#include <unicode/locid.h>
#include <unicode/smpdtfmt.h>

#include "App/AppModel.h"
#include "CompanyPage/CompanyMembershipSource.h"
#include "ExtensionStore/ExtensionServices.h"
#include "Permissions/Permissions.h"
#include "Pipeline/SuggestionPipeline.h"
#include "Suggestion/SuggestionDraft.h"
#include "TemplateStore/TemplateStore.h"
#include "Write/PracticeTextView.h"
#include "Inference/InferenceCenter.h"

namespace moxel {

// Presents the app model's state to the Write page as properties and passes the page's actions
// back to it. The draft, the model's readiness and the suggestion live elsewhere; the getters read
// them afresh on each call, so a property is only as current as its last signal. The connections
// made here turn the sources' many signals into two, draftChanged for the text and stateChanged
// for nearly all the rest. Actions go to the app model or its pipeline, and their effect comes
// back by the same signals.
WritePageModel::WritePageModel(AppModel& app, QObject* parent) : QObject(parent), app_(app), kept_(app) {
    registerWriteTypes();
    connect(&app_, &AppModel::practiceDraftChanged, this, [this] {
        emit draftChanged();
        emit stateChanged();
    });
    // The signals in one braced list must have the same pointer type, or the loop does not
    // compile; one with other parameters needs a connect of its own.
    for (auto signal : {&AppModel::pausedChanged, &AppModel::readinessChanged, &AppModel::visibleSuggestionChanged,
                        &AppModel::actionNoticeChanged})
        connect(&app_, signal, this, &WritePageModel::stateChanged);
    connect(&app_.inference(), &InferenceCenter::readyChanged, this, &WritePageModel::stateChanged);
    connect(&app_.inference(), &InferenceCenter::loadingChanged, this, &WritePageModel::stateChanged);
    connect(&app_.inference(), &InferenceCenter::answeringChanged, this, &WritePageModel::stateChanged);
    for (auto signal : {&AppModel::keysChanged, &AppModel::templatePrefixChanged, &AppModel::statsChanged})
        connect(&app_, signal, this, &WritePageModel::stateChanged);
    // Words let stand in the scratchpad stay unmarked in other applications' fields too (the app
    // model keeps them for the session, past this page).
    connect(&marks_, &WritingMarks::ignoredChanged, this, [this] {
        // The session's set is only added to. With {a, b} kept there and {c} in marks_, the result
        // is {a, b, c}, so a page that starts with no ignored words does not wipe earlier ones.
        std::set<std::string> keys = app_.scratchpadIgnored();
        keys.insert(marks_.ignored().begin(), marks_.ignored().end());
        app_.setScratchpadIgnored(std::move(keys));
    });
}

QObject* WritePageModel::appObject() const { return &app_; }

QString WritePageModel::draft() const { return QString::fromStdString(app_.practiceDraft()); }

// Emits nothing itself: draftChanged follows from the app model's own change signal.
void WritePageModel::setDraft(const QString& text) { app_.setPracticeDraft(text.toStdString()); }

int WritePageModel::wordsIn(const QString& text) {
    int count = 0;
    bool inWord = false;
    for (QChar c : text) {
        if (c.isSpace()) {
            // A word is counted at its first character, so runs of spaces and spaces at either end
            // add nothing: " one  two " gives 2. A dash standing alone counts as a word, so "a -
            // b" gives 3.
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

// A null locale means ICU's default one. The day is worked out in ICU's default time zone, and any
// ICU failure leaves the plain title without a day.
QString WritePageModel::headingFor(double milliseconds, const char* locale) {
    UErrorCode status = U_ZERO_ERROR;
    icu::Locale where = locale ? icu::Locale(locale) : icu::Locale::getDefault();
    std::unique_ptr<icu::DateTimePatternGenerator> generator(
        icu::DateTimePatternGenerator::createInstance(where, status));
    // Checked before the generator is used, since a failed creation may leave it null.
    if (U_FAILURE(status)) return QStringLiteral("Scratchpad");
    // The skeleton names the fields wanted, not their order; the locale settles order and
    // punctuation, as in "Tuesday, March 4" for American and "Tuesday 4 March" for British
    // English.
    icu::UnicodeString pattern = generator->getBestPattern(icu::UnicodeString("EEEEdMMMM"), status);
    icu::SimpleDateFormat format(pattern, where, status);
    // One check covers both calls above, because ICU functions do nothing once the status holds a
    // failure.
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
    // The button asks as the suggestion key does: a phrasebook card seen for a moment goes.
    if (app_.inference().ready() && !app_.paused()) app_.hidePhrasebookCard(false);
    // Asked whether or not a model is ready; only hiding the card depends on that.
    app_.pipeline().suggestInPractice();
    // No pipeline signal is connected in this class, so manualPending is announced by hand here
    // and in cancel().
    emit stateChanged();
}

void WritePageModel::cancel() {
    app_.pipeline().dismiss();
    emit stateChanged();
}

// ---- the margin ---------------------------------------------------------------------------

const char* WritePageModel::dotFor(MoxelStatus status) {
    switch (status) {
    case MoxelStatus::ready: return "successDot";
    case MoxelStatus::loading:
    case MoxelStatus::downloading:
    case MoxelStatus::checking: return "copper";
    case MoxelStatus::noModel:
    case MoxelStatus::noAccess:
    case MoxelStatus::noScreen:
    case MoxelStatus::paused: return "warning";
    }
    // The switch has no default, so a compiler that checks enum switches can point out a status
    // added later. A value outside the list gets the warning dot.
    return "warning";
}

std::optional<WritePageModel::StatusLink> WritePageModel::linkFor(MoxelStatus status, std::optional<AccessNeed> need) {
    const Destination statusSettings{MainTab::settings, SettingsSection::status, std::nullopt, std::nullopt};
    // A missing model comes first, whatever permission is needed as well.
    if (status == MoxelStatus::noModel)
        return StatusLink{"Choose a model", Destination{MainTab::addOns, std::nullopt, AddOnsSection::model, std::nullopt}};
    if (status != MoxelStatus::noAccess && status != MoxelStatus::noScreen) return std::nullopt;
    // The precise need wins over the status: noAccess with reopenForKeyboard gives the reopen
    // link, not the one to the settings.
    if (need) {
        switch (*need) {
        case AccessNeed::allowAccessibility: return StatusLink{"Allow Accessibility", statusSettings};
        case AccessNeed::allowScreenRecording: return StatusLink{"Allow screen reading", statusSettings};
        case AccessNeed::reopenForKeyboard:
        // A link without a destination is what followStatusLink() takes as a relaunch, so a new
        // link that merely lacks a page must not be returned this way.
        case AccessNeed::reopenForScreenRecording: return StatusLink{"Reopen Amber Moxel", std::nullopt};
        }
    }
    // With no need reported, the status alone picks the title: noScreen gives "Allow screen
    // reading".
    return StatusLink{status == MoxelStatus::noAccess ? "Allow Accessibility" : "Allow screen reading", statusSettings};
}

QString WritePageModel::statusDot() const { return QString::fromLatin1(dotFor(app_.moxelStatus())); }
QString WritePageModel::readiness() const { return QString::fromStdString(app_.readiness()); }

QString WritePageModel::modelName() const {
    const auto& inference = app_.inference();
    if (!inference.ready() && !inference.loading()) return {};
    return QString::fromStdString(inference.activeName());
}

QString WritePageModel::latency() const {
    auto ms = app_.stats().lastLatency;
    // Tied to modelName() so that no time stands alone when no model is named. A last latency of
    // 240 with a model shown gives " · 240 ms".
    if (!ms || modelName().isEmpty()) return {};
    return QStringLiteral(" · ") + QString::number(*ms) + QStringLiteral(" ms");
}

QString WritePageModel::statusLink() const {
    auto link = linkFor(app_.moxelStatus(), app_.permissions().need());
    return link ? QString::fromStdString(link->title) : QString();
}

void WritePageModel::followStatusLink() {
    // Worked out again at the click with the same function that gives the title, so the action
    // fits the status of that moment. If the link has gone by then, nothing happens.
    auto link = linkFor(app_.moxelStatus(), app_.permissions().need());
    if (!link) return;
    if (link->destination) app_.show(*link->destination);
    else app_.permissions().relaunch();
}

QString WritePageModel::notice() const {
    return app_.actionNotice() ? QString::fromStdString(app_.actionNotice()->text) : QString();
}
bool WritePageModel::noticeBusy() const { return app_.actionNotice() && app_.actionNotice()->busy; }
QString WritePageModel::wordKey() const { return QString::fromStdString(app_.wordAccept().label); }
QString WritePageModel::allKey() const { return QString::fromStdString(app_.allAccept().label); }

QString WritePageModel::selectionKey() const {
    if (app_.extensions().store().selectionActions().empty()) return {};
    return QString::fromStdString(app_.selectionShortcut().display());
}

QString WritePageModel::templatePrefix() const { return QString::fromStdString(app_.templatePrefix()); }

QVariantList WritePageModel::favourites() const {
    QVariantList out;
    for (const auto& t : app_.templates().favourites(3)) {
        QVariantMap row;
        row["trigger"] = QString::fromStdString(t.trigger);
        row["label"] = QString::fromStdString(t.label());
        out.push_back(row);
    }
    return out;
}

std::optional<TemplateSharing> WritePageModel::sharing() const {
    // May be empty when there is no template to propose; the proposal is then asked for without an
    // id.
    auto mostUsed = app_.templates().mostUsedOfYours();
    return TemplateSharing::proposed(CompanyMembershipSource::company(app_.preferences()),
                   mostUsed ? std::optional<std::string>(mostUsed->id) : std::nullopt);
}

QString WritePageModel::sharingTitle() const {
    auto s = sharing();
    return s ? QStringLiteral("Share one with ") + QString::fromStdString(s->company) : QString();
}

void WritePageModel::allTemplates() {
    app_.show(Destination{MainTab::templates, std::nullopt, std::nullopt, TemplatesRoute{}});
}

void WritePageModel::share() {
    // The proposal is made anew here rather than kept from sharingTitle(), so the page opened
    // matches the templates and company as they are now.
    if (auto s = sharing()) app_.show(s->destination);
}

}  // namespace moxel

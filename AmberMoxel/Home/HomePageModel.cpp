// The Home page's finder field.
#include "Home/HomePageModel.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QDateTime>
#include <algorithm>
#include <chrono>
#include <unicode/dtptngen.h>
#include <unicode/smpdtfmt.h>

#include "App/AppModel.h"
#include "AppRecords/AppRecords.h"
#include "CompanyPage/CompanyMembershipSource.h"
#include "CompanyPage/TemplateSharing.h"
#include "Overview/HomeTexts.h"
#include "Inference/InferenceCenter.h"
#include "Kit/KitText.h"
#include "Kit/SettingsSummary.h"
#include "Permissions/Permissions.h"
#include "Suggestion/SuggestionDraft.h"
#include "TemplateStore/TemplateStore.h"
#include "Templates/TemplateReading.h"

namespace moxel {

namespace {

QString q(const std::string& s) { return QString::fromStdString(s); }

}  // namespace

// Wires the field, the find source and the app's signals to this model. Text typed in the field
// arrives through textChanged, changed() keeps it in query_, and the getters work out their
// results from query_ and the index on every call, so no list of results is stored that could fall
// out of step.
HomePageModel::HomePageModel(AppModel& app, QObject* parent)
    : QObject(parent), app_(app), source_(std::make_unique<HomeFindSource>(app)) {
    registerGhostTypes();
    // A change under a shown card ranks the text again over a fresh index, once the store that
    // changed has told all its observers (one refresh for a burst of changes).
    source_->onOutdated = [this] {
        if (refreshQueued_) return;
        refreshQueued_ = true;
        QMetaObject::invokeMethod(
            this,
            [this] {
                // Cleared before the refresh, so a change that arrives while it runs can queue
                // another one.
                refreshQueued_ = false;
                if (hasQuery()) findUpdated();
            },
            Qt::QueuedConnection);
    };
    field_.title = QStringLiteral("Find");
    field_.placeholder = QStringLiteral("Find a template, a setting or an app");
    field_.showsTabHint = false;
    field_.cancelsBeforeGuess = true;
    field_.focusOnAppear = false;
    field_.guess = [this](const QString& text) -> std::optional<QString> {
        // Asked as the text changes, before the card hears of it: only a card closed over this
        // very text keeps the guess away.
        if (HomeFind::normalized(text.toStdString()).empty() || (!resultsOpen_ && text == query_)) return std::nullopt;
        auto g = finder().guess(text.toStdString());
        return g ? std::optional<QString>(q(*g)) : std::nullopt;
    };
    field_.onSubmit = [this] { submit(); };
    // Escape in an empty field goes on up (the window closes on it).
    field_.onCancel = nullptr;
    field_.onMove = [this](bool down) { return move(down); };
    // The field hears that it lost the focus before the row that took it hears that it has it.
    field_.onEndEditing = [this] { QMetaObject::invokeMethod(this, [this] { closeUnlessFocused(); }, Qt::QueuedConnection); };
    connect(&field_, &GhostFieldModel::textChanged, this, [this] {
        // setQuery() stores the text before it writes it to the field, so the echo of that write
        // is equal here and stops.
        if (field_.text() != query_) changed(field_.text());
    });
    // A result's spoken words contain the prefix, so a new prefix changes the results even when
    // the query stays the same.
    connect(&app_, &AppModel::templatePrefixChanged, this, &HomePageModel::findChanged);
    connect(&app_, &AppModel::readinessChanged, this, &HomePageModel::statusChanged);
    for (auto signal : {&InferenceCenter::answeringChanged, &InferenceCenter::statusChanged, &InferenceCenter::readyChanged,
                        &InferenceCenter::loadingChanged})
        connect(&app_.inference(), signal, this, &HomePageModel::statusChanged);
    for (auto signal : {&AppModel::pausedChanged, &AppModel::statsChanged})
        connect(&app_, signal, this, &HomePageModel::statusChanged);
    for (auto signal : {&AppModel::keysChanged, &AppModel::templatePrefixChanged})
        connect(&app_, signal, this, &HomePageModel::sectionsChanged);
    templatesToken_ = app_.templates().observe([this](TemplateStore::Field) { emit sectionsChanged(); });
    appsToken_ = app_.apps().observe([this](AppRecords::Property) { emit sectionsChanged(); });
}

// Both observers capture this and have to be taken off by their tokens. The signal connections
// need no such step, as they end with the QObject.
HomePageModel::~HomePageModel() {
    app_.templates().unobserve(templatesToken_);
    app_.apps().stopObserving(appsToken_);
}

QObject* HomePageModel::appObject() const { return &app_; }

QString HomePageModel::headlineTitle() const { return q(HomeTexts::headline(app_).title); }
QString HomePageModel::headlineDetail() const { return q(HomeTexts::headline(app_).detail); }

QString HomePageModel::nextLabel() const {
    auto n = HomeTexts::next(app_.moxelStatus(), app_.permissions().need());
    return n ? q(n->label) : QString();
}

QString HomePageModel::privacy() const { return q(HomeTexts::privacy(app_)); }

// Works out the next step again instead of keeping the one nextLabel() showed, so nothing happens
// if none is left by the time of the click. A step without a destination means a relaunch.
void HomePageModel::followNext() {
    auto n = HomeTexts::next(app_.moxelStatus(), app_.permissions().need());
    if (!n) return;
    if (n->destination) app_.show(*n->destination);
    else app_.permissions().relaunch();
}

// ---- the top band and the sections ---------------------------------------------------------

QString HomePageModel::dayFor(double milliseconds, const char* locale) {
    // A null locale means ICU's default one. Any ICU failure gives an empty string.
    UErrorCode status = U_ZERO_ERROR;
    icu::Locale where = locale ? icu::Locale(locale) : icu::Locale::getDefault();
    std::unique_ptr<icu::DateTimePatternGenerator> generator(icu::DateTimePatternGenerator::createInstance(where, status));
    // Checked before the generator is used, because a failed creation leaves nothing to call
    // getBestPattern() on.
    if (U_FAILURE(status)) return {};
    // The skeleton only names the wanted fields: full weekday, day number and full month name. The
    // locale decides their order and punctuation, so US English puts the month before the day and
    // German puts the day first.
    icu::UnicodeString pattern = generator->getBestPattern(icu::UnicodeString("EEEEdMMMM"), status);
    icu::SimpleDateFormat format(pattern, where, status);
    if (U_FAILURE(status)) return {};
    icu::UnicodeString out;
    // ICU counts dates in milliseconds since 1970 as a double, so the value goes in without
    // conversion.
    format.format(milliseconds, out);
    std::string day;
    out.toUTF8String(day);
    return q(day);
}

QString HomePageModel::eyebrow() const { return dayFor(double(QDateTime::currentMSecsSinceEpoch()), nullptr); }

QString HomePageModel::mood() const { return QString::fromLatin1(HomeTexts::mood(app_.moxelStatus())); }

QString HomePageModel::chip() const {
    // Loading is asked first, so it wins if the center reports both; with neither, the chip is
    // empty.
    if (app_.inference().loading()) return QStringLiteral("loading");
    if (app_.inference().ready()) return QStringLiteral("ready");
    return {};
}

QString HomePageModel::modelName() const { return q(app_.inference().activeName()); }
bool HomePageModel::paused() const { return app_.paused(); }

QString HomePageModel::chipLabel() const {
    return modelName() + (app_.paused() ? QStringLiteral(", off") : QStringLiteral(", in use"));
}

// The separating dot is part of the text, so it goes away together with the number: 42 gives "· 42
// ms", and no measured latency gives an empty string.
QString HomePageModel::latency() const {
    auto ms = app_.stats().lastLatency;
    return ms ? QStringLiteral("\u00B7 ") + QString::number(*ms) + QStringLiteral(" ms") : QString();
}

QString HomePageModel::wordKey() const { return q(app_.wordAccept().label); }
QString HomePageModel::allKey() const { return q(app_.allAccept().label); }

namespace {

std::optional<CompanyMembership> membershipOf(AppModel& app) { return CompanyMembershipSource::company(app.preferences()); }

}  // namespace

// Up to four rows for the page, each a map of plain values. The organisation is looked up once and
// passed to each row's home text, and stays empty without a membership or when the membership
// names none.
QVariantList HomePageModel::favourites() const {
    QVariantList out;
    const auto& store = app_.templates();
    const auto membership = membershipOf(app_);
    const std::optional<std::string> org = membership ? membership->org : std::nullopt;
    const QString prefix = templatePrefix();
    for (const auto& t : store.favourites(4)) {
        QVariantMap row;
        row["id"] = q(t.id);
        row["trigger"] = q(t.trigger);
        row["label"] = q(TemplateReading::listLabel(t));
        row["home"] = q(HomeTexts::home(t.id, store.mine(), store.team(), store.packs(), org).value_or(""));
        // A template with no usage entry counts as used 0 times.
        auto used = store.usage().find(t.id);
        row["uses"] = used == store.usage().end() ? 0 : qint64(used->second.count);
        row["tooltip"] = QStringLiteral("Open ") + prefix + q(t.trigger);
        out.push_back(row);
    }
    return out;
}

// The rules in force are asked for even without a membership, so inForce() also decides the case
// of a user with no company.
bool HomePageModel::ownAllowed() const { return CompanyMembership::inForce(membershipOf(app_)).personalTemplates; }

QString HomePageModel::noFavourites() const {
    return ownAllowed() ? QStringLiteral("Templates you make, and the ones your packs bring, show here.")
                        : QStringLiteral("The templates your company and your packs bring show here.");
}

QString HomePageModel::allTitle() const {
    return QStringLiteral("All ") + QString::number(app_.templates().searchable().size());
}

// Empty both without a membership and with one that names no organisation; teamSummary() relies on
// this to show nothing.
QString HomePageModel::company() const {
    auto membership = membershipOf(app_);
    return membership && membership->org ? q(*membership->org) : QString();
}

QString HomePageModel::teamSummary() const {
    const QString org = company();
    if (org.isEmpty()) return {};
    const auto& store = app_.templates();
    std::vector<std::string> names;
    for (const auto& pack : store.team()) names.push_back(pack.name);
    std::optional<double> saved;
    // The saved time is cut to whole milliseconds and then divided, so it is in seconds since the
    // epoch like `now` below: 1500 ms becomes 1.5. It stays unset when the store has no saved
    // time.
    if (store.teamSaved())
        saved = double(std::chrono::duration_cast<std::chrono::milliseconds>(store.teamSaved()->time_since_epoch()).count()) /
                1000.0;
    const double now = double(QDateTime::currentMSecsSinceEpoch()) / 1000.0;
    return q(HomeTexts::teamSummary(org.toStdString(), names, saved, now));
}

bool HomePageModel::hasTeam() const { return !app_.templates().team().empty(); }

namespace {

// Worked out from the current membership and the most used template on each call. canShare() and
// share() both go through here, so share() checks again and does nothing when the proposal is
// gone.
std::optional<TemplateSharing> sharingOf(AppModel& app) {
    auto mostUsed = app.templates().mostUsedOfYours();
    return TemplateSharing::proposed(CompanyMembershipSource::company(app.preferences()),
                                     mostUsed ? std::optional<std::string>(mostUsed->id) : std::nullopt);
}

}  // namespace

bool HomePageModel::canShare() const { return sharingOf(app_).has_value(); }

QString HomePageModel::adminPage() const { return QStringLiteral("https://ambermoxel.app/team/"); }

QVariantList HomePageModel::apps() const {
    QVariantList out;
    for (const auto& row : HomeTexts::apps(app_.apps(), 5)) out.push_back(QVariantMap{{"name", q(row.name)}, {"on", row.on}});
    return out;
}

void HomePageModel::chooseModel() { app_.show({MainTab::addOns, std::nullopt, AddOnsSection::model, std::nullopt}); }

void HomePageModel::writeMore() { app_.show({MainTab::write, std::nullopt, std::nullopt, std::nullopt}); }

void HomePageModel::openTemplate(const QString& id) {
    TemplatesRoute route;
    route.templateID = id.toStdString();
    app_.show({MainTab::templates, std::nullopt, std::nullopt, route});
}

// Goes through the same opening path as a chosen find result, so the button and the finder's entry
// of this kind act alike.
void HomePageModel::newTemplate() {
    HomeFind::Target target;
    target.kind = HomeFind::Target::Kind::newTemplate;
    HomeFind::open(target, app_);
}

void HomePageModel::allTemplates() { app_.show({MainTab::templates, std::nullopt, std::nullopt, TemplatesRoute{}}); }

// Opens the templates page scoped to the first team pack. The empty check has to come before
// front(), which needs at least one pack.
void HomePageModel::seeTeam() {
    const auto& team = app_.templates().team();
    if (team.empty()) return;
    TemplatesRoute route;
    route.scope = TemplateScope{TemplateScope::Kind::team, team.front().id};
    app_.show({MainTab::templates, std::nullopt, std::nullopt, route});
}

void HomePageModel::share() {
    if (auto s = sharingOf(app_)) app_.show(s->destination);
}

void HomePageModel::chooseApps() { app_.show({MainTab::settings, SettingsSection::apps, std::nullopt, std::nullopt}); }

// Asks about the normalized text, not the raw one: a query_ that normalizes to nothing counts as
// no query although it is not empty.
bool HomePageModel::hasQuery() const { return !HomeFind::normalized(query_.toStdString()).empty(); }

// Not const, so the const getters cast this to reach it.
const HomeFind& HomePageModel::finder() { return source_->index(); }

// Tells the page to read the results again and has the summary announced only when its words
// changed. Typing one more letter that still leaves "3 found" is silent.
void HomePageModel::findUpdated() {
    emit findChanged();
    const QString now = summary();
    if (now == announced_) return;
    // Stored even when empty, so a card that is closed and opened again with the same count is
    // announced again.
    announced_ = now;
    // Closing the card empties the summary, which is not said.
    if (!now.isEmpty())
        QMetaObject::invokeMethod(app_.announcerObject(), "announce", Qt::DirectConnection, Q_ARG(QString, now));
}

// The one place that takes in new text, from the field or from setQuery(). It always chooses the
// first row and opens the card again, even if Escape had closed it for the text before.
void HomePageModel::changed(const QString& text) {
    const bool hadText = !query_.isEmpty();
    query_ = text;
    // The Escape handler is swapped only when the text turns from empty to not empty or back. It
    // goes by the raw text, so a field holding only blanks still has a handler that clears it.
    if (hadText != !query_.isEmpty()) {
        if (query_.isEmpty()) field_.onCancel = nullptr;
        else field_.onCancel = [this] { cancel(); };
        field_.update();
    }
    // Set before findUpdated(), whose listeners read the choice and the open state.
    chosen_ = 0;
    resultsOpen_ = hasQuery();
    findUpdated();
}

// Stores the text first and writes it to the field second. In the other order the field's
// textChanged would call changed() as well, and the same text would be handled twice.
void HomePageModel::setQuery(const QString& text) {
    if (text == query_) return;
    changed(text);
    if (field_.text() != text) field_.setText(text);
}

// Ranks the query anew on every call, so two calls may differ if the index changed between them.
// Callers that take a row by number therefore check it against the list they just got.
std::vector<HomeFind::Result> HomePageModel::currentResults() const {
    if (!hasQuery()) return {};
    return const_cast<HomePageModel*>(this)->finder().results(query_.toStdString());
}

// The open flag alone is not enough: the card also needs a query.
bool HomePageModel::cardShown() const { return resultsOpen_ && hasQuery(); }

QString HomePageModel::guess() const {
    if (!cardShown()) return {};
    auto g = const_cast<HomePageModel*>(this)->finder().guess(query_.toStdString());
    return g ? q(*g) : QString();
}

// Limits the stored row to the current list, which may have shrunk since the row was chosen: a
// stored 4 with three results gives 2. The stored value itself is left alone, and an empty list
// gives 0.
int HomePageModel::chosen() const {
    auto n = int(currentResults().size());
    return n == 0 ? 0 : std::min(chosen_, n - 1);
}

// At the limit the count may stand for more matches, so the text shows the limit with a plus sign;
// below it the number is exact.
QString HomePageModel::foundText(std::size_t count) {
    if (count >= HomeFind::resultLimit) return QString::number(HomeFind::resultLimit) + QStringLiteral("+ found");
    return QString::number(count) + QStringLiteral(" found");
}

QString HomePageModel::found() const { return foundText(currentResults().size()); }

QString HomePageModel::summary() const {
    if (!cardShown()) return {};
    auto r = currentResults();
    return r.empty() ? QStringLiteral("Nothing found") : QString::number(r.size()) + QStringLiteral(" found");
}

QString HomePageModel::cardSummary() const {
    if (!cardShown()) return {};
    const auto r = currentResults();
    // Returns before a row is taken, since chosen() answers 0 for an empty list too and there
    // would be no row 0.
    if (r.empty()) return QStringLiteral("Nothing found called ") + query_.trimmed();
    return foundText(r.size()) + QStringLiteral(". Chosen: ") + spoken(r[std::size_t(chosen())], templatePrefix());
}

QString HomePageModel::symbolOf(const HomeFind::Result& result) {
    using Kind = HomeFind::Entry::Kind;
    const auto& e = result.entry;
    switch (e.kind) {
    case Kind::action: return QStringLiteral("arrow.right");
    case Kind::templateEntry: return QStringLiteral("text.alignleft");
    case Kind::setting:
        // Only a setting that leads to a settings section has a symbol of its own; the others get
        // the gear.
        if (e.target.kind == HomeFind::Target::Kind::go && e.target.destination.settings)
            return q(SettingsSections::symbol(*e.target.destination.settings));
        return QStringLiteral("gearshape");
    case Kind::addOn:
        return e.target.kind == HomeFind::Target::Kind::go ? QStringLiteral("character.book.closed") : QStringLiteral("sparkles");
    case Kind::app: return QStringLiteral("macwindow");
    }
    // Reached only by a kind that the switch does not list.
    return QStringLiteral("gearshape");
}

// What a screen reader says for a row: the label, or the title when the label is missing or empty,
// then the shortcut for a template that has one, else the place.
QString HomePageModel::spoken(const HomeFind::Result& result, const QString& prefix) {
    const auto& e = result.entry;
    const QString shown = e.label && !e.label->empty() ? q(*e.label) : q(e.title);
    if (e.kind == HomeFind::Entry::Kind::templateEntry && e.shortcut) {
        // The trigger chip's words for the prefix, then the trigger: "semicolon shortcut thanks".
        QString words = KitText().triggerSpoken(prefix, QString()).mid(int(qstrlen("Shortcut")));
        // The cut above leaves the blank that followed the dropped word. If nothing remains after
        // trimming, the prefix is left out and the text goes straight on with "shortcut".
        words = words.trimmed();
        return shown + QStringLiteral(", ") + (words.isEmpty() ? QString() : words + QLatin1Char(' ')) +
               QStringLiteral("shortcut ") + q(*e.shortcut);
    }
    return shown + QStringLiteral(", ") + q(result.place);
}

QVariantList HomePageModel::results() const {
    QVariantList out;
    const QString prefix = templatePrefix();
    for (const auto& r : currentResults()) {
        const auto& e = r.entry;
        const std::string shown = e.label && !e.label->empty() ? *e.label : e.title;
        // The title in three plain pieces: before the match, the match (drawn semibold), after it.
        QString before = q(shown), match, after;
        // The range is a start and a length, used as QString offsets. For "Weekly report" with the
        // range 7 and 6, the pieces are "Weekly ", "report" and an empty rest. Without a range the
        // whole title stays in `before`.
        if (auto range = HomeFind::matchedRange(shown, query_.toStdString())) {
            const QString text = q(shown);
            before = text.left(range->first);
            match = text.mid(range->first, range->second);
            after = text.mid(range->first + range->second);
        }
        QVariantMap row;
        row["title"] = q(shown);
        row["before"] = before;
        row["match"] = match;
        row["after"] = after;
        row["place"] = q(r.place);
        row["symbol"] = symbolOf(r);
        row["shortcut"] = e.kind == HomeFind::Entry::Kind::templateEntry && e.shortcut ? q(*e.shortcut) : QString();
        row["spoken"] = spoken(r, prefix);
        out.push_back(row);
    }
    return out;
}

QString HomePageModel::nothingTitle() const {
    return QStringLiteral("Nothing called \u201C") + query_.trimmed() + QStringLiteral("\u201D");
}

// Joins the names as a sentence would: "templates", "settings" and "apps" become "your templates,
// settings and apps". One name stands alone, and none gives an empty string.
QString HomePageModel::phrase(const std::vector<std::string>& searched) {
    QStringList words;
    for (const auto& w : searched) words << (w == "templates" ? QStringLiteral("your templates") : q(w));
    if (words.isEmpty()) return {};
    if (words.size() == 1) return words.front();
    const QString last = words.takeLast();
    return words.join(QStringLiteral(", ")) + QStringLiteral(" and ") + last;
}

QString HomePageModel::searchedLine() const {
    if (!hasQuery()) return {};
    return QStringLiteral("Find searches ") + phrase(const_cast<HomePageModel*>(this)->finder().searched()) +
           QStringLiteral(".");
}

QVariantList HomePageModel::examples() const {
    QVariantList out;
    if (!hasQuery()) return out;
    for (const auto& e : const_cast<HomePageModel*>(this)->finder().examples(3)) {
        QVariantMap row;
        row["title"] = q(e.title);
        row["shortcut"] = e.kind == HomeFind::Entry::Kind::templateEntry && e.shortcut ? q(*e.shortcut) : QString();
        out.push_back(row);
    }
    return out;
}

QString HomePageModel::templatePrefix() const { return q(app_.templatePrefix()); }

// Return opens the chosen row while the card is open. With the card closed no choice is visible,
// so the best result is taken, whatever row was chosen before.
void HomePageModel::submit() {
    auto r = currentResults();
    if (r.empty()) return;
    const auto target = r[resultsOpen_ ? std::size_t(chosen()) : 0].entry.target;
    // The field is emptied before the target opens, so the page is already reset when the app
    // moves to another place.
    setQuery(QString());
    resultsOpen_ = false;
    HomeFind::open(target, app_);
}

// Escape works in two steps: the first closes the card and keeps the text, the second clears the
// text. Once the field is empty, changed() has removed this handler and Escape goes on to the
// window.
void HomePageModel::cancel() {
    if (resultsOpen_ && hasQuery()) {
        resultsOpen_ = false;
        findUpdated();
        return;
    }
    setQuery(QString());
}

// The answer tells the field whether the arrow key was used up. With the card closed, Down opens
// it again without moving the choice, and Up is left to the field.
bool HomePageModel::move(bool down) {
    if (!hasQuery()) return false;
    if (resultsOpen_) {
        const int rows = int(currentResults().size());
        if (rows < 1) return false;
        // Starts from chosen(), not chosen_, so a stored row beyond the end of a shorter list does
        // not swallow key presses. The choice stops at both ends: with five rows, Down on row 4
        // stays there and still counts as handled.
        chosen_ = std::clamp(chosen() + (down ? 1 : -1), 0, rows - 1);
        findUpdated();
        return true;
    }
    if (!down) return false;
    resultsOpen_ = true;
    findUpdated();
    return true;
}

void HomePageModel::choose(int row) {
    auto r = currentResults();
    // The page's row number may come from an older list, so it is checked against the one just
    // ranked.
    if (row < 0 || row >= int(r.size())) return;
    const auto target = r[std::size_t(row)].entry.target;
    setQuery(QString());
    resultsOpen_ = false;
    HomeFind::open(target, app_);
}

// Losing the focus is judged later, from the event queue, because the editor may be about to
// receive it. Closing at once would shut the card while the focus moves from it back to the field.
void HomePageModel::cardFocus(bool focused) {
    cardFocused_ = focused;
    if (!focused) QMetaObject::invokeMethod(this, [this] { closeUnlessFocused(); }, Qt::QueuedConnection);
}

// Runs after the focus has settled and closes the card only if neither the card nor the editor has
// it. The text stays, so Down can open the card again.
void HomePageModel::closeUnlessFocused() {
    if (!resultsOpen_ || cardFocused_ || (editor_ && editor_->hasActiveFocus())) return;
    resultsOpen_ = false;
    findUpdated();
}

// Watches the window only while the editor has the focus. The window is looked up on each focus
// change, since the editor may have moved to another one.
void HomePageModel::guardEscape(QQuickItem* editor) {
    editor_ = editor;
    if (!editor) return;
    connect(editor, &QQuickItem::activeFocusChanged, this, [this](bool focused) {
        // The old window is let go first, on gaining the focus as well as on losing it, so at most
        // one window is filtered.
        if (window_) window_->removeEventFilter(this);
        window_ = focused && editor_ ? editor_->window() : nullptr;
        // Installed on focus, so asked before the window's own filters.
        if (window_) window_->installEventFilter(this);
    });
}

bool HomePageModel::eventFilter(QObject* watched, QEvent* event) {
    if (watched != window_ || event->type() != QEvent::KeyPress || !editor_ || !editor_->hasActiveFocus()) return false;
    auto* key = static_cast<QKeyEvent*>(event);
    // An Escape with no text passes through untouched, which lets the window act on it.
    if (key->key() != Qt::Key_Escape || query_.isEmpty()) return false;
    // Hands the key straight to the editor and then stops it here, so the window's own handling
    // does not also see it and close the window while text remains.
    QCoreApplication::sendEvent(editor_, event);
    return true;
}

void HomePageModel::tryExample(int index) {
    // Asks for the same number of examples as examples() does, so the row numbers on the page
    // match this list.
    auto list = const_cast<HomePageModel*>(this)->finder().examples(3);
    if (index < 0 || index >= int(list.size())) return;
    setQuery(q(list[std::size_t(index)].title));
}

}  // namespace moxel

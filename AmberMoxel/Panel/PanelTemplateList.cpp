/*
 * Turns the template store and the search text into the rows, guess and note the panel shows, and
 * its keys and clicks into insertions or pages of the main window. Rows, note and highlight are
 * worked out on demand from a cached index, the query and chosen_, with pick() deciding which row
 * is highlighted. Changes in the store drop the index, and changed() tells the view to read
 * everything again. Choices leave through the host and the two actions, either of which may be
 * unset.
 */
#include "Panel/PanelTemplateList.h"

#include <QGuiApplication>
#include <QVariantMap>

#include "AppState/Destination.h"
#include "Panel/PanelHost.h"
#include "Panel/PanelInserter.h"
#include "Platform/Perf.h"
#include "TemplateStore/TemplateStore.h"
#include "Templates/Snippet.h"
#include "Templates/TemplateReading.h"

namespace moxel {

namespace {

// With an id the route covers all scopes, so the template is found whichever source it comes from;
// without one only the tab is set.
Destination templatesAt(std::optional<std::string> id) {
    Destination d;
    d.tab = MainTab::templates;
    if (id) {
        TemplatesRoute route;
        route.scope.kind = TemplateScope::Kind::all;
        route.templateID = std::move(id);
        d.templates = route;
    }
    return d;
}

// Blanks left to fill when the template is typed: the fill card opens for them.
bool hasBlanks(const std::string& text) { return TemplateReadingCache::entry(text)->blankCount > 0; }

// The preview line in pieces, for the view to set each chip's words on its tint; a chip's words
// stand between thin spaces.
QVariantList panelPreviewPieces(const std::string& text) {
    QVariantList out;
    for (auto& piece : PanelTemplates::previewPieces(text)) {
        const QString words = QString::fromStdString(piece.text);
        out.push_back(QVariantMap{{"text", piece.chip ? QStringLiteral("\u2009") + words + QStringLiteral("\u2009") : words},
                                  {"chip", piece.chip}});
    }
    return out;
}

}  // namespace

PanelTemplateList::PanelTemplateList(std::shared_ptr<PanelHost> host, Actions actions, QObject* parent)
    : QObject(parent), host_(std::move(host)), actions_(std::move(actions)) {
    // The index is thrown away when anything it was built from changes.
    observer_ = host_->templates().observe([this](TemplateStore::Field field) {
        using F = TemplateStore::Field;
        // These fields can alter what the index is built from; a change in another field keeps it.
        // The index is dropped before the signal, because listeners read the rows at once and
        // would get the old ones.
        if (field == F::mine || field == F::packs || field == F::team || field == F::usage || field == F::sources ||
            field == F::company || field == F::picks || field == F::loaded) {
            index_.reset();
            emit changed();
        }
    });
    // The prefix is not part of the index, so a new one needs only a repaint.
    host_->watchTemplatePrefix(this, [this] { emit changed(); });
    // Both signals are needed: targetName is notified by targetChanged, while note also contains
    // the target's name and is notified by changed.
    host_->panel().onTargetChanged = [this] { emit targetChanged(); emit changed(); };
}

// Both callbacks capture this list, and the host is shared and may outlive it, so they are taken
// back here.
PanelTemplateList::~PanelTemplateList() {
    host_->templates().unobserve(observer_);
    host_->panel().onTargetChanged = nullptr;
}

// Built on first use after a reset. The reference holds only until the next change in the store,
// so don't keep it across one.
const PanelTemplates& PanelTemplateList::index() const {
    if (!index_) {
        const auto signpost = Perf::begin("PanelTemplates.index");
        auto& store = host_->templates();
        index_.emplace(store.enabledSources(), store.usage(), store.policy().teamWinsClashes, host_->organisation());
        Perf::end("PanelTemplates.index", signpost);
    }
    return *index_;
}

// A new query puts the highlight back on the first row and lets a hidden guess show again. Setting
// the same text changes neither.
void PanelTemplateList::setQuery(const QString& value) {
    if (value == query_) return;
    query_ = value;
    chosen_ = 0;
    guessHidden_ = false;
    emit changed();
}

// The value is not checked against the rows; pick() copes with one out of range.
void PanelTemplateList::setChosen(int value) {
    if (value == chosen_) return;
    chosen_ = value;
    emit changed();
}

std::optional<PanelTemplates::Row> PanelTemplateList::pick() const {
    auto rows = shownRows();
    if (rows.empty()) return std::nullopt;
    // The rows can shrink under a standing highlight: with chosen_ at 4 and two rows left, the
    // first row is picked.
    if (chosen_ >= 0 && chosen_ < int(rows.size())) return rows[std::size_t(chosen_)];
    return rows.front();
}

QVariantList PanelTemplateList::rows() const {
    QVariantList out;
    auto rows = shownRows();
    auto chosen = pick();
    for (auto& row : rows) {
        QVariantMap m;
        m["id"] = QString::fromStdString(row.id);
        m["trigger"] = QString::fromStdString(row.trigger);
        m["label"] = QString::fromStdString(row.label);
        m["scope"] = row.scope ? QString::fromStdString(*row.scope) : QString();
        m["uses"] = qint64(row.uses);
        m["preview"] = QString::fromStdString(PanelTemplates::previewLine(row.text));
        m["previewPieces"] = panelPreviewPieces(row.text);
        m["blanks"] = hasBlanks(row.text);
        // Compared by id, not by position, so the mark follows pick() when it falls back to the
        // first row.
        m["chosen"] = chosen && chosen->id == row.id;
        out.push_back(m);
    }
    return out;
}

QString PanelTemplateList::guess() const {
    if (guessHidden_) return {};
    auto g = index().guess(query_.toStdString());
    return g ? QString::fromStdString(*g) : QString();
}

QString PanelTemplateList::prefix() const { return QString::fromStdString(host_->templatePrefix()); }

QString PanelTemplateList::targetName() const {
    auto& target = host_->panel().target();
    return target ? QString::fromStdString(target->name) : QString();
}

// The read-only note wins over the one on blanks, so a team template with blanks shows the former.
// The blanks note needs a remembered target, as it names the application.
QString PanelTemplateList::note() const {
    auto p = pick();
    if (!p) return {};
    if (p->scope) return QString::fromStdString(*p->scope + "\xE2\x80\x99s templates are read-only. An admin changes them.");
    if (hasBlanks(p->text) && host_->panel().target())
        return QString::fromStdString("Return opens the fill card at your cursor in " + host_->panel().target()->name +
                                      ". Tab moves to the next blank.");
    return {};
}

// Shown while there is exactly one template in the whole index, whatever the query matches, and no
// other note takes the place.
bool PanelTemplateList::newTemplateNote() const { return note().isEmpty() && index().all().size() == 1; }

QString PanelTemplateList::cleaned() const { return QString::fromStdString(PanelTemplates::query(query_.toStdString())); }

QString PanelTemplateList::shortcut() const {
    auto s = PanelTemplates::shortcut(query_.toStdString());
    return s ? QString::fromStdString(*s) : QString();
}

// Moves one row whatever the size of delta, starting from the row pick() gives. On the last of
// three rows, Down clamps 3 to 2: nothing changes, yet the key counts as handled.
bool PanelTemplateList::move(int delta) {
    auto rows = shownRows();
    if (rows.empty()) return false;
    int at = 0;
    if (auto p = pick())
        for (std::size_t i = 0; i < rows.size(); ++i)
            if (rows[i].id == p->id) at = int(i);
    setChosen(std::clamp(at + (delta > 0 ? 1 : -1), 0, int(rows.size()) - 1));
    return true;
}

void PanelTemplateList::submit() {
    // The row is copied out before the query is cleared, since clearing it changes which rows are
    // shown.
    auto p = pick();
    if (!p) return;
    query_.clear();
    chosen_ = 0;
    emit changed();
    if (actions_.dismiss) actions_.dismiss();
    insert(*p);
}

void PanelTemplateList::alternate() {
    if (auto p = pick()) openPage(*p);
}

// With a query typed and a guess shown, the first Escape hides the guess, the second clears the
// query and the third returns false.
bool PanelTemplateList::cancel() {
    // A guess shown goes first; then the query; with nothing typed Escape is the panel's.
    if (!guess().isEmpty()) {
        guessHidden_ = true;
        emit changed();
        return true;
    }
    if (query_.isEmpty()) return false;
    setQuery(QString());
    return true;
}

// The position comes from the view and is checked against the current rows; one out of range does
// nothing. Unlike submit(), this leaves the query as it is.
void PanelTemplateList::activate(int position, bool option) {
    auto rows = shownRows();
    if (position < 0 || position >= int(rows.size())) return;
    auto row = rows[std::size_t(position)];
    if (option) return openPage(row);
    if (actions_.dismiss) actions_.dismiss();
    insert(row);
}

// Only the trigger is handed over, not the row's text.
void PanelTemplateList::insert(const PanelTemplates::Row& row) { host_->insertFromPanel(row.trigger); }

// No dismiss is needed here, because the open action closes the panel itself.
void PanelTemplateList::openPage(const PanelTemplates::Row& row) {
    if (actions_.open) actions_.open(templatesAt(row.id));
}

// The page is opened first and the proposal, with a fresh id, is then shown on it.
void PanelTemplateList::newTemplate() {
    auto destination = templatesAt(std::nullopt);
    if (actions_.open) actions_.open(destination);
    Template proposal;
    proposal.id = Template::newID();
    host_->proposeTemplate(proposal, destination);
}

// Does nothing when the query yields no usable shortcut.
void PanelTemplateList::makeShortcut() {
    auto s = PanelTemplates::shortcut(query_.toStdString());
    if (!s) return;
    if (actions_.open) actions_.open(templatesAt(std::nullopt));
    host_->openNewTemplate(*s);
}

void PanelTemplateList::openAll() {
    if (actions_.open) actions_.open(templatesAt(std::nullopt));
}

}  // namespace moxel

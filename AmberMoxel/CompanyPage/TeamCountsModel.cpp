/*
 * Gives the views their texts and lines about the team counts, worked out afresh at each read from
 * TeamCounts, TeamCountsWords and the team packs. The model caches none of them, so its one
 * signal, `changed`, is what makes a view read again. That signal comes from two sources, the
 * counts' change callback and the template store's observer. Both hold a pointer to the model, so
 * the destructor has to take both away.
 */
#include "CompanyPage/TeamCountsModel.h"

#include <QLocale>
#include <QMetaObject>

#include "Team/TeamCountsWords.h"

namespace moxel {

namespace {

QString q(const std::string& text) { return QString::fromStdString(text); }

}  // namespace

TeamCountsModel::TeamCountsModel(TeamCounts& counts, TemplateStore* templates, QString org, std::string locale,
                                 QObject* parent)
    : QObject(parent),
      counts_(&counts),
      templates_(templates),
      org_(std::move(org)),
      locale_(locale.empty() ? QLocale::system().name().toStdString() : std::move(locale)) {
    // Called on any thread; the destructor removes the observer (waiting for a call under way),
    // and Qt drops calls still queued for a model that is gone.
    TeamCountsModel* model = this;
    // The emit is queued to the model's own thread, because the callback may come from another
    // one.
    counts_->setOnChange([model] {
        QMetaObject::invokeMethod(model, [model] { emit model->changed(); }, Qt::QueuedConnection);
    });
    // Set only when there is a store; without one `teamPacks` stays empty unless an owner assigns
    // it, and linesOf checks for that.
    if (templates_) teamPacks = [store = templates_] { return store->team(); };
    if (templates_)
        observer_ = templates_->observe([this](TemplateStore::Field field) {
            // Changes to the store's other fields do not alter what this model shows.
            if (field == TemplateStore::Field::team) emit changed();
        });
}

TeamCountsModel::~TeamCountsModel() {
    counts_->setOnChange(nullptr);
    // observer_ stays at -1 when no observer was registered, so there is nothing to remove then.
    if (templates_ && observer_ >= 0) templates_->unobserve(observer_);
}

int TeamCountsModel::form() const { return TeamCountsWords::rowsForm(*counts_); }
QString TeamCountsModel::rowTitle() const { return TeamCountsWords::rowTitle; }
QString TeamCountsModel::detail() const { return q(TeamCountsWords::rowsDetail(*counts_, org_.toStdString())); }
QString TeamCountsModel::switchDetail() const { return q(TeamCountsWords::switchDetail(counts_->thisMac())); }
QString TeamCountsModel::noteTitle() const { return q(TeamCountsWords::noteTitle(org_.toStdString())); }
QString TeamCountsModel::noteText() const { return q(TeamCountsWords::noteText(org_.toStdString())); }
QString TeamCountsModel::sendsSubtitle() const { return q(TeamCountsWords::sendsSubtitle(org_.toStdString())); }

QString TeamCountsModel::lastTitle() const {
    // Holds its own result for the test and the use, so both speak of the same sent week.
    auto sent = counts_->state().sent;
    return sent ? q(TeamCountsWords::sentOn(sent->at, counts_->calendar(), locale_)) : QStringLiteral("Last week");
}

QString TeamCountsModel::lastSubtitle() const {
    auto sent = counts_->state().sent;
    if (!sent) return {};
    // A week that cannot be worded gives an empty subtitle.
    return q(TeamCountsWords::weekOf(sent->week, TemplateCounts::calendar(), locale_).value_or(""));
}

// Turns counted uses into the maps a view reads by the keys "trigger", "title" and "uses";
// renaming a key here breaks the views that use it. The packs are fetched on each call, so a
// renamed team template shows at the next read.
QVariantList TeamCountsModel::linesOf(const TemplateCounts::Uses& uses) const {
    QVariantList out;
    std::vector<TemplatePack> team = teamPacks ? teamPacks() : std::vector<TemplatePack>{};
    for (const auto& line : TeamCountsWords::lines(uses, team)) {
        // A line without a trigger gets an empty string, so the key is there for every line.
        out.append(QVariantMap{{"trigger", line.trigger ? q(*line.trigger) : QString()},
                               {"title", q(line.title)},
                               {"uses", QVariant::fromValue(static_cast<qlonglong>(line.uses))}});
    }
    return out;
}

// An empty list means either that nothing was sent yet or that the sent week had no lines;
// lastEmpty() passes on which of the two holds.
QVariantList TeamCountsModel::lastLines() const {
    auto sent = counts_->state().sent;
    return sent ? linesOf(sent->uses) : QVariantList{};
}

QString TeamCountsModel::lastEmpty() const {
    return q(TeamCountsWords::lastEmpty(*counts_, counts_->state().sent.has_value()));
}

// The week is chosen by the counts' own clock and calendar at the moment of the read, so passing
// into a new week does not by itself emit `changed`.
QVariantList TeamCountsModel::thisWeekLines() const {
    return linesOf(counts_->state().thisWeek(counts_->now(), counts_->calendar()));
}

QString TeamCountsModel::thisWeekEmpty() const { return q(TeamCountsWords::thisWeekEmpty(*counts_)); }

}  // namespace moxel

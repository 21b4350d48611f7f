/*
 * Joins the pure page arithmetic to the app model and the view. It keeps its own copy of the
 * section list, rebuilt when the extensions or the company membership change, and passes the app
 * model's route and search signals on as its own. Section numbers coming from the view are turned
 * into sections first, and those out of range are dropped. A request for a section, typed or
 * clicked, ends in go, which either sets the route or emits a scroll when the route is already
 * there.
 */
#include "SettingsTab/SettingsPageModel.h"

#include <algorithm>

#include "App/AppModel.h"
#include "CompanyPage/CompanyMembershipSource.h"
#include "CompanyPage/CompanyMembershipWatch.h"
#include "ExtensionStore/ExtensionServices.h"
#include "ExtensionStore/ExtensionStore.h"

namespace moxel {

namespace {

// The view uses -1 for no section, so numbers outside 0 to about must give nothing rather than be
// cast to the enum.
std::optional<SettingsSection> sectionOf(int number) {
    if (number < 0 || number > int(SettingsSection::about)) return std::nullopt;
    return SettingsSection(number);
}

}  // namespace

std::vector<SettingsSection> SettingsPageModel::builtSections() {
    using enum SettingsSection;
    return {status, suggestions, model, keyboard, apps, privacy, appIcon, general, about};
}

// With both extras the order starts status, company, suggestions, spelling, model. The second
// position is looked up after the first insert, because that insert shifts the later sections and
// invalidates iterators.
std::vector<SettingsSection> SettingsPageModel::sectionsFor(AppModel& model) {
    std::vector<SettingsSection> out = builtSections();
    // Your company only on a computer a company set up.
    if (CompanyMembershipSource::company(model.preferences()))
        out.insert(out.begin() + 1, SettingsSection::company);
    // Spelling & Grammar only while there is a writing checker to set.
    if (model.extensions().store().writingChecker())
        out.insert(std::find(out.begin(), out.end(), SettingsSection::model), SettingsSection::spelling);
    return out;
}

SettingsPageModel::SettingsPageModel(AppModel& model, QObject* parent)
    : QObject(parent), model_(model), sections_(sectionsFor(model)) {
    connect(&model_, &AppModel::routeChanged, this, &SettingsPageModel::routeChanged);
    connect(&model_, &AppModel::appsSearchChanged, this, &SettingsPageModel::appsSearchChanged);
    // The writing checker arrives with the extension store's first load, after the page is made.
    connect(&model_, &AppModel::extensionsChanged, this, &SettingsPageModel::resection);
    // Your company comes and goes with the membership the administrator's file sets.
    connect(&CompanyMembershipChanges::shared(), &CompanyMembershipChanges::changed, this,
            [this](const Preferences* store) {
                if (store == &model_.preferences()) resection();
            });
}

// The shown section is read before the list is replaced, since it depends on both the route and
// the list. If the route names spelling and the checker goes, the route stays but the shown
// section falls back to status; routeChanged is then needed because shownSection notifies through
// it.
void SettingsPageModel::resection() {
    auto now = sectionsFor(model_);
    if (now == sections_) return;
    const int shown = shownSection();
    sections_ = std::move(now);
    emit sectionsChanged();
    if (shownSection() != shown) emit routeChanged();
}

QVariantList SettingsPageModel::sectionList() const {
    QVariantList list;
    for (SettingsSection section : sections_) list.append(int(section));
    return list;
}

int SettingsPageModel::routeSection() const { return model_.settingsSection ? int(*model_.settingsSection) : -1; }

int SettingsPageModel::shownSection() const {
    if (model_.settingsSection &&
        std::find(sections_.begin(), sections_.end(), *model_.settingsSection) != sections_.end())
        return int(*model_.settingsSection);
    return sections_.empty() ? -1 : int(sections_.front());
}

void SettingsPageModel::setSettle(double seconds) {
    // An unchanged or negative wait is ignored without a signal, so the pacing in use stays.
    if (seconds == timing_.settle || seconds < 0) return;
    timing_.settle = seconds;
    emit timingChanged();
}

void SettingsPageModel::setPause(double seconds) {
    if (seconds == timing_.pause || seconds < 0) return;
    timing_.pause = seconds;
    emit timingChanged();
}

int SettingsPageModel::initialBuilt() const {
    auto shown = sectionOf(shownSection());
    return SettingsPageBuild::initialBuilt(sections_, shown.value_or(SettingsSection::status));
}

QVariantMap SettingsPageModel::goTo(int section, int built, bool prewarming) const {
    // A number that is no section leaves the move at its defaults, so the view gets "none" with a
    // count of 0.
    SettingsPageBuild::Move move;
    if (auto target = sectionOf(section)) move = SettingsPageBuild::goTo(sections_, *target, built, prewarming);
    using Kind = SettingsPageBuild::Move::Kind;
    const char* kind = move.kind == Kind::none ? "none" : move.kind == Kind::scroll ? "scroll" : "build";
    return {{"kind", kind}, {"built", move.built}};
}

// Entries whose key is no section number or whose value is no number are left out, which makes
// their cards count as not yet reported.
int SettingsPageModel::current(const QVariantMap& tops) const {
    std::map<SettingsSection, double> read;
    for (auto it = tops.begin(); it != tops.end(); ++it) {
        bool number = false;
        const int key = it.key().toInt(&number);
        auto section = number ? sectionOf(key) : std::nullopt;
        if (section && it.value().canConvert<double>()) read[*section] = it.value().toDouble();
    }
    auto found = SettingsPageBuild::current(sections_, read);
    return found ? int(*found) : -1;
}

double SettingsPageModel::bottomPadding(double viewport, double lastHeight) const {
    return SettingsPageBuild::bottomPadding(viewport, lastHeight);
}

int SettingsPageModel::shownCards(int built, bool prewarming) const {
    return SettingsPageBuild::shownCards(int(sections_.size()), built, prewarming);
}

void SettingsPageModel::go(int section) {
    auto target = sectionOf(section);
    if (!target) return;
    // Setting the same route again would be no change for the view to follow, so the scroll is
    // asked for directly. The target needs only to be a valid section, not one on this page;
    // shownSection covers the other case.
    if (model_.settingsSection == target) {
        emit goNow(section);
        return;
    }
    model_.show(Destination{MainTab::settings, target, {}, {}});
}

// Built on first use and kept in finder_, so typing does not index again for each letter. The
// returned reference is valid until guess resets it on an empty query.
const HomeFind& SettingsPageModel::finder() {
    if (!finder_) {
        HomeFind::Sources sources = HomeFind::sourcesOf(model_);
        sources.sections = sections_;
        if (std::find(sections_.begin(), sections_.end(), SettingsSection::apps) == sections_.end())
            sources.apps.clear();
        finder_ = HomeFind::settings(sources);
    }
    return *finder_;
}

bool SettingsPageModel::find(const QString& query) {
    auto entry = finder().best(query.toStdString());
    if (!entry) return false;
    const HomeFind::Target& target = entry->target;
    if (target.kind == HomeFind::Target::Kind::app) {
        // The search text is set before going, so the filter is in place when the Apps section
        // comes into view.
        setAppsSearch(QString::fromStdString(target.name));
        go(int(SettingsSection::apps));
    } else if (target.kind == HomeFind::Target::Kind::go && target.destination.tab == MainTab::settings &&
               target.destination.settings) {
        // Settings targets pass through go rather than HomeFind::open, so that an entry for the
        // section already on the route still scrolls.
        go(int(*target.destination.settings));
    } else {
        HomeFind::open(target, model_);
    }
    return true;
}

QString SettingsPageModel::guess(const QString& query) {
    if (query.isEmpty()) {
        finder_.reset();
        return {};
    }
    return QString::fromStdString(finder().guess(query.toStdString()).value_or(std::string()));
}

QString SettingsPageModel::appsSearch() const { return QString::fromStdString(model_.appsSearch()); }

void SettingsPageModel::setAppsSearch(const QString& text) { model_.setAppsSearch(text.toStdString()); }

}  // namespace moxel

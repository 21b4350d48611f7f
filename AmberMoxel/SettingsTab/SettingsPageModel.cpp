#include "SettingsTab/SettingsPageModel.h"

#include <algorithm>

#include "App/AppModel.h"

namespace moxel {

namespace {

std::optional<SettingsSection> sectionOf(int number) {
    if (number < 0 || number > int(SettingsSection::about)) return std::nullopt;
    return SettingsSection(number);
}

}  // namespace

std::vector<SettingsSection> SettingsPageModel::builtSections() {
    using enum SettingsSection;
    return {status, suggestions, model, keyboard, privacy, general};
}

SettingsPageModel::SettingsPageModel(AppModel& model, QObject* parent)
    : QObject(parent), model_(model), sections_(builtSections()), find_(sections_, SettingsFind::rowsOfCards()) {
    connect(&model_, &AppModel::routeChanged, this, &SettingsPageModel::routeChanged);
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
    SettingsPageBuild::Move move;
    if (auto target = sectionOf(section)) move = SettingsPageBuild::goTo(sections_, *target, built, prewarming);
    using Kind = SettingsPageBuild::Move::Kind;
    const char* kind = move.kind == Kind::none ? "none" : move.kind == Kind::scroll ? "scroll" : "build";
    return {{"kind", kind}, {"built", move.built}};
}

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
    if (model_.settingsSection == target) {
        emit goNow(section);
        return;
    }
    model_.show(Destination{MainTab::settings, target, {}, {}});
}

bool SettingsPageModel::find(const QString& query) {
    auto entry = find_.best(query.toStdString());
    if (!entry) return false;
    go(int(entry->section));
    return true;
}

QString SettingsPageModel::guess(const QString& query) const {
    return QString::fromStdString(find_.guess(query.toStdString()));
}

}  // namespace moxel

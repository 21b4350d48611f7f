/*
 * Turns the writing checker's package and its stored values into the properties and rows the card
 * shows, and carries edits back. No value is cached: each getter asks the store for the checker
 * again, while only the shape of the groups is kept in groups_ for comparison. Each write finds
 * the setting by id, checks that its type fits, stores the value and then calls refresh, which is
 * what tells the view. Without a checker the getters answer with empty or default values and the
 * writes do nothing.
 */
#include "SettingsTab/SpellingCardModel.h"

#include <QVariantMap>

#include "App/AppModel.h"
#include "ExtensionStore/ExtensionServices.h"
#include "ExtensionStore/ExtensionStore.h"
#include "SettingsTab/SpellingPage.h"
#include "AppRecords/AppRecords.h"

namespace moxel {

namespace {

QString q(const std::string& text) { return QString::fromStdString(text); }

QStringList texts(const std::vector<std::string>& list) {
    QStringList out;
    for (const auto& s : list) out << q(s);
    return out;
}

}  // namespace

// The groups are read in the initializer list through model_, so model_ must stay declared before
// groups_ in the class.
SpellingCardModel::SpellingCardModel(AppModel& model, QObject* parent)
    : QObject(parent), model_(model), groups_(shape()) {
    connect(&model_, &AppModel::extensionsChanged, this, &SpellingCardModel::refresh);
    // Among the getters only ownDetail reads these records, so changed is enough and the groups
    // are not rebuilt.
    appsToken_ = model_.apps().observe([this](AppRecords::Property property) {
        if (property == AppRecords::Property::ownSpelling || property == AppRecords::Property::discovered)
            emit changed();
    });
}

// The observer holds a plain this and is not tied to the QObject's life as the connection above
// is, so it must be removed here or it would call a destroyed card.
SpellingCardModel::~SpellingCardModel() { model_.apps().stopObserving(appsToken_); }

std::optional<ExtensionPackage> SpellingCardModel::checker() const { return model_.extensions().store().writingChecker(); }

// The first setting with the id wins. A package without settings and an unknown id both give
// nothing, so callers need a single test.
std::optional<ExtensionPackage::Setting> SpellingCardModel::setting(const ExtensionPackage& package,
                                                                    const QString& id) const {
    if (!package.settings) return std::nullopt;
    for (const auto& s : *package.settings)
        if (s.id == id.toStdString()) return s;
    return std::nullopt;
}

bool SpellingCardModel::present() const { return checker().has_value(); }

// Also false when there is no checker at all; present tells the two cases apart.
bool SpellingCardModel::off() const {
    auto package = checker();
    return package && model_.extensions().store().disabled().count(package->id) > 0;
}

QString SpellingCardModel::sentence() const { return SpellingSample::sentence; }

QVariantList SpellingCardModel::marks() const {
    QVariantList out;
    auto package = checker();
    if (!package) return out;
    const auto values = model_.extensions().store().values(*package);
    // The stored underline choice becomes a set of kinds, and the kinds pick the sample's
    // findings. Each finding is a half-open range, so its length is upper minus lower: 3 for the
    // mark on "teh".
    for (const auto& mark : SpellingSample::marks(WritingCheck::marks(WritingCheck::underline(values))))
        out.append(QVariantMap{{"start", qint64(mark.lower)},
                               {"length", qint64(mark.upper - mark.lower)},
                               {"grammar", mark.kind == InlineFinding::Kind::grammar}});
    return out;
}

QString SpellingCardModel::caption() const {
    auto package = checker();
    if (!package) return {};
    const auto values = model_.extensions().store().values(*package);
    return q(SpellingSample::caption(WritingCheck::fix(values), WritingCheck::marks(WritingCheck::underline(values))));
}

QString SpellingCardModel::summary() const {
    auto package = checker();
    // Without a checker the arguments stand for nothing fixed and nothing marked, which gives
    // "Off".
    if (!package) return q(WritingCheck::summary(false, std::nullopt));
    const auto values = model_.extensions().store().values(*package);
    return q(WritingCheck::summary(WritingCheck::fix(values), WritingCheck::underline(values)));
}

// Holds only what decides which rows exist and how they look, never their current values. That
// lets refresh compare two shapes and leave the rows alone when only a value moved. It is empty
// when the checker is missing or off.
QVariantList SpellingCardModel::shape() const {
    using Kind = ExtensionPackage::Setting::Kind;
    QVariantList out;
    auto package = checker();
    if (!package || off()) return out;
    for (const auto& group : SpellingSettings::groups(*package)) {
        QVariantList rows;
        for (const auto& s : group.settings) {
            QVariantMap row{{"id", q(s.id)}, {"title", q(s.title)}, {"help", q(s.help.value_or(""))}};
            if (s.type == Kind::toggle) {
                row["kind"] = "toggle";
            } else if (s.type == Kind::choice) {
                row["kind"] = "choice";
                QVariantList options;
                // The option's text is both what is stored and what is shown; a choice without
                // options gets an empty list.
                for (const auto& option : s.options.value_or(std::vector<std::string>{}))
                    options.append(QVariantMap{{"value", q(option)}, {"title", q(option)}});
                row["options"] = options;
            } else if (SpellingSettings::isWordList(s)) {
                row["kind"] = "words";
            } else {
                // Any type this card has no control for still gets a row, with its own help
                // replaced by a pointer to the place where it can be set.
                row["kind"] = "elsewhere";
                row["help"] = QString::fromUtf8("Set on Spelling & Grammar’s page in Add-ons.");
            }
            rows.append(row);
        }
        out.append(QVariantMap{{"name", q(group.name)}, {"rows", rows}});
    }
    return out;
}

// Flipping a switch leaves the shape equal, so only changed is emitted and bindings on revision
// read the values again. Turning the checker off empties the shape, so groupsChanged goes out too,
// after groups_ holds the new list.
void SpellingCardModel::refresh() {
    ++revision_;
    QVariantList now = shape();
    if (now != groups_) {
        groups_ = std::move(now);
        emit groupsChanged();
    }
    emit changed();
}

// Nothing is returned both without a checker and when the store's values lack the id; flag, text
// and words turn that into false, an empty text and an empty list.
std::optional<SettingValue> SpellingCardModel::value(const QString& id) const {
    auto package = checker();
    if (!package) return std::nullopt;
    const auto values = model_.extensions().store().values(*package);
    auto found = values.find(id.toStdString());
    if (found == values.end()) return std::nullopt;
    return found->second;
}

bool SpellingCardModel::flag(const QString& id) const {
    auto v = value(id);
    return v && v->flagValue().value_or(false);
}

QString SpellingCardModel::text(const QString& id) const {
    auto v = value(id);
    return v ? q(v->textValue().value_or("")) : QString();
}

QStringList SpellingCardModel::words(const QString& id) const {
    auto package = checker();
    auto s = package ? setting(*package, id) : std::nullopt;
    auto v = value(id);
    // isWordList promises exactly one column, so it must be tested before columns->front() is
    // read.
    if (!s || !SpellingSettings::isWordList(*s) || !v) return {};
    return texts(SpellingSettings::words(v->rowsValue().value_or(SettingValue::Rows{}), s->columns->front().id));
}

QString SpellingCardModel::ownDetail() const {
    std::vector<std::string> names;
    for (const auto& id : model_.apps().ownSpelling()) names.push_back(model_.apps().name(id));
    return q(SpellingSettings::ownDetail(SpellingSettings::sortedNames(std::move(names))));
}

void SpellingCardModel::setFlag(const QString& id, bool on) {
    auto package = checker();
    auto s = package ? setting(*package, id) : std::nullopt;
    // The type test keeps a flag from being stored under a setting of another kind; setText does
    // the same for choices.
    if (!s || s->type != ExtensionPackage::Setting::Kind::toggle) return;
    model_.extensions().store().setValue(SettingValue::flag(on), *s, *package);
    refresh();
}

void SpellingCardModel::setText(const QString& id, const QString& value) {
    auto package = checker();
    auto s = package ? setting(*package, id) : std::nullopt;
    if (!s || s->type != ExtensionPackage::Setting::Kind::choice) return;
    model_.extensions().store().setValue(SettingValue::text(value.toStdString()), *s, *package);
    refresh();
}

bool SpellingCardModel::addWord(const QString& id, const QString& typed) {
    auto package = checker();
    auto s = package ? setting(*package, id) : std::nullopt;
    if (!s || !SpellingSettings::isWordList(*s)) return false;
    auto& store = model_.extensions().store();
    const auto values = store.values(*package);
    auto found = values.find(s->id);
    // A missing value and one that holds no rows are treated alike, as an empty list, so the first
    // word can be added.
    const auto rows = found == values.end() ? std::nullopt : found->second.rowsValue();
    auto next = SpellingSettings::added(rows.value_or(SettingValue::Rows{}), s->columns->front().id, typed.toStdString());
    // A refused word leaves the store untouched, and no refresh is sent.
    if (!next) return false;
    store.setValue(SettingValue::rows(std::move(*next)), *s, *package);
    refresh();
    return true;
}

void SpellingCardModel::removeWord(const QString& id, const QString& word) {
    auto package = checker();
    auto s = package ? setting(*package, id) : std::nullopt;
    if (!s || !SpellingSettings::isWordList(*s)) return;
    auto& store = model_.extensions().store();
    const auto values = store.values(*package);
    auto found = values.find(s->id);
    const auto rows = found == values.end() ? std::nullopt : found->second.rowsValue();
    // The whole list is written back without the word. A word that is not in it still causes a
    // write of the same rows and a refresh.
    store.setValue(SettingValue::rows(SpellingSettings::removed(rows.value_or(SettingValue::Rows{}),
                                                                s->columns->front().id, word.toStdString())),
                   *s, *package);
    refresh();
}

void SpellingCardModel::teach() {
    auto package = checker();
    // The store call flips the state, so without the off test a second call would turn the checker
    // off again.
    if (!package || !off()) return;
    model_.extensions().store().toggle(package->id);
    refresh();
}

void SpellingCardModel::showInApps() { model_.show(Destination{MainTab::settings, SettingsSection::apps, {}, {}}); }

}  // namespace moxel

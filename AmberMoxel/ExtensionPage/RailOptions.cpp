/*
 * Presents the settings of the shown installed extension as maps for a view and writes the user's
 * edits back to the store. Reading starts in follow(), which brings the choice previews up to date
 * and emits changed; rowMaps() and lineMap() then build their answers from the store's present
 * values. Edits go through write(), which looks up the package and setting and hands the current
 * value to a small function that returns the next one, or nothing to leave the store alone. The
 * static functions hold the rules for layout, chips, numbers and rows, and depend on their
 * arguments rather than on the object.
 */
#include "ExtensionPage/RailOptions.h"

#include <QLocale>
#include <QQuickTextDocument>
#include <QTextDocument>
#include <QUrl>
#include <algorithm>
#include <set>

#include "App/AppModel.h"
#include "AppState/ExtensionPages.h"
#include "ExtensionPage/CodeColouring.h"
#include "ExtensionPage/ExtensionOptions.h"
#include "ExtensionStore/ExtensionServices.h"
#include "ExtensionStore/ExtensionStore.h"
#include "Kit/Links.h"
#include "Platform/Graphemes.h"

namespace moxel {

namespace {

QString q(const std::string& text) { return QString::fromStdString(text); }

QStringList strings(const std::vector<std::string>& list) {
    QStringList out;
    for (const auto& item : list) out << q(item);
    return out;
}

// The kind decides which accessor holds a value, so a dereference has to stay under its own case.
// Rows leave the switch and become a list of maps, column id to text.
QVariant forView(const SettingValue& value) {
    switch (value.kind()) {
    case SettingValue::Case::text: return q(*value.textValue());
    case SettingValue::Case::number: return QVariant::fromValue(qint64(*value.numberValue()));
    case SettingValue::Case::flag: return *value.flagValue();
    case SettingValue::Case::choices: return strings(*value.choicesValue());
    case SettingValue::Case::rows: break;
    }
    QVariantList rows;
    for (const auto& row : value.rowsValue().value_or(SettingValue::Rows{})) {
        QVariantMap map;
        for (const auto& [key, text] : row) map[q(key)] = q(text);
        rows << map;
    }
    return rows;
}

// Space separators and tabs, not line breaks.
std::string trimmed(const std::string& text) {
    // Converted to UTF-16 so that a separator such as the no-break space is tested as one
    // character instead of as separate UTF-8 bytes.
    const QString spaced = q(text);
    qsizetype from = 0, to = spaced.size();
    const auto blank = [](QChar c) { return c == u'\t' || c.category() == QChar::Separator_Space; };
    while (from < to && blank(spaced[from])) ++from;
    while (to > from && blank(spaced[to - 1])) --to;
    return spaced.mid(from, to - from).toStdString();
}

}  // namespace

RailOptions::RailOptions(AppModel& app) : app_(app), previews_(app) {
    connect(&ExtensionPages::of(app_), &ExtensionPages::pageShownChanged, this, &RailOptions::follow);
    connect(&app_, &AppModel::extensionsChanged, this, &RailOptions::follow);
    connect(&previews_, &ChoicePreviews::changed, this, &RailOptions::changed);
    // Picks up a page that was already shown before the signals were connected.
    follow();
}

void RailOptions::setSampleGeneration(int generation) {
    // The generation goes into the signature that follow() compares, so a new number can restart
    // the previews while the values stay the same.
    if (generation == generation_) return;
    generation_ = generation;
    follow();
}

void RailOptions::follow() {
    const auto& page = ExtensionPages::of(app_).pageShown();
    // Results of the previous page are dropped before anything is read for the new one. The key is
    // reset too, so a package on the new page differs from it and its previews start.
    if (page != page_) {
        page_ = page;
        previewKey_.reset();
        previews_.clear();
    }
    const auto package = this->package();
    std::optional<std::string> key;
    std::vector<Setting> tiled;
    std::optional<Command> command;
    if (package) {
        const auto& store = app_.extensions().store();
        const bool live = !store.disabled().contains(package->id);
        const auto values = store.values(*package);
        // The key gathers what the previews depend on: the package, whether it is on, its values
        // and the sample generation. Without a package it stays empty.
        key = package->id + (live ? "\ntrue" : "\nfalse") + ExtensionOptions::signature(values, generation_);
        tiled = previewable(*package, values, live);
        command = RailOptions::command(*package);
    }
    // This runs on any extension change, so an unchanged key leaves running or finished previews
    // alone.
    if (key != previewKey_) {
        previewKey_ = key;
        // Taking the first example relies on command() returning only commands that have at least
        // one.
        if (!tiled.empty() && command) previews_.reload(*package, tiled, *command, command->examples->front());
        else previews_.cancel();
    }
    // Sent even when the key is the same, since the rows also show things that are not part of it,
    // such as the notes on a name.
    emit changed();
}

// Gives the first command, in package order, that has a changeable name, at least one example and
// no written part. Both the previews and the sample line use it, so they show the same command.
std::optional<RailOptions::Command> RailOptions::command(const ExtensionPackage& package) {
    if (!package.commands) return std::nullopt;
    for (const auto& command : *package.commands)
        if (command.nameFrom && (!command.written || command.written->empty()) && command.examples &&
            !command.examples->empty())
            return command;
    return std::nullopt;
}

// An example with text is preferred: "", "abc" gives "abc". If all are empty the first is
// returned, so a command with examples still yields a value.
std::optional<std::string> RailOptions::lineExample(const Command& command) {
    if (!command.examples || command.examples->empty()) return std::nullopt;
    for (const auto& example : *command.examples)
        if (!example.empty()) return example;
    return command.examples->front();
}

// Finds the settings that hold a slash name, in the order of the settings. The fallback is the
// command's own name, or the double slash for compose; a setting named by both counts as the
// command's.
std::vector<RailOptions::Trigger> RailOptions::triggers(const ExtensionPackage& package) {
    std::vector<Trigger> found;
    for (const auto& setting : package.settings.value_or(std::vector<Setting>{})) {
        std::optional<std::string> named;
        for (const auto& command : package.commands.value_or(std::vector<Command>{}))
            if (command.nameFrom == setting.id) {
                named = command.name;
                break;
            }
        if (named)
            found.push_back({setting.id, *named});
        else if (package.compose && package.compose->nameFrom == setting.id)
            found.push_back({setting.id, ExtensionPackage::doubleSlash});
    }
    return found;
}

// Previews run the extension's script, so an extension that is off or uses the network gets none.
// Of the visible settings, those offering one to seven choices qualify; with eight or more, or
// with none, the setting is shown without tiles.
std::vector<RailOptions::Setting> RailOptions::previewable(const ExtensionPackage& package, const Values& values,
                                                          bool live) {
    std::vector<Setting> tiled;
    if (!live || package.network.value_or(false) || !command(package)) return tiled;
    for (const auto& setting : package.settings.value_or(std::vector<Setting>{}))
        if (setting.type == Setting::Kind::choice && setting.options && !setting.options->empty() &&
            setting.options->size() < 8 && package.isShown(setting, values))
            tiled.push_back(setting);
    return tiled;
}

// Orders the visible settings: first those without a group, then the slash names, then each group
// under its heading. If a is in group /x, b is plain and c names a command, the rows are b, c, the
// heading /x, a. A slash name is kept out of the other two parts, so it appears once.
std::vector<RailOptions::Row> RailOptions::layout(const ExtensionPackage& package, const Values& values) {
    const auto named = triggers(package);
    const auto isTrigger = [&](const std::string& id) {
        return std::any_of(named.begin(), named.end(), [&](const Trigger& t) { return t.id == id; });
    };
    std::vector<Setting> shownSettings;
    for (const auto& setting : package.settings.value_or(std::vector<Setting>{}))
        if (package.isShown(setting, values)) shownSettings.push_back(setting);

    std::vector<Row> rows;
    for (const auto& setting : shownSettings)
        if (!setting.group && !isTrigger(setting.id)) rows.push_back({Row::Kind::setting, setting.id, {}, setting.title, {}});
    for (const auto& trigger : named)
        for (const auto& setting : shownSettings)
            if (setting.id == trigger.id) rows.push_back({Row::Kind::name, setting.id, {}, setting.title, trigger.fallback});
    // Groups keep the order in which their first visible setting appears. A group whose settings
    // are all hidden gets no heading.
    std::vector<std::string> groups;
    for (const auto& setting : shownSettings)
        if (setting.group && std::find(groups.begin(), groups.end(), *setting.group) == groups.end())
            groups.push_back(*setting.group);
    for (const auto& group : groups) {
        // The title stays empty when no command's own name, with a slash before it, equals the
        // group.
        std::string title;
        for (const auto& command : package.commands.value_or(std::vector<Command>{}))
            if ("/" + command.name == group) {
                title = command.title;
                break;
            }
        rows.push_back({Row::Kind::heading, {}, group, title, {}});
        for (const auto& setting : shownSettings)
            if (setting.group == group && !isTrigger(setting.id))
                rows.push_back({Row::Kind::setting, setting.id, {}, setting.title, {}});
    }
    return rows;
}

// Typed and stepped numbers both pass through here, so neither can store a value below 0 or above
// the largest number.
int64_t RailOptions::clamped(int64_t number) { return std::clamp<int64_t>(number, 0, largestNumber); }

// Reads a whole number in the user's locale and gives nothing for other text or for a number too
// large for 64 bits. Group separators are refused, so "1,000" is not a number in an English
// locale. A minus sign is accepted here and dealt with by clamped().
std::optional<int64_t> RailOptions::typedNumber(const QString& text) {
    QLocale locale;
    locale.setNumberOptions(QLocale::OmitGroupSeparator | QLocale::RejectGroupSeparator);
    bool ok = false;
    const qlonglong number = locale.toLongLong(text.trimmed(), &ok);
    if (!ok) return std::nullopt;
    return number;
}

// Keeps the offered options first and in their order, then adds chosen texts that are not among
// them, so the user's own entries remain visible. Options a, b with c, a chosen give a, b, c.
std::vector<std::string> RailOptions::chips(const std::vector<std::string>& options, const std::vector<std::string>& chosen) {
    std::vector<std::string> chips = options;
    for (const auto& text : chosen)
        if (std::find(options.begin(), options.end(), text) == options.end()) chips.push_back(text);
    return chips;
}

std::optional<std::vector<std::string>> RailOptions::toggled(const std::vector<std::string>& options,
                                                             const std::vector<std::string>& chosen,
                                                             const std::string& chip) {
    const auto isChosen = [&](const std::string& text) {
        return std::find(chosen.begin(), chosen.end(), text) != chosen.end();
    };
    const bool wasOn = isChosen(chip);
    // The last chosen chip cannot be turned off, so the list never becomes empty this way.
    if (wasOn && chosen.size() < 2) return std::nullopt;
    std::vector<std::string> next;
    // Rebuilt in chip order, not in the order of choosing: with options a, b and c, a chosen,
    // turning on b gives a, b, c.
    for (const auto& text : chips(options, chosen))
        if (text == chip ? !wasOn : isChosen(text)) next.push_back(text);
    return next;
}

std::optional<std::vector<std::string>> RailOptions::added(const std::vector<std::string>& chosen, const std::string& entry) {
    std::vector<std::string> next = chosen;
    size_t from = 0;
    while (from <= entry.size()) {
        // Without a further comma the piece reaches to the end of the text, and from then moves
        // one past the end, which stops the loop. Empty pieces and texts already chosen are
        // skipped: "x, , y" added to x gives x, y.
        const size_t comma = std::min(entry.find(',', from), entry.size());
        const std::string choice = trimmed(entry.substr(from, comma - from));
        if (!choice.empty() && std::find(next.begin(), next.end(), choice) == next.end()) next.push_back(choice);
        from = comma + 1;
    }
    // The list can only grow here, so an equal size means nothing was added and there is nothing
    // to store.
    if (next.size() == chosen.size()) return std::nullopt;
    return next;
}

std::string RailOptions::rowNoun(const std::vector<Setting::Column>& columns) {
    // A column's title describes a whole row only when it is the sole column. Qt does the lowering
    // so that letters outside ASCII change too.
    if (columns.size() != 1) return "row";
    return q(columns.front().title).toLower().toStdString();
}

SettingValue::Rows RailOptions::withRow(SettingValue::Rows rows, const std::vector<Setting::Column>& columns) {
    // A full list comes back unchanged. Otherwise the new row has an empty text for each column,
    // so its cells exist before anything is typed.
    if (rows.size() >= rowLimit) return rows;
    SettingValue::Row row;
    for (const auto& column : columns) row[column.id] = "";
    rows.push_back(std::move(row));
    return rows;
}

SettingValue::Rows RailOptions::withoutRow(SettingValue::Rows rows, size_t index) {
    if (index < rows.size()) rows.erase(rows.begin() + std::ptrdiff_t(index));
    return rows;
}

SettingValue::Rows RailOptions::withCell(SettingValue::Rows rows, size_t index, const std::string& column,
                                         const std::string& text) {
    // An index past the end changes nothing. A column the row does not have yet is added to it.
    if (index < rows.size()) rows[index][column] = text;
    return rows;
}

// Returns a copy, so a caller can go on using the package while its own write changes the store.
// Phrasebooks give nothing, which leaves the options empty for them.
std::optional<ExtensionPackage> RailOptions::package() const {
    const auto& page = ExtensionPages::of(app_).pageShown();
    if (!page) return std::nullopt;
    for (const auto& package : app_.extensions().store().installed())
        if (package.id == *page && !package.isPhrasebook()) return package;
    return std::nullopt;
}

std::optional<RailOptions::Setting> RailOptions::setting(const ExtensionPackage& package, const QString& id) const {
    for (const auto& setting : package.settings.value_or(std::vector<Setting>{}))
        if (setting.id == id.toStdString()) return setting;
    return std::nullopt;
}

SettingValue RailOptions::value(const ExtensionPackage& package, const Setting& setting) const {
    const auto values = app_.extensions().store().values(package);
    const auto found = values.find(setting.id);
    // A setting without an entry among the store's values falls back to the value in the package.
    return found != values.end() ? found->second : setting.value;
}

bool RailOptions::shown() const {
    const auto package = this->package();
    return package && package->settings && !package->settings->empty();
}

QVariantList RailOptions::rowMaps() const {
    QVariantList maps;
    const auto package = this->package();
    if (!package) return maps;
    const auto& store = app_.extensions().store();
    const auto values = store.values(*package);
    std::set<std::string> tiled;
    // The same test as in follow(), so tiles are drawn for just the settings whose previews are
    // asked for.
    for (const auto& setting : previewable(*package, values, !store.disabled().contains(package->id)))
        tiled.insert(setting.id);
    for (const auto& row : layout(*package, values)) {
        QVariantMap map{{"id", q(row.id)}, {"title", q(row.title)}};
        // Headings have to be finished first: they carry no setting id, and the lookup below is
        // dereferenced without a check. The other rows take their ids from this same package, so
        // their setting is found.
        if (row.kind == Row::Kind::heading) {
            map["kind"] = "heading";
            map["group"] = q(row.heading);
            maps << map;
            continue;
        }
        const auto setting = *this->setting(*package, q(row.id));
        const SettingValue current = value(*package, setting);
        map["help"] = setting.help ? ExtensionOptions::linked(q(*setting.help)) : QString();
        if (row.kind == Row::Kind::name) {
            map["kind"] = "name";
            map["entered"] = q(current.textValue().value_or(""));
            // The package's default name is the placeholder, seen while the user's name is empty.
            map["placeholder"] = q(setting.value.textValue().value_or(""));
            map["notes"] = strings(ExtensionOptions::nameNotes(store, *package, current.textValue().value_or(""),
                                                               row.fallback));
            maps << map;
            continue;
        }
        map["kind"] = "setting";
        map["type"] = q(Setting::rawValue(setting.type));
        map["value"] = forView(current);
        const auto options = setting.options.value_or(std::vector<std::string>{});
        map["options"] = strings(options);
        switch (setting.type) {
        case Setting::Kind::text: map["text"] = q(current.textValue().value_or("")); break;
        case Setting::Kind::number: {
            QLocale locale;
            // Group separators are left out because typedNumber() refuses them; with them, a shown
            // number could not be committed again unchanged.
            locale.setNumberOptions(QLocale::OmitGroupSeparator);
            map["text"] = locale.toString(qlonglong(current.numberValue().value_or(0)));
            map["number"] = QVariant::fromValue(qint64(current.numberValue().value_or(0)));
            break;
        }
        case Setting::Kind::choice: {
            map["text"] = q(current.textValue().value_or(""));
            map["tiled"] = tiled.contains(setting.id);
            if (!tiled.contains(setting.id)) break;
            QVariantList tiles;
            for (const auto& option : options) {
                // Until a preview has a result its tile is marked as not known, with empty text
                // and not failed, so a view can tell waiting from a failed run.
                const auto found = previews_.results().find(ChoicePreviews::key(setting.id, option));
                const bool known = found != previews_.results().end();
                tiles << QVariantMap{{"title", q(option)},
                                     {"chosen", current.textValue() == option},
                                     {"known", known},
                                     {"text", known ? q(found->second.text) : QString()},
                                     {"failed", known && found->second.failed}};
            }
            map["tiles"] = tiles;
            break;
        }
        case Setting::Kind::toggle: map["on"] = current.flagValue().value_or(false); break;
        case Setting::Kind::choices: {
            const auto chosen = current.choicesValue().value_or(std::vector<std::string>{});
            const auto all = chips(options, chosen);
            QVariantList chipMaps;
            for (const auto& chip : all)
                chipMaps << QVariantMap{{"title", q(chip)},
                                        {"on", std::find(chosen.begin(), chosen.end(), chip) != chosen.end()}};
            map["chips"] = chipMaps;
            // One long chip makes the whole set wide, the user's own entries included.
            map["wide"] = wideChips(all);
            map["custom"] = setting.custom.value_or(false);
            break;
        }
        case Setting::Kind::list: {
            const auto columns = setting.columns.value_or(std::vector<Setting::Column>{});
            QVariantList columnMaps;
            bool code = false;
            for (const auto& column : columns) {
                // A single code column marks the whole list as code, while each column also keeps
                // its own flag.
                code = code || column.code.value_or(false);
                columnMaps << QVariantMap{{"id", q(column.id)},
                                          {"title", q(column.title)},
                                          {"code", column.code.value_or(false)},
                                          {"multiline", column.multiline.value_or(false)},
                                          {"placeholder", q(column.placeholder.value_or(""))},
                                          {"hasPlaceholder", column.placeholder.has_value()}};
            }
            map["columns"] = columnMaps;
            map["code"] = code;
            map["noun"] = q(rowNoun(columns));
            map["rows"] = forView(SettingValue::rows(current.rowsValue().value_or(SettingValue::Rows{})));
            // Uses the limit that addRow() keeps, so a view can tell when another row would be
            // refused.
            map["full"] = current.rowsValue().value_or(SettingValue::Rows{}).size() >= rowLimit;
            break;
        }
        case Setting::Kind::info: map["text"] = q(current.textValue().value_or("")); break;
        }
        maps << map;
    }
    return maps;
}

QVariantMap RailOptions::lineMap() const {
    const auto package = this->package();
    const auto& store = app_.extensions().store();
    if (!package || store.disabled().contains(package->id)) return {{"shown", false}};
    const auto command = RailOptions::command(*package);
    const auto example = command ? lineExample(*command) : std::nullopt;
    if (!example) return {{"shown", false}};
    // The line carries both the slash name the command answers to now and its own name, which
    // stays the same when the user renames it.
    const auto names = package->names(*command, store.values(*package));
    return {{"shown", true},
            {"name", q(names.empty() ? command->name : names.front())},
            {"command", q(command->name)},
            {"example", q(*example)}};
}

bool RailOptions::stored() const {
    const auto package = this->package();
    if (!package) return false;
    const auto& options = app_.extensions().store().options();
    const auto found = options.find(package->id);
    // An entry for the package may exist and hold nothing; that counts as no stored options.
    return found != options.end() && !found->second.empty();
}

// The shared path of the edits. Package and setting are looked up afresh, so an edit arriving
// after the page has closed or for an unknown id does nothing. When make returns nothing, the
// store is not touched.
void RailOptions::write(const QString& id,
                        const std::function<std::optional<SettingValue>(const Setting&, const SettingValue&)>& make) {
    const auto package = this->package();
    if (!package) return;
    const auto setting = this->setting(*package, id);
    if (!setting) return;
    if (auto next = make(*setting, value(*package, *setting))) app_.extensions().store().setValue(*next, *setting, *package);
}

void RailOptions::setText(const QString& id, const QString& text) {
    write(id, [&](const Setting&, const SettingValue&) { return SettingValue::text(text.toStdString()); });
}

void RailOptions::commitNumber(const QString& id, const QString& text) {
    const auto number = typedNumber(text);
    if (!number) {
        emit changed();  // the field shows the stored number again
        return;
    }
    write(id, [&](const Setting&, const SettingValue&) { return SettingValue::number(clamped(*number)); });
}

void RailOptions::step(const QString& id, int by) {
    write(id, [&](const Setting&, const SettingValue& now) -> std::optional<SettingValue> {
        const int64_t from = now.numberValue().value_or(0);
        const int64_t to = clamped(from + by);
        // A step that stops at a bound stores nothing: from 0 by -1 is clamped back to 0. If the
        // current value is not a number, the result is stored even when it is 0.
        if (to == from && now.numberValue()) return std::nullopt;
        return SettingValue::number(to);
    });
}

void RailOptions::setFlag(const QString& id, bool on) {
    write(id, [&](const Setting&, const SettingValue&) { return SettingValue::flag(on); });
}

bool RailOptions::wideChips(const std::vector<std::string>& chips) {
    // Counts graphemes, not bytes, so an accented letter is one. A chip of 24 is still narrow; one
    // of 25 is wide.
    return std::any_of(chips.begin(), chips.end(), [](const std::string& chip) { return graphemes::count(chip) > 24; });
}

void RailOptions::toggleChip(const QString& id, const QString& chip) {
    write(id, [&](const Setting& setting, const SettingValue& now) -> std::optional<SettingValue> {
        const auto next = toggled(setting.options.value_or(std::vector<std::string>{}),
                                  now.choicesValue().value_or(std::vector<std::string>{}), chip.toStdString());
        if (!next) return std::nullopt;
        return SettingValue::choices(*next);
    });
}

void RailOptions::addChoices(const QString& id, const QString& entry) {
    write(id, [&](const Setting&, const SettingValue& now) -> std::optional<SettingValue> {
        const auto next = added(now.choicesValue().value_or(std::vector<std::string>{}), entry.toStdString());
        if (!next) return std::nullopt;
        return SettingValue::choices(*next);
    });
}

void RailOptions::addRow(const QString& id) {
    write(id, [&](const Setting& setting, const SettingValue& now) -> std::optional<SettingValue> {
        const auto rows = now.rowsValue().value_or(SettingValue::Rows{});
        // Checked here as well, because withRow() would return a full list unchanged and it would
        // be written again for nothing.
        if (rows.size() >= rowLimit) return std::nullopt;
        return SettingValue::rows(withRow(rows, setting.columns.value_or(std::vector<Setting::Column>{})));
    });
}

void RailOptions::removeRow(const QString& id, int index) {
    write(id, [&](const Setting&, const SettingValue& now) -> std::optional<SettingValue> {
        // Tested before the conversion to size_t, where -1 would turn into a huge index. A
        // negative index therefore writes nothing.
        if (index < 0) return std::nullopt;
        return SettingValue::rows(withoutRow(now.rowsValue().value_or(SettingValue::Rows{}), size_t(index)));
    });
}

void RailOptions::setCell(const QString& id, int index, const QString& column, const QString& text) {
    write(id, [&](const Setting&, const SettingValue& now) -> std::optional<SettingValue> {
        if (index < 0) return std::nullopt;
        return SettingValue::rows(withCell(now.rowsValue().value_or(SettingValue::Rows{}), size_t(index),
                                           column.toStdString(), text.toStdString()));
    });
}

void RailOptions::restoreDefaults() {
    if (const auto package = this->package()) app_.extensions().store().resetValues(*package);
}

void RailOptions::openLink(const QString& link) {
    const QUrl url(link);
    // Links of any other scheme are ignored. QUrl lowers the scheme, so "HTTPS" passes as well.
    if (url.scheme() == QLatin1String("https")) Links::open(url);
}

void RailOptions::colourCode(QQuickTextDocument* document) {
    if (!document || !document->textDocument()) return;
    QTextDocument* text = document->textDocument();
    // Looks for a colouring among the document's children, so calling this again for the same
    // document does not add a second one.
    if (text->findChild<CodeColouring*>()) return;
    new CodeColouring(text);
}

}  // namespace moxel

// The checks of an extension's declarations, the fit of a value to its option, and the
// values and capability phrases worked out from a package.
#include <algorithm>
#include <set>

#include "Platform/Graphemes.h"
#include "Errors/ExtensionError.h"
#include "Extensions/ExtensionPackage.h"
#include "Extensions/PackageRules.h"

namespace moxel {

namespace {

namespace rules = package_rules;
using Setting = ExtensionPackage::Setting;
using Kind = Setting::Kind;

[[noreturn]] void refuse(const char* sentence) { throw ExtensionError::invalid(sentence); }

bool within(const std::optional<std::string>& text, std::size_t most) {
    return !text || rules::lengthWithin(*text, 0, most);
}

// Canonically equivalent spellings match, so an "é" stored as one code point equals an "e"
// followed by a combining accent.
bool containsText(const std::vector<std::string>& list, std::string_view text) {
    return std::any_of(list.begin(), list.end(), [&](const std::string& item) { return graphemes::equivalent(item, text); });
}

// No two entries canonically equivalent.
bool distinct(const std::vector<std::string>& list) {
    std::set<std::string> seen;
    for (const std::string& item : list) {
        // Canonically equivalent texts share one NFC form, so a second spelling of the same word
        // fails to insert. This keeps the test in step with containsText().
        if (!seen.insert(graphemes::nfc(item)).second) return false;
    }
    return true;
}

// Compares keys exactly, without normalizing. That suffices for the ids and names passed in, which
// isSlashName() limits to lowercase ASCII letters, digits and hyphens.
template <class T, class Key>
bool distinctBy(const std::vector<T>& list, Key key) {
    std::set<std::string> seen;
    for (const T& item : list) {
        if (!seen.insert(key(item)).second) return false;
    }
    return true;
}

// The result points into the package's own settings, or is null when there are none or no id
// matches. The first match wins, and validateExtension() refuses repeated ids before its other
// checks rely on this.
const Setting* settingWithID(const ExtensionPackage& p, const std::string& id) {
    if (!p.settings) return nullptr;
    for (const Setting& setting : *p.settings) {
        if (setting.id == id) return &setting;
    }
    return nullptr;
}

// A setting of kind text without a group.
bool isTextOption(const ExtensionPackage& p, const std::optional<std::string>& id) {
    // No reference is a valid choice; an id that is given must lead to a real setting.
    if (!id) return true;
    const Setting* setting = settingWithID(p, *id);
    return setting && setting->type == Kind::text && !setting->group;
}

bool isToolModel(const std::string& id) {
    for (const BuiltInModel& model : BuiltInModel::catalog()) {
        if (model.id == id && model.purpose == BuiltInModel::Purpose::tool) return true;
    }
    return false;
}

// Checks what the setting declares about itself first, then its links to commands and other
// settings, then the shape its kind needs, and finally its default value.
bool optionFits(const ExtensionPackage& p, const Setting& setting) {
    if (!rules::isSlashName(setting.id) || !rules::lengthWithin(setting.title, 1, 40) || !within(setting.help, 200)) {
        return false;
    }
    // Being present is what counts: even "custom": false is refused on a setting of another kind.
    if (setting.custom && setting.type != Kind::choices) return false;
    // Heading and group exclude each other. The heading is tested for plainness here because it is
    // not among the texts that decode() gathers later.
    if (setting.heading) {
        if (!rules::lengthWithin(*setting.heading, 1, 40) || !rules::plain(*setting.heading) || setting.group) {
            return false;
        }
    } else if (setting.group) {
        bool named = false;
        if (p.commands) {
            // A group is a slash followed by the name of a declared command: with a command
            // "translate", the group must read "/translate". A package without commands can
            // therefore have no grouped settings.
            for (const auto& command : *p.commands) named = named || *setting.group == "/" + command.name;
        }
        if (!named) return false;
    }
    if (setting.when) {
        if (setting.when->setting == setting.id) return false;
        // The condition must rest on another setting of kind choice and name one of its options,
        // or it could never be met. The lookup covers the whole list, so that setting may come
        // before or after this one.
        const Setting* other = settingWithID(p, setting.when->setting);
        if (!other || other->type != Kind::choice || !other->options ||
            !containsText(*other->options, setting.when->equals)) {
            return false;
        }
    }
    // Shared by the two kinds that carry options, which differ just in how many they allow. An
    // absent or empty list fails, as do equivalent duplicates.
    auto optionsFit = [&](std::size_t most) {
        if (!setting.options || setting.options->empty() || setting.options->size() > most) return false;
        if (!distinct(*setting.options)) return false;
        return std::all_of(setting.options->begin(), setting.options->end(),
                           [](const std::string& o) { return rules::lengthWithin(o, 1, 40); });
    };
    switch (setting.type) {
    case Kind::list: {
        if (!setting.columns || setting.columns->empty() || setting.columns->size() > 4) return false;
        // Rows refer to their cells by column id, so a repeated id would leave it unclear which
        // column's rules apply.
        if (!distinctBy(*setting.columns, [](const Setting::Column& c) { return c.id; })) return false;
        for (const auto& column : *setting.columns) {
            if (!rules::isSlashName(column.id) || !rules::lengthWithin(column.title, 1, 40) ||
                !within(column.placeholder, 1000)) {
                return false;
            }
        }
        break;
    }
    case Kind::choices:
        if (!optionsFit(40)) return false;
        break;
    case Kind::choice:
        if (!optionsFit(600)) return false;
        break;
    // The remaining kinds have no options or columns that must be present; the test of the default
    // below covers them.
    default:
        break;
    }
    // The default passes through the same test as a value given later, so values() can fall back
    // on it without testing it again.
    return setting.accepts(setting.value);
}

// Checks that a setting referred to by id is a list with the wanted columns; further columns are
// allowed. With codeColumn set to "run", a "run" column that is not marked as code still fails.
bool listFits(const ExtensionPackage& p, const std::optional<std::string>& id, std::initializer_list<const char*> columns,
              const char* codeColumn) {
    if (!id) return true;
    const Setting* setting = settingWithID(p, *id);
    if (!setting || setting->type != Kind::list || !setting->columns) return false;
    for (const char* wanted : columns) {
        bool found = std::any_of(setting->columns->begin(), setting->columns->end(),
                                 [&](const Setting::Column& c) { return c.id == wanted; });
        if (!found) return false;
    }
    if (codeColumn) {
        bool code = std::any_of(setting->columns->begin(), setting->columns->end(), [&](const Setting::Column& c) {
            return c.id == codeColumn && c.code.value_or(false);
        });
        if (!code) return false;
    }
    return true;
}

// Serves both a command's written samples, with limits of 80 and 1200, and the compose examples,
// with 120 and 300. An absent list passes, and neither side of an example may be empty.
bool examplesFit(const std::optional<std::vector<ExtensionPackage::Compose::Example>>& examples, std::size_t input,
                 std::size_t output) {
    if (!examples) return true;
    if (examples->size() > 4) return false;
    return std::all_of(examples->begin(), examples->end(), [&](const ExtensionPackage::Compose::Example& e) {
        return rules::lengthWithin(e.input, 1, input) && rules::lengthWithin(e.output, 1, output);
    });
}

bool commandFits(const ExtensionPackage& p, const ExtensionPackage::Command& command) {
    if (!rules::isSlashName(command.name) || !rules::lengthWithin(command.title, 1, 40) || !within(command.usage, 40)) {
        return false;
    }
    if (command.examples) {
        if (command.examples->size() > 4) return false;
        for (const std::string& example : *command.examples) {
            if (!rules::lengthWithin(example, 0, 80)) return false;
        }
    }
    // nameFrom has to lead to a text setting outside any group, the same rule that compose
    // follows.
    return examplesFit(command.written, 80, 1200) && isTextOption(p, command.nameFrom);
}

bool actionFits(const ExtensionPackage& p, const ExtensionPackage::Action& action) {
    if (!rules::isSlashName(action.id) || !rules::lengthWithin(action.title, 1, 40) ||
        !rules::lengthWithin(action.instruction, 1, 1000)) {
        return false;
    }
    if (action.argumentsFrom) {
        // Arguments come from one source. An empty list next to argumentsFrom counts as none and
        // is let through.
        if (action.arguments && !action.arguments->empty()) return false;
        // appTones is a reserved name that needs no setting behind it. Any other name must be the
        // id of a setting of kind choices.
        if (*action.argumentsFrom != ExtensionPackage::appTones) {
            const Setting* setting = settingWithID(p, *action.argumentsFrom);
            if (!setting || setting->type != Kind::choices) return false;
        }
    }
    if (action.arguments) {
        if (action.arguments->size() > 12) return false;
        for (const std::string& argument : *action.arguments) {
            if (!rules::lengthWithin(argument, 1, 40)) return false;
        }
    }
    if (action.symbol && !rules::isSymbolName(*action.symbol)) return false;
    return !action.model || isToolModel(*action.model);
}

// Adds a plain "s" unless n is 1: "1 term", "3 terms". Nouns with another plural would not fit.
std::string counted(std::size_t n, const char* noun) {
    return std::to_string(n) + " " + noun + (n == 1 ? "" : "s");
}

}  // namespace

bool Setting::plain(std::string_view text) { return rules::plain(text); }

// Used for a setting's own default in optionFits() and for given values in values(). Each case
// asks the candidate for the form its kind needs and refuses it when that comes back empty.
bool Setting::accepts(const SettingValue& candidate) const {
    switch (type) {
    case Kind::text: {
        auto text = candidate.textValue();
        return text && rules::lengthWithin(*text, 0, 500) && rules::plain(*text);
    }
    case Kind::number: {
        auto number = candidate.numberValue();
        return number && *number >= 0 && *number <= 100'000;
    }
    case Kind::choice: {
        auto text = candidate.textValue();
        // Without options there is nothing to match, so no text is accepted.
        return text && options && containsText(*options, *text);
    }
    case Kind::choices: {
        auto list = candidate.choicesValue();
        if (!list || !distinct(*list)) return false;
        // Counts the entries that are not among the options. Listed options are free: five of them
        // plus 20 own entries pass, and a 21st own entry makes the value fail. Without custom, the
        // first unlisted entry already fails.
        std::size_t own = 0;
        for (const std::string& entry : *list) {
            if (options && containsText(*options, entry)) continue;
            if (!custom.value_or(false)) return false;
            if (!rules::lengthWithin(entry, 1, 40) || !rules::plain(entry)) return false;
            ++own;
        }
        return own <= 20;
    }
    case Kind::toggle:
        return candidate.flagValue().has_value();
    case Kind::list: {
        auto rows = candidate.rowsValue();
        if (!rows || rows->size() > 100 || !columns) return false;
        for (const auto& row : *rows) {
            // A row may leave out columns, since only the cells it has are tested, but a cell
            // under an unknown column id refuses the whole value.
            for (const auto& [key, cell] : row) {
                auto column = std::find_if(columns->begin(), columns->end(),
                                           [&, &key = key](const Column& c) { return c.id == key; });
                if (column == columns->end()) return false;
                if (column->code.value_or(false)) {
                    // Code cells get a larger limit and skip the plain test, so they may hold tabs
                    // and line breaks.
                    if (!rules::lengthWithin(cell, 0, 4000)) return false;
                    continue;
                }
                if (!rules::lengthWithin(cell, 0, 500)) return false;
                // The replacement is made on a copy for the test alone; the cell keeps its line
                // breaks. In a column that is not multiline, a line break makes the plain test
                // fail.
                std::string tested = cell;
                if (column->multiline.value_or(false)) std::replace(tested.begin(), tested.end(), '\n', ' ');
                if (!rules::plain(tested)) return false;
            }
        }
        return true;
    }
    case Kind::info: {
        // An info text is fixed by the package: a candidate passes only if it is equivalent to the
        // declared value. When the default itself is tested, the two are the same, and what
        // remains is 1 to 500 plain characters.
        auto text = candidate.textValue();
        auto fixed = value.textValue();
        return text && fixed && graphemes::equivalent(*text, *fixed) && rules::lengthWithin(*fixed, 1, 500) &&
               rules::plain(*fixed);
    }
    }
    // Each case above returns, so this is reached only if type holds none of the listed kinds.
    return false;
}

// Throws at the first broken rule and changes nothing. Settings come first because the checks of
// commands, compose and actions look settings up by id and rely on those ids being unique.
void ExtensionPackage::validateExtension() const {
    // Being const, it has the same type as the package's own list inside this const method, so
    // options can refer to either one without a copy.
    const std::vector<Setting> noSettings;
    const std::vector<Setting>& options = settings ? *settings : noSettings;
    bool optionsValid = options.size() <= 24 && distinctBy(options, [](const Setting& s) { return s.id; }) &&
                        std::all_of(options.begin(), options.end(), [&](const Setting& s) { return optionFits(*this, s); });
    if (!optionsValid) refuse("Each setting needs a lowercase id, a title, a type, and a default that fits it.");
    // An absent expansionsFrom passes, and no code column is asked for here, unlike commandsFrom
    // below.
    if (!listFits(*this, expansionsFrom, {"trigger", "text"}, nullptr)) {
        refuse("expansionsFrom names a list setting with trigger and text columns.");
    }
    if (!listFits(*this, commandsFrom, {"name", "run"}, "run")) {
        refuse("commandsFrom names a list setting with a name column and a code run column.");
    }
    if (commands) {
        bool valid = commands->size() <= 40 && distinctBy(*commands, [](const Command& c) { return c.name; }) &&
                     std::all_of(commands->begin(), commands->end(), [&](const Command& c) { return commandFits(*this, c); });
        if (!valid) {
            refuse("A command needs a short lowercase name and a title; nameFrom names one of the extension's text "
                   "options.");
        }
    }
    if (compose) {
        if (!rules::lengthWithin(compose->instruction, 1, 3000)) refuse("A compose instruction is 1\u20133000 characters.");
        if (!within(compose->title, 40) || !within(compose->usage, 40) || !examplesFit(compose->examples, 120, 300) ||
            !isTextOption(*this, compose->nameFrom)) {
            refuse("Compose may have a title and usage of up to 40 characters, up to 4 examples, and a nameFrom that "
                   "names one of the extension's text options.");
        }
    }
    if (prompt) {
        // The parts of the prompt are gathered into one flag because they share a single sentence.
        // Vocabulary and apps may be absent or empty.
        bool valid = rules::lengthWithin(prompt->instruction, 1, 300);
        if (prompt->vocabulary) {
            valid = valid && prompt->vocabulary->size() <= 64;
            for (const auto& word : *prompt->vocabulary) valid = valid && rules::lengthWithin(word, 1, 40);
        }
        if (prompt->apps) {
            valid = valid && prompt->apps->size() <= 50;
            for (const auto& app : *prompt->apps) valid = valid && rules::lengthWithin(app, 1, 200);
        }
        if (!valid) {
            refuse("A prompt style needs a 1\u2013300 character instruction, at most 64 vocabulary words and 50 apps.");
        }
    }
    // At most one of the two may be given; having neither is fine. With this settled, the tests
    // below can treat them separately.
    if (model && huggingface) refuse("Name one model, either a catalog id or a Hugging Face file.");
    if (model && !isToolModel(*model)) refuse("The package names a model this app does not provide.");
    if (huggingface) ExtensionModels::validate(*huggingface);
    if ((model || huggingface) && (!actions || actions->empty())) refuse("A model is used by the package's actions.");
    // A command offered on a selection stands beside the actions, so the two must not share an id.
    // A command that is not offered there may have the same name as an action.
    if (commands && actions) {
        for (const auto& command : *commands) {
            if (!command.offersSelection()) continue;
            for (const auto& action : *actions) {
                if (action.id == command.name) refuse("A command in the selection menu cannot use an action's id.");
            }
        }
    }
    if (actions) {
        bool valid = actions->size() <= 20 && distinctBy(*actions, [](const Action& a) { return a.id; }) &&
                     std::all_of(actions->begin(), actions->end(), [&](const Action& a) { return actionFits(*this, a); });
        if (!valid) {
            refuse("Actions need a unique lowercase id, a 1\u201340 character title and a 1\u20131000 character "
                   "instruction, at most 20.");
        }
    }
    if (icon && !rules::isSymbolName(*icon)) {
        refuse("An icon is the name of an SF Symbol, in lowercase letters, digits and dots.");
    }
    // Settings alone add no capability, and neither does an empty commands array, so a package
    // with nothing else is refused here.
    if (capabilities().empty()) refuse("The extension declares nothing to do.");
}

// Builds the phrases in a fixed order from what is declared. validateExtension() uses the empty
// result as its sign that the package does nothing, so a new kind of declaration needs a phrase
// here to count.
std::vector<std::string> ExtensionPackage::capabilities() const {
    std::vector<std::string> phrases;
    auto add = [&](std::size_t n, const char* noun) {
        if (n > 0) phrases.push_back(counted(n, noun));
    };
    if (isPhrasebook()) {
        add(terms ? terms->size() : 0, "term");
        return phrases;
    }
    add(commands ? commands->size() : 0, "command");
    if (commandsFrom) phrases.push_back("your commands");
    if (expansionsFrom) phrases.push_back("abbreviations");
    if (compose) phrases.push_back("compose");
    if (prompt) phrases.push_back("prompt style");
    // Commands offered on a selection count here as well as under "command". Two actions and three
    // commands, one of them offered on a selection, give "3 commands" and "3 actions".
    std::size_t selectable = actions ? actions->size() : 0;
    if (commands) {
        selectable += std::count_if(commands->begin(), commands->end(), [](const Command& c) { return c.offersSelection(); });
    }
    add(selectable, "action");
    if (analyzes.value_or(false)) phrases.push_back("marks writing");
    if (model || huggingface) phrases.push_back("translation model");
    if (network.value_or(false)) phrases.push_back("network");
    return phrases;
}

// Starts from the declared settings, not from the given values, so each setting gets an entry and
// given keys that belong to no setting are dropped, apart from the app keys below.
ExtensionPackage::Values ExtensionPackage::values(const Values& given) const {
    Values result;
    if (settings) {
        for (const Setting& setting : *settings) {
            auto found = given.find(setting.id);
            // The end test comes first, so a value is read only when one was given. A value that
            // no longer fits its setting is replaced by the default without an error.
            result[setting.id] = found != given.end() && setting.accepts(found->second) ? found->second : setting.value;
        }
    }
    // These keys are not looked up among the settings: they are passed on as given and stay absent
    // when not given.
    for (const char* key : {appTone, appTones}) {
        if (auto found = given.find(key); found != given.end()) result[key] = found->second;
    }
    auto voice = given.find(appVoice);
    // Unlike the two keys above, this one is present in the result in any case, as an empty text
    // when none was given.
    result[appVoice] = voice != given.end() ? voice->second : SettingValue::text("");
    return result;
}

// A setting without a condition is shown. Otherwise the other setting needs a text value equal to
// the one named; no entry, or a value that is not text, hides it. Whether that other setting is
// itself shown plays no part.
bool ExtensionPackage::isShown(const Setting& setting, const Values& values) const {
    if (!setting.when) return true;
    auto found = values.find(setting.when->setting);
    if (found == values.end()) return false;
    auto text = found->second.textValue();
    return text && *text == setting.when->equals;
}

}  // namespace moxel

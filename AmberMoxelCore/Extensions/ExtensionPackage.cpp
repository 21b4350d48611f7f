// Typed reading and writing of the package record.
#include "Extensions/ExtensionPackage.h"

#include <nlohmann/json.hpp>

#include "Extensions/PackageDecodingError.h"
#include "Platform/JSONText.h"

namespace moxel {

namespace {

using json = nlohmann::json;
using ordered = nlohmann::ordered_json;

// Reads one JSON object field by field; `path` names it in errors ("settings[2]").
class Fields {
public:
    Fields(const json& object, std::string path) : object_(object), path_(std::move(path)) {
        if (!object_.is_object()) throw PackageDecodingError::wrongType(path_);
    }

    std::string at(const char* key) const { return path_.empty() ? key : path_ + "." + key; }

    const json* find(const char* key) const {
        auto it = object_.find(key);
        return it == object_.end() ? nullptr : &*it;
    }

    const json& required(const char* key) const {
        const json* found = find(key);
        if (!found) throw PackageDecodingError::missing(at(key));
        return *found;
    }

    // Null reads as absent.
    const json* optional(const char* key) const {
        const json* found = find(key);
        return found && !found->is_null() ? found : nullptr;
    }

    std::string text(const char* key) const { return textOf(required(key), at(key)); }
    std::optional<std::string> maybeText(const char* key) const {
        const json* found = optional(key);
        if (!found) return std::nullopt;
        return textOf(*found, at(key));
    }

    int64_t integer(const char* key) const { return integerOf(required(key), at(key)); }

    std::optional<bool> maybeFlag(const char* key) const {
        const json* found = optional(key);
        if (!found) return std::nullopt;
        if (!found->is_boolean()) throw PackageDecodingError::wrongType(at(key));
        return found->get<bool>();
    }

    std::optional<std::vector<std::string>> maybeTexts(const char* key) const {
        const json* found = optional(key);
        if (!found) return std::nullopt;
        return textsOf(*found, at(key));
    }

    template <class T, class Read>
    std::optional<std::vector<T>> maybeList(const char* key, Read read) const {
        const json* found = optional(key);
        if (!found) return std::nullopt;
        if (!found->is_array()) throw PackageDecodingError::wrongType(at(key));
        std::vector<T> list;
        for (std::size_t i = 0; i < found->size(); ++i) {
            list.push_back(read((*found)[i], at(key) + "[" + std::to_string(i) + "]"));
        }
        return list;
    }

    static std::string textOf(const json& value, const std::string& path) {
        if (!value.is_string()) throw PackageDecodingError::wrongType(path);
        return value.get<std::string>();
    }

    static int64_t integerOf(const json& value, const std::string& path) {
        if (!value.is_number_integer()) throw PackageDecodingError::wrongType(path);
        if (value.is_number_unsigned() && value.get<uint64_t>() > static_cast<uint64_t>(INT64_MAX)) {
            throw PackageDecodingError::wrongType(path);
        }
        return value.get<int64_t>();
    }

    static std::vector<std::string> textsOf(const json& value, const std::string& path) {
        if (!value.is_array()) throw PackageDecodingError::wrongType(path);
        std::vector<std::string> list;
        for (std::size_t i = 0; i < value.size(); ++i) {
            list.push_back(textOf(value[i], path + "[" + std::to_string(i) + "]"));
        }
        return list;
    }

private:
    const json& object_;
    std::string path_;
};

ExtensionPackage::Compose::Example readExample(const json& value, const std::string& path) {
    Fields f(value, path);
    return {f.text("input"), f.text("output")};
}

ExtensionPackage::Setting::Column readColumn(const json& value, const std::string& path) {
    Fields f(value, path);
    ExtensionPackage::Setting::Column column;
    column.id = f.text("id");
    column.title = f.text("title");
    column.code = f.maybeFlag("code");
    column.placeholder = f.maybeText("placeholder");
    column.multiline = f.maybeFlag("multiline");
    return column;
}

ExtensionPackage::Setting readSetting(const json& value, const std::string& path) {
    Fields f(value, path);
    ExtensionPackage::Setting setting;
    setting.id = f.text("id");
    setting.title = f.text("title");
    std::string type = f.text("type");
    auto kind = ExtensionPackage::Setting::kind(type);
    if (!kind) throw PackageDecodingError::wrongType(f.at("type"));
    setting.type = *kind;
    setting.help = f.maybeText("help");
    setting.options = f.maybeTexts("options");
    setting.columns = f.maybeList<ExtensionPackage::Setting::Column>("columns", readColumn);
    setting.value = SettingValue::fromJSON(f.required("value"), f.at("value"));
    setting.group = f.maybeText("group");
    setting.heading = f.maybeText("heading");
    setting.custom = f.maybeFlag("custom");
    if (const json* when = f.optional("when")) {
        Fields c(*when, f.at("when"));
        setting.when = ExtensionPackage::Setting::Condition{c.text("setting"), c.text("equals")};
    }
    return setting;
}

ExtensionPackage::Command readCommand(const json& value, const std::string& path) {
    Fields f(value, path);
    ExtensionPackage::Command command;
    command.name = f.text("name");
    command.title = f.text("title");
    command.nameFrom = f.maybeText("nameFrom");
    command.usage = f.maybeText("usage");
    command.examples = f.maybeTexts("examples");
    command.written = f.maybeList<ExtensionPackage::Compose::Example>("written", readExample);
    command.selection = f.maybeFlag("selection");
    command.category = f.maybeText("category");
    return command;
}

ExtensionPackage::Action readAction(const json& value, const std::string& path) {
    Fields f(value, path);
    ExtensionPackage::Action action;
    action.id = f.text("id");
    action.title = f.text("title");
    action.instruction = f.text("instruction");
    action.arguments = f.maybeTexts("arguments");
    action.argumentsFrom = f.maybeText("argumentsFrom");
    action.symbol = f.maybeText("symbol");
    action.model = f.maybeText("model");
    action.category = f.maybeText("category");
    return action;
}

HuggingFaceModel readHuggingFace(const json& value, const std::string& path) {
    Fields f(value, path);
    HuggingFaceModel model;
    model.name = f.maybeText("name");
    model.repository = f.text("repository");
    model.revision = f.text("revision");
    model.file = f.text("file");
    model.bytes = f.integer("bytes");
    model.sha256 = f.text("sha256");
    return model;
}

// Writers: required fields always, optional ones when present.
void put(ordered& out, const char* key, const std::optional<std::string>& value) {
    if (value) out[key] = *value;
}
void put(ordered& out, const char* key, const std::optional<bool>& value) {
    if (value) out[key] = *value;
}
void put(ordered& out, const char* key, const std::optional<std::vector<std::string>>& value) {
    if (value) out[key] = *value;
}

ordered exampleJSON(const ExtensionPackage::Compose::Example& example) {
    ordered out = ordered::object();
    out["input"] = example.input;
    out["output"] = example.output;
    return out;
}

template <class T, class Write>
void putList(ordered& out, const char* key, const std::optional<std::vector<T>>& list, Write write) {
    if (!list) return;
    ordered array = ordered::array();
    for (const T& item : *list) array.push_back(write(item));
    out[key] = std::move(array);
}

ordered settingJSON(const ExtensionPackage::Setting& setting) {
    ordered out = ordered::object();
    out["id"] = setting.id;
    out["title"] = setting.title;
    out["type"] = ExtensionPackage::Setting::rawValue(setting.type);
    put(out, "help", setting.help);
    put(out, "options", setting.options);
    putList(out, "columns", setting.columns, [](const ExtensionPackage::Setting::Column& column) {
        ordered c = ordered::object();
        c["id"] = column.id;
        c["title"] = column.title;
        put(c, "code", column.code);
        put(c, "placeholder", column.placeholder);
        put(c, "multiline", column.multiline);
        return c;
    });
    out["value"] = ordered(setting.value.toJSON());
    put(out, "group", setting.group);
    put(out, "heading", setting.heading);
    put(out, "custom", setting.custom);
    if (setting.when) {
        ordered c = ordered::object();
        c["setting"] = setting.when->setting;
        c["equals"] = setting.when->equals;
        out["when"] = std::move(c);
    }
    return out;
}

}  // namespace

std::string ExtensionPackage::Setting::rawValue(Kind kind) {
    switch (kind) {
    case Kind::text:
        return "text";
    case Kind::number:
        return "number";
    case Kind::choice:
        return "choice";
    case Kind::choices:
        return "choices";
    case Kind::toggle:
        return "toggle";
    case Kind::list:
        return "list";
    case Kind::info:
        return "info";
    }
    return "text";
}

std::optional<ExtensionPackage::Setting::Kind> ExtensionPackage::Setting::kind(std::string_view raw) {
    for (Kind k : {Kind::text, Kind::number, Kind::choice, Kind::choices, Kind::toggle, Kind::list, Kind::info}) {
        if (rawValue(k) == raw) return k;
    }
    return std::nullopt;
}

bool ExtensionPackage::Command::offersSelection() const { return selection.value_or(false) || usage == "<text>"; }

ExtensionPackage ExtensionPackage::fromJSON(const nlohmann::json& value) {
    Fields f(value, "");
    ExtensionPackage p;
    p.schemaVersion = f.integer("schemaVersion");
    p.id = f.text("id");
    p.name = f.text("name");
    p.version = f.text("version");
    p.author = f.text("author");
    p.description = f.text("description");
    p.tags = f.maybeTexts("tags");
    p.icon = f.maybeText("icon");
    p.category = f.maybeText("category");
    p.domain = f.maybeText("domain");
    p.terms = f.maybeTexts("terms");
    p.settings = f.maybeList<Setting>("settings", readSetting);
    p.commands = f.maybeList<Command>("commands", readCommand);
    p.commandsFrom = f.maybeText("commandsFrom");
    p.expansionsFrom = f.maybeText("expansionsFrom");
    p.typedExpansions = f.maybeFlag("typedExpansions");
    p.actions = f.maybeList<Action>("actions", readAction);
    if (const json* compose = f.optional("compose")) {
        Fields c(*compose, "compose");
        Compose record;
        record.instruction = c.text("instruction");
        record.nameFrom = c.maybeText("nameFrom");
        record.title = c.maybeText("title");
        record.usage = c.maybeText("usage");
        record.examples = c.maybeList<Compose::Example>("examples", readExample);
        p.compose = std::move(record);
    }
    if (const json* prompt = f.optional("prompt")) {
        Fields c(*prompt, "prompt");
        p.prompt = Prompt{c.text("instruction"), c.maybeTexts("vocabulary"), c.maybeTexts("apps")};
    }
    p.model = f.maybeText("model");
    if (const json* model = f.optional("huggingface")) p.huggingface = readHuggingFace(*model, "huggingface");
    p.analyzes = f.maybeFlag("analyzes");
    p.network = f.maybeFlag("network");
    return p;
}

nlohmann::ordered_json ExtensionPackage::toJSON() const {
    ordered out = ordered::object();
    out["schemaVersion"] = schemaVersion;
    out["id"] = id;
    out["name"] = name;
    out["version"] = version;
    out["author"] = author;
    out["description"] = description;
    put(out, "tags", tags);
    put(out, "icon", icon);
    put(out, "category", category);
    put(out, "domain", domain);
    put(out, "terms", terms);
    putList(out, "settings", settings, settingJSON);
    putList(out, "commands", commands, [](const Command& command) {
        ordered c = ordered::object();
        c["name"] = command.name;
        c["title"] = command.title;
        put(c, "nameFrom", command.nameFrom);
        put(c, "usage", command.usage);
        put(c, "examples", command.examples);
        putList(c, "written", command.written, exampleJSON);
        put(c, "selection", command.selection);
        put(c, "category", command.category);
        return c;
    });
    put(out, "commandsFrom", commandsFrom);
    put(out, "expansionsFrom", expansionsFrom);
    put(out, "typedExpansions", typedExpansions);
    putList(out, "actions", actions, [](const Action& action) {
        ordered c = ordered::object();
        c["id"] = action.id;
        c["title"] = action.title;
        c["instruction"] = action.instruction;
        put(c, "arguments", action.arguments);
        put(c, "argumentsFrom", action.argumentsFrom);
        put(c, "symbol", action.symbol);
        put(c, "model", action.model);
        put(c, "category", action.category);
        return c;
    });
    if (compose) {
        ordered c = ordered::object();
        c["instruction"] = compose->instruction;
        put(c, "nameFrom", compose->nameFrom);
        put(c, "title", compose->title);
        put(c, "usage", compose->usage);
        putList(c, "examples", compose->examples, exampleJSON);
        out["compose"] = std::move(c);
    }
    if (prompt) {
        ordered c = ordered::object();
        c["instruction"] = prompt->instruction;
        put(c, "vocabulary", prompt->vocabulary);
        put(c, "apps", prompt->apps);
        out["prompt"] = std::move(c);
    }
    put(out, "model", model);
    if (huggingface) {
        ordered c = ordered::object();
        put(c, "name", huggingface->name);
        c["repository"] = huggingface->repository;
        c["revision"] = huggingface->revision;
        c["file"] = huggingface->file;
        c["bytes"] = huggingface->bytes;
        c["sha256"] = huggingface->sha256;
        out["huggingface"] = std::move(c);
    }
    put(out, "analyzes", analyzes);
    put(out, "network", network);
    return out;
}

std::string ExtensionPackage::encoded() const {
    return JSONText::print(toJSON(), -1, JSONText::BadUTF8::replace);
}

}  // namespace moxel

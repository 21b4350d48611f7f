// The reader of package files: size, JSON, kind and keys, typed reading, identity, the kind's
// rules and plain texts, in that order; the first broken rule decides the sentence.
#include <initializer_list>

#include <nlohmann/json.hpp>

#include "Extensions/PackageDecodingError.h"
#include "Errors/ExtensionError.h"
#include "Extensions/ExtensionPackage.h"
#include "Extensions/PackageRules.h"
#include "Platform/JSONText.h"

namespace moxel {

namespace {

using json = nlohmann::json;
using Keys = std::initializer_list<const char*>;
namespace rules = package_rules;

// Names are compared exactly, case included, so "ID" does not count as "id". The lists are short,
// which makes a plain scan enough.
bool known(const std::string& key, Keys required, Keys optional) {
    for (const char* k : required) {
        if (key == k) return true;
    }
    for (const char* k : optional) {
        if (key == k) return true;
    }
    return false;
}

// The value is an object holding every required key and no other key than the optional ones.
bool fits(const json* value, Keys required, Keys optional) {
    // A null pointer fails here but passes in each(). Callers that check an optional object
    // therefore test the pointer first and call fits() just when the key is present.
    if (!value || !value->is_object()) return false;
    for (const char* k : required) {
        if (!value->contains(k)) return false;
    }
    // The loop above proves that nothing required is absent; this one proves that nothing else is
    // present. Values are not looked at, so a required key holding JSON null still counts as
    // present.
    for (auto it = value->begin(); it != value->end(); ++it) {
        if (!known(it.key(), required, optional)) return false;
    }
    return true;
}

// Absent passes; otherwise an array whose every element fits.
bool each(const json* value, Keys required, Keys optional) {
    if (!value) return true;
    // A key written with JSON null is present, not absent, so "actions": null ends here and is
    // refused.
    if (!value->is_array()) return false;
    for (const json& item : *value) {
        if (!fits(&item, required, optional)) return false;
    }
    return true;
}

// Returns a pointer into the object, without a copy, so it is good only while that object lives
// unchanged. A non-object gives nullptr just like an absent key, which lets callers chain lookups
// without testing the type first.
const json* member(const json& object, const char* key) {
    if (!object.is_object()) return nullptr;
    auto it = object.find(key);
    return it == object.end() ? nullptr : &*it;
}

// Goes one level deeper than each(), which sees the keys of a command but not those of the samples
// inside its "written" array.
bool commandSamples(const json* commands) {
    if (!commands) return true;
    if (!commands->is_array()) return false;
    for (const json& command : *commands) {
        if (!command.is_object()) return false;
        if (!each(member(command, "written"), {"input", "output"}, {})) return false;
    }
    return true;
}

[[noreturn]] void refuse(const char* sentence) { throw ExtensionError::invalid(sentence); }

// An initializer_list merely points at its elements. Declared at namespace scope, the array behind
// it lasts as long as the program, so the list can be handed on freely.
constexpr Keys identityKeys = {"schemaVersion", "id", "name", "version", "author", "description"};

// Looks at the raw JSON from the outside in: schema number, top-level keys, then the nested
// objects. It checks key names and the object or array shape around them; lengths and patterns
// come later, in checkIdentity() and validateExtension().
void checkKeys(const json& top) {
    const json* version = member(top, "schemaVersion");
    int64_t schema = 0;
    // Schema stays 0 for an absent, textual or floating-point version, and for an unsigned number
    // above 4, which is never converted to the signed type. A version of 5 thus leaves 0 and is
    // refused below, the same as no version.
    if (version && version->is_number_integer() &&
        !(version->is_number_unsigned() && version->get<uint64_t>() > 4)) {
        schema = version->get<int64_t>();
    }
    if (schema != 3 && schema != 4) {
        refuse("This is not a phrasebook or an extension this version of Amber Moxel reads.");
    }
    bool phrasebook = schema == 3;
    // Schema 3 requires domain and terms and allows no extension key; schema 4 allows neither of
    // those two. A phrasebook with "commands" is therefore refused as a whole, with the same
    // sentence as a wrong schema.
    bool topFits =
        phrasebook
            ? fits(&top, {"schemaVersion", "id", "name", "version", "author", "description", "domain", "terms"},
                   {"tags"})
            : fits(&top, identityKeys,
                   {"tags", "icon", "category", "settings", "commands", "commandsFrom", "expansionsFrom",
                    "typedExpansions", "actions", "compose", "prompt", "model", "huggingface", "analyzes", "network"});
    if (!topFits) refuse("This is not a phrasebook or an extension this version of Amber Moxel reads.");

    const char* unknown = "The package has fields this version of Amber Moxel does not know.";
    if (const json* prompt = member(top, "prompt"); prompt && !fits(prompt, {"instruction"}, {"vocabulary", "apps"})) {
        refuse(unknown);
    }
    const json* compose = member(top, "compose");
    if (compose && !fits(compose, {"instruction"}, {"nameFrom", "title", "usage", "examples"})) refuse(unknown);
    // fits() checked the keys of compose itself; the example objects inside it need their own
    // pass.
    if (compose && compose->is_object() && !each(member(*compose, "examples"), {"input", "output"}, {})) {
        refuse(unknown);
    }
    // This is the object under "huggingface", not the top-level "model" key, which is a separate
    // field and is checked in validateExtension().
    if (const json* model = member(top, "huggingface");
        model && !fits(model, {"repository", "revision", "file", "bytes", "sha256"}, {"name"})) {
        refuse(unknown);
    }
    if (!each(member(top, "actions"), {"id", "title", "instruction"},
              {"arguments", "argumentsFrom", "symbol", "model", "category"})) {
        refuse(unknown);
    }
    const json* settings = member(top, "settings");
    if (!each(settings, {"id", "title", "type", "value"},
              {"help", "options", "columns", "group", "heading", "custom", "when"})) {
        refuse(unknown);
    }
    if (settings) {
        // The conditions are copied into one array so that each() can check them in a single call.
        // Settings without "when" add nothing, while "when": null is added and then refused,
        // because null is not an object.
        json conditions = json::array();
        for (const json& setting : *settings) {
            if (setting.is_object() && setting.contains("when")) conditions.push_back(setting["when"]);
        }
        if (!each(&conditions, {"setting", "equals"}, {})) refuse(unknown);
    }
    const json* commands = member(top, "commands");
    if (!each(commands, {"name", "title"}, {"nameFrom", "usage", "examples", "selection", "written", "category"})) {
        refuse(unknown);
    }
    if (!commandSamples(commands)) refuse(unknown);
}

// An absent category passes, but an empty one does not: the least length is 1. Plainness is tested
// here because the category is not among the texts that decode() gathers.
bool categoryFits(const std::optional<std::string>& category) {
    return !category || (rules::lengthWithin(*category, 1, 24) && rules::plain(*category));
}

void checkIdentity(const ExtensionPackage& p) {
    bool valid = rules::isPackageID(p.id) && rules::lengthWithin(p.name, 1, 80) &&
                 rules::lengthWithin(p.author, 0, 100) && rules::lengthWithin(p.description, 0, 160) &&
                 rules::isVersion(p.version) && categoryFits(p.category);
    if (valid && p.tags) {
        valid = p.tags->size() <= 8;
        for (const std::string& tag : *p.tags) valid = valid && rules::lengthWithin(tag, 1, 24);
    }
    if (valid && p.actions) {
        for (const auto& action : *p.actions) valid = valid && categoryFits(action.category);
    }
    if (valid && p.commands) {
        for (const auto& command : *p.commands) valid = valid && categoryFits(command.category);
    }
    if (valid) return;
    // The description has its own sentence and wins over other identity faults: a bad id together
    // with a 200 character description is reported as the long description.
    if (!rules::lengthWithin(p.description, 0, 160)) refuse("A description is at most 160 characters, about two lines.");
    refuse("Invalid package identity or version.");
}

void addAll(std::vector<std::string>& texts, const std::optional<std::vector<std::string>>& list) {
    if (list) texts.insert(texts.end(), list->begin(), list->end());
}

// Works on its own copy, so the package keeps its line breaks. Just '\n' is replaced: "a\nb"
// becomes "a b" and passes the plain test, while a tab or '\r' stays and is refused.
std::string withSpaces(std::string text) {
    for (char& c : text) {
        if (c == '\n') c = ' ';
    }
    return text;
}

// The extension texts that must be plain, in the reader's order.
void extensionTexts(const ExtensionPackage& p, std::vector<std::string>& texts) {
    if (p.settings) {
        for (const auto& setting : *p.settings) {
            texts.push_back(setting.title);
            // An absent text goes in as an empty one, which has no characters to object to and so
            // passes the plain test.
            texts.push_back(setting.help.value_or(""));
            addAll(texts, setting.options);
            if (setting.columns) {
                for (const auto& column : *setting.columns) texts.push_back(column.title);
            }
        }
    }
    if (p.commands) {
        for (const auto& command : *p.commands) {
            texts.push_back(command.title);
            texts.push_back(command.usage.value_or(""));
            addAll(texts, command.examples);
            if (command.written) {
                for (const auto& sample : *command.written) {
                    texts.push_back(sample.input);
                    // The output of a written sample may span lines, so its breaks are hidden from
                    // the plain test. Its input gets no such treatment, nor do the compose
                    // examples below, and a line break there is refused.
                    texts.push_back(withSpaces(sample.output));
                }
            }
        }
    }
    if (p.compose) {
        texts.push_back(p.compose->title.value_or(""));
        texts.push_back(p.compose->usage.value_or(""));
        if (p.compose->examples) {
            for (const auto& example : *p.compose->examples) {
                texts.push_back(example.input);
                texts.push_back(example.output);
            }
        }
    }
    if (p.actions) {
        for (const auto& action : *p.actions) {
            texts.push_back(action.title);
            texts.push_back(action.instruction);
            addAll(texts, action.arguments);
        }
    }
    if (p.prompt) {
        texts.push_back(p.prompt->instruction);
        addAll(texts, p.prompt->vocabulary);
        addAll(texts, p.prompt->apps);
    }
}

}  // namespace

ExtensionPackage ExtensionPackage::decode(std::string_view bytes) {
    // The size is tested before parsing, so an oversized input costs no parsing work.
    if (bytes.size() > byteLimit) refuse("Package exceeds 256 KB.");
    json top = JSONText::parseOrDiscarded(bytes);
    // A bare scalar is no document for the reader, as for the platform's parser.
    if (top.is_discarded() || !(top.is_object() || top.is_array())) throw PackageDecodingError::notJSON();
    // An array gets past the test above as valid JSON and is turned away here with a sentence of
    // its own.
    if (!top.is_object()) refuse("The package is not a JSON object.");
    checkKeys(top);

    ExtensionPackage p = fromJSON(top);
    checkIdentity(p);

    // Identity texts are common to both kinds. checkIdentity() measured the length of these but
    // did not look for control characters.
    std::vector<std::string> texts = {p.name, p.author, p.description};
    addAll(texts, p.tags);
    if (p.isPhrasebook()) {
        // The order of the tests matters: domain and terms are optional, and each is dereferenced
        // only after its presence is known. The loop over the terms relies on the same result.
        bool valid = p.domain && rules::lengthWithin(*p.domain, 1, 60) && p.terms && !p.terms->empty() &&
                     p.terms->size() <= 500;
        if (valid) {
            for (const std::string& term : *p.terms) valid = valid && rules::lengthWithin(term, 1, 60);
        }
        if (!valid) refuse("A phrasebook needs a 1\u201360 character domain and 1\u2013500 terms of up to 60 characters.");
        texts.push_back(*p.domain);
        addAll(texts, p.terms);
    } else {
        // Throws on the first broken rule, so the texts are gathered only from a package whose
        // declarations hold.
        p.validateExtension();
        extensionTexts(p, texts);
    }
    // Runs last for both kinds, so a text that is both too long and holds a control character is
    // reported by the length rule that covers it.
    for (const std::string& text : texts) {
        if (!rules::plain(text)) refuse("Package text may not contain control characters.");
    }
    return p;
}

}  // namespace moxel

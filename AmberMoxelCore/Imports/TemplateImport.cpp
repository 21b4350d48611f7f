// The import's front door (recognising the exporting application) and its back end (triggers
// cleaned, settled and renamed, templates checked, the report).
#include "Imports/TemplateImport.h"
#include "Imports/ImportStop.h"

#include "Errors/ExtensionError.h"
#include "Imports/ImportText.h"
#include "Imports/PropertyList.h"
#include "Platform/Graphemes.h"
#include "Text/TemplateText.h"
#include "Templates/TemplatePack.h"
#include "Templates/Templates.h"

namespace moxel::TemplateImport {

namespace {

const char* const notReadable =
    "This is not an export Amber Moxel can read: use TextExpander, Espanso, Raycast, Alfred, Snippety, Gloss, "
    "Text Blaze, Apple's text replacements, or CSV.";

// UTF-8 with every invalid sequence replaced by U+FFFD.
std::string decodedUTF8(std::string_view data) {
    // decode moves i past what it has read, so the bytes from start to i are one character and can
    // be copied unchanged.
    std::string out;
    out.reserve(data.size());
    std::size_t i = 0;
    while (i < data.size()) {
        // Looks for a stop only at offsets that are multiples of 65,536, which keeps the cost of
        // the check out of most steps.
        if ((i & 0xFFFF) == 0) checkStopped();
        std::size_t start = i;
        char32_t c = graphemes::decode(data, i);
        if (c == 0xFFFD && !(i - start == 3 && data.substr(start, 3) == "\xEF\xBF\xBD")) {
            out += "\xEF\xBF\xBD";
        } else {
            out.append(data.substr(start, i - start));
        }
    }
    return out;
}

// One entry with both keys is enough to recognise the list; textReplacements then passes over
// entries that lack either.
bool isTextReplacements(const nlohmann::json& root) {
    if (!importtext::isArrayOfObjects(root)) return false;
    for (const auto& entry : root)
        if (!entry.empty() && entry.contains("shortcut") && entry.contains("phrase")) return true;
    return false;
}

std::string lowerASCII(std::string text) {
    for (auto& c : text)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return text;
}

bool isASCIILetterOrDigit(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); }

// The text without its leading characters that are neither letters nor numbers.
std::string_view dropLeadingMarks(std::string_view text) {
    // Starting at the end means that a text with no letter or number gives an empty result. For
    // ";;addr" the walk stops at the "a" and gives "addr".
    std::size_t cut = text.size();
    graphemes::forEach(text, [&](std::size_t start, std::size_t) {
        UChar32 c = graphemes::scalarAt(text, start);
        if (c >= 0 && templatetext::isLetterOrNumberScalar(static_cast<char32_t>(c))) {
            cut = start;
            return false;
        }
        return true;
    });
    return text.substr(cut);
}

// Covers the Unicode line and paragraph separators and the next-line character as well as the
// ASCII breaks. finish drops a title that contains one of them.
bool breaksLine(std::string_view title) {
    for (char32_t c : graphemes::scalars(title))
        if (c == 0x0A || c == 0x0B || c == 0x0C || c == 0x0D || c == 0x85 || c == 0x2028 || c == 0x2029) return true;
    return false;
}

}  // namespace

const std::vector<Source>& allSources() {
    static const std::vector<Source> all = {Source::textExpander, Source::espanso, Source::raycast,
                                            Source::alfred,       Source::apple,   Source::snippety,
                                            Source::gloss,        Source::textBlaze, Source::csv};
    return all;
}

// These strings also serve as the category of imported templates and as the names that sourceNamed
// matches exactly, so changing one affects both.
std::string rawValue(Source source) {
    switch (source) {
        case Source::textExpander: return "TextExpander";
        case Source::espanso: return "Espanso";
        case Source::raycast: return "Raycast";
        case Source::alfred: return "Alfred";
        case Source::apple: return "Text Replacements";
        case Source::snippety: return "Snippety";
        case Source::gloss: return "Gloss";
        case Source::textBlaze: return "Text Blaze";
        case Source::csv: return "CSV";
    }
    return {};
}

std::optional<Source> sourceNamed(std::string_view raw) {
    for (auto source : allSources())
        if (rawValue(source) == raw) return source;
    return std::nullopt;
}

Converted textReplacements(const nlohmann::json& list) {
    Converted converted;
    for (const auto& entry : list) {
        auto shortcut = importtext::string(entry, "shortcut");
        auto phrase = importtext::string(entry, "phrase");
        if (!shortcut || !phrase) continue;
        // Backslashes must be doubled before dollars are escaped. "$5" becomes "\$5"; in the other
        // order the backslash just added would be doubled too, and the dollar would no longer be
        // escaped.
        std::string text = importtext::replaced(*phrase, "\\", "\\\\");
        text = importtext::replaced(text, "$", "\\$");
        converted.items.push_back(Item{*shortcut, std::nullopt, text, std::nullopt});
    }
    return converted;
}

// Picks the format by file name for CSV and YAML, and by content for the rest: first as a property
// list, then as JSON, told apart by top-level shape and keys. The first match wins and goes
// through finish; when nothing matches, it throws.
Report read(std::string_view data, const std::string& fileName, const std::set<std::string>& taken, Date now,
            std::size_t room) {
    std::string name = lowerASCII(fileName);
    if (importtext::endsWith(name, ".csv") || importtext::endsWith(name, ".tsv"))
        return finish(csv(decodedUTF8(data)), Source::csv, taken, now, room);
    if (importtext::endsWith(name, ".yml") || importtext::endsWith(name, ".yaml"))
        return finish(espanso(decodedUTF8(data)), Source::espanso, taken, now, room);

    // A ".json" file is never a property list, so it is not read as one.
    std::optional<nlohmann::json> list;
    if (!importtext::endsWith(name, ".json")) list = PropertyListReader::parse(data);
    if (list) {
        if (isTextReplacements(*list)) return finish(textReplacements(*list), Source::apple, taken, now, room);
        if (list->is_object()) {
            // The key "snippetsTE2" is preferred when both are present, and "snippets" is looked
            // up only when it is absent.
            auto found = list->find("snippetsTE2");
            if (found == list->end()) found = list->find("snippets");
            if (found != list->end() && importtext::isArrayOfObjects(*found))
                return finish(textExpander(*found), Source::textExpander, taken, now, room);
        }
    }

    if (auto root = importtext::parseJSON(data)) {
        if (importtext::isArrayOfObjects(*root)) return finish(raycast(*root), Source::raycast, taken, now, room);
        if (root->is_object()) {
            if (root->contains("alfredsnippet"))
                return finish(alfred(std::vector<std::string>{std::string(data)}), Source::alfred, taken, now, room);
            auto glosses = root->find("glosses");
            if (glosses != root->end() && importtext::isArrayOfObjects(*glosses))
                return finish(gloss(*glosses), Source::gloss, taken, now, room);
            auto folders = root->find("folders");
            if (folders != root->end() && importtext::isArrayOfObjects(*folders))
                return finish(textBlaze(*folders), Source::textBlaze, taken, now, room);
            auto snippets = root->find("snippets");
            if (snippets != root->end() && importtext::isArrayOfObjects(*snippets)) {
                bool templated = false;
                // A single entry with a "template" key marks the list as Snippety's. Without one,
                // the file ends up at the error below.
                for (const auto& snippet : *snippets) templated = templated || snippet.contains("template");
                if (templated) return finish(snippety(*snippets), Source::snippety, taken, now, room);
            }
        }
    }
    throw ExtensionError::invalid(notReadable);
}

Report alfred(const std::vector<std::string>& files, const std::set<std::string>& taken, Date now, std::size_t room) {
    return finish(alfred(files), Source::alfred, taken, now, room);
}

std::string noRoom() { return "you can keep up to " + std::to_string(TemplatePack::maximumTemplates) + " templates"; }

// Finds a letter that most triggers start with, as in "xaddr", "xsig", "xtel", so that
// cleanTrigger can remove it. It looks only at x, z, q, j and k, and needs at least three triggers
// that contain a letter or number, since fewer would prove no habit.
std::optional<char> sharedLetter(const std::vector<std::string>& triggers) {
    std::vector<std::string> firsts;
    for (const auto& trigger : triggers) {
        std::string rest(dropLeadingMarks(templatetext::lowercased(trigger)));
        if (!rest.empty()) firsts.emplace_back(graphemes::first(rest));
    }
    if (firsts.size() < 3) return std::nullopt;
    for (char letter : std::string("xzqjk")) {
        std::size_t same = 0;
        for (const auto& first : firsts) same += first == std::string(1, letter);
        // This is a share of at least 80% in whole numbers: 4 of 5 passes with 20 >= 20, 3 of 4
        // fails with 15 >= 16. No two letters can both reach it, so the order of the letters
        // doesn't matter.
        if (same * 5 >= firsts.size() * 4) return letter;
    }
    return std::nullopt;
}

// Reduces a trigger to lowercase ASCII letters and digits joined by hyphens: ";My Sig!" gives
// "my-sig". The result is empty when nothing usable is left, and finish then looks for another
// source.
std::string cleanTrigger(std::string_view trigger, std::optional<char> letter) {
    std::string folded = templatetext::lowercased(templatetext::folded(trigger));
    std::string rest(dropLeadingMarks(folded));
    std::size_t length = graphemes::count(rest);
    // Only one prefix is removed, the doubled letters before the shared one: with the shared
    // letter x, "xxaddr" becomes "addr". The length tests leave at least two characters of the
    // trigger.
    if (length > 3 && (importtext::startsWith(rest, "xx") || importtext::startsWith(rest, "zz") ||
                       importtext::startsWith(rest, "qq"))) {
        rest.erase(0, 2);
    } else if (letter && length >= 3 && !rest.empty() && rest[0] == *letter) {
        rest.erase(0, 1);
    }
    std::vector<std::string> runs;
    std::string run;
    for (char c : rest) {
        if (isASCIILetterOrDigit(c)) {
            run += c;
        } else if (!run.empty()) {
            runs.push_back(run);
            run.clear();
        }
    }
    if (!run.empty()) runs.push_back(run);
    // Only ASCII is left by now, so cutting at 40 bytes can't split a character.
    return importtext::join(runs, "-").substr(0, 40);
}

// Turns converted items into templates in their order, giving each a trigger that is free among
// the given ones and those made before it. An item that can't be used becomes a Skip with its
// reason and doesn't stop the rest.
Report finish(const Converted& converted, Source source, const std::set<std::string>& given, Date now, std::size_t room) {
    Report report(source);
    std::vector<Skip> noRoomFor;
    std::vector<std::string> triggers;
    for (const auto& item : converted.items) triggers.push_back(item.trigger);
    // Worked out from all triggers before the loop, because a shared prefix shows only across the
    // whole export.
    auto letter = sharedLetter(triggers);
    std::set<std::string> taken = given;
    // The next counter to try for each base trigger: taken only grows, so lower ones stay taken.
    std::map<std::string, int> counters;

    for (const auto& item : converted.items) {
        checkStopped();
        std::string name = item.title ? *item.title : item.trigger;
        if (importtext::trimAll(item.text).empty()) {
            report.skipped.push_back(Skip{name, "it has no text"});
            continue;
        }
        if (importtext::count(item.text) > 4000) {
            report.skipped.push_back(Skip{name, "it is longer than 4000 characters"});
            continue;
        }
        // The typed trigger comes first, then the title. If cleaning leaves nothing of it, a
        // trigger is suggested from the title or, without one, from the first 24 characters of the
        // text.
        std::string raw = !item.trigger.empty() ? item.trigger : item.title.value_or("");
        std::string base = cleanTrigger(raw, letter);
        if (base.empty()) base = Templates::suggestedTrigger(item.title ? *item.title : importtext::prefix(item.text, 24));
        if (base.empty()) {
            report.skipped.push_back(Skip{name, "it has no name to type"});
            continue;
        }
        // The trigger and the counter are kept only once the template is made: a skipped snippet
        // reserves nothing and is no rename.
        std::string trigger = base;
        // Counting starts at 2: with "sig" taken, the next ones are "sig-2" and "sig-3". Cutting
        // the base to 36 leaves four places, enough for "-2" to "-999" within the 40 that
        // cleanTrigger allows.
        int counter = counters.try_emplace(base, 2).first->second;
        while (taken.count(trigger)) trigger = base.substr(0, 36) + "-" + std::to_string(counter++);

        std::optional<std::string> title;
        if (item.title) {
            std::string cut = importtext::prefix(importtext::trimAll(*item.title), 60);
            // An empty title or one with a line break is dropped, and the template is still made
            // without it.
            if (!cut.empty() && !breaksLine(cut)) title = cut;
        }
        Template made;
        made.id = Template::newID();
        made.trigger = trigger;
        made.title = title;
        made.text = item.text;
        made.category = rawValue(source);
        made.blanks = item.blanks;
        if (auto problem = made.problem()) {
            report.skipped.push_back(Skip{name, *problem});
            continue;
        }
        taken.insert(trigger);
        counters[base] = counter;
        // Compared with the trigger as exported, so cleaning counts as a rename as well: ";sig"
        // turned into "sig" is reported. An item that had no trigger is listed under its title.
        if (trigger != item.trigger) report.renamed.push_back(Rename{item.trigger.empty() ? name : item.trigger, trigger});
        // Room is tested last, so an item reported as lacking room has passed the other checks.
        // These entries are held apart and added after the other skips.
        if (report.templates.size() >= room) {
            noRoomFor.push_back(Skip{trigger, noRoom()});
            continue;
        }
        made.updated = Template::timestamp(now);
        report.templates.push_back(std::move(made));
    }
    report.skipped.insert(report.skipped.end(), std::make_move_iterator(noRoomFor.begin()),
                          std::make_move_iterator(noRoomFor.end()));
    report.notes = converted.notes;
    return report;
}

}  // namespace moxel::TemplateImport

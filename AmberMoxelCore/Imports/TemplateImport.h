#pragma once
// Reading other snippet applications' exports into templates of the own pack. The front door
// recognises the application from the file name and content, a converter per application turns
// each snippet into an item written in the template language through one Writer, and the
// finishing step cleans and settles triggers and checks each template into a Report.
// Pure functions over bytes and text; any thread. Only a file that nothing recognises (an
// Espanso file without matches, an Alfred collection that cannot be unpacked) throws ExtensionError; a snippet that cannot be imported becomes
// a skip, a piece without a counterpart stays as text and is named in a note.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "Fill/Calendar.h"
#include "Templates/Template.h"

namespace moxel::TemplateImport {

// The applications read; the raw value is the name shown and the category of their templates.
enum class Source { textExpander, espanso, raycast, alfred, apple, snippety, gloss, textBlaze, csv };
const std::vector<Source>& allSources();
std::string rawValue(Source source);
std::optional<Source> sourceNamed(std::string_view raw);

using Blanks = std::map<std::string, Template::Blank>;

// One snippet as a converter read it; the text is already in the template language.
struct Item {
    std::string trigger;
    std::optional<std::string> title;
    std::string text;
    std::optional<Blanks> blanks;
    bool operator==(const Item&) const = default;
};

// A converter's result: the items in export order and distinct note sentences.
struct Converted {
    std::vector<Item> items;
    std::vector<std::string> notes;
};

struct Rename {
    std::string from;
    std::string to;
    bool operator==(const Rename&) const = default;
};

struct Skip {
    std::string name;
    std::string reason;  // lower case, reads after the name
    bool operator==(const Skip&) const = default;
};

struct Report {
    Source source;
    std::vector<Template> templates;
    std::vector<Rename> renamed;
    std::vector<Skip> skipped;
    std::vector<std::string> notes;
    explicit Report(Source source) : source(source) {}
    bool operator==(const Report&) const = default;
};

// The one writer of the template language for every converter: escapes, blank numbers (the same
// number for the same name), blank descriptions, optional sections and runs of alternatives that
// follow a choice, and the pieces kept as text for the closing notes.
struct Writer {
    struct Part {
        std::vector<std::string> names;
        std::string words;
    };
    struct Following {
        std::string before;
        int64_t choice = 0;
        int64_t depth = 0;
        std::vector<Part> parts;
        std::vector<std::string> names;
    };

    std::string out;
    int64_t number = 0;
    Blanks details;
    std::vector<std::string> notes;
    std::map<std::string, int64_t> named;
    std::map<int64_t, std::string> starts;
    int64_t depth = 0;
    std::optional<Following> following;
    std::vector<std::string> unmatched;
    std::vector<std::string> conditions;
    // The texts the three lists above hold, so that adding one stays quick however many there are.
    std::unordered_set<std::string> notesSeen, unmatchedSeen, conditionsSeen;

    void text(std::string_view words);
    void blank(const std::optional<std::string>& name, const std::string& defaultText,
               std::optional<Template::Blank::Kind> type, const std::optional<std::string>& format);
    void choice(const std::optional<std::string>& name, const std::vector<std::string>& options, bool many);
    int64_t choiceNumber(const std::string& name, bool many);
    void field(const std::string& name, const std::vector<std::string>& options);
    void openSection(const std::optional<std::string>& name, std::optional<bool> on);
    void closeSection();
    void follow(int64_t choice, const std::vector<std::string>& names);
    void endFollowing();
    void closeAll();

    // Adds a note (or an unmatched text, a condition) unless it stands there already.
    void note(const std::string& sentence);
    void listUnmatched(const std::string& written);
    void listCondition(const std::string& written);
    // The blanks for an item: the details, or nothing when there are none.
    std::optional<Blanks> blanks() const;
};

// ---- Front door and finishing
// `room`: how many templates the own pack can still take. Past it, a snippet that would become a
// template is not made one: it is settled and checked alike, and listed at the end of the skips
// with the reason "you can keep up to 300 templates", in order (what the store would do with the
// templates it has no room for, without making them first).
// Throws ExtensionError with the sentence for a file no rule recognises, or the Espanso error.
Report read(std::string_view data, const std::string& fileName, const std::set<std::string>& taken,
            Date now = dateNow(), std::size_t room = SIZE_MAX);
// The snippet files of an unpacked Alfred collection, finished as one report.
Report alfred(const std::vector<std::string>& files, const std::set<std::string>& taken, Date now = dateNow(),
              std::size_t room = SIZE_MAX);
// An Alfred snippet collection (a zip archive) of at most largestCollection bytes, read in memory:
// the contents of its entries whose name ends in ".json", at any depth, in order of their paths;
// an entry that cannot be read is passed over. Throws ExtensionError with the sentence for a
// damaged or password-protected archive, or one that unpacks to too much.
constexpr std::size_t largestCollection = 64 * 1024 * 1024;
std::vector<std::string> alfredCollection(std::string_view data);
Report finish(const Converted& converted, Source source, const std::set<std::string>& taken, Date now = dateNow(),
              std::size_t room = SIZE_MAX);
// The reason a template the own pack has no room for is not imported.
std::string noRoom();
std::string cleanTrigger(std::string_view trigger, std::optional<char> letter);
std::optional<char> sharedLetter(const std::vector<std::string>& triggers);
// The platform's text replacements (an array of dictionaries with "shortcut" and "phrase").
Converted textReplacements(const nlohmann::json& list);

// ---- CSV and brace placeholders
Converted csv(std::string_view text);
std::vector<std::vector<std::string>> parseCSV(std::string_view text);
void convertBraces(std::string_view text, const std::string& app, Writer& writer);
std::map<std::string, std::string> braceAttributes(std::string_view text);

// ---- Espanso; throws ExtensionError "This Espanso file has no matches."
Converted espanso(std::string_view text);
std::string datePattern(std::string_view format);

// ---- TextExpander, Raycast, Alfred
Converted textExpander(const nlohmann::json& snippets);
void convertTextExpander(std::string_view text, Writer& writer);
Converted raycast(const nlohmann::json& snippets);
Converted alfred(const std::vector<std::string>& files);

// ---- Gloss and the helpers the later converters share
Converted gloss(const nlohmann::json& glosses);
void convertGloss(std::string_view text, Writer& writer);
std::vector<std::string> keptNotes(const std::vector<Writer>& writers, const std::string& app, const std::string& kind);
struct Look {
    std::string look;
    bool timeOfDay = false;
};
std::optional<Look> quoted(std::string_view pattern);
struct DateField {
    std::string name;
    std::vector<std::string> options;
    bool operator==(const DateField&) const = default;
};
std::optional<DateField> dateField(const std::optional<std::string>& look, bool timeOfDay,
                                   const std::vector<std::string>& days, std::optional<int64_t> minutes);

// ---- Tokens and conditions of Text Blaze and Snippety snippets
struct Token {
    enum class Case { words, mark };
    Case kind = Case::words;
    std::string text;     // words
    std::string mark;     // mark: the kind, lower case
    std::string body;     // mark: the settings text
    std::string written;  // mark: as it stood, delimiters included
    static Token words(std::string text) { return Token{Case::words, std::move(text), {}, {}, {}}; }
    static Token markOf(std::string kind, std::string body, std::string written) {
        return Token{Case::mark, {}, std::move(kind), std::move(body), std::move(written)};
    }
    bool operator==(const Token&) const = default;
};
struct Condition {
    enum class Case { when, otherwise, unknown };
    Case kind = Case::unknown;
    std::string menu;
    std::vector<std::string> values;
    static Condition when(std::string menu, std::vector<std::string> values) {
        return Condition{Case::when, std::move(menu), std::move(values)};
    }
    static Condition otherwise() { return Condition{Case::otherwise, {}, {}}; }
    static Condition unknown() { return Condition{Case::unknown, {}, {}}; }
    bool operator==(const Condition&) const = default;
};
using Menus = std::map<std::string, std::vector<std::string>>;
using Branches = std::map<std::size_t, std::pair<std::string, std::vector<std::string>>>;
Branches followed(const std::vector<Token>& tokens, const Menus& menus,
                  const std::function<Condition(const std::string&)>& condition);
// Writes one if, elseif, else or endif mark at `index` as the pairing decided.
void writeCondition(const Token& mark, std::size_t index, const Branches& branches, Writer& writer);

// ---- Text Blaze
Converted textBlaze(const nlohmann::json& folders);
void convertTextBlaze(std::string_view text, Writer& writer);
std::string plainText(std::string_view html);
std::vector<Token> textBlazeTokens(std::string_view text);
std::optional<std::size_t> closingBrace(std::string_view text, std::size_t from);
struct Settings {
    std::vector<std::string> positional;
    std::map<std::string, std::string> named;
};
Settings textBlazeSettings(std::string_view text);
std::vector<std::string> textBlazeChoices(const Settings& settings);
Condition textBlazeCondition(const std::string& body, const Menus& menus);
struct MomentLook {
    std::optional<std::string> look;
    bool timeOfDay = false;
    bool ordinal = false;
};
std::optional<MomentLook> momentLook(std::string_view format);
struct Shift {
    std::vector<std::string> days;
    std::optional<int64_t> minutes;
    bool operator==(const Shift&) const = default;
};
std::optional<Shift> textBlazeShift(const std::optional<std::string>& setting);

// ---- Snippety
Converted snippety(const nlohmann::json& snippets);
void convertSnippety(std::string_view text, Writer& writer);
std::vector<Token> snippetyTokens(std::string_view text);
std::vector<std::string> snippetySettings(std::string_view body);
std::vector<std::string> snippetyChoices(const std::vector<std::string>& settings);
Condition snippetyCondition(const std::string& body, const Menus& menus);
std::optional<std::map<char, int64_t>> terms(std::string_view text, std::string_view units);
std::optional<std::vector<std::string>> snippetyDays(const std::optional<std::string>& setting);
std::optional<int64_t> snippetyMinutes(const std::optional<std::string>& setting);
std::vector<std::string> caseOption(const std::optional<std::string>& setting, const std::string& app, Writer& writer);

}  // namespace moxel::TemplateImport

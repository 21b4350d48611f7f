#pragma once
// The Home finder's index and ranking: a flat list of actions, templates, settings sections and
// rows, add-ons and applications, ranked for what the writer types (prefix of the title, then of
// a word, then anywhere; actions before templates before settings before add-ons before apps;
// used templates and short titles first), with a type-ahead completion, the place each result
// lives, examples for when nothing matches, and what choosing an entry does.
//
// A ranking is kept with the index and shared by its copies: asking again for the same text
// ranks nothing, and a text that extends the last one scores only the last matches. Main thread
// only (the kept ranking has no lock). Characters are grapheme clusters; highlight ranges are
// UTF-16 units of the title. A build and a ranking are the signposts "HomeFind.index" and
// "HomeFind.rank" (Platform/Perf.h).
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "AppState/Destination.h"

namespace moxel {

class AppModel;

class HomeFind {
public:
    struct Target {
        enum class Kind { go, app, extensionPage, newTemplate };
        Kind kind = Kind::go;
        Destination destination;  // go
        std::string name;         // app: the display name; extensionPage: the identifier
        bool operator==(const Target&) const = default;

        static Target go(Destination d) { return {Kind::go, std::move(d), {}}; }
        static Target app(std::string n) { return {Kind::app, {}, std::move(n)}; }
        static Target extensionPage(std::string id) { return {Kind::extensionPage, {}, std::move(id)}; }
        static Target newTemplate() { return {Kind::newTemplate, {}, {}}; }
    };

    struct Entry {
        enum class Kind { action = 0, templateEntry = 1, setting = 2, addOn = 3, app = 4 };
        std::string title;
        Kind kind = Kind::action;
        Target target;
        int64_t weight = 0;                   // a template's uses
        std::optional<std::string> shortcut;  // a template's trigger
        std::optional<std::string> label;     // a template's title
        bool operator==(const Entry&) const = default;
    };

    // The match key of a title: folded (straight apostrophes), its words (runs of letters and
    // numbers) and the number of characters of the unfolded title.
    struct Key {
        std::string title;
        std::vector<std::string> words;
        int64_t length = 0;
        explicit Key(std::string_view title);
    };

    struct Result {
        Entry entry;
        std::string place;
        bool operator==(const Result&) const = default;
    };

    // What the index is built from (the app model's services, read by `sourcesOf`).
    struct Sources {
        std::optional<std::pair<std::string, Destination>> sharing;  // company, where sharing opens
        bool hasOwnTemplates = false;
        struct Template {
            std::string id, trigger;
            std::optional<std::string> title;
            int64_t uses = 0;
        };
        std::vector<Template> templates;
        std::vector<SettingsSection> sections;
        std::optional<std::string> company;                         // the organisation's name
        std::vector<std::pair<std::string, std::string>> extensions;  // (identifier, name): installed, then library
        std::vector<std::string> phrasebooks;
        std::vector<std::string> apps;  // display names
    };

    static constexpr std::size_t resultLimit = 40;

    HomeFind() : HomeFind(std::vector<Entry>{}) {}
    explicit HomeFind(std::vector<Entry> entries);
    static HomeFind build(const Sources& sources);
    // Only the settings sections, their rows and the applications.
    static HomeFind settings(const Sources& sources);
    static Sources sourcesOf(AppModel& model);

    const std::vector<Entry>& entries() const { return entries_; }

    // The query without the white space, ";" and "/" it starts with.
    static std::string normalized(std::string_view query);
    // 3 the title starts with the query, 2 a word of it does, 1 it holds it, 0 no match.
    static int match(std::string_view title, std::string_view query);
    // What to highlight in the title for the query: UTF-16 start and length.
    static std::optional<std::pair<int, int>> matchedRange(std::string_view title, std::string_view query);
    static std::vector<std::string> settingsRows(SettingsSection section, const std::optional<std::string>& company);

    std::vector<Entry> ranked(const std::string& query) const;
    std::optional<Entry> best(const std::string& query) const;
    std::optional<std::string> guess(const std::string& query) const;
    static std::optional<std::string> guess(const Entry& entry, const std::string& typed);
    std::vector<Result> results(const std::string& query) const;
    // The kinds of things the index holds, as words ("templates", "Settings", "extensions", "apps").
    std::vector<std::string> searched() const;
    std::vector<Entry> examples(std::size_t limit) const;

    // Carries out a target on the app model.
    static void open(const Target& target, AppModel& model);

    // How many rankings were computed (a text asked again is not ranked again).
    int rankings() const;
    // How many entries the last ranking scored.
    std::size_t lastScored() const;

private:
    struct Memo;
    std::vector<Entry> rankAfresh(const std::string& query) const;
    std::vector<Entry> entries_;
    std::shared_ptr<Memo> memo_;
};

}  // namespace moxel

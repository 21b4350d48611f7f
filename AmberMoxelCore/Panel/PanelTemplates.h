#pragma once
// The template finder of the status panel: one row per usable trigger (the first pack in order
// wins a trigger), most used first; a search that ranks rows by how the query meets the trigger
// and the label, the type-ahead guess of the search field, the trigger suggested when nothing
// matches and a one-line preview of a template text. Pure computation; main thread.
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Templates/Templates.h"

namespace moxel {

class PanelTemplates {
public:
    struct Row {
        std::string id;
        std::string trigger;
        std::string label;
        std::optional<std::string> title;
        std::optional<std::string> scope;
        int64_t uses = 0;
        std::string text;
        bool operator==(const Row&) const = default;
    };

    static constexpr std::size_t shownLimit = 5;
    static constexpr const char* guessSeparator = " \xC2\xB7 ";  // " · "

    PanelTemplates() = default;
    // `packs` in the order of use (the store's enabled sources); `teamFirst` lets team packs win
    // clashes; `organisation` names the company for team rows.
    PanelTemplates(const std::vector<SourcedPack>& packs, const std::map<std::string, TemplateUsage>& usage,
                   bool teamFirst, const std::optional<std::string>& organisation);

    const std::vector<Row>& all() const { return all_; }
    std::vector<Row> found(const std::string& text) const;
    std::vector<Row> shown(const std::string& text) const;
    std::optional<std::string> guess(const std::string& text) const;

    static std::string query(const std::string& text);
    static std::optional<std::string> shortcut(const std::string& text);
    // The text on one line: line breaks as spaces; a blank as its fallback or "blank N", a
    // named field as its reading label (a day told in words as that day), a mark as its words,
    // each a chip; the end of an optional section adds nothing. Pieces in order, the chips
    // apart (kept by text, 200 at most, from any thread); the line has each chip's words between
    // thin spaces.
    struct PreviewPiece {
        std::string text;
        bool chip = false;
        bool operator==(const PreviewPiece&) const = default;
    };
    static constexpr std::size_t previewLimit = 200;
    static std::vector<PreviewPiece> previewPieces(const std::string& text);
    static std::string previewLine(const std::string& text);
    // The title, else the first line of the text.
    static std::string listLabel(const Template& t);

    // How many rows the last search scored (tests see the narrowing of a longer query).
    std::size_t lastScanned() const { return memo_->scanned; }

private:
    struct Key {
        std::string folded;
        std::vector<std::string> words;
    };
    struct Memo {
        std::optional<std::vector<std::pair<Key, Key>>> keys;
        std::optional<std::string> query;
        std::vector<std::pair<std::size_t, int>> matched;
        std::optional<std::string> typed;
        std::vector<Row> found;
        std::size_t scanned = 0;
    };
    static Key key(const std::string& text);
    static int score(const Key& key, const std::string& query);

    std::vector<Row> all_;
    std::shared_ptr<Memo> memo_ = std::make_shared<Memo>();
};

}  // namespace moxel

/*
 * Turns template packs into one ranked list of rows and answers the search field's questions about
 * it. The constructor fixes the rows and their order; found() then folds the typed text, scores
 * the rows and keeps the outcome in a memo, which shown() and guess() profit from because both go
 * through found(). All three take the raw field text and clean it with query(), so callers strip
 * nothing beforehand. The previews stand apart: they depend on the template text alone and use a
 * locked cache shared by the whole process.
 */
#include "Panel/PanelTemplates.h"

#include <algorithm>
#include <list>
#include <mutex>
#include <set>

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include "Platform/Graphemes.h"
#include "Templates/MomentSource.h"
#include "Templates/Snippet.h"
#include "Templates/TemplatePack.h"
#include "Templates/TemplateReading.h"
#include "Text/TemplateText.h"
#include "Text/SearchText.h"

namespace moxel {

namespace {

// Leading white space, ";" and "/" removed: a typed template prefix or slash does not count.
std::string normalized(const std::string& text) {
    // An ill-formed byte yields a negative code point, matches none of the tests and ends the
    // stripping. "; /sig" gives "sig", while "a/b" stays whole.
    std::size_t at = 0;
    while (at < text.size()) {
        UChar32 c;
        std::size_t next = at;
        U8_NEXT(text.data(), next, text.size(), c);
        if (c == ';' || c == '/' || u_isUWhiteSpace(c)) at = next;
        else break;
    }
    return text.substr(at);
}

// Works on whole scalars, so a multi-byte space is never cut in half. For a text of spaces only,
// begin reaches the end and last stays there with it, which gives an empty result.
std::string trimmed(const std::string& text) {
    std::size_t begin = 0, end = text.size();
    auto space = [&](std::size_t at, std::size_t& next) {
        UChar32 c;
        next = at;
        U8_NEXT(text.data(), next, text.size(), c);
        return u_isUWhiteSpace(c);
    };
    std::size_t next = 0;
    while (begin < end && space(begin, next)) begin = next;
    // From the back: walk scalars and remember the end of the last non-space one.
    std::size_t last = begin, at = begin;
    while (at < end) {
        if (!space(at, next)) last = next;
        at = next;
    }
    return text.substr(begin, last - begin);
}

// Runs of letters and numbers.
std::vector<std::string> alphanumericRuns(const std::string& text) {
    // A moved-from string has no settled value, hence the clear() after each move in the loop.
    // "out-of-office" gives "out", "of" and "office"; ill-formed bytes separate runs as
    // punctuation does.
    std::vector<std::string> out;
    std::string current;
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t start = at;
        UChar32 c;
        U8_NEXT(text.data(), at, text.size(), c);
        if (c >= 0 && u_isalnum(c)) current.append(text, start, at - start);
        else if (!current.empty()) out.push_back(std::move(current)), current.clear();
    }
    if (!current.empty()) out.push_back(std::move(current));
    return out;
}

bool startsWith(const std::string& text, const std::string& prefix) {
    return text.size() >= prefix.size() && text.compare(0, prefix.size(), prefix) == 0;
}

// With dropEmpty, "a\n\nb" becomes "a b"; without it each empty line still adds its space, giving
// "a  b". Keeping them means a line break at the edge of a text part leaves a space next to the
// neighbouring chip.
std::string oneLine(const std::string& text, bool dropEmpty) {
    std::string out;
    std::string line;
    bool first = true;
    auto flush = [&] {
        if (dropEmpty && line.empty()) return;
        if (!first) out += ' ';
        out += line;
        first = false;
    };
    for (char c : text) {
        if (c == '\n') flush(), line.clear();
        else if (c != '\r') line += c;
    }
    flush();
    return out;
}

// The first character lower-cased: "Tomorrow" in a sentence reads "tomorrow".
std::string lowerFirst(const std::string& text) {
    const std::size_t cut = graphemes::offsetAfter(text, 1);
    return templatetext::lowercased(text.substr(0, cut)) + text.substr(cut);
}

}  // namespace

std::string PanelTemplates::listLabel(const Template& t) {
    if (t.title && !t.title->empty()) return *t.title;
    // Without a title, the label is the first line of the parsed text that is more than white
    // space. The constructor asks once per row, so a label does not change while the list lives.
    for (auto& line : templatetext::lines(Snippet::parse(t.text, {}, MomentSource::now()).text())) {
        auto l = trimmed(line);
        if (!l.empty()) return l;
    }
    return "";
}

PanelTemplates::PanelTemplates(const std::vector<SourcedPack>& packs,
                               const std::map<std::string, TemplateUsage>& usage, bool teamFirst,
                               const std::optional<std::string>& organisation) {
    std::vector<SourcedPack> order;
    for (auto& pack : Templates::ordered(packs, teamFirst)) {
        SourcedPack sourced{pack, TemplateSource::community};
        // The ordered packs come without their source, so it is looked up again by pack id; a pack
        // whose id is not found counts as community.
        for (auto& given : packs)
            if (given.pack.id == pack.id) sourced.source = given.source;
        order.push_back(std::move(sourced));
    }
    std::set<std::string> triggers;
    for (auto& [pack, source] : order) {
        std::optional<std::string> scope;
        // Only a team pack that is not the user's own carries the organisation's name; other rows
        // have no scope.
        if (!pack.isMine() && source == TemplateSource::team) scope = organisation;
        for (auto& t : pack.templates) {
            // The first pack in order owns a trigger, so ordering must happen before this loop. A
            // later template with the same trigger gets no row at all, and its usage count is not
            // added to the winner's.
            if (!triggers.insert(t.trigger).second) continue;
            Row row;
            row.id = t.id;
            row.trigger = t.trigger;
            row.label = listLabel(t);
            if (t.title && !t.title->empty()) row.title = t.title;
            row.scope = scope;
            if (auto it = usage.find(t.id); it != usage.end()) row.uses = std::max<int64_t>(0, it->second.count);
            row.text = t.text;
            all_.push_back(std::move(row));
        }
    }
    // The sort must be stable: rows used equally often, such as all those never used, keep the
    // order of their packs.
    std::stable_sort(all_.begin(), all_.end(), [](const Row& a, const Row& b) { return a.uses > b.uses; });
}

PanelTemplates::Key PanelTemplates::key(const std::string& text) {
    Key k;
    k.folded = SearchText::fold(text, true);
    k.words = alphanumericRuns(k.folded);
    return k;
}

// Ranks how a folded query meets a key: for "off", "office" scores 3, "out of office" 2 because a
// later word starts with it, "payoff" 1, and no match 0. An empty query would score 3 everywhere,
// so found() returns before it gets here.
int PanelTemplates::score(const Key& key, const std::string& query) {
    if (startsWith(key.folded, query)) return 3;
    for (auto& word : key.words)
        if (startsWith(word, query)) return 2;
    return key.folded.find(query) != std::string::npos ? 1 : 0;
}

// Text from the separator on is the title that guess() appended, not something to search for:
// "/sig · Signature" gives "sig".
std::string PanelTemplates::query(const std::string& text) {
    std::string before = text;
    if (auto at = text.find(guessSeparator); at != std::string::npos) before = text.substr(0, at);
    return trimmed(normalized(before));
}

std::vector<PanelTemplates::Row> PanelTemplates::found(const std::string& text) const {
    // This const method writes to the memo, and copies of the object share it, so calls must not
    // overlap. The early returns for an empty query leave the memo as it was, which is fine
    // because its fields still belong together.
    auto& memo = *memo_;
    if (memo.typed && *memo.typed == text) return memo.found;
    const std::string cleaned = query(text);
    if (cleaned.empty()) return all_;
    const std::string folded = SearchText::fold(normalized(cleaned), true);
    if (folded.empty()) return {};
    // Folded keys are built at the first real search and stay parallel to all_: keys[i] belongs to
    // all_[i], so all_ must not change after construction.
    if (!memo.keys) {
        std::vector<std::pair<Key, Key>> keys;
        keys.reserve(all_.size());
        for (auto& row : all_) keys.emplace_back(key(row.trigger), key(row.label));
        memo.keys = std::move(keys);
    }
    std::vector<std::size_t> candidates;
    // Every score above 0 means that the row contains the query, so a row that failed "off" cannot
    // match "offi". A longer query therefore rescans only the earlier matches; any other change
    // starts from all rows.
    if (memo.query && startsWith(folded, *memo.query)) {
        for (auto& [position, _] : memo.matched) candidates.push_back(position);
    } else {
        candidates.resize(all_.size());
        for (std::size_t i = 0; i < all_.size(); ++i) candidates[i] = i;
    }
    std::vector<std::pair<std::size_t, int>> kept;
    for (auto position : candidates) {
        auto& [trigger, label] = (*memo.keys)[position];
        int s = std::max(score(trigger, folded), score(label, folded));
        if (s > 0) kept.emplace_back(position, s);
    }
    memo.scanned = candidates.size();
    // The matches are kept in full, before any cut to shownLimit, since the narrowing above relies
    // on no match being missing. They must always be stored together with the query they belong
    // to.
    memo.matched = kept;
    // Equal scores fall back to the position in all_, so the more used template comes first.
    std::stable_sort(kept.begin(), kept.end(), [](auto& a, auto& b) {
        return a.second != b.second ? a.second > b.second : a.first < b.first;
    });
    std::vector<Row> rows;
    rows.reserve(kept.size());
    for (auto& [position, _] : kept) rows.push_back(all_[position]);
    memo.typed = text;
    memo.query = folded;
    memo.found = rows;
    return rows;
}

std::vector<PanelTemplates::Row> PanelTemplates::shown(const std::string& text) const {
    auto rows = found(text);
    if (rows.size() > shownLimit) rows.resize(shownLimit);
    return rows;
}

std::optional<std::string> PanelTemplates::guess(const std::string& text) const {
    // A separator in the field means a guess with its title is already there, so nothing more is
    // offered.
    if (text.find(guessSeparator) != std::string::npos) return std::nullopt;
    const std::string cleaned = query(text);
    if (cleaned.empty()) return std::nullopt;
    const std::size_t length = graphemes::count(cleaned);
    const std::string folded = SearchText::fold(cleaned, true);
    // Compares the candidate's first characters, as many as were typed, in folded form, and
    // answers what is left in the candidate's own spelling. For "tom", "tomorrow" gives "orrow". A
    // candidate no longer than the query has nothing to add.
    auto rest = [&](const std::string& candidate) -> std::optional<std::string> {
        if (graphemes::count(candidate) <= length) return std::nullopt;
        const std::size_t cut = graphemes::offsetAfter(candidate, length);
        if (SearchText::fold(candidate.substr(0, cut), true) != folded) return std::nullopt;
        return candidate.substr(cut);
    };
    const auto rows = found(text);
    // Triggers of all found rows go before any label, so a lower-ranked row's trigger beats the
    // best row's label. The title is added only after a trigger: "orrow · Title".
    for (auto& row : rows)
        if (auto r = rest(row.trigger)) return row.title ? *r + guessSeparator + *row.title : *r;
    for (auto& row : rows)
        if (auto r = rest(row.label)) return r;
    return std::nullopt;
}

std::optional<std::string> PanelTemplates::shortcut(const std::string& text) {
    // "/Out of office!" becomes "out-of-office". A query without letters or digits yields nothing,
    // and the limit of 40 counts characters rather than bytes.
    const std::string lower = templatetext::lowercased(query(text));
    std::string joined;
    for (auto& piece : alphanumericRuns(lower)) {
        if (!joined.empty()) joined += '-';
        joined += piece;
    }
    if (joined.empty()) return std::nullopt;
    if (graphemes::count(joined) > 40) joined = joined.substr(0, graphemes::offsetAfter(joined, 40));
    return joined;
}

std::string PanelTemplates::previewLine(const std::string& text) {
    std::string out;
    for (auto& piece : previewPieces(text))
        out += piece.chip ? "\xE2\x80\x89" + piece.text + "\xE2\x80\x89" : piece.text;
    return out;
}

std::vector<PanelTemplates::PreviewPiece> PanelTemplates::previewPieces(const std::string& text) {
    // Kept by text, the least recently asked for going first once 200 are kept.
    static std::mutex lock;
    static std::list<std::pair<std::string, std::vector<PreviewPiece>>> kept;
    static std::map<std::string, decltype(kept)::iterator> byText;
    {
        // The lock covers only the lookup, not the parsing below. Moving an entry to the front
        // with splice() keeps list iterators valid, so those in byText need no update.
        std::lock_guard guard(lock);
        if (auto it = byText.find(text); it != byText.end()) {
            kept.splice(kept.begin(), kept, it->second);
            return it->second->second;
        }
    }
    std::vector<PreviewPiece> out;
    // Neighbouring plain pieces merge and empty ones vanish, so two plain pieces never stand side
    // by side. Chips always stay separate.
    auto plain = [&](const std::string& words) {
        if (words.empty()) return;
        if (!out.empty() && !out.back().chip) out.back().text += words;
        else out.push_back({words, false});
    };
    auto chip = [&](const std::string& words) { out.push_back({words, true}); };
    for (auto& part : Snippet::parts(text)) {
        switch (part.kind) {
        case Snippet::Part::Kind::text:
            plain(oneLine(part.text, false));
            break;
        case Snippet::Part::Kind::stop: {
            // The first option goes before the fallback. Words that consist only of line breaks
            // become empty in oneLine() and so also end up as "blank 2" for the stop with id 2.
            std::string words = part.token.options && !part.token.options->empty() ? part.token.options->front()
                                                                                    : part.token.fallback;
            words = oneLine(words, true);
            if (words.empty()) words = "blank " + std::to_string(part.token.id);
            chip(words);
            break;
        }
        case Snippet::Part::Kind::value: {
            // A date told as another day reads as that day ("tomorrow"), any other field by
            // its reading label ("your first name").
            std::string words;
            if (auto day = part.field.day(); day && !day->empty()) words = lowerFirst(*day);
            else words = TemplateReading::label(part.field.name);
            chip(words);
            break;
        }
        case Snippet::Part::Kind::mark: {
            // The end of an optional section says nothing; any other mark reads as its words.
            const std::string words = TemplateReading::mark(part.token);
            if (!words.empty()) chip(words);
            break;
        }
        }
    }
    std::lock_guard guard(lock);
    // Another thread may have stored the same text while this one was parsing. A second entry
    // would leave a list node that byText no longer points to, and its eviction would erase the
    // wrong key.
    if (!byText.contains(text)) {
        kept.emplace_front(text, out);
        byText[text] = kept.begin();
        if (kept.size() > previewLimit) {
            // The map entry goes first, because its key is read from the list node that is then
            // removed.
            byText.erase(kept.back().first);
            kept.pop_back();
        }
    }
    return out;
}

}  // namespace moxel

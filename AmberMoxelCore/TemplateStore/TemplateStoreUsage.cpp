// How often and when each template was used, the lists drawn from it (favourites, the own most
// used template, own templates not used for 90 days), and search: matching, the word index
// that guesses the end of a typed word, and the comparison words of near duplicates.
#include <algorithm>

#include "Platform/Log.h"
#include "Platform/Perf.h"
#include "Text/SearchText.h"
#include "TemplateStore/TemplateStore.h"
#include "Templates/MomentSource.h"
#include "Text/TemplateText.h"

namespace moxel {

// Works on a copy of usage_ and hands the whole map to setUsage, then calls changed(). A template
// with no entry yet starts from a count of zero before used() is applied.
void TemplateStore::recordUse(const Template& t, Date when) {
    auto usage = usage_;
    TemplateUsage entry = usage.count(t.id) ? usage[t.id] : TemplateUsage{0, Date{}};
    usage[t.id] = entry.used(when);
    // Keeps the map at 2000 entries or fewer. With 2001, the entry whose last use is oldest is
    // dropped, whatever its count, so that template reads as never used from then on.
    if (usage.size() > 2000) {
        // A map can't be sorted by its values, so the entries go through a vector and back.
        std::vector<std::pair<std::string, TemplateUsage>> entries(usage.begin(), usage.end());
        std::stable_sort(entries.begin(), entries.end(),
                         [](const auto& a, const auto& b) { return a.second.last > b.second.last; });
        entries.resize(2000);
        usage = std::map<std::string, TemplateUsage>(entries.begin(), entries.end());
    }
    setUsage(std::move(usage));
    changed();
}

// Takes the packs in the order Templates::ordered gives them and keeps the first template for each
// trigger, so that order decides who wins a clash. Unused templates count as 0 and still fill the
// list when few have been used.
std::vector<Template> TemplateStore::favourites(std::size_t count) const {
    std::vector<Template> kept;
    std::set<std::string> triggers;
    for (const auto& pack : Templates::ordered(enabledSources(), policy().teamWinsClashes)) {
        for (const auto& t : pack.templates) {
            if (triggers.insert(t.trigger).second) kept.push_back(t);
        }
    }
    auto uses = [&](const Template& t) {
        auto it = usage_.find(t.id);
        return it == usage_.end() ? int64_t(0) : it->second.count;
    };
    // The sort must be stable: templates with equal counts then stay in pack order.
    std::stable_sort(kept.begin(), kept.end(), [&](const Template& a, const Template& b) { return uses(a) > uses(b); });
    if (kept.size() > count) kept.resize(count);
    return kept;
}

std::optional<Template> TemplateStore::mostUsedOfYours() const {
    const Template* best = nullptr;
    // Starts below zero so that a template never used can still be chosen. The result is empty
    // only when there are no own templates, and the earlier of two equal counts wins.
    int64_t bestCount = -1;
    for (const auto& t : mine_.templates) {
        auto it = usage_.find(t.id);
        int64_t n = it == usage_.end() ? 0 : it->second.count;
        if (n > bestCount) {
            best = &t;
            bestCount = n;
        }
    }
    if (!best) return std::nullopt;
    return *best;
}

std::vector<Template> TemplateStore::unused() const {
    std::vector<Template> out;
    // The clock is read once, so every template is judged against the same moment.
    Date when = now();
    for (const auto& t : mine_.templates) {
        auto it = usage_.find(t.id);
        std::optional<TemplateUsage> u = it == usage_.end() ? std::nullopt : std::optional<TemplateUsage>(it->second);
        if (Templates::isUnused(t, u, when)) out.push_back(t);
    }
    return out;
}

// Own templates come first, then team_, then packs_. Unlike favourites(), nothing is dropped when
// two share a trigger.
std::vector<Template> TemplateStore::searchable() const {
    std::vector<Template> out = mine_.templates;
    for (const auto& pack : team_) out.insert(out.end(), pack.templates.begin(), pack.templates.end());
    for (const auto& pack : packs_) out.insert(out.end(), pack.templates.begin(), pack.templates.end());
    return out;
}

// Each word must occur somewhere in the template's folded line, also in the middle of a word. The
// words are compared as they come, so they need the same folding as the line. An empty list
// matches every template.
bool TemplateStore::matches(const Template& t, const std::vector<std::string>& words) {
    // The cached line is valid only while this joined source is unchanged. The separator keeps the
    // parts distinct: trigger "ab" with title "c" must not look the same as trigger "a" with title
    // "bc".
    std::string source = t.trigger + '\x1f' + t.title.value_or("") + '\x1f' + t.text + '\x1f' +
                         t.category.value_or("") + '\x1f' + t.when.value_or("");
    auto cached = searchLines_.find(t.id);
    std::string line;
    if (cached != searchLines_.end() && cached->second.first == source) {
        line = cached->second.second;
    } else {
        line = SearchText::fold(t.trigger + " " + t.label() + " " + t.text + " " + t.category.value_or("") + " " +
                                    t.when.value_or(""),
                                false);
        searchLines_[t.id] = {source, line};
    }
    return std::all_of(words.begin(), words.end(), [&](const std::string& w) { return line.find(w) != std::string::npos; });
}

// Counts lowercased words over all the given templates, so a word used twice in one template adds
// two. The text is parsed with no field values, so what is counted is the template's own wording.
std::map<std::string, int64_t> TemplateStore::countWords(const std::vector<Template>& templates) {
    std::map<std::string, int64_t> counts;
    SnippetMoment moment = MomentSource::now();
    for (const auto& t : templates) {
        std::string text = t.trigger + " " + t.title.value_or("") + " " + t.category.value_or("") + " " +
                           t.when.value_or("") + " " + Snippet::parse(t.text, {}, moment).text();
        std::string lower = templatetext::lowercased(text);
        std::string word;
        auto flush = [&] {
            // Two separators in a row leave the word empty, and that must not be counted.
            if (!word.empty()) ++counts[word];
            word.clear();
        };
        for (auto c : templatetext::characters(lower)) {
            char32_t s = templatetext::firstScalar(c);
            // Hyphens and both apostrophes stay inside a word, so "follow-up" and "don't" count as
            // one word each, while "and/or" becomes two.
            if (templatetext::isLetterOrNumberScalar(s) || c == "-" || c == "'" || c == "\xE2\x80\x99") word += c;
            else flush();
        }
        // The last word has no separator after it, so it is counted here.
        flush();
    }
    return counts;
}

// Returns only the missing end of the last word typed. For "kind reg" the prefix is "reg", and if
// "regards" is the most frequent longer word that starts so, the result is "ards". A search that
// ends in a space has an empty last word and gets no guess.
std::optional<std::string> TemplateStore::searchGuess(const std::string& search) {
    std::size_t space = search.rfind(' ');
    std::string last = space == std::string::npos ? search : search.substr(space + 1);
    if (templatetext::count(last) < 2) return std::nullopt;
    std::string prefix = templatetext::lowercased(last);
    if (!wordsCache_) {
        auto list = searchable();
        // Up to 150 templates are counted within this call. A longer list is counted in spawned
        // work and this call returns no guess; searchWordsReady tells observers when asking again
        // is worthwhile.
        if (list.size() <= 150) {
            wordsCache_ = countWords(list);
        } else {
            if (wordsRunning_) return std::nullopt;
            wordsRunning_ = true;
            // The generation is noted at the start and compared at the end, so a count begun
            // before wordsGeneration_ moved on is thrown away instead of being cached.
            int64_t generation = wordsGeneration_;
            std::weak_ptr<bool> life = stopped_;
            auto queue = mainQueue_;
            spawn([this, list = std::move(list), generation, life, queue] {
                auto counted = countWords(list);
                queue->post([this, life, generation, counted = std::move(counted)]() mutable {
                    // The members may be touched only after this check: if the flag has gone or is
                    // set, the store has stopped and the result is dropped.
                    auto alive = life.lock();
                    if (!alive || *alive) return;
                    // Cleared before the generation check, so that a discarded count doesn't block
                    // the next one.
                    wordsRunning_ = false;
                    if (generation != wordsGeneration_) return;
                    wordsCache_ = std::move(counted);
                    ++searchWordsReady_;
                    notify(Field::searchWordsReady);
                });
            });
            return std::nullopt;
        }
    }
    std::size_t length = templatetext::count(prefix);
    const std::string* best = nullptr;
    int64_t bestCount = 0;
    // In an ordered map the words sharing a prefix lie next to each other, so the loop starts at
    // the first and stops at the first word without it.
    for (auto it = wordsCache_->lower_bound(prefix); it != wordsCache_->end() && it->first.rfind(prefix, 0) == 0; ++it) {
        // A word that is already typed in full has no end to offer.
        if (templatetext::count(it->first) <= length) continue;
        // The map ascends, so the first of equal counts sorts first.
        if (!best || it->second > bestCount) {
            best = &it->first;
            bestCount = it->second;
        }
    }
    if (!best) return std::nullopt;
    return best->substr(prefix.size());
}

// Cached by template id and reused only while the text is the same, so an edit leads to a fresh
// computation.
std::set<std::string> TemplateStore::comparisonWords(const Template& t) {
    auto cached = comparisonCache_.find(t.id);
    if (cached != comparisonCache_.end() && cached->second.first == t.text) return cached->second.second;
    auto words = Perf::interval("TemplateStore.comparisonWords", [&] { return Templates::comparisonWords(t.text); });
    // The whole cache is emptied once it has passed 4000 entries. This happens before the new
    // entry is stored, so that one stays.
    if (comparisonCache_.size() > 4000) comparisonCache_.clear();
    comparisonCache_[t.id] = {t.text, words};
    return words;
}

}  // namespace moxel

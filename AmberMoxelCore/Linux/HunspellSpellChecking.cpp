/*
 * Finds misspelled words in a text and proposes replacements within a time limit. A caller's text
 * becomes a job on a queue; one worker thread answers it while a timer thread waits for the limit,
 * and whichever signals the job first wakes the caller. Dictionaries are loaded on first use, kept
 * per language and called under their own lock, so that a check on the caller's thread can run
 * beside the worker. Words go to the dictionary as UTF-8, while the positions in findings count
 * UTF-16 units. Grammar checks share the queue and the limit but are answered by a separate
 * checker.
 */
#include "Linux/HunspellSpellChecking.h"

#include <hunspell.hxx>
#include <unicode/brkiter.h>
#include <unicode/locid.h>
#include <unicode/regex.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <set>

#include "Linux/LinkGrammarChecking.h"
#include "Platform/Log.h"
#include "Platform/ThreadName.h"

namespace moxel {

namespace {

// Words longer than this (in UTF-8 bytes) are never in a dictionary; asking for guesses is slow.
constexpr std::size_t longestGuessedWord = 100;
// Limits the guesses kept in a finding. They come best first, so cutting the end of the list drops
// the weakest.
constexpr std::size_t mostGuesses = 5;

std::string utf8(const icu::UnicodeString& s) {
    std::string out;
    s.toUTF8String(out);
    return out;
}

// Whole code points, so that a letter stored as a surrogate pair counts as one edit, and
// case-folded, so that a difference in case costs nothing. Folding can lengthen a word: "ß"
// becomes "ss".
std::u32string folded(const std::string& text) {
    auto u = icu::UnicodeString::fromUTF8(text);
    u.foldCase();
    std::u32string out;
    for (int32_t i = 0; i < u.length(); i = u.moveIndex32(i, 1)) out.push_back(static_cast<char32_t>(u.char32At(i)));
    return out;
}

// Edit distance with adjacent transpositions (optimal string alignment).
std::size_t editDistance(const std::u32string& a, const std::u32string& b) {
    // d[i][j] is the distance between the first i characters of a and the first j of b; row and
    // column 0 stand for the empty prefix.
    std::vector<std::vector<std::size_t>> d(a.size() + 1, std::vector<std::size_t>(b.size() + 1));
    for (std::size_t i = 0; i <= a.size(); ++i) d[i][0] = i;
    for (std::size_t j = 0; j <= b.size(); ++j) d[0][j] = j;
    for (std::size_t i = 1; i <= a.size(); ++i) {
        for (std::size_t j = 1; j <= b.size(); ++j) {
            std::size_t cost = a[i - 1] == b[j - 1] ? 0 : 1;
            d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + cost});
            // A swap of neighbours counts as one edit. For "teh" and "the" the three plain steps
            // give 2 at d[3][3], but the swap gives d[1][1] + 1 = 1.
            if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1])
                d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
        }
    }
    return d[a.size()][b.size()];
}

class HunspellDictionary final : public SpellingDictionary {
public:
    HunspellDictionary(const std::string& aff, const std::string& dic) : hunspell_(aff.c_str(), dic.c_str()) {}

    bool spell(const std::string& word) override { return hunspell_.spell(word); }

    std::vector<std::string> suggest(const std::string& word) override {
        if (word.size() > longestGuessedWord) return {};
        // A finding asks for the guesses and then for the correction, which needs the same guesses
        // again. Remembering the last word spares the second slow search. The memory has no lock
        // of its own and relies on the one in Guarded.
        if (word != lastWord_) {
            lastSuggestions_ = hunspell_.suggest(word);
            lastWord_ = word;
        }
        return lastSuggestions_;
    }

    // The best guess when it is one slip away from the word (a wrong, missing, extra or
    // swapped letter); hunspell ranks the common slips of its replacement table first.
    std::optional<std::string> correction(const std::string& word) override {
        auto guesses = suggest(word);
        if (guesses.empty()) return std::nullopt;
        const auto& first = guesses.front();
        // A guess of two words, such as "a lot" for "alot", may be offered but is not applied
        // unasked.
        if (first.find(' ') != std::string::npos) return std::nullopt;
        auto a = folded(word);
        // In a word of one or two letters a single edit changes too much to be sure of the
        // meaning. "recieve" and "receive" differ by one swap, distance 1, and pass. A guess that
        // differs only in case has distance 0 and passes too; scan() drops it later.
        if (a.size() < 3 || editDistance(a, folded(first)) > 1) return std::nullopt;
        return first;
    }

private:
    Hunspell hunspell_;
    std::string lastWord_;
    std::vector<std::string> lastSuggestions_;
};

std::string lowerAscii(std::string s) {
    // The cast matters: tolower on a negative char, as the bytes of non-ASCII UTF-8 can be, is
    // undefined.
    for (auto& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}
std::string upperAscii(std::string s) {
    for (auto& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// "en-gb.UTF-8@euro" → ("en", "GB").
std::pair<std::string, std::string> splitLocale(std::string name) {
    auto cut = name.find_first_of(".@");
    if (cut != std::string::npos) name.erase(cut);
    std::replace(name.begin(), name.end(), '-', '_');
    // Only the first separator splits, and everything after it counts as the region: "zh-Hans-CN"
    // gives ("zh", "HANS_CN"). A name without a separator gets an empty region.
    auto sep = name.find('_');
    if (sep == std::string::npos) return {lowerAscii(name), {}};
    return {lowerAscii(name.substr(0, sep)), upperAscii(name.substr(sep + 1))};
}

std::string environmentLanguage() {
    for (const char* key : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(key);
        if (value == nullptr || *value == '\0') continue;
        std::string v = value;
        // The first variable that is set decides. A plain C locale ends the search with no
        // language instead of passing to the next variable, and the constructor then tries
        // English.
        if (v == "C" || v == "POSIX" || v.rfind("C.", 0) == 0) return {};
        return v;
    }
    return {};
}

// The letter words of `text` worth a dictionary look-up, as UTF-16 [start, end) pairs: no
// numbers, nothing with a digit, nothing inside a web address or an e-mail address.
// Single letters joined by full stops ("P.S", "e.g", "U.S.A"): an abbreviation, which the
// dictionaries do not list and whose closest word ("PS", "eg") is not what was meant.
bool initialism(const icu::UnicodeString& text, int32_t start, int32_t end) {
    int letters = 0;
    bool letterNext = true;
    for (int32_t i = start; i < end; i = text.moveIndex32(i, 1)) {
        const UChar32 c = text.char32At(i);
        if (letterNext) {
            if (!u_isalpha(c)) return false;
            ++letters;
        } else if (c != u'.') {
            return false;
        }
        letterNext = !letterNext;
    }
    // Letters and stops have to alternate and end on a letter. "U.S.A" has three letters and ends
    // expecting a stop, so it passes; a lone "a" has one letter and stays an ordinary word.
    return letters >= 2 && !letterNext;
}

std::vector<std::pair<int32_t, int32_t>> checkedWords(const icu::UnicodeString& text) {
    std::vector<std::pair<int32_t, int32_t>> words;
    UErrorCode status = U_ZERO_ERROR;
    // The root locale keeps the word boundaries independent of the user's language.
    std::unique_ptr<icu::BreakIterator> it(icu::BreakIterator::createWordInstance(icu::Locale::getRoot(), status));
    if (U_FAILURE(status)) return words;
    it->setText(text);
    int32_t start = it->first();
    for (int32_t end = it->next(); end != icu::BreakIterator::DONE; start = end, end = it->next()) {
        int32_t rule = it->getRuleStatus();
        // The status belongs to the segment that ends at the current boundary, so it is read after
        // next(). The letter range leaves out spaces, punctuation, numbers, kana and ideographs.
        if (rule < UBRK_WORD_LETTER || rule >= UBRK_WORD_LETTER_LIMIT) continue;
        bool digit = false;
        for (int32_t i = start; i < end && !digit; i = text.moveIndex32(i, 1)) digit = u_isdigit(text.char32At(i));
        if (digit || initialism(text, start, end)) continue;
        // The iterator cuts an address into several words, and one of them alone does not show
        // where it came from. The range is therefore widened to the nearest white space on both
        // sides, and the whole chunk is tested. Moving by single UTF-16 units works because
        // char32At gives the full character from either half of a pair.
        int32_t chunkStart = start, chunkEnd = end;
        while (chunkStart > 0 && !u_isUWhiteSpace(text.char32At(chunkStart - 1))) --chunkStart;
        while (chunkEnd < text.length() && !u_isUWhiteSpace(text.char32At(chunkEnd))) ++chunkEnd;
        icu::UnicodeString chunk = text.tempSubString(chunkStart, chunkEnd - chunkStart);
        if (chunk.indexOf(u"://") >= 0 || chunk.indexOf(u'@') >= 0 || chunk.startsWith(u"www.")) continue;
        words.emplace_back(start, end);
    }
    return words;
}

// Runs of two or more capitals standing as a word. Compiled once, on first use, and shared by
// later calls; null when compiling fails, and scan() then leaves out its capitals pass.
const icu::RegexPattern* capitalWords() {
    static const std::unique_ptr<icu::RegexPattern> pattern = [] {
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::RegexPattern> p(
            icu::RegexPattern::compile(icu::UnicodeString(u"\\b\\p{Lu}{2,}\\b"), 0, status));
        return U_SUCCESS(status) ? std::move(p) : nullptr;
    }();
    return pattern.get();
}

}  // namespace

// A dictionary with the lock that every call to it holds: hunspell objects are not thread-safe.
struct HunspellSpellChecking::Guarded {
    std::mutex lock;
    // Not null: dictionary() makes a Guarded only around a loaded dictionary and keeps a null
    // Guarded pointer for a failed load.
    std::shared_ptr<SpellingDictionary> dictionary;

    bool spell(const std::string& word) {
        std::lock_guard g(lock);
        return dictionary->spell(word);
    }
    std::vector<std::string> suggest(const std::string& word) {
        std::lock_guard g(lock);
        return dictionary->suggest(word);
    }
    std::optional<std::string> correction(const std::string& word) {
        std::lock_guard g(lock);
        return dictionary->correction(word);
    }
};

// One proofreading, shared by the waiting caller, the worker and the timer.
struct HunspellSpellChecking::Job {
    std::string text;
    bool grammar = false;  // grammar findings rather than spelling
    // Requested by the caller when the limit has passed, or by work() when the checker is being
    // destroyed.
    std::stop_source stop;
    std::mutex lock;
    std::condition_variable ready;
    // Kept as a flag because the signal can come before the caller starts to wait, and because a
    // condition variable can wake for no reason.
    bool signalled = false;
    std::optional<std::vector<TextSpan>> results;  // set when the worker answered

    // Both the worker and the timer may call this for the same job; the second call changes
    // nothing.
    void signal() {
        std::lock_guard g(lock);
        signalled = true;
        ready.notify_all();
    }
};

HunspellSpellChecking::HunspellSpellChecking() : HunspellSpellChecking(Options{}) {}

HunspellSpellChecking::HunspellSpellChecking(Options options)
    : HunspellSpellChecking(
          installedLanguages(options.folders),
          [folders = options.folders](const std::string& language) -> std::shared_ptr<SpellingDictionary> {
              namespace fs = std::filesystem;
              // The first folder that holds both files wins, so the order of the folders is their
              // precedence.
              for (const auto& folder : folders) {
                  auto aff = fs::path(folder) / (language + ".aff");
                  auto dic = fs::path(folder) / (language + ".dic");
                  std::error_code ec;
                  if (fs::is_regular_file(aff, ec) && fs::is_regular_file(dic, ec))
                      return std::make_shared<HunspellDictionary>(aff.string(), dic.string());
              }
              return nullptr;
          },
          options.language, options.clock) {
    grammar_ = std::move(options.grammar);
    // The delegated constructor has already chosen language_, which this test needs. The thread
    // holds its own share of the grammar checker and does not touch this object.
    if (grammar_ && language_.rfind("en", 0) == 0)
        grammarLoad_ = std::jthread([grammar = grammar_] {
            nameThisThread("grammar load");
            grammar->available();
        });
}

HunspellSpellChecking::HunspellSpellChecking(std::vector<std::string> languages, Loader loader,
                                             std::string language, std::shared_ptr<Clock> clock)
    : languages_(std::move(languages)), loader_(std::move(loader)), clock_(std::move(clock)) {
    // unique() removes only neighbouring repeats, so the sort has to come first.
    std::sort(languages_.begin(), languages_.end());
    languages_.erase(std::unique(languages_.begin(), languages_.end()), languages_.end());
    if (language.empty()) language = environmentLanguage();
    // With only de_DE and fr_FR installed and "it_IT" asked for, both look-ups fail and the first,
    // de_DE, is used. With nothing installed language_ stays empty, and proofreading then has no
    // findings.
    if (auto chosen = resolve(language, languages_)) {
        language_ = *chosen;
    } else if (auto english = resolve("en_US", languages_)) {
        language_ = *english;
    } else if (!languages_.empty()) {
        language_ = languages_.front();
    }
}

HunspellSpellChecking::~HunspellSpellChecking() {
    // The worker uses the queue and dictionaries of this object, so it has to end first. The stop
    // request wakes it from an empty queue and also reaches a job in progress. The grammar loading
    // thread is joined by its own destructor, so a load under way is waited for.
    if (worker_.joinable()) {
        worker_.request_stop();
        worker_.join();
    }
}

std::vector<std::string> HunspellSpellChecking::installedLanguages(const std::vector<std::string>& folders) {
    namespace fs = std::filesystem;
    std::set<std::string> found;
    for (const auto& folder : folders) {
        std::error_code ec;
        // The error code forms do not throw on file system errors: a folder that is absent or
        // unreadable simply adds nothing.
        for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
            const auto& path = it->path();
            if (path.extension() != ".dic") continue;
            auto aff = path;
            aff.replace_extension(".aff");
            // A separate error code, so that a failed look at one .aff file does not end the walk
            // through the folder.
            std::error_code affError;
            if (fs::is_regular_file(aff, affError)) found.insert(path.stem().string());
        }
    }
    return {found.begin(), found.end()};
}

std::optional<std::string> HunspellSpellChecking::resolve(const std::string& requested,
                                                          const std::vector<std::string>& available,
                                                          const std::string& preferred) {
    auto [language, region] = splitLocale(requested);
    if (language.empty()) return std::nullopt;
    auto has = [&](const std::string& name) {
        return std::find(available.begin(), available.end(), name) != available.end();
    };
    auto sameLanguage = [&, &language = language](const std::string& name) { return splitLocale(name).first == language; };
    std::string exact = region.empty() ? language : language + "_" + region;
    if (has(exact)) return exact;
    // Compares the split names, so that an available "en-GB" also answers a request for "en_GB".
    for (const auto& name : available)
        if (splitLocale(name) == std::pair{language, region}) return name;
    // isSpelled() passes the checker's own language here: a plain "en" then stays with en_GB when
    // that is what proofreading uses.
    if (!preferred.empty() && has(preferred) && sameLanguage(preferred)) return preferred;
    // "de-at" among de_CH and de_DE gets here without a match and takes de_DE. English needs the
    // next line, since its name doubled gives "en_EN".
    if (has(language + "_" + upperAscii(language))) return language + "_" + upperAscii(language);
    if (language == "en" && has("en_US")) return std::string("en_US");
    for (const auto& name : available)
        if (sameLanguage(name)) return name;
    return std::nullopt;
}

std::shared_ptr<HunspellSpellChecking::Guarded> HunspellSpellChecking::dictionary(const std::string& language) {
    if (language.empty()) return nullptr;
    // Held during the load as well, so that two threads asking for the same language load it once.
    std::lock_guard g(dictionariesMutex_);
    auto it = dictionaries_.find(language);
    if (it != dictionaries_.end()) return it->second;
    std::shared_ptr<Guarded> guarded;
    if (auto made = loader_ ? loader_(language) : nullptr) {
        guarded = std::make_shared<Guarded>();
        guarded->dictionary = std::move(made);
    } else {
        Log::warning("SPELLING", "The dictionary " + language + " could not be loaded.");
    }
    dictionaries_[language] = guarded;  // a failed load is not retried
    return guarded;
}

bool HunspellSpellChecking::isSpelled(const std::string& word, const std::string& language) {
    // Runs on the calling thread; the dictionary's own lock orders it with any proofreading.
    auto chosen = language.empty() ? std::optional<std::string>(language_) : resolve(language, languages_, language_);
    // Without a dictionary no word counts as spelled, whereas scan() reports no findings in that
    // case.
    if (!chosen) return false;
    auto dict = dictionary(*chosen);
    if (!dict) return false;
    auto text = icu::UnicodeString::fromUTF8(word);
    // Each checked word has to be known. Text without any, such as "123", counts as spelled.
    for (auto [start, end] : checkedWords(text))
        if (!dict->spell(utf8(text.tempSubString(start, end - start)))) return false;
    return true;
}

std::optional<std::vector<TextSpan>> HunspellSpellChecking::proofread(const std::string& text) {
    return ask(text, false);
}

// Grammar is English only: another language's text would be all unlinked words.
std::optional<std::vector<TextSpan>> HunspellSpellChecking::grammar(const std::string& text) {
    // An empty list means nothing to report; nullopt is kept for a check that gave no answer in
    // time.
    if (!grammar_ || language_.rfind("en", 0) != 0) return std::vector<TextSpan>{};
    return ask(text, true);
}

std::optional<std::vector<TextSpan>> HunspellSpellChecking::ask(const std::string& text, bool grammar) {
    if (text.empty()) return std::vector<TextSpan>{};
    // Callers take turns. The deadline is set further down, so waiting for a turn does not use up
    // the limit.
    std::lock_guard turn(running_);

    // Shared, because the worker may still be reading the job after the caller has given up and
    // returned.
    auto job = std::make_shared<Job>();
    job->text = text;
    job->grammar = grammar;
    {
        std::lock_guard g(queueMutex_);
        // Tested under the queue's lock. Later calls find the thread joinable and reuse it.
        if (!worker_.joinable())
            worker_ = std::jthread([this](std::stop_token stop) {
                nameThisThread("spelling");
                work(stop);
            });
        queue_.push_back(job);
    }
    queueChanged_.notify_all();

    // Whichever comes first signals the job: the worker's answer or the end of the limit.
    auto clock = clock_ ? clock_ : Clock::continuous();
    if (!clock) clock = Clock::continuous();
    auto deadline = clock->now() + limit;
    std::jthread timer([clock, deadline, job](std::stop_token stop) {
        nameThisThread("spelling limit");
        if (clock->sleepUntil(deadline, stop)) job->signal();
    });
    {
        std::unique_lock g(job->lock);
        job->ready.wait(g, [&] { return job->signalled; });
    }
    // Without the stop request a quick answer would still have to wait for the timer to sleep out
    // the limit.
    timer.request_stop();
    timer.join();

    std::lock_guard g(job->lock);
    // The results decide, not who signalled: an answer stored just after the timer fired but
    // before this lock is still returned.
    if (!job->results) {
        job->stop.request_stop();  // the worker drops it at its next word
        Log::info("SPELLING", "The spell checker did not answer in time.");
        return std::nullopt;
    }
    return job->results;
}

void HunspellSpellChecking::work(std::stop_token stop) {
    for (;;) {
        std::shared_ptr<Job> job;
        {
            std::unique_lock g(queueMutex_);
            queueChanged_.wait(g, stop, [&] { return !queue_.empty(); });
            // Stopping goes before remaining work, so jobs still in the queue are left unanswered.
            if (stop.stop_requested()) return;
            job = queue_.front();
            queue_.pop_front();
        }
        // Passes a stop of the worker on to the current job, at once if it was already requested.
        // It is unregistered at the end of each round.
        std::stop_callback forward(stop, [job] { job->stop.request_stop(); });
        std::optional<std::vector<TextSpan>> results;
        if (job->grammar) {
            results = grammar_->check(job->text, job->stop.get_token());
            // What a stopped grammar check returns may be incomplete, so it is discarded.
            if (job->stop.stop_requested()) results.reset();
        } else {
            results = scan(job->text, job->stop.get_token());
        }
        // A stopped job is not signalled here; a caller still waiting for it is woken by its
        // timer.
        if (!results) continue;
        {
            // The results have to be in place before the signal, and this lock released, because
            // signal() takes the same mutex and would otherwise block for ever.
            std::lock_guard g(job->lock);
            job->results = std::move(results);
        }
        job->signal();
    }
}

std::optional<std::vector<TextSpan>> HunspellSpellChecking::scan(const std::string& text, std::stop_token stop) {
    std::vector<TextSpan> findings;
    // The first call may load the dictionary, and that time counts against the caller's limit.
    auto dict = dictionary(language_);
    if (!dict) return findings;

    auto u = icu::UnicodeString::fromUTF8(text);
    auto finding = [&](int32_t start, int32_t end) {
        std::string word = utf8(u.tempSubString(start, end - start));
        auto guesses = dict->suggest(word);
        if (guesses.size() > mostGuesses) guesses.resize(mostGuesses);
        std::string correction;
        if (!guesses.empty()) {
            auto proposed = dict->correction(word);
            // A correction is kept only when it is also the top guess and differs in more than
            // case: "iPod" for "ipod" can be offered as a guess but is not set as the correction.
            if (proposed && *proposed == guesses.front() &&
                icu::UnicodeString::fromUTF8(*proposed).caseCompare(u.tempSubString(start, end - start),
                                                                    U_FOLD_CASE_DEFAULT) != 0)
                correction = *proposed;
        }
        std::string message = "\u2018" + word + "\u2019 isn\u2019t in your dictionary.";
        return TextSpan{word, start, end, 0, "spelling", std::move(message), std::move(guesses), std::move(correction)};
    };

    for (auto [start, end] : checkedWords(u)) {
        if (stop.stop_requested()) return std::nullopt;
        if (!dict->spell(utf8(u.tempSubString(start, end - start)))) findings.push_back(finding(start, end));
    }

    // Words in capitals that are unknown both in lower case and capitalised.
    if (const auto* pattern = capitalWords()) {
        std::set<std::int64_t> starts;
        for (const auto& f : findings) starts.insert(f.start);
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::RegexMatcher> matcher(pattern->matcher(u, status));
        while (U_SUCCESS(status) && matcher->find(status) && U_SUCCESS(status)) {
            if (stop.stop_requested()) return std::nullopt;
            int32_t start = matcher->start(status);
            int32_t end = matcher->end(status);
            if (U_FAILURE(status)) break;
            // Already found in the first pass; without this the word would be reported twice.
            if (starts.count(start)) continue;
            icu::UnicodeString match = u.tempSubString(start, end - start);
            icu::UnicodeString lower = match;
            // The root locale avoids Turkish rules, under which the "I" of "TITLE" would become a
            // dotless one.
            lower.toLower(icu::Locale::getRoot());
            if (dict->spell(utf8(lower))) continue;
            // The first capital can take two UTF-16 units, so its length is measured. "LONDON" is
            // looked up as "london" and then as "London", and the second spelling clears it.
            int32_t firstLength = U16_LENGTH(match.char32At(0));
            icu::UnicodeString rest = match.tempSubString(firstLength);
            rest.toLower(icu::Locale::getRoot());
            icu::UnicodeString capitalised = match.tempSubString(0, firstLength) + rest;
            if (dict->spell(utf8(capitalised))) continue;
            findings.push_back(finding(start, end));
        }
    }

    // The capitals pass adds its findings at the end. Findings at 0 and 20 followed by one at 8
    // come out as 0, 8, 20.
    std::stable_sort(findings.begin(), findings.end(),
                     [](const TextSpan& a, const TextSpan& b) { return a.start < b.start; });
    return findings;
}

}  // namespace moxel

#pragma once
// Spell checking on hunspell with the system's dictionaries (/usr/share/hunspell). Grammar, for
// English, comes from link-grammar (`LinkGrammarChecking`) when the checker is given one; it runs
// on the checker's own thread, under the same time limit as proofreading. Its dictionary starts
// loading when the checker is made, so that the first check does not spend its second on it.
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <thread>
#include <vector>

#include "Platform/Clock.h"
#include "Platform/SpellChecking.h"

namespace moxel {

class LinkGrammarChecking;

// One language's dictionary. The checker calls it from one thread at a time.
class SpellingDictionary {
public:
    virtual ~SpellingDictionary() = default;
    virtual bool spell(const std::string& word) = 0;
    // Replacements for a misspelled word, best first.
    virtual std::vector<std::string> suggest(const std::string& word) = 0;
    // The replacement that would be applied without asking, or nothing.
    virtual std::optional<std::string> correction(const std::string& word) = 0;
};

class HunspellSpellChecking final : public SpellChecking {
public:
    // Makes the dictionary of one language (such as "en_GB"), or null when it cannot.
    using Loader = std::function<std::shared_ptr<SpellingDictionary>(const std::string& language)>;

    struct Options {
        std::vector<std::string> folders{"/usr/share/hunspell"};
        // The checker's own language; empty takes it from the environment (LC_ALL, LC_MESSAGES, LANG).
        std::string language;
        // The clock of the one-second limit; null is the continuous clock.
        std::shared_ptr<Clock> clock;
        // The grammar checker of English text; null: no grammar findings.
        std::shared_ptr<LinkGrammarChecking> grammar;
    };

    HunspellSpellChecking();
    explicit HunspellSpellChecking(Options options);
    // A checker over the dictionaries that `loader` makes for `languages`. A null clock is the
    // continuous clock.
    HunspellSpellChecking(std::vector<std::string> languages, Loader loader, std::string language,
                          std::shared_ptr<Clock> clock);
    ~HunspellSpellChecking() override;
    HunspellSpellChecking(const HunspellSpellChecking&) = delete;
    HunspellSpellChecking& operator=(const HunspellSpellChecking&) = delete;

    std::optional<std::vector<TextSpan>> proofread(const std::string& text) override;
    std::optional<std::vector<TextSpan>> grammar(const std::string& text) override;
    bool isSpelled(const std::string& word, const std::string& language) override;

    // The languages with a dictionary, sorted ("en_GB", "en_US", ...).
    const std::vector<std::string>& languages() const { return languages_; }
    // The dictionary that proofreading uses, or empty when there is none.
    const std::string& language() const { return language_; }

    // The languages of the .aff/.dic pairs in `folders`, sorted, without repeats.
    static std::vector<std::string> installedLanguages(const std::vector<std::string>& folders);
    // The dictionary to use for `requested` ("en", "en-GB", "en_GB.UTF-8") among `available`:
    // the exact one, else `preferred` when it is of the same language, else that language's own
    // region (de_DE), else en_US for English, else the first of that language. Nothing when no
    // dictionary of the language exists.
    static std::optional<std::string> resolve(const std::string& requested,
                                              const std::vector<std::string>& available,
                                              const std::string& preferred = {});

    // How long a proofreading may wait for its answer.
    static constexpr Clock::Duration limit = std::chrono::seconds(1);

private:
    struct Guarded;
    struct Job;

    std::shared_ptr<Guarded> dictionary(const std::string& language);
    std::optional<std::vector<TextSpan>> ask(const std::string& text, bool grammar);
    std::optional<std::vector<TextSpan>> scan(const std::string& text, std::stop_token stop);
    void work(std::stop_token stop);

    std::vector<std::string> languages_;
    Loader loader_;
    std::string language_;
    std::shared_ptr<Clock> clock_;
    std::shared_ptr<LinkGrammarChecking> grammar_;

    std::mutex dictionariesMutex_;
    std::map<std::string, std::shared_ptr<Guarded>> dictionaries_;

    std::mutex running_;  // one proofreading at a time

    std::mutex queueMutex_;
    std::condition_variable_any queueChanged_;
    std::deque<std::shared_ptr<Job>> queue_;
    std::jthread worker_;  // started on the first proofreading; owned and joined here
    std::jthread grammarLoad_;  // loads the grammar dictionary ahead of the first check
};

}  // namespace moxel

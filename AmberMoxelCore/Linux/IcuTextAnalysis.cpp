/*
 * Cuts UTF-8 text into words and sentences with ICU, estimates its language, and gives words and
 * separators a lexical class. Most paths start in wordTokens(), whose ranges feed recognise(); its
 * answer picks the sentence locale in enumerate() and decides whether the English lexicon and
 * suffix rules apply in lexicalClass() and taggedWords(). Ranges are byte offsets into the
 * caller's text, and snapToCharacters() widens the word and sentence lists to whole characters
 * before they are used. The state kept between calls is a mutex-guarded table of prototype
 * iterators and some constant word and character tables.
 */
#include "Linux/IcuTextAnalysis.h"

#include <unicode/brkiter.h>
#include <unicode/locid.h>
#include <unicode/uchar.h>
#include <unicode/uscript.h>
#include <unicode/utext.h>

#include <algorithm>
#include <cctype>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <unordered_set>

#include "Linux/TextDataDetector.h"
#include "Platform/LanguageGuess.h"
#include "Platform/Graphemes.h"

namespace moxel {

namespace {

namespace ch = graphemes;

// ---------------------------------------------------------------------------------------------
// Break iterators: one prototype per kind and locale, cloned for each text.

enum class BreakKind { word, sentence };

// The caller owns the returned clone, since a break iterator carries its own text and position and
// two users of one would disturb each other. The prototypes stay in the table for the life of the
// program and never get a text. The lock is held through the clone, so the table and its entries
// are touched by one thread at a time. Null means that ICU could not make the iterator.
std::unique_ptr<icu::BreakIterator> makeIterator(BreakKind kind, const std::string& locale) {
    static std::mutex mutex;
    static std::map<std::pair<BreakKind, std::string>, std::unique_ptr<icu::BreakIterator>> prototypes;
    std::lock_guard lock(mutex);
    auto& prototype = prototypes[{kind, locale}];
    if (!prototype) {
        UErrorCode status = U_ZERO_ERROR;
        const icu::Locale where(locale.c_str());
        prototype.reset(kind == BreakKind::word ? icu::BreakIterator::createWordInstance(where, status)
                                                : icu::BreakIterator::createSentenceInstance(where, status));
        // A failed creation leaves a null entry in the table, so the next call for the same kind
        // and locale tries again.
        if (U_FAILURE(status)) prototype.reset();
        if (!prototype) return nullptr;
    }
    return std::unique_ptr<icu::BreakIterator>(prototype->clone());
}

// A break iterator over one UTF-8 text; positions are byte offsets.
class Segments {
public:
    // ICU reads the bytes in place through the UText, so the text must outlive this object. If
    // making the iterator, opening the text or attaching it fails, get() returns null, and callers
    // must test for that before they iterate.
    Segments(BreakKind kind, const std::string& locale, std::string_view text)
        : iterator_(makeIterator(kind, locale)) {
        UErrorCode status = U_ZERO_ERROR;
        utext_openUTF8(&ut_, text.data(), static_cast<int64_t>(text.size()), &status);
        if (iterator_ && U_SUCCESS(status)) iterator_->setText(&ut_, status);
        if (U_FAILURE(status)) iterator_.reset();
    }
    // Closing is valid even when the open failed, because ut_ starts out as UTEXT_INITIALIZER.
    ~Segments() { utext_close(&ut_); }
    Segments(const Segments&) = delete;
    Segments& operator=(const Segments&) = delete;

    icu::BreakIterator* get() const { return iterator_.get(); }

private:
    UText ut_ = UTEXT_INITIALIZER;
    std::unique_ptr<icu::BreakIterator> iterator_;
};

// ICU gives a segment's status as a range of values per kind. Those below UBRK_WORD_NONE_LIMIT
// mark spaces and punctuation; numbers, letters, kana and ideographs lie above it.
bool isWordStatus(int32_t status) { return status >= UBRK_WORD_NONE_LIMIT; }
bool isNumberStatus(int32_t status) {
    return status >= UBRK_WORD_NUMBER && status < UBRK_WORD_NUMBER_LIMIT;
}

// The status travels with the range because englishClass() and taggedWords() need it later to tell
// numbers from other words, when the iterator is gone.
struct WordToken {
    TextRange range;
    int32_t status;
};

// ICU's word and sentence rules may cut a character after a prepended mark; widen such
// ranges to whole characters, merging any that then meet.
template <typename Item, typename RangeOf>
void snapToCharacters(std::string_view text, std::vector<Item>& items, RangeOf rangeOf) {
    if (items.empty()) return;
    // One flag for each byte offset, the end of the text included, so that an item's edges can be
    // tested without searching the text again.
    std::vector<uint8_t> start(text.size() + 1, 0);
    ch::eachBoundary(text, [&](std::size_t offset) { start[offset] = 1; });
    std::vector<Item> out;
    out.reserve(items.size());
    for (Item& item : items) {
        // The start moves back and the end moves on until each lies on a character boundary or an
        // end of the text. With a character over bytes 2 to 4, the ranges 0–3 and 3–6 become 0–4
        // and 2–6.
        TextRange& range = rangeOf(item);
        while (range.start > 0 && !start[range.start]) --range.start;
        while (range.end < text.size() && !start[range.end]) ++range.end;
        // Items must come in text order, as only the last one kept is compared. In the example
        // above 2 is less than 4, so the two become one range, 0–6. The merged item keeps the
        // first one's other fields, such as a word's status. Ranges that merely touch stay apart.
        if (!out.empty() && range.start < rangeOf(out.back()).end) {
            rangeOf(out.back()).end = std::max(rangeOf(out.back()).end, range.end);
            continue;
        }
        out.push_back(item);
    }
    items.swap(out);
}

// The locale is fixed here because the words are themselves input to the language recogniser, so
// no language is known yet. "Pay 5 now" gives the ranges 0–3, 4–5 and 6–9; the two spaces have a
// non-word status and are dropped. Empty text or a missing iterator gives an empty list.
std::vector<WordToken> wordTokens(std::string_view text) {
    std::vector<WordToken> tokens;
    if (text.empty()) return tokens;
    Segments segments(BreakKind::word, "", text);
    icu::BreakIterator* it = segments.get();
    if (!it) return tokens;
    int32_t start = it->first();
    for (int32_t end = it->next(); end != icu::BreakIterator::DONE; start = end, end = it->next()) {
        const int32_t status = it->getRuleStatus();
        if (isWordStatus(status))
            tokens.push_back({{static_cast<std::size_t>(start), static_cast<std::size_t>(end)}, status});
    }
    snapToCharacters(text, tokens, [](WordToken& token) -> TextRange& { return token.range; });
    return tokens;
}

// ---------------------------------------------------------------------------------------------
// Language: the script of most letters decides; Latin text goes to the seven-language guess.

bool holdsAny(std::string_view text, std::initializer_list<UChar32> scalars) {
    for (std::size_t i = 0; i < text.size();) {
        const UChar32 c = ch::scalarAt(text, i);
        for (UChar32 s : scalars) {
            if (c == s) return true;
        }
        // U8_LENGTH is 0 for a negative value, which would hold the loop in place for ever. U+FFFD
        // stands in for it and moves the index on by three bytes. The other scalar loops here step
        // in the same way.
        i += U8_LENGTH(c < 0 ? 0xFFFD : c);
    }
    return false;
}

std::string chineseVariant(std::string_view text) {
    // Frequent characters that differ between the two writing systems.
    static const std::unordered_set<UChar32> simplified{
        0x4EEC, 0x8FD9, 0x8BF4, 0x4E2A, 0x6765, 0x65F6, 0x4F1A, 0x56FD, 0x4E3A, 0x5BF9,
        0x8FC7, 0x8FD8, 0x4E48, 0x6CA1, 0x53D1, 0x5B66, 0x5F00, 0x89C1, 0x7ECF, 0x8BA9,
        0x8FDB, 0x73B0, 0x52A8, 0x95EE, 0x95F4, 0x60F3, 0x7ED9, 0x8BDD, 0x9898, 0x5173};
    static const std::unordered_set<UChar32> traditional{
        0x5011, 0x9019, 0x8AAA, 0x500B, 0x4F86, 0x6642, 0x6703, 0x570B, 0x70BA, 0x5C0D,
        0x904E, 0x9084, 0x9EBC, 0x6C92, 0x767C, 0x5B78, 0x958B, 0x898B, 0x7D93, 0x8B93,
        0x9032, 0x73FE, 0x52D5, 0x554F, 0x9593, 0x7D66, 0x8A71, 0x984C, 0x95DC};
    // Each occurrence counts, so a character used five times weighs five.
    int s = 0;
    int t = 0;
    for (std::size_t i = 0; i < text.size();) {
        const UChar32 c = ch::scalarAt(text, i);
        if (simplified.count(c)) ++s;
        if (traditional.count(c)) ++t;
        i += U8_LENGTH(c < 0 ? 0xFFFD : c);
    }
    // A tie goes to "zh-Hans", and so does text in which neither list has a match.
    return t > s ? "zh-Hant" : "zh-Hans";
}

// Counts letters by script, lets the candidate languages compete on those counts, and returns the
// winner with its share of the letters. The word ranges matter only to LanguageGuess, which is
// asked when Latin wins or when no letter was counted.
std::optional<LanguageLikelihood> recognise(std::string_view text,
                                            const std::vector<TextRange>& words) {
    std::unordered_map<int32_t, std::size_t> scripts;
    std::size_t letters = 0;
    for (std::size_t i = 0; i < text.size();) {
        const UChar32 c = ch::scalarAt(text, i);
        i += U8_LENGTH(c < 0 ? 0xFFFD : c);
        // ASCII is tested directly, where setting bit 0x20 folds upper case onto lower. A negative
        // scalar also takes this branch and fails the test, so it never reaches the script lookup.
        if (c < 0x80 ? !((c | 0x20) >= 'a' && (c | 0x20) <= 'z') : !ch::isLetterScalar(c)) continue;
        UErrorCode status = U_ZERO_ERROR;
        const UScriptCode script = uscript_getScript(c, &status);
        // Letters that belong to no single script say nothing about the language, so they are left
        // out of both the script count and the total.
        if (U_FAILURE(status) || script == USCRIPT_COMMON || script == USCRIPT_INHERITED) continue;
        ++scripts[script];
        ++letters;
    }
    if (letters == 0) return LanguageGuess::likeliest(text, words);

    auto count = [&](UScriptCode script) {
        auto found = scripts.find(script);
        return found == scripts.end() ? std::size_t{0} : found->second;
    };
    // Han characters occur in Chinese, Japanese and Korean text, so they can't decide alone. Kana
    // and hangul are counted first and settle which language the Han letters are credited to.
    const std::size_t kana = count(USCRIPT_HIRAGANA) + count(USCRIPT_KATAKANA);
    const std::size_t han = count(USCRIPT_HAN);
    const std::size_t hangul = count(USCRIPT_HANGUL);

    std::string best = "Latn";
    std::size_t bestCount = count(USCRIPT_LATIN);
    // A candidate must have strictly more letters than the best so far. On a tie the earlier one
    // stays, so five Latin and five Greek letters still go to the Latin guess.
    auto consider = [&](const std::string& code, std::size_t n) {
        if (n > bestCount) {
            best = code;
            bestCount = n;
        }
    };
    // Any kana claims the Han letters for Japanese: 3 kana and 5 Han count as 8. Korean gets them
    // only when there is no kana, and Chinese only when there is neither kana nor hangul.
    if (kana > 0) consider("ja", kana + han);
    if (hangul > 0) consider("ko", hangul + (kana == 0 ? han : 0));
    if (kana == 0 && hangul == 0 && han > 0) consider(chineseVariant(text), han);

    // Scripts for which one language stands. Letters of a script that has no candidate here or
    // elsewhere in this method still count in the total, and so lower the winner's share.
    static const std::vector<std::pair<UScriptCode, const char*>> singleLanguage{
        {USCRIPT_GREEK, "el"},     {USCRIPT_HEBREW, "he"},    {USCRIPT_ARMENIAN, "hy"},
        {USCRIPT_GEORGIAN, "ka"},  {USCRIPT_DEVANAGARI, "hi"}, {USCRIPT_BENGALI, "bn"},
        {USCRIPT_GURMUKHI, "pa"},  {USCRIPT_GUJARATI, "gu"},  {USCRIPT_ORIYA, "or"},
        {USCRIPT_TAMIL, "ta"},     {USCRIPT_TELUGU, "te"},    {USCRIPT_KANNADA, "kn"},
        {USCRIPT_MALAYALAM, "ml"}, {USCRIPT_SINHALA, "si"},   {USCRIPT_THAI, "th"},
        {USCRIPT_LAO, "lo"},       {USCRIPT_TIBETAN, "bo"},   {USCRIPT_MYANMAR, "my"},
        {USCRIPT_KHMER, "km"},     {USCRIPT_MONGOLIAN, "mn"}, {USCRIPT_ETHIOPIC, "am"},
    };
    for (const auto& [script, code] : singleLanguage) consider(code, count(script));

    const std::size_t cyrillic = count(USCRIPT_CYRILLIC);
    // The text is searched for telling letters only if Cyrillic would win, which spares other
    // texts the extra passes.
    if (cyrillic > bestCount) {
        // One letter from a list is enough, wherever it stands. The lists are tried in order, so
        // text with letters from both is taken as "uk", and text with none falls through to "ru".
        if (holdsAny(text, {0x0456, 0x0457, 0x0454, 0x0491, 0x0406, 0x0407, 0x0404, 0x0490}))
            consider("uk", cyrillic);
        else if (holdsAny(text, {0x0452, 0x045B, 0x045F, 0x0459, 0x045A, 0x0458}))
            consider("sr", cyrillic);
        else
            consider("ru", cyrillic);
    }
    const std::size_t arabic = count(USCRIPT_ARABIC);
    if (arabic > bestCount) {
        // The order counts here too: a letter from the first list gives "ur" even if the text also
        // holds letters from the second.
        if (holdsAny(text, {0x0679, 0x0688, 0x0691, 0x06BA, 0x06D2}))
            consider("ur", arabic);
        else if (holdsAny(text, {0x067E, 0x0686, 0x0698, 0x06AF}))
            consider("fa", arabic);
        else
            consider("ar", arabic);
    }

    // The total can't be zero here, as text without counted letters has already returned. With 8
    // letters for Japanese and 2 Latin ones the share is 8 / 10 = 0.8.
    const double share = static_cast<double>(bestCount) / static_cast<double>(letters);
    if (best == "Latn") {
        auto guess = LanguageGuess::likeliest(text, words);
        // The guess rates the language as if the text were all Latin, so it is scaled by the Latin
        // share: a likelihood of 0.8 with 30 Latin letters out of 40 becomes 0.6.
        if (guess) guess->likelihood *= share;
        return guess;
    }
    return LanguageLikelihood{LanguageCode(best), share};
}

// ---------------------------------------------------------------------------------------------
// English word classes: a lexicon of closed classes and frequent words, then suffix rules.

const std::unordered_map<std::string, LexicalClass>& englishLexicon() {
    // Built once, on first use; C++ makes the initialisation of a local static safe between
    // threads, and the map is constant afterwards.
    static const std::unordered_map<std::string, LexicalClass> lexicon = [] {
        std::unordered_map<std::string, LexicalClass> m;
        auto add = [&](LexicalClass c, std::initializer_list<const char*> words) {
            // emplace keeps an existing entry, so a word listed twice has the class that is added
            // first. "open" stands among the verbs and the adjectives and comes out as a verb.
            // Moving one add() call before another can therefore change results.
            for (const char* w : words) m.emplace(w, c);
        };
        add(LexicalClass::pronoun,
            {"i", "me", "my", "mine", "myself", "you", "your", "yours", "yourself", "yourselves",
             "he", "him", "his", "himself", "she", "her", "hers", "herself", "it", "its",
             "itself", "we", "us", "our", "ours", "ourselves", "they", "them", "their",
             "theirs", "themselves", "who", "whom", "whose", "someone", "somebody", "something",
             "anyone", "anybody", "anything", "everyone", "everybody", "everything", "nobody",
             "nothing", "i'm", "i've", "i'll", "i'd", "you're", "you've", "you'll", "you'd",
             "he's", "he'll", "he'd", "she's", "she'll", "she'd", "it's", "it'll", "we're",
             "we've", "we'll", "we'd", "they're", "they've", "they'll", "they'd", "that's",
             "there's", "who's", "what's"});
        add(LexicalClass::determiner,
            {"the", "a", "an", "this", "that", "these", "those", "every", "each", "either",
             "neither", "some", "any", "no", "another", "such", "all", "both", "much", "many",
             "several", "few", "little", "more", "most", "less", "fewer", "enough", "what",
             "whatever", "which", "whichever", "half"});
        add(LexicalClass::preposition,
            {"about", "above", "across", "after", "against", "along", "amid", "among", "around",
             "as", "at", "before", "behind", "below", "beneath", "beside", "besides", "between",
             "beyond", "by", "despite", "down", "during", "except", "for", "from", "in",
             "inside", "into", "like", "near", "of", "off", "on", "onto", "out", "outside",
             "over", "past", "per", "since", "through", "throughout", "till", "to", "toward",
             "towards", "under", "underneath", "unlike", "until", "up", "upon", "via", "with",
             "within", "without"});
        add(LexicalClass::conjunction,
            {"and", "but", "or", "nor", "so", "yet", "because", "although", "though", "while",
             "whereas", "if", "unless", "whether", "than", "once", "lest"});
        add(LexicalClass::interjection,
            {"oh", "ah", "hey", "hi", "hello", "yes", "yeah", "yep", "nope", "ok", "okay", "wow",
             "oops", "please", "thanks", "alas", "hmm", "um", "uh", "bye", "goodbye", "hooray",
             "ouch", "cheers"});
        add(LexicalClass::adverb,
            {"not", "never", "always", "often", "sometimes", "usually", "very", "really",
             "quite", "too", "also", "just", "only", "even", "still", "already", "soon", "now",
             "then", "here", "there", "today", "tomorrow", "yesterday", "tonight", "again",
             "almost", "maybe", "perhaps", "probably", "certainly", "actually", "finally",
             "however", "therefore", "instead", "rather", "well", "later", "away", "back",
             "else", "ever", "anyway", "twice", "together", "how", "why", "when", "where",
             "n't"});
        add(LexicalClass::verb,
            {"be", "am", "is", "are", "was", "were", "been", "being", "have", "has", "had",
             "having", "do", "does", "did", "done", "doing", "will", "would", "shall", "should",
             "can", "could", "may", "might", "must", "go", "goes", "went", "gone", "going",
             "get", "gets", "got", "gotten", "make", "makes", "made", "say", "says", "said",
             "see", "sees", "saw", "seen", "know", "knows", "knew", "known", "take", "takes",
             "took", "taken", "come", "comes", "came", "think", "thinks", "thought", "look",
             "want", "wants", "give", "gives", "gave", "given", "use", "find", "found", "tell",
             "told", "ask", "work", "seem", "feel", "felt", "try", "leave", "left", "call",
             "let", "put", "keep", "kept", "begin", "began", "begun", "help", "show", "hear",
             "heard", "play", "run", "ran", "move", "live", "believe", "bring", "brought",
             "happen", "write", "wrote", "written", "sit", "sat", "stand", "stood", "lose",
             "lost", "pay", "paid", "meet", "met", "include", "continue", "set", "learn",
             "change", "lead", "led", "understand", "understood", "watch", "follow", "stop",
             "create", "speak", "spoke", "spoken", "read", "spend", "spent", "grow", "grew",
             "grown", "open", "walk", "win", "won", "offer", "remember", "love", "consider",
             "appear", "buy", "bought", "wait", "serve", "die", "send", "sent", "expect",
             "build", "built", "stay", "fall", "fell", "fallen", "cut", "reach", "remain",
             "suggest", "raise", "pass", "sell", "sold", "require", "decide", "pull", "need",
             "thank", "hope", "let's", "don't", "doesn't", "didn't", "isn't", "aren't", "wasn't",
             "weren't", "won't", "wouldn't", "can't", "cannot", "couldn't", "shouldn't",
             "haven't", "hasn't", "hadn't", "mustn't", "mightn't", "needn't"});
        add(LexicalClass::number,
            {"zero", "one", "two", "three", "four", "five", "six", "seven", "eight", "nine",
             "ten", "eleven", "twelve", "thirteen", "fourteen", "fifteen", "sixteen",
             "seventeen", "eighteen", "nineteen", "twenty", "thirty", "forty", "fifty", "sixty",
             "seventy", "eighty", "ninety", "hundred", "thousand", "million", "billion"});
        add(LexicalClass::adjective,
            {"good", "new", "first", "last", "long", "great", "own", "other", "old", "right",
             "big", "high", "different", "small", "large", "next", "early", "young", "important",
             "bad", "same", "able", "best", "better", "sure", "free", "full", "special", "clear",
             "whole", "real", "hard", "easy", "happy", "possible", "late", "ready", "nice",
             "beautiful", "certain", "major", "simple", "strong", "true", "wrong", "fine",
             "glad", "sorry", "busy", "quick", "short", "low", "open", "main", "final"});
        return m;
    }();
    return lexicon;
}

// The length test must come first, because the subtraction would wrap round for a word shorter
// than the ending.
bool endsWith(const std::string& word, std::string_view ending) {
    return word.size() >= ending.size() &&
           word.compare(word.size() - ending.size(), ending.size(), ending) == 0;
}

// Whether a day number follows `end` after spaces (May 5, March 3rd).
bool dayFollows(std::string_view text, std::size_t end) {
    std::size_t i = end;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
    // At least one space or tab is required, so "May 5" matches and "May5" does not. Only ASCII
    // digits count, and a line break between the two ends the search.
    return i > end && i < text.size() && text[i] >= '0' && text[i] <= '9';
}

// The class of an English word token; `text` and `range` give the context.
std::optional<LexicalClass> englishClass(std::string_view text, TextRange range, int32_t status) {
    // Numbers in digits are known by their ICU status. Numbers in words, such as "forty", have a
    // letter status and are found in the lexicon below.
    if (isNumberStatus(status)) return LexicalClass::number;
    const std::string_view token = range.of(text);
    std::string word = ch::lowercased(token);
    // Month names that are also ordinary words name a month before a day number.
    static const std::unordered_set<std::string> months{"may", "march", "june", "august"};
    // This must precede the lexicon, which has "may" as a verb: "May 5" gives a noun, "may go" a
    // verb.
    if (months.count(word) && dayFollows(text, range.end)) return LexicalClass::noun;
    // The three-byte apostrophe becomes the plain one, as the lexicon and the endings below are
    // spelled with that. Only the local copy changes, so the token's range stays right.
    for (std::size_t at = word.find("\xE2\x80\x99"); at != std::string::npos; at = word.find("\xE2\x80\x99"))
        word.replace(at, 3, "'");
    const auto& lexicon = englishLexicon();
    if (auto found = lexicon.find(word); found != lexicon.end()) return found->second;
    // Contractions that the lexicon lacks: "shan't" is a verb by its ending, and "who'd" is cut to
    // "who" and found as a pronoun. If the shortened word is unknown too, the suffix rules below
    // work on it without its ending.
    if (const std::size_t apostrophe = word.find('\''); apostrophe != std::string::npos) {
        if (endsWith(word, "n't")) return LexicalClass::verb;
        if (endsWith(word, "'s")) return LexicalClass::noun;  // a possessive
        word.resize(apostrophe);
        if (auto found = lexicon.find(word); found != lexicon.end()) return found->second;
    }
    const std::size_t n = word.size();
    // The least lengths keep short words, in which the letters are seldom a suffix, away from
    // these rules: "fly", "king" and "red" all end as nouns. The first matching rule wins, so an
    // order change can alter a word's class.
    if (n >= 5 && endsWith(word, "ly")) return LexicalClass::adverb;
    if ((n >= 5 && endsWith(word, "ing")) || (n >= 4 && endsWith(word, "ed"))) return LexicalClass::verb;
    for (std::string_view ending : {"ous", "ful", "ive", "able", "ible", "less", "ical", "ish", "ary"}) {
        // At least three letters must stand before the ending: "capable" has three before "able"
        // and is an adjective, while "table" has one and goes on to the noun default.
        if (n >= ending.size() + 3 && endsWith(word, ending)) return LexicalClass::adjective;
    }
    if (n >= 6 && (endsWith(word, "ize") || endsWith(word, "ise") || endsWith(word, "ify")))
        return LexicalClass::verb;
    return LexicalClass::noun;
}

// The class of a segment that is not a word: punctuation and spaces.
LexicalClass separatorClass(std::string_view text, TextRange range) {
    const std::string_view piece = range.of(text);
    // The whole segment is scanned: one scalar that is not white space rules out both space
    // classes, and one line break among white space makes it a paragraph break.
    bool space = true;
    bool lineBreak = false;
    for (std::size_t i = 0; i < piece.size();) {
        const UChar32 c = ch::scalarAt(piece, i);
        i += U8_LENGTH(c < 0 ? 0xFFFD : c);
        if (ch::isLineBreakScalar(c)) lineBreak = true;
        if (!ch::isWhiteSpaceScalar(c)) space = false;
    }
    if (space) return lineBreak ? LexicalClass::paragraphBreak : LexicalClass::otherWhitespace;

    // From here the segment's first scalar decides. These cases must come before the general
    // categories, which would put "." and the straight double quote under other punctuation and a
    // hyphen under dashes.
    const UChar32 c = ch::scalarAt(text, range.start);
    switch (c) {
        case '.': case '!': case '?': case 0x2026: case 0x203C: case 0x3002: case 0xFF01: case 0xFF1F:
            return LexicalClass::sentenceTerminator;
        case '"': case '\'': {
            const UChar32 before = ch::scalarBefore(text, range.start);
            // A straight quote looks the same on both sides, so the scalar before it decides. At
            // the start of the text, after white space or after an opening bracket it opens; after
            // a letter or a full stop it closes.
            const bool opening = before < 0 || ch::isWhiteSpaceScalar(before) ||
                                 u_charType(before) == U_START_PUNCTUATION;
            return opening ? LexicalClass::openQuote : LexicalClass::closeQuote;
        }
        case '-': case 0x2010: case 0x2011: {
            const UChar32 before = ch::scalarBefore(text, range.start);
            const UChar32 after = ch::scalarAt(text, range.end);
            // "well-known" has a letter on each side, so its hyphen joins words; in "one - two"
            // the neighbours are spaces and it is a dash.
            if (ch::isLetterScalar(before) && ch::isLetterScalar(after)) return LexicalClass::wordJoiner;
            return LexicalClass::dash;
        }
        default:
            break;
    }
    // Unicode's general category settles the rest. Typographic quotes are told apart here without
    // looking at their neighbours.
    switch (u_charType(c)) {
        case U_INITIAL_PUNCTUATION: return LexicalClass::openQuote;
        case U_FINAL_PUNCTUATION: return LexicalClass::closeQuote;
        case U_START_PUNCTUATION: return LexicalClass::openParenthesis;
        case U_END_PUNCTUATION: return LexicalClass::closeParenthesis;
        case U_DASH_PUNCTUATION: return LexicalClass::dash;
        case U_OTHER_PUNCTUATION:
        case U_CONNECTOR_PUNCTUATION:
        case U_MATH_SYMBOL:
        case U_CURRENCY_SYMBOL:
        case U_MODIFIER_SYMBOL:
            return LexicalClass::otherPunctuation;
        default:
            return LexicalClass::otherWord;
    }
}

// Whether a sentence ends with a title and its full stop (and spaces, but no line break).
bool endsWithTitle(std::string_view sentence) {
    static const std::unordered_set<std::string> titles{"mr", "mrs", "ms", "mx", "dr", "prof",
                                                        "rev", "sr", "jr", "st", "vs"};
    std::size_t end = sentence.size();
    while (end > 0 && (sentence[end - 1] == ' ' || sentence[end - 1] == '\t')) --end;
    if (end == 0 || sentence[end - 1] != '.') return false;
    std::size_t start = end - 1;
    while (start > 0 && std::isalpha(static_cast<unsigned char>(sentence[start - 1]))) --start;
    if (start == end - 1) return false;
    // The backward scan goes byte by byte and may stop inside a word at a non-ASCII letter.
    // Without this test the "st" at the end of such a word would pass for a title.
    if (start > 0 && ch::isLetterScalar(ch::scalarBefore(sentence, start))) return false;
    return titles.count(ch::lowercased(sentence.substr(start, end - 1 - start))) > 0;
}

std::vector<TextRange> rangesOf(const std::vector<WordToken>& tokens) {
    std::vector<TextRange> ranges;
    ranges.reserve(tokens.size());
    for (const WordToken& token : tokens) ranges.push_back(token.range);
    return ranges;
}

bool isEnglish(std::string_view text, const std::vector<TextRange>& words) {
    const auto language = recognise(text, words);
    return language && language->language == LanguageCode::english;
}

}  // namespace

std::optional<LanguageCode> IcuTextAnalysis::dominantLanguage(std::string_view text) const {
    if (auto likeliest = likeliestLanguage(text)) return likeliest->language;
    return std::nullopt;
}

// The likelihood is a share of the letters, not of the bytes, so digits, spaces and punctuation
// don't lower it.
std::optional<LanguageLikelihood> IcuTextAnalysis::likeliestLanguage(std::string_view text) const {
    if (text.empty()) return std::nullopt;
    return recognise(text, rangesOf(wordTokens(text)));
}

// All ranges are worked out before the first call of body, so stopping early by returning false
// saves only the remaining calls. Empty text makes no call.
void IcuTextAnalysis::enumerate(TextUnit unit, std::string_view text, const Body& body) const {
    if (text.empty()) return;
    if (unit == TextUnit::word) {
        for (const WordToken& token : wordTokens(text)) {
            if (!body(token.range)) return;
        }
        return;
    }
    // Sentences with the abbreviation list of the text's language where ICU has one.
    // The language of the opening stretch is enough to choose the abbreviation list.
    std::size_t sampleEnd = std::min<std::size_t>(text.size(), 4096);
    while (sampleEnd < text.size() && (static_cast<unsigned char>(text[sampleEnd]) & 0xC0) == 0x80) ++sampleEnd;
    // Stays empty when no language is found, which leaves "@ss=standard" alone; English text gives
    // "en@ss=standard". The keyword asks ICU for its standard list of abbreviations that end no
    // sentence.
    std::string locale;
    if (auto language = dominantLanguage(text.substr(0, sampleEnd))) locale = language->rawValue;
    locale += "@ss=standard";
    std::vector<TextRange> sentences;
    {
        Segments segments(BreakKind::sentence, locale, text);
        icu::BreakIterator* it = segments.get();
        // Without an iterator the whole text counts as one sentence, so the caller still gets all
        // of it. Words differ: there a missing iterator yields no calls.
        if (!it) {
            sentences.push_back({0, text.size()});
        } else {
            int32_t start = it->first();
            for (int32_t end = it->next(); end != icu::BreakIterator::DONE; start = end, end = it->next()) {
                if (end <= start) continue;
                // If ICU cuts "Dr. Smith left. " after "Dr. ", the ranges 0–4 and 4–16 are joined
                // to 0–16. The test looks at the sentence as joined so far, so a chain such as
                // "Prof. Dr. Smith" is joined too.
                const TextRange range{static_cast<std::size_t>(start), static_cast<std::size_t>(end)};
                // A title before a full stop (Dr. Smith) never ends a sentence.
                if (!sentences.empty() && endsWithTitle(sentences.back().of(text)))
                    sentences.back().end = range.end;
                else
                    sentences.push_back(range);
            }
        }
    }
    snapToCharacters(text, sentences, [](TextRange& range) -> TextRange& { return range; });
    for (const TextRange& range : sentences) {
        if (!body(range)) return;
    }
}

std::optional<LexicalClass> IcuTextAnalysis::lexicalClass(std::size_t position,
                                                          std::string_view text) const {
    if (position >= text.size()) return std::nullopt;
    Segments segments(BreakKind::word, "", text);
    icu::BreakIterator* it = segments.get();
    if (!it) return std::nullopt;
    // following() finds the first boundary after the position and previous() steps back to the
    // segment's start, so a position on a segment's first byte belongs to that segment.
    const int32_t end = it->following(static_cast<int32_t>(position));
    if (end == icu::BreakIterator::DONE) return std::nullopt;
    // The status describes the segment that ends at the current boundary, so it must be read
    // before previous() moves the iterator.
    const int32_t status = it->getRuleStatus();
    const int32_t start = it->previous();
    if (start == icu::BreakIterator::DONE) return std::nullopt;
    const TextRange range{static_cast<std::size_t>(start), static_cast<std::size_t>(end)};
    if (!isWordStatus(status)) return separatorClass(text, range);
    if (isNumberStatus(status)) return LexicalClass::number;
    // The language is judged from the whole text, on each call that meets a word. Separators and
    // numbers have returned by now, so they get a class in any language, while other words get one
    // only in English text.
    if (!isEnglish(text, rangesOf(wordTokens(text)))) return std::nullopt;
    return englishClass(text, range, status);
}

std::vector<TaggedWord> IcuTextAnalysis::taggedWords(std::string_view text) const {
    std::vector<TaggedWord> result;
    const std::vector<WordToken> tokens = wordTokens(text);
    if (tokens.empty()) return result;
    // The language is found once for all the words, which makes this cheaper than asking
    // lexicalClass() for each. In other languages words are still returned, but only numbers carry
    // a class.
    const bool english = isEnglish(text, rangesOf(tokens));
    result.reserve(tokens.size());
    for (const WordToken& token : tokens) {
        std::optional<LexicalClass> lexical;
        if (isNumberStatus(token.status))
            lexical = LexicalClass::number;
        else if (english)
            lexical = englishClass(text, token.range, token.status);
        result.push_back({token.range, lexical});
    }
    return result;
}

std::vector<DetectedDataMatch> IcuTextAnalysis::detectedData(std::string_view text) const {
    return TextDataDetector::find(text);
}

}  // namespace moxel

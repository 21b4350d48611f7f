/*
 * Finds agreement slips by trial: a sentence is parsed, and where words stay unlinked, one of them
 * or a neighbour is swapped for another form from a small table. A swap that leaves fewer words
 * unlinked becomes a finding, with that form as its guess. check() cuts the text into sentences
 * and lines, sentence() runs the trials and keeps their results, and Parser wraps the library. The
 * dictionary is loaded on first use, and lock_ guards loading, parsing and the kept results. The
 * parser counts in bytes and findings in UTF-16 units, so offsets are converted on the way out.
 */
#include "Linux/LinkGrammarChecking.h"

#include <link-grammar/link-includes.h>
#include <unicode/brkiter.h>
#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <cctype>

#include "Platform/Log.h"

namespace moxel {

namespace {

// The parser's notices (its locale, its dictionary) are not the user's business.
void quietLinkGrammar(lg_errinfo*, void*) {}

std::string utf8Of(const icu::UnicodeString& text) {
    std::string out;
    text.toUTF8String(out);
    return out;
}

// UTF-16 units in the first `bytes` bytes of `text`.
int64_t unitsBefore(const std::string& text, std::size_t bytes) {
    // In "é is" the second word starts at byte 3 but at unit 2. The clamp keeps an offset past the
    // end from reading outside the string.
    bytes = std::min(bytes, text.size());
    return icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), int32_t(bytes))).length();
}

std::string lowered(std::string word) {
    // The cast matters: a byte of a multi-byte character can be a negative char, which tolower
    // must not be given.
    for (char& c : word) c = char(std::tolower(static_cast<unsigned char>(c)));
    return word;
}

// `form` written like `word`: a capital first letter stays.
std::string likeWord(const std::string& word, std::string form) {
    // "Is" with the form "are" gives "Are"; "IS" gives "Are" too, since only the first letter is
    // looked at.
    if (!word.empty() && std::isupper(static_cast<unsigned char>(word[0])) && !form.empty())
        form[0] = char(std::toupper(static_cast<unsigned char>(form[0])));
    return form;
}

// The words of `text` between spaces. The parser splits at every space and often within a word
// too ("don't", "rest."), so it counts at least as many.
std::size_t linkGrammarWords(const std::string& text) {
    std::size_t words = 0;
    bool inWord = false;
    for (char c : text) {
        const bool space = std::isspace(static_cast<unsigned char>(c));
        if (!space && !inWord) ++words;
        inWord = !space;
    }
    return words;
}

}  // namespace

// Owns the dictionary and one set of options. parse() changes those options on each call, so two
// parses must not overlap; sentence() calls it under the lock.
struct LinkGrammarChecking::Parser {
    Dictionary dictionary = nullptr;
    Parse_Options options = nullptr;

    // Either handle may still be null: when the dictionary fails to load, the options are never
    // made.
    ~Parser() {
        if (options) parse_options_delete(options);
        if (dictionary) dictionary_delete(dictionary);
    }

    struct Word {
        std::size_t start = 0;  // bytes in the sentence
        std::size_t end = 0;
        bool linked = true;
        bool wall = false;
    };
    struct Parse {
        bool parsed = false;  // false: too long, out of time or no linkage at all
        int nulls = 0;
        std::vector<Word> words;
    };

    // The parse with the fewest unlinked words, at most `maxNulls` of them.
    Parse parse(const std::string& text, int maxWords, int maxNulls) {
        Parse out;
        Sentence sentence = sentence_create(text.c_str(), dictionary);
        if (!sentence) return out;
        // Frees the sentence on every return below. The linkage is deleted by hand before that,
        // while its sentence still exists.
        struct Deleting {
            Sentence s;
            ~Deleting() { sentence_delete(s); }
        } deleting{sentence};
        if (sentence_split(sentence, options) < 0) return out;
        const int length = sentence_length(sentence);
        // The parser's count includes a wall at each end, so a sentence of five tokens has length
        // 7. A length of 2 or less holds no words.
        if (length - 2 > maxWords || length <= 2) return out;
        // First only a complete parse is accepted. Unlinked words are allowed in a second pass,
        // run only when the first found nothing, the caller permits them and time is left.
        parse_options_set_min_null_count(options, 0);
        parse_options_set_max_null_count(options, 0);
        int found = sentence_parse(sentence, options);
        if (found == 0 && maxNulls > 0 && !parse_options_timer_expired(options)) {
            parse_options_set_min_null_count(options, 1);
            parse_options_set_max_null_count(options, std::min(maxNulls, length));
            found = sentence_parse(sentence, options);
        }
        // A parse cut short by time or memory may still have linkages, but its null count can't be
        // relied on, so it counts as not parsed.
        if (found <= 0 || parse_options_timer_expired(options) || parse_options_resources_exhausted(options))
            return out;
        Linkage linkage = linkage_create(0, sentence, options);
        if (!linkage) return out;
        out.parsed = true;
        out.nulls = sentence_null_count(sentence);
        const int words = linkage_get_num_words(linkage);
        for (int w = 0; w < words; ++w) {
            Word word;
            const char* shown = linkage_get_word(linkage, w);
            word.start = linkage_get_word_byte_start(linkage, w);
            word.end = linkage_get_word_byte_end(linkage, w);
            // A wall covers no bytes of the text, so there is nothing in it to replace.
            word.wall = word.end <= word.start;
            // The library shows a word it left without links in square brackets.
            word.linked = !(shown && shown[0] == '[');
            out.words.push_back(word);
        }
        linkage_delete(linkage);
        return out;
    }
};

LinkGrammarChecking::LinkGrammarChecking() : LinkGrammarChecking(Options{}) {}

LinkGrammarChecking::LinkGrammarChecking(Options options) : options_(std::move(options)) {}

LinkGrammarChecking::~LinkGrammarChecking() = default;

// Looks up a lower-case word. The order matters, as the first form that helps is taken: for "is",
// "are" is tried before "am". Both results are static, so the reference stays valid.
const std::vector<std::string>& LinkGrammarChecking::otherForms(const std::string& word) {
    static const std::map<std::string, std::vector<std::string>> forms = {
        {"has", {"have"}},       {"have", {"has"}},         {"is", {"are", "am"}},      {"are", {"is", "am"}},
        {"am", {"is", "are"}},   {"was", {"were"}},         {"were", {"was"}},          {"does", {"do"}},
        {"do", {"does"}},        {"doesn't", {"don't"}},    {"don't", {"doesn't"}},     {"isn't", {"aren't"}},
        {"aren't", {"isn't"}},   {"wasn't", {"weren't"}},   {"weren't", {"wasn't"}},    {"hasn't", {"haven't"}},
        {"haven't", {"hasn't"}}, {"a", {"an"}},             {"an", {"a"}},
    };
    static const std::vector<std::string> none;
    auto found = forms.find(word);
    return found == forms.end() ? none : found->second;
}

bool LinkGrammarChecking::available() {
    std::lock_guard guard(lock_);
    // Loading is tried once per object, whatever the outcome: a missing dictionary is logged once
    // and not looked for again.
    if (!tried_) {
        tried_ = true;
        lg_error_set_handler(quietLinkGrammar, nullptr);
        auto parser = std::make_unique<Parser>();
        parser->dictionary = dictionary_create_lang(options_.language.c_str());
        if (parser->dictionary) {
            parser->options = parse_options_create();
            parse_options_set_verbosity(parser->options, 0);
            parse_options_set_spell_guess(parser->options, 0);
            parse_options_set_islands_ok(parser->options, false);
            parse_options_set_max_parse_time(parser->options, std::max(1, options_.parseSeconds));
            parse_options_set_linkage_limit(parser->options, 50);
            parser_ = std::move(parser);
        } else {
            Log::info("SPELLING", "The link-grammar dictionary for " + options_.language +
                                      " is not installed; grammar is not checked.");
        }
    }
    return parser_ != nullptr;
}

std::vector<TextSpan> LinkGrammarChecking::check(const std::string& text, std::stop_token stop) {
    std::vector<TextSpan> out;
    // available() takes lock_ itself, so it has to finish before the guard below is made.
    if (text.empty() || !available()) return out;
    std::lock_guard guard(lock_);
    lg_error_set_handler(quietLinkGrammar, nullptr);
    icu::UnicodeString units = icu::UnicodeString::fromUTF8(text);
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::BreakIterator> sentences(
        icu::BreakIterator::createSentenceInstance(icu::Locale::getEnglish(), status));
    if (U_FAILURE(status) || !sentences) return out;
    sentences->setText(units);
    int32_t start = sentences->first();
    for (int32_t end = sentences->next(); end != icu::BreakIterator::DONE; start = end, end = sentences->next()) {
        // A stopped check returns nothing rather than the findings so far.
        if (stop.stop_requested()) return {};
        // Each line of the piece on its own: a sentence does not run across a line break.
        int32_t lineStart = start;
        while (lineStart < end) {
            int32_t lineEnd = lineStart;
            while (lineEnd < end && units[lineEnd] != u'\n' && units[lineEnd] != u'\r') ++lineEnd;
            std::string piece = utf8Of(units.tempSubString(lineStart, lineEnd - lineStart));
            // Trailing spaces do not make another sentence for the cache.
            std::size_t trimmed = piece.find_last_not_of(" \t");
            if (trimmed != std::string::npos) {
                // Only the end is cut. Leading spaces stay, so offsets in the piece still count
                // from lineStart.
                piece.resize(trimmed + 1);
                for (TextSpan span : sentence(piece, stop)) {
                    span.start += lineStart;
                    span.end += lineStart;
                    out.push_back(std::move(span));
                }
            }
            lineStart = lineEnd + 1;
        }
    }
    if (stop.stop_requested()) return {};
    // Within a sentence a word's left neighbour is tried last, so findings can come out of text
    // order.
    std::stable_sort(out.begin(), out.end(), [](const TextSpan& a, const TextSpan& b) { return a.start < b.start; });
    return out;
}

// The findings of one sentence, offsets from its start. Runs under the lock.
std::vector<TextSpan> LinkGrammarChecking::sentence(const std::string& text, std::stop_token stop) {
    // Past the bound before the parser sees it (the parser counts again after splitting).
    if (text.size() > options_.maxBytes || linkGrammarWords(text) > std::size_t(std::max(0, options_.maxWords)))
        return {};
    // Empty results are kept as well, so a sentence without findings isn't parsed again.
    if (auto found = kept_.find(text); found != kept_.end()) return found->second;
    std::vector<TextSpan> out;
    Parser::Parse first = parser_->parse(text, options_.maxWords, options_.maxWords);
    if (stop.stop_requested()) return out;
    if (first.parsed && first.nulls > 0) {
        // At most this many other forms are parsed for one sentence.
        int budget = 8;
        std::vector<std::size_t> marked;
        for (std::size_t i = 0; i < first.words.size() && budget > 0; ++i) {
            if (first.words[i].linked || first.words[i].wall) continue;
            bool done = false;
            // The unlinked word may be right and its neighbour wrong, so the word itself, the next
            // and the previous are tried in turn. For i = 0, i - 1 wraps to a huge index, which
            // the size test below skips.
            for (std::size_t j : {i, i + 1, i - 1}) {
                if (done || j >= first.words.size() || first.words[j].wall) continue;
                // A neighbour already reported explains this unlinked word too; without this, one
                // word could be reported twice.
                if (std::find(marked.begin(), marked.end(), j) != marked.end()) {
                    done = true;
                    continue;
                }
                const Parser::Word& word = first.words[j];
                const std::string written = text.substr(word.start, word.end - word.start);
                for (const std::string& form : otherForms(lowered(written))) {
                    // The budget is shared by the whole sentence: eight forms are parsed and the
                    // ninth ends the loop.
                    if (budget-- <= 0 || stop.stop_requested()) break;
                    const std::string better = likeWord(written, form);
                    std::string other = text;
                    other.replace(word.start, word.end - word.start, better);
                    // Only a real improvement is asked for: if the sentence had one unlinked word,
                    // the limit is 0 and the new form must parse completely.
                    Parser::Parse again = parser_->parse(other, options_.maxWords, first.nulls - 1);
                    if (!again.parsed || again.nulls >= first.nulls) continue;
                    TextSpan span;
                    span.text = written;
                    span.start = unitsBefore(text, word.start);
                    span.end = unitsBefore(text, word.end);
                    span.kind = "grammar";
                    span.message = "\u2018" + written + "\u2019 doesn\u2019t agree with the words around it.";
                    span.guesses = {better};
                    out.push_back(std::move(span));
                    marked.push_back(j);
                    done = true;
                    break;
                }
            }
        }
    }
    // Findings of a stopped run may be incomplete, so they are returned without being kept.
    if (stop.stop_requested()) return out;
    // A full cache is emptied as a whole, which bounds its size without tracking which entries are
    // old.
    if (kept_.size() >= options_.kept) kept_.clear();
    kept_[text] = out;
    return out;
}

}  // namespace moxel

#pragma once
// Grammar findings for English text on link-grammar (Debian's English dictionary in
// /usr/share/link-grammar/en). Each sentence is parsed; where no parse links every word, the words
// left unlinked, and their neighbours, are tried in a more fitting form (has → have, was → were,
// a → an, …); a word whose other form lets the sentence link better is a grammar finding with that
// form as its fix. An unlinked word without such a form is not reported: the parser leaves many
// sound phrases ("Thanks for the update.") unlinked.
//
// Checking blocks while it parses: call it off the main thread. Sentences of more than
// `maxWords` words or `maxBytes` bytes are not checked, and never reach the parser: its tokenizer
// corrupts the heap on a sentence of some 16,500 words (a long paste without a full stop). Each
// parse stops after `parseSeconds`, and the findings of the sentences met last are kept, so a
// text checked again costs nothing.
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

#include "Platform/TextSpan.h"

namespace moxel {

class LinkGrammarChecking {
public:
    struct Options {
        std::string language = "en";
        int maxWords = 40;
        std::size_t maxBytes = 1000;  // forty long words
        int parseSeconds = 1;
        std::size_t kept = 256;  // sentences whose findings are kept
    };

    LinkGrammarChecking();
    explicit LinkGrammarChecking(Options options);
    ~LinkGrammarChecking();
    LinkGrammarChecking(const LinkGrammarChecking&) = delete;
    LinkGrammarChecking& operator=(const LinkGrammarChecking&) = delete;

    // The grammar findings of `text`, sorted by start, offsets in UTF-16 units: spans of kind
    // "grammar" whose first guess is the better form. Empty when the dictionary cannot be loaded,
    // for a sound text, and for what `stop` cut short.
    std::vector<TextSpan> check(const std::string& text, std::stop_token stop = {});

    // The dictionary loads (loading it on the first call).
    bool available();

    // The forms tried in place of `word` (lower case), in order; empty for most words.
    static const std::vector<std::string>& otherForms(const std::string& word);

private:
    struct Parser;
    std::vector<TextSpan> sentence(const std::string& text, std::stop_token stop);

    Options options_;
    std::mutex lock_;  // one check at a time; guards everything below
    std::unique_ptr<Parser> parser_;
    bool tried_ = false;
    std::map<std::string, std::vector<TextSpan>> kept_;
};

}  // namespace moxel

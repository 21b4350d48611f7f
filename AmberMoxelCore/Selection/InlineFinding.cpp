/*
 * Turns analysed text into InlineFinding marks. Two detectors work on words supplied by the
 * platform's text analysis, and two functions translate the spans reported by the desktop checker.
 * All four build their results through make, which enforces the limits on fixes and on automatic
 * application. The detectors convert word ranges to UTF-16 offsets first, while the checker's
 * offsets are copied as they come. No state survives a call.
 */
#include "Selection/InlineFinding.h"

#include <set>
#include <unordered_map>

#include "Platform/Graphemes.h"
#include "Platform/Platform.h"
#include "Platform/SpellChecking.h"
#include "Platform/TextAnalysis.h"

namespace moxel {

InlineFinding InlineFinding::make(Kind kind, int64_t lower, int64_t upper, std::string message,
                                  std::vector<std::string> fixes, std::optional<std::string> actionID, bool apply,
                                  bool shown, std::optional<std::string> source) {
    if (fixes.size() > fixLimit) fixes.resize(fixLimit);
    InlineFinding finding;
    finding.kind = kind;
    finding.lower = lower;
    finding.upper = upper;
    finding.message = std::move(message);
    // The list is already cut to its limit here and must still be read before the move below,
    // because a moved-from vector would make every finding look as if it had no fix.
    finding.apply = apply && !fixes.empty();
    finding.fixes = std::move(fixes);
    finding.actionID = std::move(actionID);
    finding.shown = shown;
    finding.source = std::move(source);
    return finding;
}

// Built from kind and range only, so two findings of one kind over the same range share an id even
// when their messages or fixes differ.
std::string InlineFinding::id() const {
    return rawValue(kind) + ":" + std::to_string(lower) + ":" + std::to_string(upper);
}

std::optional<std::string> InlineFinding::replacement() const {
    if (fixes.empty()) return std::nullopt;
    return fixes.front();
}

// Shifts both ends by the same amount, so the length is kept; a finding at 12 to 17 moved by 100
// covers 112 to 117. The original is left as it was.
InlineFinding InlineFinding::moved(int64_t offset) const {
    return make(kind, lower + offset, upper + offset, message, fixes, actionID, apply, shown, source);
}

std::string InlineFinding::rawValue(Kind kind) {
    switch (kind) {
    case Kind::spelling:
        return "spelling";
    case Kind::grammar:
        return "grammar";
    case Kind::punctuation:
        return "punctuation";
    case Kind::repetition:
        return "repetition";
    case Kind::passiveVoice:
        return "passiveVoice";
    case Kind::cliche:
        return "cliche";
    case Kind::inclusive:
        return "inclusive";
    case Kind::custom:
        return "custom";
    }
    // Reached only by a value outside the enumerators, which is then treated as custom.
    return "custom";
}

// Searches by comparing with rawValue, so the two directions cannot disagree. The match is exact
// and case-sensitive, and unknown text gives nothing. A new Kind has to be added to this list too,
// or its raw value will not be recognised.
std::optional<InlineFinding::Kind> InlineFinding::kindOf(std::string_view raw) {
    for (Kind k : {Kind::spelling, Kind::grammar, Kind::punctuation, Kind::repetition, Kind::passiveVoice,
                   Kind::cliche, Kind::inclusive, Kind::custom}) {
        if (rawValue(k) == raw) return k;
    }
    return std::nullopt;
}

std::string InlineFinding::label(Kind kind) {
    switch (kind) {
    case Kind::spelling:
        return "Spelling";
    case Kind::grammar:
        return "Grammar";
    case Kind::punctuation:
        return "Punctuation";
    case Kind::repetition:
        return "Repetition";
    case Kind::passiveVoice:
        return "Passive voice";
    case Kind::cliche:
        return "Clich\u00e9";
    case Kind::inclusive:
        return "Inclusive language";
    case Kind::custom:
        return "Extension";
    }
    return "Extension";
}

// One pass over the words, remembering for each lower-cased word the number of its latest
// occurrence. Returning true from the callback moves on to the next word.
std::vector<InlineFinding> RepetitionDetector::findings(std::string_view text) const {
    static const std::set<std::string> ignore = {"the", "a",  "an",  "and", "or",   "but",  "of",   "to",
                                                 "in",  "on", "for", "with", "as",  "at",   "by",   "is",
                                                 "are", "was", "were", "be",  "it", "this", "that", "i",
                                                 "you", "we", "they", "he",  "she"};
    std::vector<InlineFinding> found;
    std::unordered_map<std::string, int64_t> latest;
    int64_t number = 0;
    Platform::text()->enumerate(TextUnit::word, text, [&](TextRange range) {
        std::string_view token = range.of(text);
        std::string lower = graphemes::lowercased(token);
        if (graphemes::count(lower) <= 3 || ignore.count(lower)) return true;
        bool letters = true;
        // Returning the test result ends the walk at the first character that is not a letter, so
        // a token such as "abc123" is skipped as a whole.
        graphemes::forEach(lower, [&](std::size_t start, std::size_t end) {
            letters = graphemes::isLetter(std::string_view(lower).substr(start, end - start));
            return letters;
        });
        if (!letters) return true;
        // Only words that passed the filters get a number, so short and ignored words do not add
        // to the distance. In "garden by the old garden" the two uses are numbered 0 and 1.
        int64_t i = number++;
        auto previous = latest.find(lower);
        // A difference of 6 is still reported and a difference of 7 is not.
        if (previous != latest.end() && i - previous->second < 7) {
            UTF16Range units = utf16Range(text, range);
            found.push_back(InlineFinding::make(InlineFinding::Kind::repetition, units.location, units.end(),
                                                "\u2018" + std::string(token) + "\u2019 repeats nearby.", {},
                                                std::nullopt, false, true, std::nullopt));
        }
        // Updated whether or not a finding was made, so each use is compared with the nearest
        // earlier one. Three close uses give two findings, on the second and the third.
        latest[lower] = i;
        return true;
    });
    return found;
}

// Looks only at neighbouring pairs, so "was written" is reported but "was quickly written" is not.
// The mark runs from the start of the first word to the end of the second.
std::vector<InlineFinding> PassiveVoiceDetector::findings(std::string_view text) const {
    static const std::set<std::string> being = {"is", "are", "was", "were", "be", "been", "being", "get", "got"};
    static const std::set<std::string> participles = {"written", "made", "done", "seen", "taken", "given", "known", "held",
                                                      "sent",    "built", "found", "kept", "told", "shown", "paid"};
    struct Word {
        std::string lower;
        std::optional<LexicalClass> lexicalClass;
        UTF16Range range;
    };
    std::vector<Word> words;
    for (const TaggedWord& tagged : Platform::text()->taggedWords(text)) {
        words.push_back({graphemes::lowercased(tagged.range.of(text)), tagged.lexicalClass, utf16Range(text, tagged.range)});
    }
    std::vector<InlineFinding> found;
    // The length test comes first because the subtraction would wrap around for a word shorter
    // than two bytes.
    auto endsWith = [](const std::string& word, const char* end) {
        return word.size() >= 2 && word.compare(word.size() - 2, 2, end) == 0;
    };
    for (std::size_t i = 1; i < words.size(); ++i) {
        const Word& previous = words[i - 1];
        const Word& current = words[i];
        if (!being.count(previous.lower)) continue;
        // The ending counts only when the tagger calls the word a verb, which keeps out adjectives
        // and nouns in "ed" or "en". The listed participles are accepted whatever their tag, since
        // most of them lack these endings.
        bool verb = current.lexicalClass == LexicalClass::verb && (endsWith(current.lower, "ed") || endsWith(current.lower, "en"));
        if (!verb && !participles.count(current.lower)) continue;
        found.push_back(InlineFinding::make(InlineFinding::Kind::passiveVoice, previous.range.location,
                                            current.range.end(),
                                            "Passive voice \u2014 consider an active construction.", {}, std::nullopt,
                                            false, true, std::nullopt));
    }
    return found;
}

// Without a checker, for empty text, or when the checker returns nothing, the result is an empty
// list, so a caller cannot tell these cases from text with no mistakes.
std::vector<InlineFinding> spellingFindings(const std::string& text) {
    std::vector<InlineFinding> out;
    auto checker = Platform::spelling();
    if (!checker || text.empty()) return out;
    auto spans = checker->proofread(text);
    if (!spans) return out;
    for (const auto& span : *spans) {
        if (span.kind != "spelling") continue;
        std::vector<std::string> fixes;
        if (!span.correction.empty()) fixes.push_back(span.correction);
        // The correction goes in first because replacement returns the front fix; skipping it here
        // avoids offering it twice. With correction "the" and guesses "the", "then", "ten", "tea",
        // make keeps "the", "then", "ten".
        for (const auto& guess : span.guesses)
            if (guess != span.correction) fixes.push_back(guess);
        // Only an actual correction allows applying without asking; a word with mere guesses is
        // marked but left to the writer.
        out.push_back(InlineFinding::make(InlineFinding::Kind::spelling, span.start, span.end, span.message,
                                          std::move(fixes), std::nullopt, !span.correction.empty(), true,
                                          std::nullopt));
    }
    return out;
}

std::vector<InlineFinding> grammarFindings(const std::string& text) {
    std::vector<InlineFinding> out;
    auto checker = Platform::spelling();
    if (!checker || text.empty()) return out;
    auto spans = checker->grammar(text);
    if (!spans) return out;
    for (const auto& span : *spans) {
        if (span.kind != "grammar") continue;
        out.push_back(InlineFinding::make(InlineFinding::Kind::grammar, span.start, span.end, span.message,
                                          span.guesses, std::nullopt, false, true, std::nullopt));
    }
    return out;
}

}  // namespace moxel

// Keeping only the guesses the writer's texts bear out, telling which stay uncertain, and
// finding where each came from. Word tests on lower-cased text; no model.
#include <algorithm>
#include <functional>

#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include "Extensions/IcuPattern.h"
#include "FillEngine/FillInference.h"
#include "Text/TemplateText.h"

namespace moxel {

namespace {

using Blanks = FillInference::Blanks;
using Guesses = FillInference::Guesses;

std::string lower(const std::string& text) { return templatetext::lowercased(text); }
// A plain substring test, case-sensitive and blind to word borders: "art" is found in "party", and
// an empty needle is found in every text. Callers lower-case both sides first.
bool holds(const std::string& haystack, const std::string& needle) { return haystack.find(needle) != std::string::npos; }

// UTF-8 scalars of a text.
std::vector<char32_t> scalars(std::string_view text) {
    std::vector<char32_t> out;
    icu::UnicodeString u = icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
    for (int32_t i = 0; i < u.length();) {
        UChar32 c = u.char32At(i);
        out.push_back(static_cast<char32_t>(c));
        // ICU strings are UTF-16, so a scalar outside the basic plane takes two units; stepping by
        // its own length keeps the pair from being read twice.
        i += U16_LENGTH(c);
    }
    return out;
}

// Wider than the digits 0 to 9: any scalar with a Unicode numeric type counts, such as "½" or "Ⅳ".
bool isNumberScalar(char32_t c) { return u_getIntPropertyValue(static_cast<UChar32>(c), UCHAR_NUMERIC_TYPE) != U_NT_NONE; }
bool hasNumber(const std::string& text) {
    for (char32_t c : scalars(text)) {
        if (isNumberScalar(c)) return true;
    }
    return false;
}
bool hasUpper(const std::string& text) {
    for (char32_t c : scalars(text)) {
        if (u_isUUppercase(static_cast<UChar32>(c))) return true;
    }
    return false;
}
// Judged by the first scalar of the cluster. Symbols such as "$" and "+" are not punctuation to
// ICU, so trimming leaves them on.
bool isPunctuation(std::string_view character) {
    return u_ispunct(static_cast<UChar32>(templatetext::firstScalar(character)));
}

// The text lower-cased and split at every character that is neither a letter nor a number.
std::vector<std::string> pieces(const std::string& text) {
    // "Meet at 10:30!" gives "meet", "at", "10", "30". No piece is ever empty, and order and
    // repeats are kept.
    std::vector<std::string> out;
    std::string piece;
    const std::string lowered = lower(text);
    for (auto character : templatetext::characters(lowered)) {
        if (templatetext::isLetterOrNumberScalar(templatetext::firstScalar(character))) {
            piece += character;
        } else if (!piece.empty()) {
            out.push_back(piece);
            piece.clear();
        }
    }
    if (!piece.empty()) out.push_back(piece);
    return out;
}

std::size_t length(const std::string& text) { return templatetext::count(text); }

std::string prefix(const std::string& word, std::size_t keep) {
    auto characters = templatetext::characters(word);
    if (characters.size() <= keep) return word;
    return templatetext::joined(characters, 0, keep);
}

// The first max(n − 3, 4) characters; mentions use max(n − 2, 4).
std::string stem(const std::string& word) {
    // A cut word still matches other endings of itself: "meetings" has 8 characters and gives
    // "meeti", which "meeting" holds too. Words of up to four characters stay whole. The test on n
    // keeps the unsigned subtraction from wrapping.
    std::size_t n = length(word);
    return prefix(word, std::max<std::size_t>(n > 3 ? n - 3 : 0, 4));
}
std::string shortStem(const std::string& word) {
    std::size_t n = length(word);
    return prefix(word, std::max<std::size_t>(n > 2 ? n - 2 : 0, 4));
}

bool isNumberWord(const std::string& word) {
    auto list = scalars(word);
    return !list.empty() && std::all_of(list.begin(), list.end(), isNumberScalar);
}

// Trims both ends only, so punctuation inside a word stays; a text of nothing but punctuation
// becomes empty, which callers test for.
std::string trimmedPunctuation(const std::string& text) {
    auto list = templatetext::characters(text);
    std::size_t from = 0, to = list.size();
    while (from < to && isPunctuation(list[from])) ++from;
    while (to > from && isPunctuation(list[to - 1])) --to;
    return templatetext::joined(list, from, to);
}

// The pointer reaches into the caller's map, so it is good only while that map lives; null means
// the number has no description.
const Template::Blank* description(const Blanks& blanks, int64_t number) {
    auto it = blanks.find(number);
    return it != blanks.end() ? &it->second : nullptr;
}

const Snippet::Hole* holeOf(const Snippet& snippet, int64_t number) {
    for (const auto& hole : snippet.holes) {
        if (hole.id == number) return &hole;
    }
    return nullptr;
}

// A substring test on the hint, so "Surname" counts as well. A blank without a description or hint
// is not a name blank.
bool isNameBlank(const Template::Blank* d) { return d && d->hint && holds(lower(*d->hint), "name"); }

// Compares exactly, case included; a guess that differs from an option only in case is treated as
// free text.
bool isOption(const Snippet::Hole* hole, const std::string& guess) {
    return hole && hole->options && std::find(hole->options->begin(), hole->options->end(), guess) != hole->options->end();
}

// The template's own words: its text pieces, each after a space, with blanks' content and every
// branch of its sections in place.
std::string templateWords(const Snippet& snippet) {
    std::string out;
    std::function<void(const std::vector<Snippet::Piece>&, int)> walk = [&](const std::vector<Snippet::Piece>& list,
                                                                             int depth) {
        // The depth limit also ends the walk when a hole's content leads back to the same hole.
        if (depth > Snippet::maximumDepth) return;
        for (const auto& piece : list) {
            switch (piece.kind) {
            // The space keeps the words of neighbouring pieces from running together into one.
            case Snippet::Piece::Kind::text: out += " " + piece.text; break;
            case Snippet::Piece::Kind::hole: {
                const Snippet::Hole* hole = holeOf(snippet, piece.number);
                if (hole && hole->content) walk(*hole->content, depth + 1);
                break;
            }
            case Snippet::Piece::Kind::when:
                for (const auto& branch : piece.branches) walk(branch.pieces, depth + 1);
                break;
            case Snippet::Piece::Kind::caret: break;
            }
        }
    };
    walk(snippet.pieces, 0);
    return lower(out);
}

std::string joinedLower(const std::vector<std::string>& texts) {
    std::string out;
    for (std::size_t i = 0; i < texts.size(); ++i) {
        // The line break keeps a one-line guess from matching across the end of one text and the
        // start of the next.
        if (i) out += "\n";
        out += texts[i];
    }
    return lower(out);
}

}  // namespace

namespace FillInference {

// Words too frequent to prove anything. Each has at least four letters, because the tests that use
// this set already pass over shorter words by length.
const std::set<std::string>& common() {
    static const std::set<std::string> words{"with", "your", "this", "that", "have", "will", "would", "could", "should",
                                             "about", "there", "their", "from", "able", "back", "into", "when", "what",
                                             "just", "some", "more", "much", "very", "make", "take"};
    return words;
}

std::vector<std::string> meaningful(const std::string& text) {
    std::vector<std::string> out;
    for (const auto& piece : pieces(text)) {
        if (length(piece) >= 4 && !common().count(piece) && !isNumberWord(piece)) out.push_back(piece);
    }
    return out;
}

// True as soon as one number or one significant word of the guess turns up. `text` must already be
// lower-cased, since the pieces of the guess are and the search is case-sensitive.
bool mentions(const std::string& guess, const std::string& text) {
    auto list = pieces(guess);
    for (const auto& piece : list) {
        if (isNumberWord(piece) && holds(text, piece)) return true;
    }
    // One short word has to match a whole word, because as a substring "no" would be found in
    // "know".
    if (list.size() == 1 && length(list.front()) <= 3) {
        auto words = pieces(text);
        return std::find(words.begin(), words.end(), list.front()) != words.end();
    }
    for (const auto& word : meaningful(guess)) {
        if (holds(text, shortStem(word))) return true;
    }
    return false;
}

// At least half of the guess's key pieces must be in `text`, which must be lower-cased. "Thursday
// 14th at 10:30" has four keys (thursday, 14, 10, 30; "at" is too short), so two finds are enough;
// with three keys two are still needed. A guess without keys passes.
bool madeOfGiven(const std::string& guess, const std::string& text) {
    std::size_t keys = 0, found = 0;
    for (const auto& piece : pieces(guess)) {
        if (hasNumber(piece)) {
            ++keys;
            std::string digits;
            for (auto character : templatetext::characters(piece)) {
                // Only the number characters are looked up, so "14th" is borne out by a text that
                // says "14 March".
                if (isNumberScalar(templatetext::firstScalar(character))) digits += character;
            }
            if (holds(text, digits)) ++found;
        } else if (length(piece) > 3 && !common().count(piece)) {
            ++keys;
            if (holds(text, stem(piece))) ++found;
        }
    }
    return keys == 0 || found * 2 >= keys;
}

// True when the guess says nothing beyond its own hint: "project name" against "Name of the
// project" gives the stems "proj" and "name", both in the hint.
bool restates(const std::string& guess, const std::string& hint) {
    std::vector<std::string> keys;
    for (const auto& piece : pieces(guess)) {
        if (length(piece) >= 4 && !common().count(piece)) keys.push_back(piece);
    }
    // Without this line a guess with no key words would pass the test below, which holds for an
    // empty list. A number is taken as new information, so such a guess is no restatement.
    if (keys.empty() || hasNumber(guess)) return false;
    std::string lowered = lower(hint);
    return std::all_of(keys.begin(), keys.end(), [&](const std::string& key) { return holds(lowered, stem(key)); });
}

// Catches one hint word slipped into an otherwise good guess: "Acme company" for the hint "company
// name" when the texts only say "acme", as "comp" is in the hint but not in `given`. `given` must
// be lower-cased.
bool padded(const std::string& guess, const std::string& hint, const std::string& given) {
    std::string lowered = lower(hint);
    for (const auto& word : meaningful(guess)) {
        std::string s = stem(word);
        if (holds(lowered, s) && !holds(given, s)) return true;
    }
    return false;
}

bool readsAsName(const std::string& guess) {
    static const std::set<std::string> particles{"van", "von", "de", "da", "del", "der", "di", "du", "la", "le", "bin", "al"};
    auto words = templatetext::whiteSpaceWords(guess);
    if (words.empty() || words.size() > 4) return false;
    for (std::size_t i = 0; i < words.size(); ++i) {
        // Particles are excused only after the first word and only in small letters, so "Anna van
        // Dijk" passes and "van Dijk" does not.
        if (i > 0 && particles.count(words[i])) continue;
        auto list = scalars(words[i]);
        if (list.empty() || !u_isalpha(static_cast<UChar32>(list.front()))) return false;
        std::vector<char32_t> letters;
        for (char32_t c : list) {
            if (u_isalpha(static_cast<UChar32>(c))) letters.push_back(c);
        }
        bool allUpper = std::all_of(letters.begin(), letters.end(),
                                    [](char32_t c) { return u_isUUppercase(static_cast<UChar32>(c)); });
        // A word all in capitals reads as an abbreviation, but a single letter is let through so
        // that initials such as "J." still pass.
        if (letters.size() > 1 && allUpper) return false;
        // `letters` cannot be empty here, because the word's first scalar was found to be a letter
        // above.
        UChar32 first = static_cast<UChar32>(letters.front());
        // Scripts without capitals, such as Chinese or Arabic, cannot show one, so their letters
        // are accepted as they are.
        bool caseless = !u_hasBinaryProperty(first, UCHAR_CASED);
        if (!u_isUUppercase(first) && !caseless) return false;
    }
    return true;
}

// Works in two steps: each guess is first tested alone by `passes`, then guesses with the same
// `bare` value are thinned out so that one blank keeps it. The result is a subset of `guesses`
// with unchanged values.
Guesses grounded(const Guesses& guesses, const Snippet& snippet, const FillContext& context, const Blanks& blanks) {
    const std::string all = joinedLower(context.sources());
    const std::string words = templateWords(snippet);
    const auto wordPieces = pieces(words);
    std::set<std::string> givenSet;
    for (const auto& hole : snippet.holes) givenSet.insert(bare(hole.fallback));
    for (const auto& [number, d] : blanks) {
        if (d.hint) givenSet.insert(bare(*d.hint));
    }

    auto passes = [&](int64_t number, const std::string& g) {
        const Snippet::Hole* hole = holeOf(snippet, number);
        const Template::Blank* d = description(blanks, number);
        std::string lowered = lower(g);
        // An option is settled here and skips the later tests, since its wording is the template's
        // own. The first option needs no evidence; another one must be mentioned in the writer's
        // texts.
        if (isOption(hole, g)) return g == hole->options->front() || mentions(g, all);
        // Repeating a fallback, a hint or the template's wording counts against a guess only if
        // the writer's texts don't hold it word for word. The length test spares short guesses
        // that sit inside some template word by chance.
        if (!holds(all, lowered)) {
            if (givenSet.count(bare(g))) return false;
            if (length(lowered) > 3 && holds(words, lowered)) return false;
        }
        if (!madeOfGiven(g, all)) return false;
        if (d && d->hint && (restates(g, *d->hint) || padded(g, *d->hint, all))) return false;
        if (isNameBlank(d) && !readsAsName(g)) return false;
        if (!hasUpper(g) && !hasNumber(g) && meaningful(g).empty()) return false;
        // Stricter than the test above: a one-word guess equal to a whole word of the template is
        // refused even when the writer's texts hold it.
        auto own = pieces(lowered);
        if (own.size() == 1 && std::find(wordPieces.begin(), wordPieces.end(), own.front()) != wordPieces.end())
            return false;
        // The blank's fallback and options count as evidence here beside the writer's texts. They
        // go in with their case, as `ungrounded` lower-cases them itself.
        std::vector<std::string> texts{hole ? hole->fallback : std::string()};
        for (const auto& text : context.sources()) texts.push_back(text);
        if (hole && hole->options) texts.insert(texts.end(), hole->options->begin(), hole->options->end());
        return FillGrounding::ungrounded(g, texts).empty();
    };

    Guesses kept;
    for (const auto& [number, g] : guesses) {
        if (passes(number, g)) kept[number] = g;
    }

    std::map<std::string, std::vector<int64_t>> groups;
    for (const auto& [number, g] : kept) {
        // Chosen options stay out of the groups, so two blanks may keep the same choice.
        if (isOption(holeOf(snippet, number), g)) continue;
        groups[bare(g)].push_back(number);
    }
    for (const auto& [key, members] : groups) {
        if (members.size() < 2) continue;
        std::vector<std::string> longer;
        for (const auto& piece : pieces(kept[members.front()])) {
            if (length(piece) > 3) longer.push_back(piece);
        }
        // The blank whose hint or fallback shares a word stem with the value wins, otherwise the
        // lowest number. With "Riverside Hotel" in blank 2 (hint "city") and blank 5 (hint
        // "hotel"), the stem "hote" picks 5 and blank 2 is dropped.
        int64_t chosen = members.front();  // numbers come in ascending order
        for (int64_t number : members) {
            const Template::Blank* d = description(blanks, number);
            const Snippet::Hole* hole = holeOf(snippet, number);
            std::string about = lower((d && d->hint ? *d->hint : std::string()) + " " + (hole ? hole->fallback : ""));
            bool shares = std::any_of(longer.begin(), longer.end(),
                                      [&](const std::string& piece) { return holds(about, stem(piece)); });
            if (shares) {
                chosen = number;
                break;
            }
        }
        for (int64_t number : members) {
            if (number != chosen) kept.erase(number);
        }
    }
    return kept;
}

const std::set<std::string>& offersScreenGuesses() {
    static const std::set<std::string> models{"derure-8b-q1"};
    return models;
}

// A text holding the whole guess wins, tried in the order note, field, screen, clipboard; only
// when none does are single words counted. Each guess gets an entry.
std::map<int64_t, FillSession::Source> sources(const Guesses& guesses, const FillContext& context) {
    using Source = FillSession::Source;
    const std::vector<std::pair<std::string, Source>> texts{{lower(context.note), Source::note},
                                                            {lower(context.after), Source::field},
                                                            {lower(context.screen), Source::screen},
                                                            {lower(context.clipboard), Source::clipboard}};
    std::map<int64_t, Source> out;
    for (const auto& [number, g] : guesses) {
        std::string lowered = lower(g);
        std::optional<Source> found;
        for (const auto& [text, source] : texts) {
            if (!text.empty() && holds(text, lowered)) {
                found = source;
                break;
            }
        }
        if (!found) {
            std::vector<std::string> parts;
            for (const auto& piece : pieces(lowered)) {
                if (length(piece) >= 3) parts.push_back(piece);
            }
            std::size_t best = 0;
            for (const auto& [text, source] : texts) {
                std::size_t count = static_cast<std::size_t>(std::count_if(
                    parts.begin(), parts.end(), [&, &text = text](const std::string& piece) { return holds(text, piece); }));
                // Strictly greater, so on a tie the earlier text stays: hits of 1, 2, 2 and 0 give
                // the field. With no hit at all `found` stays empty and the note is named below.
                if (count > best) {
                    best = count;
                    found = source;
                }
            }
        }
        out[number] = found.value_or(Source::note);
    }
    return out;
}

// Marks a guess whose significant words all recur in a longer guess for another blank, as "Berlin"
// beside "Berlin office Friday"; it may be only a fragment of that one. Name blanks and options
// are left out of this.
std::set<int64_t> unsure(const Guesses& guesses, const Snippet& snippet, const FillContext& context,
                         const Blanks& blanks, bool offerScreen) {
    std::set<int64_t> out;
    for (const auto& [number, g] : guesses) {
        if (isNameBlank(description(blanks, number))) continue;
        if (isOption(holeOf(snippet, number), g)) continue;
        auto own = meaningful(g);
        if (own.empty()) continue;
        for (const auto& [other, h] : guesses) {
            if (other == number) continue;
            // The other guess must have more significant words, so two equal guesses don't mark
            // each other.
            if (meaningful(h).size() <= own.size()) continue;
            std::string lowered = lower(h);
            if (std::all_of(own.begin(), own.end(), [&](const std::string& w) { return holds(lowered, stem(w)); })) {
                out.insert(number);
                break;
            }
        }
    }
    if (offerScreen) {
        for (const auto& [number, source] : sources(guesses, context)) {
            if (source == FillSession::Source::screen && !isNameBlank(description(blanks, number))) out.insert(number);
        }
    }
    return out;
}

}  // namespace FillInference

namespace FillGrounding {

std::vector<std::string> ungrounded(const std::string& guess, const std::vector<std::string>& texts) {
    static const IcuPattern email("[A-Za-z0-9._%+-]+@[A-Za-z0-9.-]+\\.[A-Za-z]{2,}");
    // Starts and ends on a digit, so "14/03/2026" and "10:30" are one number each and a full stop
    // after them stays outside.
    static const IcuPattern number("\\d(?:[\\d,.:/-]*\\d)?");
    const std::string haystack = joinedLower(texts);
    std::vector<std::string> out;
    auto offer = [&](const std::string& piece) {
        std::string candidate = trimmedPunctuation(piece);
        // Compared in lower case but listed as the guess spells it, once each.
        if (candidate.empty() || holds(haystack, lower(candidate))) return;
        if (std::find(out.begin(), out.end(), candidate) != out.end()) return;
        out.push_back(candidate);
    };
    std::vector<std::pair<std::size_t, std::size_t>> covered;
    for (const auto& match : email.findAll(guess)) {
        offer(guess.substr(match.start, match.end - match.start));
        covered.emplace_back(match.start, match.end);
    }
    for (const auto& match : number.findAll(guess)) {
        // Digits inside an e-mail address were already judged with the address and are not listed
        // again.
        bool inside = std::any_of(covered.begin(), covered.end(),
                                  [&](const auto& range) { return match.start >= range.first && match.start < range.second; });
        if (!inside) offer(guess.substr(match.start, match.end - match.start));
    }
    auto words = templatetext::whiteSpaceWords(guess);
    for (std::size_t i = 0; i < words.size(); ++i) {
        std::string word = trimmedPunctuation(words[i]);
        if (word.empty()) continue;
        if (!u_isUUppercase(static_cast<UChar32>(templatetext::firstScalar(word)))) continue;
        if (word == "I" || hasNumber(word)) continue;
        // The first word of a longer guess may be capitalised just for starting it, so it proves
        // nothing; a guess of one word is still tested. The same holds below for a word after a
        // full stop, exclamation mark or question mark.
        if (i == 0 && words.size() > 1) continue;
        if (i > 0) {
            char last = words[i - 1].back();
            if (last == '.' || last == '!' || last == '?') continue;
        }
        offer(word);
    }
    return out;
}

}  // namespace FillGrounding

}  // namespace moxel

/*
 * Words the phrasebook pages from shelf items and installed packages, keeping no state. `note`
 * writes a sentence and lists the words to stress in the order they stand in it, and `runs`
 * depends on that order to cut the sentence up. `words` filters one phrasebook's list, and `count`
 * calls it again so that its number agrees with the list shown. A phrasebook whose words are not
 * read yet is counted differently from one that has none.
 */
#include "Phrasebooks/PhrasebookWords.h"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <algorithm>

namespace moxel::PhrasebookWords {

namespace {

std::string plural(size_t count, const std::string& noun) {
    return std::to_string(count) + " " + noun + (count == 1 ? "" : "s");
}

}  // namespace

std::string sectionCount(size_t count, bool inUse) {
    if (count == 0) return inUse ? "nothing yet" : "";
    return plural(count, "phrasebook");
}

std::string joined(const std::vector<std::string>& parts) {
    std::string out;
    for (size_t i = 0; i < parts.size(); ++i) {
        if (i > 0) out += i + 1 == parts.size() ? " and " : ", ";
        out += parts[i];
    }
    return out;
}

Note note(const std::vector<ExtensionPackage>& inUse) {
    if (inUse.empty())
        return {"Moxel tells its model your field, and its suggestions use a phrasebook’s words when they fit.", {}};
    std::vector<std::string> names;
    std::vector<std::vector<std::string>> showcases;
    for (const auto& package : inUse) {
        names.push_back(package.name);
        showcases.push_back(PhraseShelf::showcase(package.terms.value_or(std::vector<std::string>{}), 3));
    }
    std::vector<std::string> examples;
    // Goes round the phrasebooks, taking first words before second ones, so that one phrasebook
    // does not fill the note: {a, b, c} and {x, y} give a, x, b. A fourth phrasebook adds no
    // example when the first three have one each.
    for (size_t turn = 0; turn < 3 && examples.size() < 3; ++turn) {
        for (const auto& showcase : showcases) {
            if (turn < showcase.size() && examples.size() < 3) examples.push_back(showcase[turn]);
        }
    }
    if (examples.empty()) return {"Using " + joined(names) + ".", {}};
    return {"Using " + joined(names) + ", so suggestions use words like " + joined(examples) + " when they fit.", examples};
}

std::vector<Run> runs(const Note& note) {
    std::vector<Run> out;
    size_t start = 0;
    for (const auto& word : note.emphasised) {
        // An empty word would be found at once and add an empty run.
        if (word.empty()) continue;
        size_t at = note.sentence.find(word, start);
        if (at == std::string::npos) continue;
        if (at > start) out.push_back({note.sentence.substr(start, at - start), false});
        out.push_back({word, true});
        // The next search starts past this word, so a word listed twice is stressed at its second
        // place too. The runs put together give back the whole sentence.
        start = at + word.size();
    }
    if (start < note.sentence.size()) out.push_back({note.sentence.substr(start), false});
    return out;
}

std::string sentenceCase(const std::string& text) {
    const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
    const int32_t length = int32_t(text.size());
    int32_t at = 0;
    UChar32 first = 0, second = 0;
    U8_NEXT(bytes, at, length, first);
    const int32_t afterFirst = at;
    // Empty text and a single character end here, as there is no second letter to judge by.
    if (at >= length) return text;
    U8_NEXT(bytes, at, length, second);
    // Malformed UTF-8 reads as a negative code point and leaves the text as it is. A capital
    // followed by a small letter is taken for an ordinary word; "UX" fails on its second letter
    // and "iOS" on its first.
    if (first < 0 || second < 0 || !u_isupper(first) || !u_islower(second)) return text;
    char lowered[U8_MAX_LENGTH];
    int32_t written = 0;
    UBool error = false;
    U8_APPEND(reinterpret_cast<uint8_t*>(lowered), written, U8_MAX_LENGTH, u_tolower(first), error);
    if (error) return text;
    // The rest is cut at the old first letter's byte length, as the small letter may take another
    // number of bytes.
    return std::string(lowered, size_t(written)) + text.substr(size_t(afterFirst));
}

std::string field(const std::optional<std::string>& domain) {
    return domain && !domain->empty() ? sentenceCase(*domain) : "your field";
}

std::string meta(const PhraseShelf::Item& item) {
    std::vector<std::string> parts;
    if (item.domain && !item.domain->empty()) parts.push_back(*item.domain);
    if (item.version && !item.version->empty()) parts.push_back("Version " + *item.version);
    if (item.author && !item.author->empty()) parts.push_back("by " + *item.author);
    std::string out;
    // The dot goes only between parts that are there: a domain without version or author gives
    // "Law" alone.
    for (size_t i = 0; i < parts.size(); ++i) out += (i ? " · " : "") + parts[i];
    return out;
}

std::string whatItDoes(const std::optional<std::string>& domain) {
    return "Switch it on while you write in this field, and off when you’re done. Moxel then tells its model you work in " +
           field(domain) +
           " and gives it these words, so its suggestions use them when they fit, along with others from the field. "
           "It doesn’t fix spelling or finish words.";
}

bool searching(const std::string& query) {
    // The cast matters: `isspace` is undefined for negative values other than EOF, and bytes of
    // UTF-8 text can be negative where char is signed.
    return std::any_of(query.begin(), query.end(), [](char c) { return !std::isspace(static_cast<unsigned char>(c)); });
}

std::vector<std::string> words(const PhraseShelf::Item& item, const std::string& find) {
    std::vector<std::string> out;
    // Words not read yet give an empty list, as a search without matches does; `count` tells the
    // two apart.
    if (!item.terms) return out;
    for (const auto& word : *item.terms) {
        if (!searching(find) || PhraseShelf::matches(find, {word})) out.push_back(word);
    }
    return out;
}

std::string count(const PhraseShelf::Item& item, const std::string& find) {
    if (!item.terms) return "Reading its words…";
    const size_t all = item.terms->size();
    // The noun follows the whole number, not the matches: "1 of 40 words".
    const std::string noun = all == 1 ? "word" : "words";
    if (find.empty()) return std::to_string(all) + " " + noun;
    return std::to_string(words(item, find).size()) + " of " + std::to_string(all) + " " + noun;
}

std::vector<std::string> trySteps(const std::string& field, const std::string& key) {
    return {"Start a sentence about " + field, "Moxel suggests the rest", key + " takes it"};
}

std::string terms(size_t count) { return plural(count, "term"); }

}  // namespace moxel::PhrasebookWords

#pragma once
// The words of the phrasebook pages: section counts, the note of the phrasebooks in use, quiet
// lines, a phrasebook's meta line, field, word list and count, and the try-it steps. Pure
// functions over values; any thread.
#include <optional>
#include <string>
#include <vector>

#include "ExtensionStore/PhraseShelf.h"
#include "Extensions/ExtensionPackage.h"

namespace moxel::PhrasebookWords {

// "1 phrasebook", "3 phrasebooks"; for none "nothing yet" in use and the empty text otherwise.
std::string sectionCount(size_t count, bool inUse);

struct Note {
    std::string sentence;
    std::vector<std::string> emphasised;  // in order
    bool operator==(const Note&) const = default;
};
// The note beside "In use" for the installed phrasebooks in use.
Note note(const std::vector<ExtensionPackage>& inUse);
// The note cut into plain and emphasised runs: each word to emphasise is looked for after the
// previous one found; one not found stays plain.
struct Run {
    std::string text;
    bool emphasised = false;
    bool operator==(const Run&) const = default;
};
std::vector<Run> runs(const Note& note);

// "a", "a and b", "a, b and c".
std::string joined(const std::vector<std::string>& parts);

// "Law" → "law"; "UX design", "iOS" and one letter stay.
std::string sentenceCase(const std::string& text);
// The domain in a sentence, or "your field".
std::string field(const std::optional<std::string>& domain);
std::string meta(const PhraseShelf::Item& item);
std::string whatItDoes(const std::optional<std::string>& domain);
// The words matching the search, in stored order; all for a blank search.
std::vector<std::string> words(const PhraseShelf::Item& item, const std::string& find);
// "Reading its words…", "40 words", "3 of 40 words".
std::string count(const PhraseShelf::Item& item, const std::string& find);
std::vector<std::string> trySteps(const std::string& field, const std::string& key);
// "1 term", "57 terms".
std::string terms(size_t count);
// True when the text holds more than white space.
bool searching(const std::string& query);

}  // namespace moxel::PhrasebookWords

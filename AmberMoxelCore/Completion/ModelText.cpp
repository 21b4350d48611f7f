/*
 * Cleans text by Unicode scalar and decides which characters a model's reply may use, given a
 * passage. A Repertoire walks its passage once, recording the characters seen and the scripts of
 * its letters; after that its data is only read, and copies share it. head() asks offers() about
 * one grapheme cluster after another and cuts at the first refusal. excluded() is the common
 * ground: cleaned() uses it to see whether there is work to do, and offers() lets it overrule the
 * passage.
 */
#include "Completion/ModelText.h"

#include <unicode/uchar.h>
#include <unicode/uniset.h>
#include <unicode/unistr.h>

#include <array>
#include <bitset>
#include <cstdlib>

#include "Platform/Graphemes.h"

namespace moxel::ModelText {

namespace {

// Order matters: a letter that fits several entries takes the first, and the East Asian scripts
// must stay together at the end, from eastAsianFirst on.
constexpr std::array<const char*, 31> scriptCodes{
    "Latn", "Cyrl", "Grek", "Armn", "Geor", "Hebr", "Arab", "Syrc", "Thaa", "Deva", "Beng",
    "Guru", "Gujr", "Orya", "Taml", "Telu", "Knda", "Mlym", "Sinh", "Thai", "Laoo", "Tibt",
    "Mymr", "Khmr", "Mong", "Ethi", "Hani", "Hira", "Kana", "Hang", "Bopo"};
constexpr std::size_t eastAsianFirst = 26;  // Hani, Hira, Kana, Hang, Bopo

// The patterns are fixed in this file, so a failure cannot be handled by a caller and ends the
// process. Freezing makes the set immutable, which allows threads to read it at the same time.
std::unique_ptr<icu::UnicodeSet> compileSet(const std::string& pattern) {
    UErrorCode status = U_ZERO_ERROR;
    auto set = std::make_unique<icu::UnicodeSet>(icu::UnicodeString::fromUTF8(pattern), status);
    if (U_FAILURE(status)) std::abort();
    set->freeze();
    return set;
}

// The script patterns ("\p{scx=Code}") and the common one, compiled once and shared.
struct Tables {
    std::array<std::unique_ptr<icu::UnicodeSet>, 31> scripts;
    std::unique_ptr<icu::UnicodeSet> common;
    Tables() {
        for (std::size_t i = 0; i < scriptCodes.size(); ++i)
            scripts[i] = compileSet(std::string("[\\p{scx=") + scriptCodes[i] + "}]");
        common = compileSet("[\\p{scx=Zyyy}\\p{scx=Zinh}]");
    }
};

// Built at the first call; the language guarantees that concurrent first callers wait for one
// construction.
const Tables& tables() {
    static const Tables t;
    return t;
}

// One matching scalar is enough for the whole cluster; the remaining scalars need not belong to
// the set.
bool matchesAny(const icu::UnicodeSet& set, std::string_view character) {
    for (std::size_t i = 0; i < character.size();) {
        if (set.contains(static_cast<UChar32>(graphemes::decode(character, i)))) return true;
    }
    return false;
}

}  // namespace

bool excluded(char32_t c) {
    switch (c) {
        // These must be answered before the category test below, which would refuse them: tab and
        // line feed are control characters, the two joiners are format characters, and U+0020 and
        // U+3000 are space separators.
        case 0x09: case 0x0A: case 0x20: case 0x200C: case 0x200D: case 0x3000: return false;
        case 0x0B: case 0x0C: case 0x0D: case 0x85: case 0x2028: case 0x2029: case 0xFFFC: case 0xFFFD:
            return true;
        default: break;
    }
    switch (u_charType(static_cast<UChar32>(c))) {
        case U_SPACE_SEPARATOR:
        case U_CONTROL_CHAR:
        case U_FORMAT_CHAR:
        case U_SURROGATE:
        case U_PRIVATE_USE_CHAR:
        case U_UNASSIGNED:
            return true;
        default:
            return false;
    }
}

std::string cleaned(std::string_view text) {
    bool clean = true;
    // First pass looks for a reason to rewrite. Printable ASCII is skipped without decoding; the
    // rest is decoded, and a broken sequence comes out as U+FFFD, which is excluded and so
    // triggers the second pass.
    for (std::size_t i = 0; i < text.size();) {
        auto byte = static_cast<unsigned char>(text[i]);
        if (byte >= 0x20 && byte < 0x7F) {
            ++i;
            continue;
        }
        if (excluded(graphemes::decode(text, i))) {
            clean = false;
            break;
        }
    }
    if (clean) return std::string(text);

    std::string out;
    out.reserve(text.size());
    // Remembers a carriage return for exactly one scalar, so that "a\r\nb" becomes "a\nb" while
    // "a\r\rb" keeps two line feeds.
    bool afterCarriageReturn = false;
    for (std::size_t i = 0; i < text.size();) {
        char32_t c = graphemes::decode(text, i);
        bool wasCarriageReturn = afterCarriageReturn;
        afterCarriageReturn = false;
        // Here continue goes to the next scalar of the text, while break falls through to the
        // category test.
        switch (c) {
            case 0x0D:
                out.push_back('\n');
                afterCarriageReturn = true;
                continue;
            case 0x0A:
                if (!wasCarriageReturn) out.push_back('\n');
                continue;
            case 0x0B: case 0x0C: case 0x85: case 0x2028: case 0x2029:
                out.push_back('\n');
                continue;
            case 0x09: case 0x200C: case 0x200D: case 0x3000:
                graphemes::appendScalar(out, c);
                continue;
            case 0xFFFC: case 0xFFFD:
                continue;
            default:
                break;
        }
        switch (u_charType(static_cast<UChar32>(c))) {
            case U_SPACE_SEPARATOR:
                out.push_back(' ');
                break;
            case U_CONTROL_CHAR:
            case U_FORMAT_CHAR:
            case U_SURROGATE:
            case U_PRIVATE_USE_CHAR:
            case U_UNASSIGNED:
                break;
            default:
                graphemes::appendScalar(out, c);
        }
    }
    return out;
}

struct Repertoire::Data {
    std::bitset<128> ascii;                  // single-byte characters of the passage
    std::unordered_set<std::string> passage;  // the others, in canonical composed form
    std::vector<std::size_t> scripts;  // indexes into the script table, in the order chosen
};

// Leaves data_ pointing at empty data rather than null, because the queries dereference it
// unchecked.
Repertoire::Repertoire() : data_(std::make_shared<Data>()) {}

Repertoire::Repertoire(std::string_view passage) {
    auto data = std::make_shared<Data>();
    const Tables& t = tables();
    graphemes::forEach(passage, [&](std::size_t s, std::size_t e) {
        std::string_view character = passage.substr(s, e - s);
        // A carriage return with line feed is one character of two bytes, so it goes to the set,
        // not the bitset. inPassage() must split the two stores in the same way.
        if (e - s == 1 && static_cast<unsigned char>(character[0]) < 0x80) {
            auto byte = static_cast<unsigned char>(character[0]);
            if (data->ascii.test(byte)) return true;  // seen before
            data->ascii.set(byte);
        } else {
            std::string key = graphemes::nfc(character);
            if (!data->passage.insert(key).second) return true;  // seen before
        }
        // Digits, punctuation and symbols are offered later as themselves but do not bring in a
        // script.
        if (!graphemes::isLetter(character)) return true;
        // A letter covered by a script already chosen adds nothing, which also keeps the list free
        // of duplicates.
        for (std::size_t index : data->scripts) {
            if (matchesAny(*t.scripts[index], character)) return true;
        }
        for (std::size_t index = 0; index < scriptCodes.size(); ++index) {
            if (!matchesAny(*t.scripts[index], character)) continue;
            // One East Asian letter brings in the whole group: a first Hiragana letter matches
            // index 27 and adds 26 to 30, so a reply may also use Han or Katakana.
            if (index >= eastAsianFirst) {
                for (std::size_t k = eastAsianFirst; k < scriptCodes.size(); ++k) data->scripts.push_back(k);
            } else {
                data->scripts.push_back(index);
            }
            break;
        }
        return true;
    });
    data_ = std::move(data);
}

// Exclusion comes first, so a character with an excluded scalar is refused even when the passage
// contains it. The passage is asked before the scripts because it also covers characters outside
// all chosen scripts.
bool Repertoire::offers(std::string_view character) const {
    if (character.empty()) return false;
    for (std::size_t i = 0; i < character.size();) {
        if (excluded(graphemes::decode(character, i))) return false;
    }
    if (inPassage(character)) return true;
    const Tables& t = tables();
    if (matchesAny(*t.common, character)) return true;
    for (std::size_t index : data_->scripts) {
        if (matchesAny(*t.scripts[index], character)) return true;
    }
    return false;
}

// With the passage "Hello", the text "Hi мир" gives "Hi " and stopped. The optional keeps a cut at
// byte 0, an empty head that was stopped, apart from no cut at all.
Head Repertoire::head(std::string_view text) const {
    std::optional<std::size_t> cut;
    graphemes::forEach(text, [&](std::size_t s, std::size_t e) {
        if (offers(text.substr(s, e - s))) return true;
        cut = s;
        return false;
    });
    if (cut) return {std::string(text.substr(0, *cut)), true};
    return {std::string(text), false};
}

bool Repertoire::inPassage(std::string_view character) const {
    if (character.size() == 1 && static_cast<unsigned char>(character[0]) < 0x80)
        return data_->ascii.test(static_cast<unsigned char>(character[0]));
    return data_->passage.count(graphemes::nfc(character)) > 0;
}

std::vector<std::string> Repertoire::scripts() const {
    std::vector<std::string> out;
    for (std::size_t index : data_->scripts) out.emplace_back(scriptCodes[index]);
    return out;
}

}  // namespace moxel::ModelText

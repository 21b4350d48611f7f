/*
 * Scores seven languages by penalty: every score starts at 0, and each recognised word or letter
 * subtracts a fixed weight from the languages it does not speak for. likeliest first looks up the
 * given words, then walks the characters of the lower-cased text for listed letters. Both passes
 * write to one score array, and a softmax over it gives the winner's likelihood. The word and
 * letter tables are built on first use and only read afterwards.
 */
#include "Platform/LanguageGuess.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <unordered_map>
#include <unordered_set>

#include "Platform/Graphemes.h"

namespace moxel::LanguageGuess {

namespace {

namespace ch = graphemes;

// Candidate languages in their fixed order; a set of them is a bit mask over this order.
enum Language : uint8_t { en, es, fr, de, pt, it, tr, languageCount };
using Languages = uint8_t;

// The order must match the Language enum, because a Language value is the index here. An entry
// left out would leave a null pointer at the end, which likeliest would dereference.
const std::array<const LanguageCode*, languageCount>& codes() {
    static const std::array<const LanguageCode*, languageCount> all{
        &LanguageCode::english, &LanguageCode::spanish,    &LanguageCode::french,
        &LanguageCode::german,  &LanguageCode::portuguese, &LanguageCode::italian,
        &LanguageCode::turkish};
    return all;
}

// The weights are logarithms, so after the softmax's exp one word makes a language it does not
// speak for 10 times less likely, and one letter 4 times less likely.
constexpr double wordWeight = 2.302585092994046;    // ln 10
constexpr double letterWeight = 1.3862943611198906;  // ln 4

// common gives a word's mask of languages. The elided sets hold word beginnings up to and
// including the apostrophe, englishEndings holds endings from the apostrophe on, and letters is
// keyed by a single composed scalar.
struct Tables {
    std::unordered_map<std::string, Languages> common;
    std::unordered_set<std::string> frenchElided;
    std::unordered_set<std::string> italianElided;
    std::unordered_set<std::string> englishEndings;
    std::unordered_map<UChar32, Languages> letters;
};

void addWords(Tables& tables, Language language, std::initializer_list<const char*> words) {
    // A new word starts at 0 and gains one bit per list that holds it: "de" is in the es, fr, pt
    // and tr lists, so its mask is 2 + 4 + 16 + 64 = 86.
    for (const char* word : words) tables.common[word] |= static_cast<Languages>(1u << language);
}

// Bit positions are the enum values, so mask({fr, it}) is 4 + 32 = 36. Seven of the eight bits are
// in use; more than eight languages would need a wider Languages type.
Languages mask(std::initializer_list<Language> languages) {
    Languages result = 0;
    for (Language language : languages) result |= static_cast<Languages>(1u << language);
    return result;
}

const Tables& tables() {
    // The lambda runs on the first call alone, and C++ makes that initialisation thread-safe, so
    // later calls can read the tables without a lock.
    static const Tables built = [] {
        Tables t;
        addWords(t, en, {"the", "and", "of", "to", "a", "an", "in", "is", "it", "you", "that",
                         "was", "for", "on", "are", "with", "as", "his", "they", "be", "at",
                         "have", "this", "from", "or", "had", "by", "but", "not", "what", "all",
                         "were", "we", "when", "your", "can", "there", "which", "she", "how",
                         "their", "if", "will", "would", "about", "out", "them", "then", "so",
                         "some", "her", "him", "into", "has", "more", "could", "been", "who",
                         "its", "my", "just", "i", "me", "do", "our", "thanks", "thank",
                         "please", "see", "get", "know", "think", "should", "today", "tomorrow",
                         "yesterday", "hello", "hi", "here", "where", "last", "night", "took",
                         "than", "now", "back", "call", "chance", "missed", "sorry"});
        addWords(t, es, {"el", "la", "de", "que", "y", "en", "los", "las", "del", "se", "por",
                         "un", "una", "con", "no", "su", "para", "es", "al", "lo", "como",
                         "más", "pero", "sus", "le", "ya", "o", "este", "esta", "sí", "porque",
                         "muy", "sin", "sobre", "también", "me", "te", "hasta", "hay", "donde",
                         "desde", "todo", "nos", "todos", "uno", "les", "ni", "ese", "eso",
                         "ellos", "esto", "mí", "antes", "qué", "yo", "otro", "otra", "él",
                         "esa", "mucho", "nada", "ella", "estar", "estás", "estoy", "gracias",
                         "hola", "bien", "pues", "cuando", "tengo", "tiene", "puedes", "mañana",
                         "ayer", "hoy", "ahora", "creo"});
        addWords(t, fr, {"le", "la", "les", "de", "des", "du", "et", "un", "une", "est", "que",
                         "qui", "dans", "en", "pour", "pas", "ne", "sur", "au", "aux", "avec",
                         "il", "elle", "je", "tu", "nous", "vous", "ils", "elles", "ce", "cette",
                         "ces", "son", "sa", "ses", "mais", "ou", "où", "donc", "car", "plus",
                         "par", "se", "on", "y", "a", "été", "être", "avoir", "fait", "faire",
                         "très", "bien", "aussi", "comme", "tout", "tous", "quand", "suis",
                         "sont", "merci", "bonjour", "salut", "demain", "hier", "mon", "ma",
                         "mes", "ton", "ta", "leur", "moi", "toi", "lui", "peux", "veux", "te",
                         "me", "non", "était", "maintenant"});
        addWords(t, de, {"der", "die", "und", "in", "den", "von", "zu", "das", "mit", "sich",
                         "des", "auf", "für", "ist", "im", "dem", "nicht", "ein", "eine", "als",
                         "auch", "es", "an", "werden", "aus", "er", "hat", "dass", "sie",
                         "nach", "wird", "bei", "einer", "um", "am", "sind", "noch", "wie",
                         "einem", "über", "einen", "so", "zum", "war", "haben", "nur", "oder",
                         "aber", "vor", "zur", "bis", "mehr", "durch", "man", "dann", "soll",
                         "ich", "du", "wir", "ihr", "mich", "dich", "mir", "dir", "habe", "bin",
                         "bist", "kann", "danke", "bitte", "hallo", "morgen", "gestern",
                         "heute", "gut", "sehr", "schon", "jetzt", "wenn", "weil", "mein",
                         "meine", "dein", "hast", "zeit"});
        addWords(t, pt, {"de", "a", "o", "que", "e", "do", "da", "em", "um", "para", "é",
                         "com", "não", "uma", "os", "no", "se", "na", "por", "mais", "as",
                         "dos", "como", "mas", "foi", "ao", "ele", "das", "tem", "à", "seu",
                         "sua", "ou", "ser", "quando", "muito", "há", "nos", "já", "está", "eu",
                         "também", "só", "pelo", "pela", "até", "isso", "ela", "entre", "era",
                         "depois", "sem", "mesmo", "aos", "ter", "seus", "quem", "nas", "me",
                         "te", "esse", "eles", "você", "tinha", "essa", "nem", "suas", "meu",
                         "minha", "obrigado", "obrigada", "olá", "bom", "amanhã", "ontem",
                         "hoje", "estou", "agora", "mim", "acho"});
        addWords(t, it, {"il", "di", "che", "e", "la", "un", "a", "per", "in", "una", "mi",
                         "sono", "ho", "non", "ma", "lo", "ha", "le", "si", "ti", "con", "cosa",
                         "se", "io", "come", "da", "ci", "questo", "qui", "hai", "sei", "del",
                         "della", "dei", "delle", "al", "alla", "nel", "nella", "sul", "anche",
                         "più", "molto", "bene", "grazie", "ciao", "buongiorno", "domani",
                         "ieri", "oggi", "perché", "quando", "gli", "è", "sto", "stai", "sta",
                         "fatto", "fare", "essere", "avere", "tutto", "tutti", "ancora", "ora",
                         "poi", "dopo", "prima", "solo", "mio", "mia", "tuo", "tua", "suo",
                         "sua", "vi", "noi", "voi", "loro", "puoi", "sera"});
        // The last entries repeat words from above without their Turkish marks, such as "icin" for
        // "için", so text written without those marks still counts.
        addWords(t, tr, {"ve", "bir", "bu", "da", "de", "için", "ile", "ben", "sen", "o", "biz",
                         "siz", "onlar", "ne", "çok", "daha", "gibi", "kadar", "ama", "en",
                         "var", "yok", "değil", "mi", "mı", "mu", "mü", "olarak", "sonra",
                         "önce", "şimdi", "bugün", "yarın", "dün", "teşekkür", "teşekkürler",
                         "merhaba", "evet", "hayır", "iyi", "güzel", "nasıl", "neden", "çünkü",
                         "eğer", "her", "hiç", "şey", "beni", "seni", "bana", "sana", "benim",
                         "senin", "olan", "oldu", "olur", "diye", "ki", "artık", "az", "uzun",
                         "ara", "sanırım", "akşam", "son", "burada", "orada", "geldi", "gel",
                         "icin", "cok", "simdi", "bugun", "yarin", "dun", "degil",
                         "tesekkurler", "guzel", "nasil", "cunku", "sey"});

        // having cuts a word just after its first apostrophe, so each key must end in one. "l'"
        // and "c'" stand in the Italian set too and then speak for both languages.
        t.frenchElided = {"l'", "d'", "j'", "c'", "qu'", "n'", "s'", "t'", "m'", "jusqu'",
                          "lorsqu'", "puisqu'"};
        t.italianElided = {"l'", "un'", "dell'", "all'", "nell'", "dall'", "sull'", "c'",
                           "quest'", "po'"};
        // These start at the apostrophe, as the tail in having does: "we're" gives "'re". Endings
        // in "n't" have their own test there.
        t.englishEndings = {"'s", "'m", "'re", "'ll", "'ve", "'d"};

        // Keys must be lower case, because likeliest looks up lower-cased text. A language left
        // out of a row loses letterWeight at each occurrence of that letter. An ASCII key would
        // have no effect, since one-byte characters are skipped.
        t.letters = {
            {0x00F1, mask({es})},         {0x00BF, mask({es})},
            {0x00A1, mask({es})},         {0x00E3, mask({pt})},
            {0x00F5, mask({pt})},         {0x00E7, mask({fr, pt, tr})},
            {0x00DF, mask({de})},         {0x00E4, mask({de})},
            {0x00F6, mask({de, tr})},     {0x00FC, mask({de, tr})},
            {0x0131, mask({tr})},         {0x011F, mask({tr})},
            {0x015F, mask({tr})},         {0x0153, mask({fr})},
            {0x00EA, mask({fr, pt})},     {0x00F4, mask({fr, pt})},
            {0x00E2, mask({fr, pt, tr})}, {0x00EE, mask({fr})},
            {0x00FB, mask({fr})},         {0x00EB, mask({fr})},
            {0x00EF, mask({fr})},         {0x00F9, mask({fr})},
            {0x00E8, mask({fr, it})},     {0x00E0, mask({fr, it, pt})},
            {0x00EC, mask({it})},         {0x00F2, mask({it})},
            {0x00E1, mask({es, pt})},     {0x00ED, mask({es, pt})},
            {0x00F3, mask({es, pt, it})}, {0x00FA, mask({es, pt})},
            {0x00E9, mask({fr, es, pt, it})},
        };
        return t;
    }();
    return built;
}

// The languages one lower-case word speaks for (possibly none).
Languages having(const std::string& word) {
    const Tables& t = tables();
    // The whole word is tried first; the apostrophe rules below apply just to words that no list
    // holds.
    if (auto found = t.common.find(word); found != t.common.end()) return found->second;
    const std::size_t apostrophe = word.find('\'');
    if (apostrophe == std::string::npos) return 0;
    // Head and tail both keep the apostrophe: "j'ai" gives "j'" and "'ai", which matches the
    // French set and no English ending.
    const std::string head = word.substr(0, apostrophe + 1);
    const std::string tail = word.substr(apostrophe);
    Languages result = 0;
    if (t.frenchElided.count(head)) result |= mask({fr});
    if (t.italianElided.count(head)) result |= mask({it});
    // "don't" has the tail "'t", which is not a listed ending, so the last three bytes are
    // compared instead. The size test keeps word.size() - 3 from wrapping around.
    const bool endsWithNot = word.size() >= 3 && word.compare(word.size() - 3, 3, "n't") == 0;
    if (t.englishEndings.count(tail) || endsWithNot) result |= mask({en});
    return result;
}

// The tables spell apostrophes as the ASCII one, so U+2019 has to be replaced before a word is
// looked up.
std::string straightened(std::string text) {
    static const std::string right = "\xE2\x80\x99";  // U+2019
    for (std::size_t at = text.find(right); at != std::string::npos; at = text.find(right, at)) {
        text.replace(at, right.size(), "'");
        // The three bytes have become one, so the next unread byte is one further on.
        at += 1;
    }
    return text;
}

// Languages whose bit is set keep their score. "the" is in the English list alone, so the other
// six lose about 2.30 each.
void penalise(std::array<double, languageCount>& scores, Languages spokenFor, double weight) {
    for (int language = 0; language < languageCount; ++language) {
        if (!(spokenFor & (1u << language))) scores[language] -= weight;
    }
}

}  // namespace

std::optional<LanguageLikelihood> likeliest(std::string_view text,
                                            const std::vector<TextRange>& words) {
    const Tables& t = tables();
    std::array<double, languageCount> scores{};
    std::size_t evidence = 0;

    for (const TextRange& range : words) {
        // The lookup compares bytes, so case, apostrophe and composition are settled first:
        // "L'homme" written with U+2019 becomes "l'homme", whose head "l'" is in the tables.
        const std::string word = ch::nfc(straightened(ch::lowercased(range.of(text))));
        const Languages languages = having(word);
        // Without this, an unknown word would lower all seven scores alike and still count as
        // evidence, so a text of unknown words would come out as English at 1/7 instead of as
        // nothing.
        if (languages == 0) continue;
        ++evidence;
        penalise(scores, languages, wordWeight);
    }

    // The whole text is walked, not just the word ranges, so marks such as U+00BF count as well.
    // Lower-casing can change byte lengths, so the boundaries are taken from lowered and must not
    // be used on text.
    const std::string lowered = ch::lowercased(text);
    const std::vector<std::size_t> bounds = ch::boundaries(lowered);
    // For an empty text bounds is {0}, and the loop does not run.
    for (std::size_t i = 0; i + 1 < bounds.size(); ++i) {
        const std::size_t from = bounds[i];
        // No letter of the table is ASCII: skip plain ASCII characters without more work.
        if (bounds[i + 1] - from == 1) continue;
        const std::string_view character(lowered.data() + from, bounds[i + 1] - from);
        UChar32 scalar = ch::singleScalar(character);
        // A decomposed letter, such as e followed by U+0301, has two scalars and gives -1; NFC
        // joins them into U+00E9, the form the table holds. A character that still has several
        // scalars is skipped.
        if (scalar < 0) scalar = ch::singleScalar(ch::nfc(character));
        if (scalar < 0) continue;
        auto row = t.letters.find(scalar);
        if (row == t.letters.end()) continue;
        ++evidence;
        // Each occurrence counts, also inside a word already scored. "más" alone leaves es at 0,
        // pt at -2.30 for the word, and the other five at -3.69 for the word and the letter.
        penalise(scores, row->second, letterWeight);
    }

    if (evidence == 0) return std::nullopt;
    int best = 0;
    for (int language = 1; language < languageCount; ++language) {
        // The strict comparison gives a tie to the earlier language in enum order: "no" alone
        // leaves es and pt both at 0, and es wins with 1 / (1 + 1 + 5 × 0.1) = 0.4.
        if (scores[language] > scores[best]) best = language;
    }
    double sum = 0;
    // Subtracting the best score makes the winner's term exactly 1, so the sum is at least 1 and
    // cannot underflow to 0 on a long text. For "más" it is 1 + 0.1 + 5 × 0.025 = 1.225, a
    // likelihood of about 0.82.
    for (double score : scores) sum += std::exp(score - scores[best]);
    return LanguageLikelihood{*codes()[best], 1.0 / sum};
}

}  // namespace moxel::LanguageGuess

/*
 * Puts together the text that opens a raw continuation, ahead of the passage itself. leadIn()
 * guesses the passage's language, looks it up in two separate tables, one of sample passages and
 * one of sentence builders for the writer's fields, and joins the results. surroundings() supplies
 * the cleaned text from around the field. The pieces end in blank lines of their own, so they can
 * be joined without separators.
 */
#include "Completion/BuiltInRequestLeadIns.h"

#include "Completion/BuiltInRequestText.h"
#include "Platform/Platform.h"
#include "Completion/ModelText.h"

namespace moxel {

// The first string opens a model turn with an empty thought channel. The second closes that turn
// and opens another in the same way, which is left open so that the text after the field line
// falls inside it.
const FieldTurn& FieldTurn::gemma4() {
    static const FieldTurn turn{"<|turn>model\n<|channel>thought\n<channel|>",
                                "<turn|>\n<|turn>model\n<|channel>thought\n<channel|>"};
    return turn;
}

namespace BuiltInRequest {

namespace {
// Counted in characters, not bytes. Judging only the end of the passage lets the language being
// written now decide when a long text has changed language.
constexpr std::size_t languageWindow = 500;
constexpr double languageCertainty = 0.8;
}  // namespace

// leadIn() returns these as its last part and adds nothing after them, so a new entry must bring
// its own closing line feeds. A language without an entry gets no passage.
const std::map<LanguageCode, std::string>& leadIns() {
    static const std::map<LanguageCode, std::string> table = {
        {LanguageCode("en"),
         "Sorry I missed you earlier, my phone was on silent. Call me back when you get a chance.\n\n"
         "I finished the report last night. It took longer than I expected, but I think it reads well now.\n\n"},
        {LanguageCode("es"),
         "Perdona que no te contestara antes, tenía el móvil en silencio. Llámame cuando puedas.\n\n"
         "Anoche terminé el informe. Me llevó más tiempo del que esperaba, pero creo que ahora se lee bien.\n\n"},
        {LanguageCode("fr"),
         "Désolé de t'avoir manqué tout à l'heure, mon téléphone était en silencieux. Tu peux me rappeler "
         "quand tu as un moment.\n\n"
         "J'ai terminé le rapport hier soir. Ça m'a pris plus de temps que prévu, mais je crois qu'il se lit "
         "bien maintenant.\n\n"},
        {LanguageCode("de"),
         "Entschuldige, dass ich dich vorhin verpasst habe, mein Handy war auf lautlos. Ruf mich zurück, "
         "wenn du Zeit hast.\n\n"
         "Ich habe den Bericht gestern Abend fertig gemacht. Es hat länger gedauert als gedacht, aber ich "
         "finde, er liest sich jetzt gut.\n\n"},
        {LanguageCode("pt"),
         "Desculpe não ter atendido antes, o meu telefone estava no silencioso. Ligue para mim quando "
         "puder.\n\n"
         "Terminei o relatório ontem à noite. Demorou mais do que eu esperava, mas acho que agora está bom.\n\n"},
        {LanguageCode("it"),
         "Scusa se prima non ti ho risposto, avevo il telefono in silenzioso. Richiamami quando puoi.\n\n"
         "Ho finito la relazione ieri sera. Mi ci è voluto più del previsto, ma credo che ora si legga bene.\n\n"},
        {LanguageCode("tr"),
         "Az önce açamadım, kusura bakma, telefonum sessizdeydi. Müsait olunca beni ara.\n\n"
         "Raporu dün akşam bitirdim. Beklediğimden uzun sürdü ama sanırım artık iyi okunuyor.\n\n"},
    };
    return table;
}

const std::map<LanguageCode, FieldLine>& fieldLines() {
    using S = const std::string&;
    static const std::map<LanguageCode, FieldLine> table = {
        {LanguageCode("en"), [](S n, S t) { return "I work in " + n + ". Words I use every day: " + t + "."; }},
        {LanguageCode("es"), [](S n, S t) { return "Trabajo en " + n + ". Palabras que uso a diario: " + t + "."; }},
        {LanguageCode("fr"),
         [](S n, S t) {
             return "Je travaille dans ce domaine : " + n + ". Les mots que j'utilise tous les jours : " + t + ".";
         }},
        {LanguageCode("de"),
         [](S n, S t) { return "Ich arbeite im Bereich " + n + ". Wörter, die ich jeden Tag benutze: " + t + "."; }},
        {LanguageCode("pt"),
         [](S n, S t) { return "Trabalho na área de " + n + ". Palavras que uso todos os dias: " + t + "."; }},
        {LanguageCode("it"),
         [](S n, S t) { return "Lavoro nel campo di " + n + ". Parole che uso ogni giorno: " + t + "."; }},
        {LanguageCode("tr"),
         [](S n, S t) { return n + " alanında çalışıyorum. Her gün kullandığım kelimeler: " + t + "."; }},
    };
    return table;
}

LanguageCode passageLanguage(std::string_view passage) {
    const auto analysis = Platform::text();
    // No text analysis, no guess and a guess below the threshold all end in English; a likelihood
    // of exactly 0.8 is accepted.
    if (!analysis) return LanguageCode::english;
    const std::string window(text::lastCharacters(passage, languageWindow));
    const auto guess = analysis->likeliestLanguage(window);
    if (guess && guess->likelihood >= languageCertainty) return guess->language;
    return LanguageCode::english;
}

std::string leadIn(std::string_view passage, const std::vector<WritingField>& fields,
                   const std::optional<FieldTurn>& turn) {
    const LanguageCode language = passageLanguage(passage);
    const auto& passages = leadIns();
    const auto found = passages.find(language);
    // A language that is recognised with certainty but missing from the table gives an empty
    // passage, not the English one, so that no second language is mixed into the prompt. Dutch at
    // 0.95 is such a case.
    const std::string leadPassage = found == passages.end() ? std::string() : found->second;
    // Without fields there is no field line to wrap, so `turn` has no effect.
    if (fields.empty()) return leadPassage;

    const std::string names = WritingField::names(fields);
    std::string terms;
    for (const auto& term : WritingField::termsOf(fields)) {
        if (!terms.empty()) terms += ", ";
        terms += term;
    }
    const auto& lines = fieldLines();
    const auto line = lines.find(language);
    // The fallback has no words of any language, only names, colon and terms, as in "law: writ,
    // tort."
    std::string fieldLine = line == lines.end() ? names + ": " + terms + "." : line->second(names, terms);
    // The turn markers enclose the field line alone; the sample passage comes after them.
    if (turn) fieldLine = turn->before + fieldLine + turn->after;
    return fieldLine + "\n\n" + leadPassage;
}

std::string surroundings(const TextContext& context) {
    std::string out;
    // The text after the caret also goes ahead of the passage, because a raw continuation can only
    // carry on from the end of its prompt. The cleaned strings live in the braced list until the
    // loop ends, which keeps `part` valid.
    for (const std::string& part : {ModelText::cleaned(context.nearby), ModelText::cleaned(context.following())}) {
        // Tested after cleaning, so a part that cleans down to nothing leaves no stray blank
        // lines; with both empty the result is empty.
        if (part.empty()) continue;
        out += part;
        out += "\n\n";
    }
    return out;
}

}  // namespace BuiltInRequest
}  // namespace moxel

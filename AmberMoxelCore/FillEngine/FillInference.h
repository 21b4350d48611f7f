#pragma once
// Asking a model to fill a template's blanks, and deciding what of its answer to believe.
// `FillContext` holds the four texts the model may read (the note typed before the template,
// the text of the field after it, the screen near the caret, the clipboard). `FillInference`
// builds the fill prompt and the check prompt, reads both replies, keeps only the guesses the
// writer's own texts bear out (`grounded`), tells which stay uncertain and where each was found.
// `FillGrounding::ungrounded` lists what a guess adds that no text holds.
//
// Pure functions of values; any thread. Sending the prompts is the fill card's business.
// Counts of "characters" are grapheme clusters; word tests run on lower-cased text.
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "Extensions/ComposeRequest.h"
#include "Fill/FillContext.h"
#include "FillEngine/FillSession.h"
#include "Templates/Snippet.h"
#include "Templates/Template.h"

namespace moxel {

namespace FillInference {

using Blanks = std::map<int64_t, Template::Blank>;
using Guesses = std::map<int64_t, std::string>;
using Prompt = ComposeRequest::Prompt;

// Answer limits and time limits of the two requests.
inline constexpr int fillTokens = 120;
inline constexpr double fillSeconds = 8;
inline constexpr int checkTokens = 60;
inline constexpr double checkSeconds = 4;

const std::string& fillInstructions();
const std::string& checkInstructions();
const std::vector<ComposeRequest::Turn>& fillExamples();
const std::vector<ComposeRequest::Turn>& checkExamples();

// The holes the fill prompt asks about: not optional parts, not skipped, not inside an
// optional part that starts switched off.
std::vector<Snippet::Hole> asked(const Snippet& snippet, const Blanks& blanks, const std::set<int64_t>& skipping);
// The template as the model sees it: blanks as "[N]", skipped blanks as their words.
std::string shown(const Snippet& snippet, const Blanks& blanks, const std::set<int64_t>& skipping);
// The tagged texts that open both user messages.
std::string given(const FillContext& context);
std::string message(const Snippet& snippet, const FillContext& context, const Blanks& blanks,
                    const std::set<int64_t>& skipping, bool outline);
// Nothing when no blank is asked or every text is empty.
std::optional<Prompt> prompt(const Snippet& snippet, const FillContext& context, const Blanks& blanks,
                             const std::set<int64_t>& skipping, bool outline);
std::optional<Prompt> prompt(const Snippet& snippet, const std::string& note);
// Nothing when no guess needs checking.
std::optional<Prompt> checkPrompt(const Guesses& guesses, const Snippet& snippet, const FillContext& context,
                                  const Blanks& blanks);

// The fill reply read into values by blank number.
Guesses parse(const std::string& reply, const Snippet& snippet, const Blanks& blanks);
// The blanks the check reply answers "no".
std::set<int64_t> refused(const std::string& reply);
// Lower case, a leading article or "your"/"their" dropped, words joined by single spaces.
std::string bare(const std::string& text);

// ---- Grounding
const std::set<std::string>& common();
Guesses grounded(const Guesses& guesses, const Snippet& snippet, const FillContext& context, const Blanks& blanks);
std::vector<std::string> meaningful(const std::string& text);
bool mentions(const std::string& guess, const std::string& text);
bool madeOfGiven(const std::string& guess, const std::string& text);
bool restates(const std::string& guess, const std::string& hint);
bool padded(const std::string& guess, const std::string& hint, const std::string& given);
bool readsAsName(const std::string& guess);

// ---- Certainty and sources
// Models whose guesses found on the screen are offered, not filled in.
const std::set<std::string>& offersScreenGuesses();
std::set<int64_t> unsure(const Guesses& guesses, const Snippet& snippet, const FillContext& context,
                         const Blanks& blanks, bool offerScreen);
std::map<int64_t, FillSession::Source> sources(const Guesses& guesses, const FillContext& context);

}  // namespace FillInference

namespace FillGrounding {
// The e-mail addresses, numbers and capitalised words of the guess that none of the texts holds.
std::vector<std::string> ungrounded(const std::string& guess, const std::vector<std::string>& texts);
}  // namespace FillGrounding

}  // namespace moxel

/*
 * Checks the JSON that is put together for the local model server, by comparing values in memory.
 * A prompt from the fixture goes through body for the chat form or continuation for the plain text
 * form, while transformBody serves an action on text. The result is held against literal members
 * or against the helpers that make its parts, such as grammar and userMessage. The lead-in at the
 * front of a continuation follows the language guess, which speak sets on the fixture, so speak
 * must come before the call it is meant for.
 */
#include <gtest/gtest.h>

#include "BuiltInTestSupport.h"
#include "Completion/BuiltInRequestBodies.h"
#include "Completion/BuiltInRequestGrammar.h"
#include "Completion/BuiltInRequestLeadIns.h"
#include "Models/BuiltInModel.h"

namespace moxel::test {
namespace {

using nlohmann::json;
namespace BR = BuiltInRequest;

// Both paragraphs end in a blank line, so the tests put the next part straight after this text
// with no separator of their own.
const std::string kEnglishLeadIn =
    "Sorry I missed you earlier, my phone was on silent. Call me back when you get a chance.\n\n"
    "I finished the report last night. It took longer than I expected, but I think it reads well now.\n\n";

class BuiltInBodies : public BuiltInRequestTest {};

// The members that the chat body and the continuation body have in common. at throws on a missing
// key, so an absent member fails the test as well as a wrong one.
void expectInlineMembers(const json& body, bool stream) {
    EXPECT_EQ(body.at("stream"), stream);
    // json compares 0 and 0.0 as equal, so the number type needs its own check.
    EXPECT_TRUE(body.at("temperature").is_number_float());
    EXPECT_EQ(body.at("temperature"), 0.0);
    EXPECT_EQ(body.at("stop"), json::array({"\n"}));
    EXPECT_EQ(body.at("cache_prompt"), true);
    EXPECT_EQ(body.at("repeat_penalty"), 1.0);
    EXPECT_EQ(body.at("speculative.n_max"), 0);
    EXPECT_EQ(body.at("id_slot"), 0);
}

// Makes the user messages of the built-in examples from their prefix alone, with the default size
// and an empty directive. healing must match the body under test, since it is handed on to
// userMessage.
std::vector<std::string> exampleUsers(bool healing) {
    std::vector<std::string> users;
    for (const auto& example : CompletionPrompt::builtInExamples())
        users.push_back(
            CompletionPrompt(TextContext(example.prefix, "", "", ""), SuggestionSize{}, PromptDirective{}).userMessage(healing));
    return users;
}

TEST_F(BuiltInBodies, ChatBodyWithoutPrefill) {
    const auto p = prompt("Dear Ann, thanks for the notes. I will send the");
    ASSERT_EQ(p.unfinished(), " the");
    const json body = BR::body(p, false, true, " th");
    EXPECT_EQ(body, BR::body(p, false, true, ""));  // the word start is not used
    EXPECT_EQ(body.at("model"), "moxel-local");
    EXPECT_EQ(body.at("max_tokens"), 128);
    EXPECT_EQ(body.at("chat_template_kwargs"), json({{"enable_thinking", false}}));
    expectInlineMembers(body, true);
    EXPECT_FALSE(body.contains("grammar"));

    const json& messages = body.at("messages");
    // One system message, four examples of two messages and the request make 10.
    ASSERT_EQ(messages.size(), 10u);
    EXPECT_EQ(messages[0], json({{"role", "system"}, {"content", CompletionPrompt::builtInInstruction(false)}}));
    const auto users = exampleUsers(false);
    const auto& examples = CompletionPrompt::builtInExamples();
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(messages[1 + 2 * i], json({{"role", "user"}, {"content", users[i]}}));
        EXPECT_EQ(messages[2 + 2 * i], json({{"role", "assistant"}, {"content", examples[i].reply}}));
    }
    EXPECT_EQ(messages[9], json({{"role", "user"}, {"content", p.userMessage(false)}}));
    for (const auto& m : messages) EXPECT_EQ(m.size(), 2u);
    EXPECT_FALSE(BR::body(p, false, false, "").at("stream"));
}

TEST_F(BuiltInBodies, PrefilledChatBodyAroundTheTypedWord) {
    const auto p = prompt("Lovely, see you at the sto");
    ASSERT_EQ(p.unfinished(), " sto");
    // opening is the assistant text the model goes on from: the anchor without its tail, plus the
    // word start. forced is the part of the tail that the word start does not cover and the
    // grammar must still bring.
    struct Case {
        std::string wordStart;
        std::string opening;
        std::string forced;
        BR::Junction junction;
    };
    // With the tail " sto", the start " st" leaves "o" to force, while " store" covers it all and
    // leaves nothing. "x" does not fit the tail, yet it is placed as given and nothing is forced.
    // The junction follows the last character of opening and forced text together: a letter gives
    // word, "-" gives hyphen, "(" gives other.
    const std::vector<Case> cases = {
        {"", "Lovely, see you at the", " sto", BR::Junction::word},
        {" st", "Lovely, see you at the st", "o", BR::Junction::word},
        {" store", "Lovely, see you at the store", "", BR::Junction::word},
        {"x", "Lovely, see you at thex", "", BR::Junction::word},
        {" sto-", "Lovely, see you at the sto-", "", BR::Junction::hyphen},
        {" sto(", "Lovely, see you at the sto(", "", BR::Junction::other},
    };
    const auto users = exampleUsers(true);
    for (const auto& c : cases) {
        const json body = BR::body(p, true, true, c.wordStart);
        const json& messages = body.at("messages");
        ASSERT_EQ(messages.size(), 11u) << c.wordStart;
        EXPECT_EQ(messages[10], json({{"role", "assistant"}, {"content", c.opening}})) << c.wordStart;
        EXPECT_EQ(messages[9].at("content"), p.userMessage(true));
        EXPECT_EQ(messages[1].at("content"), users[0]);
        EXPECT_EQ(body.at("grammar"), BR::grammar(c.forced, c.junction)) << c.wordStart;
    }
    EXPECT_EQ(BR::start(p, true), "Lovely, see you at the");
    EXPECT_EQ(BR::start(p, false), "");
}

TEST_F(BuiltInBodies, PrefillWithNothingTyped) {
    // Anchor ends in punctuation: the opening is the whole anchor, no healing, nothing forced.
    const auto p = prompt("Thanks,");
    ASSERT_EQ(p.unfinished(), "");
    const json body = BR::body(p, true, true, "");
    const json& messages = body.at("messages");
    ASSERT_EQ(messages.size(), 11u);
    // No tail means nothing to heal, so the request's own message is made without healing even
    // though the reply is prefilled.
    EXPECT_EQ(messages[9].at("content"), p.userMessage(false));
    EXPECT_EQ(messages[10].at("content"), "Thanks,");
    EXPECT_EQ(body.at("grammar"), BR::grammar("", BR::Junction::other));
    // Examples use healing whenever the reply is prefilled.
    EXPECT_EQ(messages[1].at("content"), exampleUsers(true)[0]);

    // An empty anchor: no assistant message at all.
    const auto empty = prompt("First line\n");
    // The text after the last line break is empty here, so the assistant message would have no
    // content and is left out: 10 messages, not 11.
    ASSERT_EQ(empty.anchor, "");
    EXPECT_EQ(BR::body(empty, true, true, "").at("messages").size(), 10u);
}

TEST_F(BuiltInBodies, SystemTextAndShotsReplaceTheBuiltIns) {
    const auto p = prompt("Thanks for the");
    const json body = BR::body(p, false, true, "", std::string("Be brief."),
                               std::vector<BR::Shot>{{"Say hi", "Hi there"}});
    EXPECT_EQ(body.at("messages"), json::array({
                                       json{{"role", "system"}, {"content", "Be brief."}},
                                       json{{"role", "user"}, {"content", "Say hi"}},
                                       json{{"role", "assistant"}, {"content", "Hi there"}},
                                       json{{"role", "user"}, {"content", p.userMessage(false)}},
                                   }));
    // An empty list is not the same as no list: it removes the examples and leaves the system
    // message and the request, 2 instead of 10.
    EXPECT_EQ(BR::body(p, false, true, "", std::nullopt, std::vector<BR::Shot>{}).at("messages").size(), 2u);
}

TEST_F(BuiltInBodies, InstructionNamesFieldsOfTheRequestsDirectiveAndItsSize) {
    const auto plain = prompt("Thanks for the");
    // The flag handed to builtInInstruction is true just when the directive brings fields; a
    // directive without them gives the same text as none.
    const auto withFields = prompt("Thanks for the", "", "", "", fieldsDirective());
    EXPECT_EQ(BR::body(withFields, false, true, "").at("messages")[0].at("content"),
              CompletionPrompt::builtInInstruction(true));
    EXPECT_EQ(BR::body(plain, false, true, "").at("messages")[0].at("content"),
              CompletionPrompt::builtInInstruction(false));
    const auto noFields = prompt("Thanks for the", "", "", "", PromptDirective{});
    EXPECT_EQ(BR::body(noFields, false, true, "").at("messages")[0].at("content"),
              CompletionPrompt::builtInInstruction(false));
    const SuggestionSize paragraph(SuggestionSize::Phrase::paragraph, SuggestionSize::Context::page);
    const auto long_ = prompt("Thanks for the", "", "", "", std::nullopt, paragraph);
    EXPECT_EQ(BR::body(long_, false, true, "").at("messages")[0].at("content"),
              CompletionPrompt::builtInInstruction(false, paragraph));
}

TEST_F(BuiltInBodies, ContinuationBody) {
    const auto p = prompt("Lovely, see you at the sto", "\nBest regards", "", "On screen: lunch at noon");
    const json body = BR::continuation(p, true, " st", FieldTurn::gemma4());
    // The order is lead-in, nearby text, text after the caret, then the opening, with a blank line
    // between the parts. The opening comes last because the model writes on from the end of the
    // prompt.
    EXPECT_EQ(body.at("prompt"), kEnglishLeadIn + "On screen: lunch at noon\n\nBest regards\n\n" +
                                     "Lovely, see you at the st");  // no fields: the turn is not used
    EXPECT_EQ(body.at("n_predict"), 32);
    expectInlineMembers(body, true);
    // The prompt already ends in " st", so one letter of " sto" is left to force.
    EXPECT_EQ(body.at("grammar"), BR::grammar("o", BR::Junction::word));
    for (const char* absent : {"model", "messages", "max_tokens", "chat_template_kwargs"})
        EXPECT_FALSE(body.contains(absent)) << absent;
    EXPECT_EQ(BR::continuation(p, false, "", std::nullopt).at("grammar"), BR::grammar(" sto", BR::Junction::word));
}

TEST_F(BuiltInBodies, ContinuationTokensFollowTheRequestsSize) {
    using Phrase = SuggestionSize::Phrase;
    // The sizes three to six share one limit of 32 tokens, and a paragraph gets 128. The chat body
    // keeps 128 for all of these sizes.
    const std::vector<std::pair<Phrase, int>> cases = {
        {Phrase::three, 32}, {Phrase::four, 32}, {Phrase::five, 32}, {Phrase::six, 32}, {Phrase::paragraph, 128},
    };
    for (const auto& [phrase, tokens] : cases) {
        const auto p = prompt("Thanks for the", "", "", "", std::nullopt,
                              SuggestionSize(phrase, SuggestionSize::Context::page));
        EXPECT_EQ(BR::continuation(p, true, "", std::nullopt).at("n_predict"), tokens);
        EXPECT_EQ(BR::body(p, true, true, "").at("max_tokens"), 128);
    }
}

TEST_F(BuiltInBodies, ContinuationWithFieldsInTheTurn) {
    const auto p = prompt("Thanks for the", "", "", "", fieldsDirective());
    const std::string line = "I work in medicine and AI. Words I use every day: dosage, model, triage.";
    // With a turn, the field line stands between before and after, and a blank line follows. The
    // prompt ends in "Thanks for", since the tail " the" is cut off and left to the grammar.
    EXPECT_EQ(BR::continuation(p, true, "", FieldTurn::gemma4()).at("prompt"),
              "<|turn>model\n<|channel>thought\n<channel|>" + line +
                  "<turn|>\n<|turn>model\n<|channel>thought\n<channel|>\n\n" + kEnglishLeadIn + "Thanks for");
    EXPECT_EQ(BR::continuation(p, true, "", std::nullopt).at("prompt"),
              line + "\n\n" + kEnglishLeadIn + "Thanks for");
}

TEST_F(BuiltInBodies, FieldTurnPreset) {
    EXPECT_EQ(FieldTurn::gemma4().before, "<|turn>model\n<|channel>thought\n<channel|>");
    EXPECT_EQ(FieldTurn::gemma4().before.size(), 41u);
    // 7 bytes close the turn, one is a line break, and the remaining 41 repeat before, so the text
    // that follows starts in a fresh turn.
    EXPECT_EQ(FieldTurn::gemma4().after.size(), 49u);
}

TEST_F(BuiltInBodies, LeadInsInSevenLanguages) {
    const auto fields = fieldsDirective().fields;
    const std::string N = "medicine and AI", T = "dosage, model, triage";
    struct Case {
        std::string code;
        std::string line;
        std::string opening;  // the passage's first words
    };
    const std::vector<Case> cases = {
        {"en", "I work in " + N + ". Words I use every day: " + T + ".", "Sorry I missed you earlier"},
        {"es", "Trabajo en " + N + ". Palabras que uso a diario: " + T + ".", "Perdona que no te contestara"},
        {"fr", "Je travaille dans ce domaine : " + N + ". Les mots que j'utilise tous les jours : " + T + ".",
         "Désolé de t'avoir manqué"},
        {"de", "Ich arbeite im Bereich " + N + ". Wörter, die ich jeden Tag benutze: " + T + ".",
         "Entschuldige, dass ich dich"},
        {"pt", "Trabalho na área de " + N + ". Palavras que uso todos os dias: " + T + ".", "Desculpe não ter"},
        {"it", "Lavoro nel campo di " + N + ". Parole che uso ogni giorno: " + T + ".", "Scusa se prima"},
        {"tr", N + " alanında çalışıyorum. Her gün kullandığım kelimeler: " + T + ".", "Az önce açamadım"},
    };
    // The sizes tie both tables to the seven rows above: a language added to either one makes this
    // fail, which calls for a row of its own.
    ASSERT_EQ(BR::leadIns().size(), 7u);
    ASSERT_EQ(BR::fieldLines().size(), 7u);
    for (const auto& c : cases) {
        // 0.8 is just sure enough for the guess to be used; 0.79 further down is not.
        speak(c.code, 0.8);
        const std::string& passage = BR::leadIns().at(LanguageCode(c.code));
        // rfind with position 0 can match at the very start alone, which makes it a test for a
        // prefix.
        EXPECT_EQ(passage.rfind(c.opening, 0), 0u) << c.code;
        EXPECT_EQ(passage.substr(passage.size() - 2), "\n\n") << c.code;
        EXPECT_EQ(passage.find("\u2019"), std::string::npos) << c.code;  // plain apostrophes only
        EXPECT_EQ(BR::leadIn("some passage", fields, std::nullopt), c.line + "\n\n" + passage) << c.code;
        EXPECT_EQ(BR::leadIn("some passage", {}, FieldTurn::gemma4()), passage) << c.code;
    }
    // Not sure enough: English.
    speak("es", 0.79);
    EXPECT_EQ(BR::leadIn("Hola", fields, std::nullopt),
              "I work in " + N + ". Words I use every day: " + T + ".\n\n" + kEnglishLeadIn);
    // A language without an entry: the plain field line and no passage.
    speak("nl", 1.0);
    // Here the guess is certain but has no entry, so English does not take its place; the names
    // and terms are joined by a colon instead.
    EXPECT_EQ(BR::leadIn("Hallo", fields, std::nullopt), N + ": " + T + ".\n\n");
    EXPECT_EQ(BR::leadIn("Hallo", {}, std::nullopt), "");
    // No guess at all: English.
    analysis->answer.reset();
    EXPECT_EQ(BR::leadIn("Hallo", {}, std::nullopt), kEnglishLeadIn);
    // Empty field names and terms are placed as they are.
    speak("en", 1.0);
    EXPECT_EQ(BR::leadIn("x", {WritingField{"", {}}}, std::nullopt),
              "I work in . Words I use every day: .\n\n" + kEnglishLeadIn);
}

TEST_F(BuiltInBodies, LanguageIsGuessedFromTheLast500Characters) {
    std::string passage;
    for (int i = 0; i < 100; ++i) passage += "Dear Sir, thank you. ";
    // The letter takes two bytes on purpose. A cut at 500 bytes would pass on 250 letters, while
    // one at 500 characters gives exactly this string, with none of the passage before it.
    std::string french;
    for (int i = 0; i < 500; ++i) french += "é";  // 500 characters, 1000 bytes
    BR::leadIn(passage + french, {}, std::nullopt);
    ASSERT_EQ(analysis->asked().size(), 1u);
    EXPECT_EQ(analysis->asked()[0], french);
    BR::leadIn("short", {}, std::nullopt);
    EXPECT_EQ(analysis->asked()[1], "short");
}

TEST_F(BuiltInBodies, SurroundingText) {
    struct Case {
        std::string suffix;
        std::string nearby;
        std::string expected;
    };
    // The rest of the caret's own line is dropped: " here\nBest regards" leaves "Best regards".
    // What remains is trimmed, and nearby text goes before it. " here" alone leaves nothing, and
    // then no blank line is added either.
    const std::vector<Case> cases = {
        {" here\nBest regards", "", "Best regards\n\n"},
        {"", "Inbox: 3 new", "Inbox: 3 new\n\n"},
        {" here\n\n  Best  \n", "Inbox", "Inbox\n\nBest\n\n"},
        {" here", "", ""},
        {"", "\xEF\xBF\xBC", ""},  // cleaned away to nothing
    };
    for (const auto& c : cases)
        EXPECT_EQ(BR::surroundings(TextContext("x", c.suffix, "", c.nearby)), c.expected) << c.suffix;
    // The clipboard is never part of it.
    EXPECT_EQ(BR::surroundings(TextContext("x", "", "copied", "")), "");
}

TEST_F(BuiltInBodies, ContinuesChoosesTheRoute) {
    PromptDirective fieldsOnly = fieldsDirective();
    PromptDirective withVocabulary;
    withVocabulary.vocabulary = {"triage"};
    PromptDirective withInstruction;
    withInstruction.instruction = "Be formal.";
    struct Case {
        bool chatSuggestions;
        std::string clipboard;
        std::optional<PromptDirective> directive;
        bool continues;
    };
    // The first row shows that with chat suggestions off neither a clipboard nor an instruction
    // matters. With them on, a clipboard, an instruction or vocabulary calls for chat, while
    // fields alone do not.
    const std::vector<Case> cases = {
        {false, "copied", withInstruction, true},
        {true, "copied", std::nullopt, false},
        {true, "", std::nullopt, true},
        {true, "", withInstruction, false},
        {true, "", withVocabulary, false},
        {true, "", fieldsOnly, true},
        {true, "", PromptDirective{}, true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(BR::continues(TextContext("Hi", "", c.clipboard, ""), c.chatSuggestions, c.directive), c.continues)
            << c.chatSuggestions << " '" << c.clipboard << "'";
    }
}

TEST_F(BuiltInBodies, TransformBody) {
    BuiltInModel tool;
    tool.purpose = BuiltInModel::Purpose::tool;
    tool.chatTemplate = "gemma";
    // For a tool model the shots, the limit of 300 and the temperature 0.0 passed in are all set
    // aside: the body has one user message, 2048 tokens and its own sampling values.
    const json toolBody = BR::transformBody("Translate to French.", "Hello", {{"a", "b"}}, 300, &tool, true, 0.0);
    EXPECT_EQ(toolBody, json({
                            {"model", "moxel-local"},
                            {"stream", true},
                            {"messages", json::array({json{{"role", "user"}, {"content", "Translate to French.\n\n\nHello"}}})},
                            {"chat_template_kwargs", {{"enable_thinking", false}}},
                            {"temperature", 0.7},
                            {"top_p", 0.6},
                            {"top_k", 20},
                            {"repeat_penalty", 1.05},
                            {"max_tokens", 2048},
                        }));
    // The extra line break belongs to the exact name "gemma". Another case, a longer name or no
    // name gets two line breaks instead of three.
    for (const std::optional<std::string>& chatTemplate :
         {std::optional<std::string>("Gemma"), std::optional<std::string>("gemma3"), std::optional<std::string>()}) {
        tool.chatTemplate = chatTemplate;
        EXPECT_EQ(BR::transformBody("Do.", "Text", {}, 10, &tool, false).at("messages")[0].at("content"),
                  "Do.\n\nText");
    }

    BuiltInModel writer;
    // The same template on a model not marked as a tool changes nothing: the instruction stays a
    // system message of its own, and the limit passed in is kept.
    writer.chatTemplate = "gemma";
    const json plain = BR::transformBody("Fix it.", "teh text", {}, 256, &writer, true);
    EXPECT_EQ(plain, json({
                         {"model", "moxel-local"},
                         {"stream", true},
                         {"messages", json::array({json{{"role", "system"}, {"content", "Fix it."}},
                                                   json{{"role", "user"}, {"content", "teh text"}}})},
                         {"chat_template_kwargs", {{"enable_thinking", false}}},
                         {"temperature", 0.2},
                         {"max_tokens", 256},
                     }));
    // A null model is handled as the writer is. One system message, two shots of two messages and
    // the text make 6, and the 0.0 passed in replaces the 0.2 seen above.
    const json shots = BR::transformBody("Fix it.", "x", {{"u1", "r1"}, {"u2", "r2"}}, 64, nullptr, false, 0.0);
    ASSERT_EQ(shots.at("messages").size(), 6u);
    EXPECT_EQ(shots.at("messages")[1], json({{"role", "user"}, {"content", "u1"}}));
    EXPECT_EQ(shots.at("messages")[4], json({{"role", "assistant"}, {"content", "r2"}}));
    EXPECT_EQ(shots.at("messages")[5], json({{"role", "user"}, {"content", "x"}}));
    EXPECT_EQ(shots.at("temperature"), 0.0);
    EXPECT_FALSE(shots.contains("top_p"));
}

}  // namespace
}  // namespace moxel::test

/*
 * Turns a model's raw reply into a command result: the text is cleaned, case-fitted and measured,
 * then joined with what the script decided.
 */
#include "Extensions/WrittenText.h"

#include "Platform/Graphemes.h"
#include "Errors/ExtensionError.h"
#include "Completion/ModelErrors.h"
#include "Text/SentenceCase.h"

namespace moxel::WrittenText {

CommandResult result(const ModelAsk& ask, std::string_view reply, const CommandResult& script,
                     std::string_view before) {
    std::string text = ModelAsk::prose(reply, ask.separateParagraphs);
    if (text.empty()) throw InferenceError::empty();
    text = SentenceCase::fit(text, before);
    // Counted after the fitting, on the final text; exactly 10000 graphemes still pass.
    if (graphemes::count(text) > most) throw ExtensionError::invalid(tooLong);
    CommandResult written;
    written.text = std::move(text);
    written.notices = script.notices;
    written.ack = script.ack;
    written.cursor = script.cursor;
    written.bars = script.bars;
    // Found from the model's text, as the script's result describes another text.
    written.lineBreaks = written.text.find('\n') != std::string::npos;
    return written;
}

}  // namespace moxel::WrittenText

#pragma once
// The model rewrite of selected text: the action's instruction and the user's note go to the
// model with the text between <text> tags; the reply is cleaned and checked (shorter or longer
// when asked, visibly changed, of the size asked for, no repeated paragraphs) and asked for
// again with a plain correction while time remains; grammar-only edits keep the original's
// spacing and line breaks. Pure apart from the model, reached only through `ask`; any thread.
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "Extensions/ComposeRequest.h"

namespace moxel::SelectionRewrite {

extern const char* const systemText;

// The instruction with "Also: " and the note, and the note's size as a format line.
std::string instruction(std::string_view instruction, std::string_view note);
// The system and user texts for an instruction over a text.
std::pair<std::string, std::string> messages(std::string_view instruction, std::string_view text);
// The tags removed, white space trimmed.
std::string result(std::string_view reply);
// The correction to send, or nothing when the edit passes.
std::optional<std::string> correction(std::string_view instruction, std::string_view original, std::string_view edited);
bool expectsChange(std::string_view instruction);
bool isUnchanged(std::string_view a, std::string_view b);
bool preservesSpacing(std::string_view instruction);
std::string preservingWhitespace(std::string_view original, std::string_view edited);

// The replacement text: at most three requests within `seconds` (measured with `now`, seconds of
// uptime). Throws the first request's error, or InferenceError::empty for an empty first reply.
std::string run(std::string_view instruction, const std::optional<std::string>& note, std::string_view text,
                double seconds, const ComposeRequest::Ask& ask, const std::function<double()>& now = {});

}  // namespace moxel::SelectionRewrite

#pragma once
// The opening of a raw continuation: a short passage of everyday writing in the passage's
// language, after a first-person line naming the writer's fields when there are any, and the
// text around the field.
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Models/BuiltInRequestTypes.h"
#include "Completion/TextContext.h"
#include "Platform/TextAnalysis.h"
#include "Selection/PromptDirective.h"

namespace moxel::BuiltInRequest {

// Lead-in passages by language; each ends with two line feeds.
const std::map<LanguageCode, std::string>& leadIns();

// Field lines by language, made from the field names and the joined field terms.
using FieldLine = std::function<std::string(const std::string& names, const std::string& terms)>;
const std::map<LanguageCode, FieldLine>& fieldLines();

// The language of a passage: the likeliest language of its last 500 characters when the guess
// is at least 0.8 sure, else English.
LanguageCode passageLanguage(std::string_view passage);

// The lead-in for a passage: [field line (in the turn), two line feeds] lead-in passage.
std::string leadIn(std::string_view passage, const std::vector<WritingField>& fields,
                   const std::optional<FieldTurn>& turn);

// The nearby and following text of the context, cleaned, each followed by two line feeds.
std::string surroundings(const TextContext& context);

}  // namespace moxel::BuiltInRequest

#pragma once
// The words and numbers the fill card shows around its sentence: the trigger chip's prefix and
// name, the head's blank count, the status under the list heading, the digit at the end of a
// row, which rows are chosen, the hint line after the candidates and the Tab key's label.
// Pure functions of the session; main thread or any.
#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include "FillEngine/FillSession.h"

namespace moxel::FillCardText {

// The typed trigger split into the longest known template prefix it begins with and the rest.
std::pair<std::string, std::string> chip(const std::string& trigger);
// "Blank 2 of 3".
std::string place(const FillSession& session);
// "Fill in ;sig": the card's accessible label.
std::string label(const std::string& trigger);
// The status words: "2 guessed · check Date", "Reading the note…", "Filled from the note",
// "Nothing to read in the note", or nothing for a fill the model is not asked for.
std::string words(const FillSession::Status& status);
// The digit shown at the end of row `row` (0-based), or nothing.
std::optional<int64_t> number(std::size_t row, const FillSession& session);
bool isChosen(const FillSession::Candidate& candidate, const FillSession& session);
// The line after the candidates.
std::string hint(const FillSession::Field& field);
// The Tab key's label: "next blank", or "insert" on the last shown blank.
std::string tabLabel(const FillSession& session);

}  // namespace moxel::FillCardText

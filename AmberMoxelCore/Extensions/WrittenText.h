#pragma once
// The result of a command whose text the model wrote: the reply cleaned as the script's ask
// says, its first letter fitted to the text before the command, the script's notices,
// acknowledgement, pointer and menu-bar items kept. Pure; any thread.
#include <cstddef>
#include <string_view>

#include "Extensions/CommandResult.h"

namespace moxel::WrittenText {

// The most characters a written text may have.
constexpr std::size_t most = 10000;
constexpr const char* tooLong = "The model wrote more than this command can type.";

// Throws InferenceError::empty when nothing is left and ExtensionError::invalid(tooLong) when
// the text has more than `most` characters.
CommandResult result(const ModelAsk& ask, std::string_view reply, const CommandResult& script,
                     std::string_view before);

}  // namespace moxel::WrittenText

#pragma once
// Sizing the key cap drawn after a suggestion, from the font the suggested words are drawn in.
#include <optional>
#include <string>

#include <QFont>

#include "Design/TabHintKey.h"

namespace moxel {

// The name a key cap prints: "tab" for Tab and ⇥, "esc" for Escape, "↩" for Return and Enter,
// "space" for Space and ␣ (any case); other names as they are.
std::string tabHintLabel(const std::string& key);

// A key cap for text drawn in `font`; nothing when the printed name is empty or longer than six
// characters.
std::optional<TabHintKey> sizeTabHintKey(const std::string& key, const QFont& font);

}  // namespace moxel

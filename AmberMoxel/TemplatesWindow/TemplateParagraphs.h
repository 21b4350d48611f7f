#pragma once
// A template's text as the reading page sets it: paragraphs at its line breaks, each a list of
// reading pieces (an empty paragraph stands for an empty line).
#include <string>
#include <vector>

#include "Templates/TemplateReading.h"

namespace moxel::TemplateParagraphs {

// Starts with one empty paragraph; a text piece is split at every line feed, each part after the
// first opening a new paragraph, empty parts adding nothing; marked pieces and chips go whole to
// the last paragraph. A text ending in a line break ends with an empty paragraph.
std::vector<TemplateReading::Pieces> paragraphs(const std::string& text);

}  // namespace moxel::TemplateParagraphs

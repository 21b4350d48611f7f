#pragma once
// How the practice editor's two range records cross an edit: the stretches the writer typed key
// by key (only they may be fixed automatically) and the marks drawn under words. Both are pure
// folds over one replaced range; the editor applies them for each replaced range, highest first.
//
// All offsets and lengths are UTF-16 units of the editor's text. Any thread.
#include <cstdint>
#include <vector>

#include "Platform/TextAnalysis.h"
#include "Selection/InlineFinding.h"

namespace moxel {

namespace PracticeRanges {

// Typed ranges after `replacing` was replaced by `length` units. The result is sorted, every
// range at least one unit long, and no two ranges overlap or touch. `byKey`: the writer typed it
// (one key press of fewer than three units); `fixing`: an automatic fix is being applied, which
// keeps a word typed when it lies wholly inside typed text.
std::vector<UTF16Range> typed(const std::vector<UTF16Range>& ranges, UTF16Range replacing, int64_t length, bool byKey,
                              bool fixing);

// The marks that survive the edit, moved with the text after it. A mark is dropped when the edit
// touches its inside or inserts text exactly at its start; text at its end leaves it in place.
std::vector<InlineFinding> moved(const std::vector<InlineFinding>& findings, UTF16Range replacing, int64_t length);

}  // namespace PracticeRanges

}  // namespace moxel

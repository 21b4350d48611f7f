#pragma once
// Styled paste: text with bold words and links goes into another application's field through
// the user's clipboard, lent for the paste and given back afterwards. A clipboard holding a
// secret is never touched: the plain text is typed instead.
#include <functional>
#include <optional>
#include <string>

#include "Accessibility/FieldSnapshot.h"
#include "Accessibility/PasteboardLoan.h"
#include "Templates/StyledText.h"
#include "Typeface/HostTypeface.h"

namespace moxel {

// The face a styled paste is written in.
struct PasteFont {
    std::string family;
    double size = 12;
    bool operator==(const PasteFont&) const = default;
};

// Which fonts the desktop has: the installed families and the system font's family.
struct FontLookup {
    std::function<bool(const std::string& family)> hasFamily;
    std::function<std::string()> systemFamily;
    // The desktop's own (through Qt's font database; needs a QGuiApplication).
    static FontLookup installed();
};

namespace RichPaste {

using Loan = PasteboardLoan;

// How a paste showed in the field.
enum class Landing { rich, plain, unseen };

// One pasteboard item: RTF and HTML of the styled text, the typed text as plain text, and the
// markers that keep it out of clipboard histories.
PasteboardItem item(const StyledText& styled, const std::string& typed, const PasteFont& font,
                    const std::string& sourceID);
// The styled text as an RTF document in `font` (bold runs bold, valid links as links).
std::string rtf(const StyledText& styled, const PasteFont& font);
// The font of the field's typeface: its name or family where the desktop has it, else the
// system font at the typeface's size; "Helvetica" at 12 points without a typeface.
PasteFont font(const std::optional<HostTypeface>& typeface, const FontLookup& fonts);

std::optional<Loan> lend(const PasteboardItem& item, Pasteboard& pasteboard);
bool giveBack(const Loan& loan, Pasteboard& pasteboard);

// Which candidate the text before the caret ends with (line breaks and no-break spaces made
// plain first); `rich` wins when both do.
Landing landing(const std::string& before, const std::string& rich, const std::string& typed);

}  // namespace RichPaste

struct PasteResult {
    enum class Kind { pasted, declined, refused };
    Kind kind = Kind::refused;
    RichPaste::Landing landing = RichPaste::Landing::unseen;  // with `pasted`

    static PasteResult pasted(RichPaste::Landing l) { return {Kind::pasted, l}; }
    static PasteResult declined() { return {Kind::declined}; }
    static PasteResult refused() { return {Kind::refused}; }
    bool operator==(const PasteResult&) const = default;
};

// The outcome of `put`. `unconfirmed`: the paste went out but the field never showed it, so it
// is not reported as written; callers must not type the text again.
struct PutResult {
    bool written = false;
    bool styled = false;
    bool unconfirmed = false;
    bool operator==(const PutResult&) const = default;
};

// The writer. Its calls run on the calling thread (the reader's queue), sleeps included.
class RichPasteWriter {
public:
    // `snapshot(inputMethod)` reads the focused field afresh, synchronously.
    using Snapshot = std::function<FieldRead(bool inputMethod)>;

    RichPasteWriter(PasteDesk desk, Snapshot snapshot, FontLookup fonts = {});

    // Types the plain text with `typePlain` (the typing writer's insert, which answers whether it
    // posted) when there is no styled form or the clipboard holds a secret; else pastes the
    // styled form.
    PutResult put(const std::string& text, const std::optional<StyledText::Placement>& styled, int deleting,
                  const FieldSnapshot& expected, bool inputMethod, const std::function<bool()>& typePlain);

    // Deletes `deleting` characters before the caret and pastes `item`, then watches the field
    // for `rich` or `typed` to show before the caret.
    PasteResult paste(const PasteboardItem& item, const std::string& rich, const std::string& typed, int deleting,
                      const FieldSnapshot& expected, bool inputMethod);

    static constexpr int deletionLimit = 2000;
    static constexpr double settle = 0.05;
    static constexpr double watchSpan = 1.5;
    static constexpr double pollPause = 0.04;

private:
    PasteDesk desk_;
    Snapshot snapshot_;
    FontLookup fonts_;
};

}  // namespace moxel

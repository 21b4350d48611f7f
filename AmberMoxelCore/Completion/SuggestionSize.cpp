/*
 * Turns the two size choices into labels, stored values and word limits, and cuts the text before
 * the caret to match the context choice. Stored values are read back by searching the same lists
 * that enumerate the choices, so a new choice must be added to its list as well as to the
 * switches. The cut first applies the page budget through TextContext and only then counts
 * paragraphs, so a paragraph choice can never yield more than a page.
 */
#include "Completion/SuggestionSize.h"

#include <climits>

#include "Platform/Graphemes.h"
#include "Completion/TextContext.h"

namespace moxel {

const std::array<SuggestionSize::Phrase, 5>& SuggestionSize::allPhrases() {
    static const std::array<Phrase, 5> all{Phrase::three, Phrase::four, Phrase::five, Phrase::six,
                                           Phrase::paragraph};
    return all;
}

int SuggestionSize::words(Phrase phrase) {
    // The paragraph value is 0, so a plain cast would give a limit of no words instead of no
    // limit.
    return phrase == Phrase::paragraph ? INT_MAX : static_cast<int>(phrase);
}

std::string SuggestionSize::title(Phrase phrase) {
    if (phrase == Phrase::paragraph) return "Paragraph";
    return std::to_string(static_cast<int>(phrase)) + " words";
}

std::string SuggestionSize::reach(Phrase phrase) {
    static const std::string tail = ", or fewer when the sentence ends sooner";
    switch (phrase) {
        case Phrase::three: return "the next two or three words" + tail;
        case Phrase::four: return "the next three or four words" + tail;
        case Phrase::five: return "the next four or five words" + tail;
        case Phrase::six: return "the next five or six words" + tail;
        case Phrase::paragraph: return "the rest of the paragraph";
    }
    // Reached only by a value outside the enumerators; it answers as for four, the default phrase.
    return "the next three or four words" + tail;
}

int SuggestionSize::rawValue(Phrase phrase) { return static_cast<int>(phrase); }

std::optional<SuggestionSize::Phrase> SuggestionSize::phraseFromRawValue(int raw) {
    // A bare cast would accept any integer, so the value must match a listed phrase; 7 gives
    // nothing.
    for (Phrase phrase : allPhrases()) {
        if (static_cast<int>(phrase) == raw) return phrase;
    }
    return std::nullopt;
}

const std::array<SuggestionSize::Context, 5>& SuggestionSize::allContexts() {
    static const std::array<Context, 5> all{Context::one, Context::two, Context::three, Context::five,
                                            Context::page};
    return all;
}

std::string SuggestionSize::title(Context context) {
    switch (context) {
        case Context::one: return "1 paragraph";
        case Context::two: return "2 paragraphs";
        case Context::three: return "3 paragraphs";
        case Context::five: return "5 paragraphs";
        case Context::page: return "A page";
    }
    return "A page";
}

std::string_view SuggestionSize::rawValue(Context context) {
    switch (context) {
        case Context::one: return "one";
        case Context::two: return "two";
        case Context::three: return "three";
        case Context::five: return "five";
        case Context::page: return "page";
    }
    return "page";
}

std::optional<SuggestionSize::Context> SuggestionSize::contextFromRawValue(std::string_view raw) {
    for (Context context : allContexts()) {
        if (rawValue(context) == raw) return context;
    }
    return std::nullopt;
}

std::optional<SuggestionSize::Context> SuggestionSize::savedContext(std::string_view stored) {
    // These two names are no raw values of Context, so the exact lookup below would return nothing
    // for them.
    if (stored == "twoPages" || stored == "all") return Context::page;
    return contextFromRawValue(stored);
}

bool SuggestionSize::fitsPage(std::string_view text) {
    // The byte count is known at once, so text that is too long in bytes is refused before its
    // UTF-16 units are counted.
    return text.size() <= static_cast<std::size_t>(pageUTF8) && graphemes::utf16Units(text) <= pageUTF16;
}

std::string SuggestionSize::trimmed(std::string_view text) const {
    std::string page = TextContext::boundedSuffix(text, pageUTF16, pageUTF8);
    // A shorter result means the page budget cut the text, perhaps in the middle of a sentence.
    // Text that fits keeps its real start.
    if (page.size() != text.size()) page = TextContext::stableStart(page, TextContext::stableStartDistance);
    int kept = 0;
    switch (context) {
        case Context::one: kept = 1; break;
        case Context::two: kept = 2; break;
        case Context::three: kept = 3; break;
        case Context::five: kept = 5; break;
        case Context::page: return page;
    }
    // Paragraphs are the non-empty pieces between single line feed characters; a CR LF
    // pair is one character and does not split.
    std::vector<std::size_t> starts;
    // Records where each piece begins: the first character that is not a line feed after a line
    // feed or at the start. Runs of line feeds add no piece, but a line holding only spaces does
    // count as one.
    bool inPiece = false;
    std::string_view view(page);
    graphemes::forEach(view, [&](std::size_t s, std::size_t e) {
        bool lineFeed = e - s == 1 && view[s] == '\n';
        if (lineFeed) {
            inPiece = false;
        } else if (!inPiece) {
            inPiece = true;
            starts.push_back(s);
        }
        return true;
    });
    // With "a\n\nb\nc" the starts are 0, 3 and 5; keeping two takes starts[1], so "b\nc" remains.
    // When there are no more pieces than asked for, the page is returned whole, including line
    // feeds at its start.
    if (starts.size() > static_cast<std::size_t>(kept)) return page.substr(starts[starts.size() - kept]);
    return page;
}

}  // namespace moxel

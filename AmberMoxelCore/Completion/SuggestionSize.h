#pragma once
// How much an inline suggestion says and how much of the text before the caret the model reads.
#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace moxel {

struct SuggestionSize {
    // How much the model writes. The raw value is the word count; 0 for the rest of the paragraph.
    enum class Phrase { three = 3, four = 4, five = 5, six = 6, paragraph = 0 };
    // How much text before the caret the model reads. Raw values "one" … "page".
    enum class Context { one, two, three, five, page };

    Phrase phrase = Phrase::four;
    Context context = Context::page;

    static constexpr int pageUTF16 = 3000;
    static constexpr int pageUTF8 = 4500;

    SuggestionSize() = default;
    SuggestionSize(Phrase phrase, Context context) : phrase(phrase), context(context) {}

    bool operator==(const SuggestionSize&) const = default;

    // Phrase facts.
    static const std::array<Phrase, 5>& allPhrases();           // three, four, five, six, paragraph
    static int words(Phrase phrase);                            // INT_MAX for paragraph
    static std::string title(Phrase phrase);                    // "3 words" … "Paragraph"
    static std::string reach(Phrase phrase);                    // "the next three or four words, or fewer …"
    static int rawValue(Phrase phrase);                         // 3, 4, 5, 6, 0
    static std::optional<Phrase> phraseFromRawValue(int raw);   // nothing for any other integer

    // Context facts.
    static const std::array<Context, 5>& allContexts();                // one, two, three, five, page
    static std::string title(Context context);                         // "1 paragraph" … "A page"
    static std::string_view rawValue(Context context);                 // "one" … "page"
    static std::optional<Context> contextFromRawValue(std::string_view raw);  // exact match
    // Reads a stored value: "twoPages" and "all" are a page; anything else by raw value.
    static std::optional<Context> savedContext(std::string_view stored);

    // True when the text is at most a page in both UTF-16 units and UTF-8 bytes.
    static bool fitsPage(std::string_view text);
    // The part of the (cleaned) text before the caret that the model reads: at most a page,
    // moved to a stable start when cut, then the last paragraphs the context keeps.
    std::string trimmed(std::string_view text) const;
};

}  // namespace moxel

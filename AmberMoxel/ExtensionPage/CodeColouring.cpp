/*
 * Finds coloured stretches with regular expressions over the whole document, flattens them into
 * one rule number per UTF-16 unit, and lets each line format its own slice. The flattened rules
 * are kept with the text they came from, so the lines of one pass share a single matching run.
 * Block states carry a stretch across a line's end, which makes the highlighter go on to the next
 * line when that changes.
 */
#include "ExtensionPage/CodeColouring.h"

#include <QTextDocument>
#include <array>
#include <memory>
#include <mutex>
#include <unicode/regex.h>

#include "Design/Palette.h"
#include "Kit/KitAppearance.h"

namespace moxel {

namespace {

constexpr int ruleCount = 5;

const std::array<icu::RegexPattern*, ruleCount>& patterns() {
    static std::array<icu::RegexPattern*, ruleCount> compiled{};
    static std::once_flag once;
    std::call_once(once, [] {
        // The order must follow the Rule enum, as an index here is cast to a Rule. Quoted strings
        // stop at a line's end, while backtick strings and block comments run across lines; the
        // block comment spells out its any-character class because a dot does not match line ends
        // with flags 0.
        const std::array<const char16_t*, ruleCount> sources{
            uR"(\b\d+(\.\d+)?\b)",
            uR"(\b(const|let|var|function|return|if|else|for|of|in|while|switch|case|default|break|new|true|false|null|undefined|typeof)\b)",
            uR"(\b(ctx|moxel)\b)",
            uR"("(\\.|[^"\\\n])*"|'(\\.|[^'\\\n])*'|`(\\.|[^`\\])*`)",
            uR"(//[^\n]*|/\*[\s\S]*?\*/)",
        };
        for (int i = 0; i < ruleCount; ++i) {
            UErrorCode status = U_ZERO_ERROR;
            UParseError where;
            compiled[i] = icu::RegexPattern::compile(icu::UnicodeString(sources[i]), 0, where, status);
            // A pattern that fails to compile only switches its own rule off; spans skips the
            // null.
            if (U_FAILURE(status)) compiled[i] = nullptr;
        }
    });
    return compiled;
}

QColor colourOf(CodeColouring::Rule rule, Palette::Look look) {
    const bool dark = look == Palette::Look::dark || look == Palette::Look::contrastDark;
    switch (rule) {
    case CodeColouring::Rule::number: return dark ? QColor(0xFF9F0A) : QColor(0xFF9500);
    case CodeColouring::Rule::keyword: return dark ? QColor(0xFF375F) : QColor(0xFF2D55);
    case CodeColouring::Rule::name: return dark ? QColor(0x40C8E0) : QColor(0x30B0C7);
    case CodeColouring::Rule::string: return dark ? QColor(0x30D158) : QColor(0x34C759);
    case CodeColouring::Rule::comment: return Palette::colour(Palette::Name::ink3).resolve(look);
    }
    return {};
}

}  // namespace

CodeColouring::CodeColouring(QTextDocument* document) : QSyntaxHighlighter(document) {
    // A new look leaves the text as it was, so the colours have to be asked for again here.
    connect(&KitAppearance::shared(), &KitAppearance::changed, this, &QSyntaxHighlighter::rehighlight);
}

std::vector<CodeColouring::Span> CodeColouring::spans(const QString& text) {
    std::vector<Span> found;
    // Aliases the string's buffer without copying, so the text must outlive the matchers; offsets
    // found are QString indexes as they stand.
    const icu::UnicodeString subject(false, reinterpret_cast<const char16_t*>(text.utf16()), int32_t(text.size()));
    for (int i = 0; i < ruleCount; ++i) {
        const icu::RegexPattern* pattern = patterns()[i];
        if (!pattern) continue;
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::RegexMatcher> matcher(pattern->matcher(subject, status));
        if (U_FAILURE(status)) continue;
        while (matcher->find(status) && U_SUCCESS(status)) {
            const int start = matcher->start(status);
            const int end = matcher->end(status);
            if (end > start) found.push_back({start, end - start, Rule(i)});
        }
    }
    return found;
}

std::vector<int> CodeColouring::ruleAt(const QString& text) {
    std::vector<int> rules(size_t(text.size()), -1);
    for (const auto& span : spans(text))
        for (int i = span.start; i < span.start + span.length; ++i) rules[size_t(i)] = int(span.rule);
    return rules;
}

void CodeColouring::highlightBlock(const QString&) {
    // Strings and comments run over lines, so the whole text is matched once per change and each
    // line takes its part.
    const QString whole = document()->toPlainText();
    if (whole != seen_ || rules_.size() != size_t(whole.size())) {
        seen_ = whole;
        rules_ = ruleAt(whole);
    }
    const auto look = KitAppearance::shared().look();
    const QTextBlock block = currentBlock();
    const int from = block.position();
    // A block's length counts its separator, which takes no format.
    const int length = block.length() - 1;
    int i = 0;
    while (i < length) {
        const int rule = size_t(from + i) < rules_.size() ? rules_[size_t(from + i)] : -1;
        int j = i + 1;
        while (j < length && size_t(from + j) < rules_.size() && rules_[size_t(from + j)] == rule) ++j;
        if (rule >= 0) setFormat(i, j - i, colourOf(Rule(rule), look));
        i = j;
    }
    // A stretch running past the line's end colours the next line too: a change here tells it.
    const size_t end = size_t(from + length);
    // Index end is the line break itself: for a block comment opened on this line and closed on
    // the next it holds 4, otherwise -1. The last line has no break in the text and gets -1.
    setCurrentBlockState(end < rules_.size() ? rules_[end] : -1);
}

}  // namespace moxel

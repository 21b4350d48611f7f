#include "Extensions/CommandResult.h"

#include <algorithm>

#include "Platform/Graphemes.h"
#include "Extensions/IcuPattern.h"
#include "Platform/Platform.h"
#include "Platform/SpellChecking.h"
#include "Platform/TextAnalysis.h"
#include "Selection/InlineFinding.h"

namespace moxel {

namespace {

std::string count(int64_t n, const char* unit) {
    return std::to_string(n) + " " + unit + (n == 1 ? "" : "s");
}

std::string trimmed(std::string_view text) { return std::string(graphemes::trimSpacesAndLineBreaks(text)); }

std::vector<TextSpan> spans(std::string_view text, const std::vector<InlineFinding>& findings) {
    std::vector<TextSpan> out;
    for (const InlineFinding& finding : findings) {
        TextSpan span;
        span.start = finding.lower;
        span.end = finding.upper;
        if (auto range = textRange(text, UTF16Range{finding.lower, finding.upper - finding.lower})) {
            span.text = std::string(range->of(text));
        }
        span.message = finding.message;
        out.push_back(std::move(span));
    }
    return out;
}

}  // namespace

std::string ExtensionNotice::span(int64_t s) {
    if (s < 60 || (s <= 99 && s % 60 != 0)) return count(s, "second");
    if (s <= 3599) {
        std::string out = count(s / 60, "minute");
        if (s % 60 != 0) out += " " + count(s % 60, "second");
        return out;
    }
    int64_t r = s + 30;
    int64_t h = r / 3600;
    if (r / 60 == h * 60) return count(h, "hour");
    if (r < 6000) return count(r / 60, "minute");
    return count(h, "hour") + " " + count((r / 60) % 60, "minute");
}

std::string ExtensionNotice::preview() const {
    std::string out = title;
    if (after != 0) out += time ? " at " + *time : " in " + span(after);
    if (!message.empty() && message != span(after)) out += ": " + message;
    return out;
}

const std::vector<std::string>& ExtensionAck::motions() {
    static const std::vector<std::string> list = {"rotate", "scale", "bounce", "shake"};
    return list;
}

std::string ModelAsk::prose(std::string_view reply, bool separateParagraphs) {
    static const IcuPattern echoed("(?m)^(?:Topic|Length):[^\\n]*\\n+");
    static const IcuPattern preamble("^(?:here(?:'s| is)|sure|certainly|of course)\\b[^\\n]{0,80}:\\s*", true);
    std::string text;
    for (std::size_t i = 0; i < reply.size(); ++i) {
        if (reply[i] == '\r') {
            text += '\n';
            if (i + 1 < reply.size() && reply[i + 1] == '\n') ++i;
        } else {
            text += reply[i];
        }
    }
    text = trimmed(text);
    if (text.rfind("```", 0) == 0) {
        std::size_t lineEnd = text.find('\n');
        text = lineEnd == std::string::npos ? std::string() : text.substr(lineEnd + 1);
        std::size_t fence = text.rfind("```");
        if (fence != std::string::npos) text.erase(fence);
        text = trimmed(text);
    }
    if (graphemes::count(text) > 1) {
        std::string_view first = graphemes::first(text);
        std::string_view last = graphemes::last(text);
        bool quoted = (first == "\"" && last == "\"") || (first == "\u201c" && last == "\u201d") ||
                      (first == "'" && last == "'");
        if (quoted) text = trimmed(std::string_view(text).substr(first.size(), text.size() - first.size() - last.size()));
    }
    while (auto match = echoed.find(text)) text = trimmed(std::string_view(text).substr(match->end));
    if (auto match = preamble.find(text); match && match->start == 0) {
        text = trimmed(std::string_view(text).substr(match->end));
    }
    if (separateParagraphs && text.find('\n') != std::string::npos && text.find("\n\n") == std::string::npos) {
        std::string doubled;
        for (char c : text) doubled += c == '\n' ? std::string("\n\n") : std::string(1, c);
        text = std::move(doubled);
    }
    return text;
}

CommandResult CommandResult::noting(ExtensionNotice notice) const {
    CommandResult result = *this;
    result.notices.push_back(std::move(notice));
    return result;
}

std::vector<TextSpan> TextFacts::words(std::string_view text) {
    std::vector<TextSpan> out;
    Platform::text()->enumerate(TextUnit::word, text, [&](TextRange range) {
        std::string_view word = range.of(text);
        bool letter = false;
        graphemes::forEach(word, [&](std::size_t start, std::size_t end) {
            letter = graphemes::isLetter(word.substr(start, end - start));
            return !letter;
        });
        if (!letter) return true;
        UTF16Range units = utf16Range(text, range);
        TextSpan span;
        span.text = std::string(word);
        span.start = units.location;
        span.end = units.end();
        span.words = 1;
        out.push_back(std::move(span));
        return true;
    });
    return out;
}

std::vector<TextSpan> TextFacts::sentences(std::string_view text) {
    std::vector<TextSpan> out;
    Platform::text()->enumerate(TextUnit::sentence, text, [&](TextRange range) {
        UTF16Range units = utf16Range(text, range);
        TextSpan span;
        span.text = std::string(range.of(text));
        span.start = units.location;
        span.end = units.end();
        span.words = static_cast<int64_t>(words(span.text).size());
        out.push_back(std::move(span));
        return true;
    });
    return out;
}

std::vector<TextSpan> TextFacts::repetitions(std::string_view text) {
    return spans(text, RepetitionDetector().findings(text));
}

std::vector<TextSpan> TextFacts::passive(std::string_view text) { return spans(text, PassiveVoiceDetector().findings(text)); }

// The checker's spelling findings and its grammar findings together, by start; nothing when
// either did not answer in time (the check then counts the line as unanswered).
std::optional<std::vector<TextSpan>> TextFacts::proofread(std::string_view text, SpellChecking* checker) {
    if (!checker) return std::nullopt;
    const std::string whole(text);
    auto found = checker->proofread(whole);
    if (!found) return std::nullopt;
    auto grammar = checker->grammar(whole);
    if (!grammar) return std::nullopt;
    found->insert(found->end(), grammar->begin(), grammar->end());
    std::stable_sort(found->begin(), found->end(), [](const TextSpan& a, const TextSpan& b) { return a.start < b.start; });
    return found;
}

}  // namespace moxel

#pragma once
// One mark on written text (a spelling or grammar remark, a repeated word, a passive
// construction, a mark an extension's check made) and the two native analysers that scripts
// may ask for. Ranges are UTF-16 offsets into the analysed text. Plain values; any thread.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace moxel {

struct InlineFinding {
    enum class Kind { spelling, grammar, punctuation, repetition, passiveVoice, cliche, inclusive, custom };

    static constexpr std::size_t fixLimit = 3;

    Kind kind = Kind::custom;
    int64_t lower = 0;  // the range lower..<upper, UTF-16 units
    int64_t upper = 0;
    std::string message;
    std::vector<std::string> fixes;  // best first, at most fixLimit
    std::optional<std::string> actionID;
    bool apply = false;  // the first fix may be applied without asking; never without a fix
    bool shown = true;
    std::optional<std::string> source;  // the package whose script made it

    // The only way to make a finding: keeps the first three fixes and `apply` only with a fix.
    static InlineFinding make(Kind kind, int64_t lower, int64_t upper, std::string message,
                              std::vector<std::string> fixes, std::optional<std::string> actionID, bool apply,
                              bool shown, std::optional<std::string> source);

    bool operator==(const InlineFinding&) const = default;

    // "repetition:12:17".
    std::string id() const;
    std::optional<std::string> replacement() const;
    InlineFinding moved(int64_t offset) const;

    static std::string rawValue(Kind kind);
    static std::optional<Kind> kindOf(std::string_view raw);
    static std::string label(Kind kind);
};

// A native analyser of written text: the findings in a text, synchronously and without side
// effects.
class InlineAnalyzer {
public:
    virtual ~InlineAnalyzer() = default;
    virtual std::vector<InlineFinding> findings(std::string_view text) const = 0;
};

// Repeated words of four or more letters within six words of each other.
struct RepetitionDetector final : InlineAnalyzer {
    std::vector<InlineFinding> findings(std::string_view text) const override;
};

// A form of "be" or "get" before a past participle.
struct PassiveVoiceDetector final : InlineAnalyzer {
    std::vector<InlineFinding> findings(std::string_view text) const override;
};

// The desktop's spell checker over a text: a spelling finding for each misspelt word, its
// automatic correction first among its fixes.
std::vector<InlineFinding> spellingFindings(const std::string& text);
// The desktop's grammar checker over a text: a grammar finding for each word that does not fit
// its sentence, with the better form as its fix (never applied without the writer).
std::vector<InlineFinding> grammarFindings(const std::string& text);

}  // namespace moxel

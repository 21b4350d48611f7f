#pragma once
// Shared fixtures of the completion text tests: the Unicode text analysis bound to the
// platform for a test's extent (and no spell checker), restored afterwards.
#include <memory>
#include <string>

#include "Platform/Platform.h"
#include "Platform/SpellChecking.h"
#include "Platform/UnicodeTextAnalysis.h"

namespace moxel::test {

class UnicodeTextScope {
public:
    UnicodeTextScope() : text_(Platform::text()), spelling_(Platform::spelling()) {
        Platform::setText(std::make_shared<UnicodeTextAnalysis>());
        Platform::setSpelling(nullptr);
    }
    ~UnicodeTextScope() {
        Platform::setText(text_);
        Platform::setSpelling(spelling_);
    }
    UnicodeTextScope(const UnicodeTextScope&) = delete;
    UnicodeTextScope& operator=(const UnicodeTextScope&) = delete;

private:
    std::shared_ptr<TextAnalysis> text_;
    std::shared_ptr<SpellChecking> spelling_;
};

inline std::string repeated(const std::string& piece, std::size_t times) {
    std::string out;
    out.reserve(piece.size() * times);
    for (std::size_t i = 0; i < times; ++i) out += piece;
    return out;
}

}  // namespace moxel::test

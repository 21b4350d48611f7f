// The showcase terms and the chip sets of the phrase card.
#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <algorithm>

#include "ExtensionStore/PhraseShelf.h"
#include "ExtensionStore/ShelfText.h"

namespace moxel {

namespace {

// Holds a capital letter, a character that stands for a number, or "-".
bool stands(const std::string& term) {
    const auto* bytes = reinterpret_cast<const uint8_t*>(term.data());
    int32_t at = 0;
    const int32_t length = int32_t(term.size());
    while (at < length) {
        UChar32 c;
        U8_NEXT(bytes, at, length, c);
        if (c < 0) continue;
        if (c == '-' || u_isupper(c)) return true;
        int8_t type = u_charType(c);
        if (type == U_DECIMAL_DIGIT_NUMBER || type == U_LETTER_NUMBER || type == U_OTHER_NUMBER) return true;
    }
    return false;
}

}  // namespace

bool PhraseShelf::matches(std::string_view query, const std::vector<std::string>& texts) {
    return ShelfText::matches(query, texts);
}

std::vector<std::string> PhraseShelf::showcase(const std::vector<std::string>& terms, size_t count) {
    std::vector<std::string> result;
    for (const auto& term : terms) {
        if (stands(term)) result.push_back(term);
    }
    for (const auto& term : terms) {
        if (!stands(term)) result.push_back(term);
    }
    if (result.size() > count) result.resize(count);
    return result;
}

std::vector<std::string> PhraseShelf::ordered(const std::vector<std::string>& terms) {
    return showcase(terms, terms.size());
}

std::vector<std::vector<std::string>> PhraseShelf::sets(const std::vector<std::string>& terms, double width,
                                                        const std::function<double(const std::string&)>& measure) {
    std::vector<std::vector<std::string>> result;
    if (!(width > 0)) return result;
    std::vector<std::string> set;
    int row = 1;
    double used = 0;
    // Closes the set being filled; false once enough sets are made.
    auto close = [&] {
        result.push_back(std::move(set));
        set.clear();
        return result.size() < size_t(setsShown);
    };
    for (const std::string& term : ordered(terms)) {
        double chip = std::min(measure ? measure(term) : 0.0, width);
        if (set.empty()) {
            set.push_back(term);
            row = 1;
            used = chip;
            continue;
        }
        if (set.size() >= size_t(chipsPerSet)) {
            if (!close()) return result;
            set.push_back(term);
            row = 1;
            used = chip;
            continue;
        }
        double needed = used + (used != 0 ? spacing : 0) + chip;
        if (needed <= width) {
            set.push_back(term);
            used = needed;
        } else if (row == 1) {
            set.push_back(term);
            row = 2;
            used = chip;
        } else {
            if (!close()) return result;
            set.push_back(term);
            row = 1;
            used = chip;
        }
    }
    if (!set.empty() && result.size() < size_t(setsShown)) result.push_back(std::move(set));
    return result;
}

}  // namespace moxel

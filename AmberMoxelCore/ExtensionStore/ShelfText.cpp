#include "ExtensionStore/ShelfText.h"

#include <unicode/coll.h>
#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <memory>
#include <mutex>
#include <unordered_map>

#include "Text/SearchText.h"

namespace moxel::ShelfText {

namespace {

// The folded form of a tile's joined texts. Shelves are made again for every key the user types
// with mostly the same tiles, so the folds are kept (for all threads, behind a lock) and the
// keeping starts afresh past 4,000 texts.
std::string folded(const std::string& joined) {
    static std::mutex lock;
    static std::unordered_map<std::string, std::string> kept;
    {
        std::lock_guard guard(lock);
        if (auto found = kept.find(joined); found != kept.end()) return found->second;
    }
    std::string fold = SearchText::fold(joined, false);
    std::lock_guard guard(lock);
    if (kept.size() >= 4000) kept.clear();
    kept.emplace(joined, fold);
    return fold;
}

}  // namespace

bool matches(std::string_view query, const std::vector<std::string>& texts) {
    std::vector<std::string> words = SearchText::words(query, false);
    if (words.empty()) return true;
    std::string joined;
    for (size_t i = 0; i < texts.size(); ++i) {
        if (i) joined += ' ';
        joined += texts[i];
    }
    const std::string text = folded(joined);
    return std::all_of(words.begin(), words.end(),
                       [&](const std::string& word) { return text.find(word) != std::string::npos; });
}

namespace {

// ICU collators are not safe for concurrent use: one per thread.
icu::Collator* nameCollator() {
    thread_local std::unique_ptr<icu::Collator> collator = [] {
        UErrorCode status = U_ZERO_ERROR;
        // The "C" locale's collation is the bytes' order: names are then sorted as the root's.
        icu::Locale locale = icu::Locale::getDefault();
        if (std::string_view(locale.getVariant()) == "POSIX") locale = icu::Locale::getRoot();
        std::unique_ptr<icu::Collator> made(icu::Collator::createInstance(locale, status));
        if (U_FAILURE(status) || !made) return std::unique_ptr<icu::Collator>();
        made->setStrength(icu::Collator::SECONDARY);
        made->setAttribute(UCOL_NUMERIC_COLLATION, UCOL_ON, status);
        return made;
    }();
    return collator.get();
}

}  // namespace

std::string nameKey(std::string_view name) {
    icu::Collator* collator = nameCollator();
    if (!collator) return std::string(name);
    icu::UnicodeString text = icu::UnicodeString::fromUTF8(icu::StringPiece(name.data(), int32_t(name.size())));
    std::string key(64, '\0');
    int32_t length = collator->getSortKey(text, reinterpret_cast<uint8_t*>(key.data()), int32_t(key.size()));
    if (length > int32_t(key.size())) {
        key.resize(size_t(length));
        length = collator->getSortKey(text, reinterpret_cast<uint8_t*>(key.data()), int32_t(key.size()));
    }
    key.resize(size_t(std::max(length, 1)) - 1);  // without the closing zero
    return key;
}

int compareNames(std::string_view a, std::string_view b) {
    icu::Collator* collator = nameCollator();
    if (!collator) return a.compare(b);
    UErrorCode status = U_ZERO_ERROR;
    UCollationResult result = collator->compareUTF8(icu::StringPiece(a.data(), int32_t(a.size())),
                                                    icu::StringPiece(b.data(), int32_t(b.size())), status);
    if (U_FAILURE(status)) return a.compare(b);
    return result == UCOL_LESS ? -1 : result == UCOL_GREATER ? 1 : 0;
}

}  // namespace moxel::ShelfText

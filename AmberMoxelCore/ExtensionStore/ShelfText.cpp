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

// Whether the folded form of a tile's joined texts holds every word. Shelves are made again for
// every key the user types with mostly the same tiles, so the folds are kept (for all threads,
// behind a lock) and the keeping starts afresh past 4,000 texts.
bool foldHolds(const std::string& joined, const std::vector<std::string>& words) {
    static std::mutex lock;
    static std::unordered_map<std::string, std::string> kept;
    auto holds = [&](const std::string& text) {
        return std::all_of(words.begin(), words.end(),
                           [&](const std::string& word) { return text.find(word) != std::string::npos; });
    };
    {
        std::lock_guard guard(lock);
        if (auto found = kept.find(joined); found != kept.end()) return holds(found->second);
    }
    std::string fold = SearchText::fold(joined, false);
    const bool held = holds(fold);
    std::lock_guard guard(lock);
    if (kept.size() >= 4000) kept.clear();
    kept.emplace(joined, std::move(fold));
    return held;
}

}  // namespace

std::vector<std::string> words(std::string_view query) { return SearchText::words(query, false); }

bool matches(std::string_view query, const std::vector<std::string>& texts) { return matches(words(query), texts); }

bool matches(const std::vector<std::string>& words, const std::vector<std::string>& texts) {
    return matches(words, std::vector<std::string_view>(texts.begin(), texts.end()));
}

bool matches(const std::vector<std::string>& words, const std::vector<std::string_view>& texts) {
    if (words.empty()) return true;
    std::string joined;
    for (size_t i = 0; i < texts.size(); ++i) {
        if (i) joined += ' ';
        joined += texts[i];
    }
    return foldHolds(joined, words);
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

namespace {

// A key whose byte order is the order of names: made once per name when many are sorted.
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

}  // namespace

std::vector<size_t> nameOrder(const std::vector<std::string>& names, const std::vector<std::string>& ids) {
    // Sort keys are kept per thread like the folds: the same names are sorted at every key.
    thread_local std::unordered_map<std::string, std::string> kept;
    if (kept.size() >= 4000) kept.clear();
    std::vector<const std::string*> keys;
    keys.reserve(names.size());
    for (const std::string& name : names) {
        auto found = kept.find(name);
        if (found == kept.end()) found = kept.emplace(name, nameKey(name)).first;
        keys.push_back(&found->second);
    }
    std::vector<size_t> order(names.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
        if (*keys[a] != *keys[b]) return *keys[a] < *keys[b];
        return ids[a] < ids[b];
    });
    return order;
}

}  // namespace moxel::ShelfText

#include "Completion/BuiltInRequestText.h"

#include <unicode/brkiter.h>
#include <unicode/normalizer2.h>
#include <unicode/unistr.h>
#include <unicode/utext.h>

#include <memory>

namespace moxel::BuiltInRequest::text {

namespace {

icu::BreakIterator* characterIterator() {
    thread_local std::unique_ptr<icu::BreakIterator> iterator = [] {
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::BreakIterator> made(
            icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
        return U_FAILURE(status) ? nullptr : std::move(made);
    }();
    return iterator.get();
}

bool isAscii(std::string_view text) {
    for (const char c : text)
        if (static_cast<unsigned char>(c) >= 0x80 || c == '\r') return false;
    return true;
}

// Walks boundaries; `visit` returns false to stop. Plain ASCII (no CR LF pairs) takes a fast path.
template <class Visit>
void walk(std::string_view text, Visit visit) {
    if (isAscii(text)) {
        for (std::size_t i = 0; i <= text.size(); ++i)
            if (!visit(i)) return;
        return;
    }
    icu::BreakIterator* it = characterIterator();
    UErrorCode status = U_ZERO_ERROR;
    UText* ut = utext_openUTF8(nullptr, text.data(), static_cast<int64_t>(text.size()), &status);
    if (U_FAILURE(status) || it == nullptr) {
        utext_close(ut);
        for (std::size_t i = 0; i <= text.size(); ++i)
            if (!visit(i)) return;
        return;
    }
    it->setText(ut, status);
    for (int32_t b = it->first(); b != icu::BreakIterator::DONE; b = it->next())
        if (!visit(static_cast<std::size_t>(b))) break;
    // Detach the iterator from the text before closing it.
    it->setText(icu::UnicodeString());
    utext_close(ut);
}

}  // namespace

std::vector<std::size_t> boundaries(std::string_view text) {
    std::vector<std::size_t> out;
    walk(text, [&](std::size_t b) {
        out.push_back(b);
        return true;
    });
    if (out.empty() || out.back() != text.size()) out.push_back(text.size());
    return out;
}

std::size_t characterCount(std::string_view text) {
    if (isAscii(text)) return text.size();
    return boundaries(text).size() - 1;
}

std::string_view firstCharacters(std::string_view text, std::size_t n) {
    if (isAscii(text)) return text.substr(0, n);
    std::size_t end = text.size();
    std::size_t seen = 0;
    walk(text, [&](std::size_t b) {
        if (seen == n) {
            end = b;
            return false;
        }
        ++seen;
        return true;
    });
    return text.substr(0, end);
}

std::string_view lastCharacters(std::string_view text, std::size_t n) {
    if (isAscii(text)) return text.substr(text.size() - std::min(n, text.size()));
    const auto b = boundaries(text);
    const std::size_t count = b.size() - 1;
    if (n >= count) return text;
    return text.substr(b[count - n]);
}

std::string_view droppingFirst(std::string_view text, std::size_t n) {
    const std::string_view head = firstCharacters(text, n);
    return text.substr(head.size());
}

std::string_view droppingLast(std::string_view text, std::size_t n) {
    return text.substr(0, text.size() - lastCharacters(text, n).size());
}

bool equivalent(std::string_view a, std::string_view b) {
    if (a == b) return true;
    if (isAscii(a) && isAscii(b)) return false;
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* nfc = icu::Normalizer2::getNFCInstance(status);
    if (U_FAILURE(status)) return false;
    const icu::UnicodeString ua = nfc->normalize(icu::UnicodeString::fromUTF8(a), status);
    const icu::UnicodeString ub = nfc->normalize(icu::UnicodeString::fromUTF8(b), status);
    return U_SUCCESS(status) && ua == ub;
}

bool hasPrefix(std::string_view text, std::string_view start) {
    if (start.empty()) return true;
    if (isAscii(text) && isAscii(start)) return text.substr(0, start.size()) == start;
    return equivalent(firstCharacters(text, characterCount(start)), start);
}

}  // namespace moxel::BuiltInRequest::text

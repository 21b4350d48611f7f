#include "Text/SearchText.h"

#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include "Platform/Graphemes.h"

namespace moxel::SearchText {

namespace {

// Combining marks that accent letters (Latin, Greek, Cyrillic and their symbols); marks of
// other scripts (vowel signs, viramas) carry letters of their own and stay.
bool isDiacriticalMark(UChar32 c) {
    if (u_charType(c) != U_NON_SPACING_MARK) return false;
    return (c >= 0x0300 && c <= 0x036F) || (c >= 0x1AB0 && c <= 0x1AFF) ||
           (c >= 0x1DC0 && c <= 0x1DFF) || (c >= 0x20D0 && c <= 0x20FF) ||
           (c >= 0xFE20 && c <= 0xFE2F);
}

bool isAscii(std::string_view text) {
    for (char c : text) {
        if (static_cast<unsigned char>(c) >= 0x80) return false;
    }
    return true;
}

std::string foldGeneral(std::string_view text) {
    icu::UnicodeString s = icu::UnicodeString::fromUTF8(
        icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
    s.foldCase(U_FOLD_CASE_DEFAULT);
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* nfd = icu::Normalizer2::getNFDInstance(status);
    const icu::Normalizer2* nfc = icu::Normalizer2::getNFCInstance(status);
    if (U_FAILURE(status)) {
        std::string out;
        s.toUTF8String(out);
        return out;
    }
    icu::UnicodeString decomposed = nfd->normalize(s, status);
    icu::UnicodeString kept;
    for (int32_t i = 0; i < decomposed.length();) {
        UChar32 c = decomposed.char32At(i);
        if (!isDiacriticalMark(c)) kept.append(c);
        i += U16_LENGTH(c);
    }
    icu::UnicodeString composed = nfc->normalize(kept, status);
    std::string out;
    (U_SUCCESS(status) ? composed : kept).toUTF8String(out);
    return out;
}

}  // namespace

std::string fold(std::string_view text, bool straightApostrophes) {
    std::string input(text);
    if (straightApostrophes) {
        static const std::string right = "\xE2\x80\x99";  // U+2019
        for (std::size_t at = input.find(right); at != std::string::npos;
             at = input.find(right, at + 1)) {
            input.replace(at, right.size(), "'");
        }
    }
    if (isAscii(input)) {
        for (char& c : input) {
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        }
        return input;
    }
    return foldGeneral(input);
}

std::vector<std::string> words(std::string_view text, bool straightApostrophes) {
    std::vector<std::string> result;
    const std::vector<std::size_t> bounds = graphemes::boundaries(text);
    std::size_t pieceStart = 0;
    for (std::size_t i = 0; i + 1 < bounds.size(); ++i) {
        if (!graphemes::isWhiteSpaceScalar(graphemes::scalarAt(text, bounds[i]))) continue;
        if (bounds[i] > pieceStart)
            result.push_back(fold(text.substr(pieceStart, bounds[i] - pieceStart), straightApostrophes));
        pieceStart = bounds[i + 1];
    }
    if (text.size() > pieceStart)
        result.push_back(fold(text.substr(pieceStart), straightApostrophes));
    return result;
}

}  // namespace moxel::SearchText

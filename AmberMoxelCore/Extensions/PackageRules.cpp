/*
 * Answers yes or no to small questions about one text, without changing it or keeping any state.
 * Lengths and the plain test go through the grapheme helpers and ICU, since they concern
 * characters and scalars; the pattern tests walk over bytes, which is enough because they accept
 * nothing but ASCII. The pattern tests refuse empty text, while the plain test and the UTF-8 test
 * accept it.
 */
#include "Extensions/PackageRules.h"

#include <unicode/uchar.h>

#include "Platform/Graphemes.h"

namespace moxel::package_rules {

namespace {

bool lowerOrDigit(char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'); }

}  // namespace

std::size_t length(std::string_view text) { return graphemes::count(text); }

bool lengthWithin(std::string_view text, std::size_t least, std::size_t most) {
    // Every character takes at least one byte, so a text of `most` bytes or fewer is short enough.
    if (text.size() < least) return false;
    // The shortcut needs least to be 0, because bytes say little about a lower bound: a
    // precomposed "é" has two bytes but one character, so with a least of 2 it must be counted.
    if (text.size() <= most && least == 0) return true;
    std::size_t n = length(text);
    return n >= least && n <= most;
}

bool validUTF8(std::string_view bytes) {
    std::size_t i = 0;
    while (i < bytes.size()) {
        unsigned char c = static_cast<unsigned char>(bytes[i]);
        std::size_t n;
        char32_t scalar;
        if (c < 0x80) {
            ++i;
            continue;
        } else if ((c & 0xE0) == 0xC0) {
            n = 1;
            scalar = c & 0x1F;
        } else if ((c & 0xF0) == 0xE0) {
            n = 2;
            scalar = c & 0x0F;
        } else if ((c & 0xF8) == 0xF0) {
            n = 3;
            scalar = c & 0x07;
        } else {
            return false;
        }
        // i + n is the index of the last continuation byte, so a sequence cut off by the end of
        // the text is refused before it is read.
        if (i + n >= bytes.size()) return false;
        for (std::size_t k = 1; k <= n; ++k) {
            unsigned char d = static_cast<unsigned char>(bytes[i + k]);
            if ((d & 0xC0) != 0x80) return false;
            scalar = (scalar << 6) | (d & 0x3F);
        }
        static constexpr char32_t least[] = {0, 0x80, 0x800, 0x10000};
        // The table gives the smallest scalar that needs n continuation bytes. The bytes C0 80
        // decode to 0 with n = 1, below 0x80, and are refused as overlong.
        if (scalar < least[n] || scalar > 0x10FFFF || (scalar >= 0xD800 && scalar <= 0xDFFF)) return false;
        i += n + 1;
    }
    return true;
}

bool plain(std::string_view text) {
    for (std::size_t i = 0; i < text.size();) {
        // The loop header has no step; decode() moves i past the scalar it reads.
        char32_t c = graphemes::decode(text, i);
        int8_t type = u_charType(static_cast<UChar32>(c));
        if (type == U_CONTROL_CHAR || type == U_FORMAT_CHAR) return false;
    }
    return true;
}

bool isSlashName(std::string_view text) {
    if (text.empty() || text.size() > 40) return false;
    for (char c : text) {
        if (!lowerOrDigit(c) && c != '-') return false;
    }
    return true;
}

bool isPackageID(std::string_view text) {
    if (text.empty() || text.size() > 100) return false;
    int parts = 1;
    bool pieceOpen = false;  // the current piece has at least one letter or digit
    for (char c : text) {
        if (lowerOrDigit(c)) {
            pieceOpen = true;
        } else if (c == '.' || c == '-') {
            if (!pieceOpen) return false;
            // A separator must follow a letter or digit and closes the piece. "a.b" ends with two
            // parts and passes; "a..b" fails at the second dot, "a." at the end, and "notes" for
            // having one part.
            pieceOpen = false;
            ++parts;
        } else {
            return false;
        }
    }
    return pieceOpen && parts >= 2;
}

bool isVersion(std::string_view text) {
    int parts = 1;
    bool digits = false;
    for (char c : text) {
        if (c >= '0' && c <= '9') {
            digits = true;
        } else if (c == '.') {
            if (!digits) return false;
            digits = false;
            ++parts;
        } else {
            return false;
        }
    }
    // "1.2.3" ends with three parts and an open number. "1.2" has too few parts, and "1.2.3." ends
    // without digits after its last dot.
    return digits && parts == 3;
}

bool isSymbolName(std::string_view text) {
    if (text.empty() || text.size() > 60) return false;
    for (char c : text) {
        if (!lowerOrDigit(c) && c != '.') return false;
    }
    return true;
}

bool isScriptSymbol(std::string_view text) {
    if (text.empty() || text.size() > 40) return false;
    if (text.front() < 'a' || text.front() > 'z') return false;
    for (char c : text) {
        if (!lowerOrDigit(c) && c != '.') return false;
    }
    return true;
}

}  // namespace moxel::package_rules

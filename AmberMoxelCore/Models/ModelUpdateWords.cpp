/*
 * Builds the English texts for a model update's status and for leftover model files. Two parallel
 * switches word the same status, line() in sentences that can name the model and shortText()
 * without the name; a new status kind or hold needs a case in both. Status texts take their sizes
 * with no-break spaces, so that a number stays beside its unit when the text wraps. Nothing is
 * stored between calls.
 */
#include "Models/ModelUpdateWords.h"

#include "Models/ByteCount.h"

#include <cmath>
#include <cstdio>

#include <unicode/uchar.h>
#include <unicode/unistr.h>

namespace moxel::ModelUpdateWords {

namespace {

constexpr const char* noBreak = "\u00A0";
// The product name, its two words held together.
constexpr const char* product = "Amber\u00A0Moxel";

// Works byte by byte on UTF-8, which holds because the byte 0x20 doesn't occur inside a multi-byte
// character. A space grows to the two bytes of U+00A0, so "1.2 GB" goes from 6 bytes to 7.
std::string replaceSpaces(std::string text) {
    std::string out;
    for (char c : text) {
        if (c == ' ') out += noBreak;
        else out += c;
    }
    return out;
}

// The first character lower-cased, the rest as it is.
std::string lowerFirst(const std::string& text) {
    if (text.empty()) return text;
    icu::UnicodeString whole = icu::UnicodeString::fromUTF8(text);
    // Reads a whole code point, which can take two UTF-16 units; U16_LENGTH below skips exactly
    // that many, so a surrogate pair isn't split.
    const UChar32 first = whole.char32At(0);
    const UChar32 lower = u_tolower(first);
    // Text that starts in lower case, or with a digit or sign, goes back without being rebuilt.
    if (lower == first) return text;
    icu::UnicodeString out;
    out.append(lower);
    out.append(whole, U16_LENGTH(first), whole.length() - U16_LENGTH(first));
    std::string result;
    out.toUTF8String(result);
    return result;
}

}  // namespace

std::string fileSize(int64_t bytes) { return ByteCount::file(bytes); }

std::string unbrokenSize(int64_t bytes) { return replaceSpaces(fileSize(bytes)); }

std::string line(const ModelUpdateStatus& status, const std::string& model) {
    using Kind = ModelUpdateStatus::Kind;
    switch (status.kind) {
        case Kind::waiting:
            switch (status.hold) {
                case UpdateHold::expensive:
                    return "Waiting for an unmetered connection. The update starts when this computer is off a metered "
                           "connection.";
                case UpdateHold::constrained: return "Waiting for a network that isn\u2019t saving data.";
                case UpdateHold::offline: return "Waiting for a connection.";
            }
            // Reached by a hold outside the enum; without the break it would run on into the
            // noSpace sentence.
            break;
        case Kind::noSpace:
            return "Not enough space to update: it needs " + unbrokenSize(status.needed) +
                   " free and this computer has " + unbrokenSize(status.free) + ". " + model +
                   " keeps writing with the build it has.";
        case Kind::failed:
            // The reason follows a colon, hence the small first letter, and the full stop is added
            // here: a brief of "No answer" gives "Couldn’t update: no answer." and then the retry
            // sentence.
            return "Couldn\u2019t update: " + lowerFirst(status.brief) + ". It tries again when Amber Moxel next starts.";
        case Kind::updating: return "Updating. " + model + " keeps writing meanwhile.";
        case Kind::available: return "A newer build is ready to download.";
        case Kind::paused: return "The update is paused. " + model + " keeps writing with the build it has.";
        case Kind::wouldNotStart:
            return "The newer build wouldn\u2019t start on this computer. " + model +
                   " keeps the build it has until Amber Moxel is updated.";
    }
    // There is no default case above, so a compiler that checks enum switches can point at a kind
    // left out. A value outside the enum ends here as an empty string.
    return {};
}

std::string shortText(const ModelUpdateStatus& status) {
    using Kind = ModelUpdateStatus::Kind;
    switch (status.kind) {
        case Kind::waiting:
            switch (status.hold) {
                case UpdateHold::expensive: return "A newer build waits for an unmetered connection.";
                case UpdateHold::constrained: return "A newer build waits while data saving is on.";
                case UpdateHold::offline: return "A newer build waits for a connection.";
            }
            break;
        case Kind::noSpace:
            return "Not enough space for a newer build: " + unbrokenSize(status.needed) + " needed, " +
                   unbrokenSize(status.free) + " free.";
        case Kind::failed:
            // product is a plain pointer, and a literal can't be joined to it with +, so the first
            // piece is made a std::string.
            return std::string("Couldn\u2019t download the newer build. It tries again when ") + product + " next starts.";
        case Kind::updating: return "A newer build is coming down";
        case Kind::available: return "A newer build is ready to download.";
        case Kind::paused: return "A newer build\u2019s download is paused";
        case Kind::wouldNotStart:
            return std::string("The newer build wouldn\u2019t start on this computer. This one stays until ") + product +
                   " is updated.";
    }
    return {};
}

std::string title(const ModelCleanup::Leftover& leftover) {
    if (leftover.kind == ModelCleanup::Leftover::Kind::retired) return leftover.name;
    // Covers earlierBuild and unrecognised alike; detail() tells the two apart.
    return leftover.name + ", an earlier build";
}

std::string detail(const ModelCleanup::Leftover& leftover) {
    const std::string size = fileSize(leftover.bytes);
    switch (leftover.kind) {
        case ModelCleanup::Leftover::Kind::retired: return "No longer offered. " + size + ", in the Hugging Face cache.";
        case ModelCleanup::Leftover::Kind::earlierBuild: return size + ". A newer build replaced it.";
        case ModelCleanup::Leftover::Kind::unrecognised: return size + ". No build of the model uses it.";
    }
    return size;
}

std::string confirmation(const ModelCleanup::Leftover& leftover) {
    const std::string size = fileSize(leftover.bytes);
    // Removing a shared file can affect other programs, so the cache is mentioned just for those.
    if (leftover.shared())
        return "This frees " + size +
               ". It is in the Hugging Face cache, where other tools on this computer can use it too. It can\u2019t be "
               "undone.";
    return "This frees " + size + ". It can\u2019t be undone.";
}

}  // namespace moxel::ModelUpdateWords

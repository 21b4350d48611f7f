#include "Team/SentTemplate.h"

#include <memory>

#include <nlohmann/json.hpp>
#include <unicode/brkiter.h>
#include <unicode/locid.h>
#include <unicode/unistr.h>

#include "Errors/ExtensionError.h"
#include "Platform/JSONText.h"

namespace moxel {

std::string SentTemplate::json(const Template& sent) {
    nlohmann::json object = sent.toJSON();
    if (!object.is_object()) throw ExtensionError::invalid("Not a template.");
    object.erase("id");
    object.erase("updated");
    return JSONText::print(object);  // nlohmann keeps keys sorted at every depth and leaves "/" alone
}

std::optional<std::string> SentTemplate::sender(const MeProfile& me) {
    auto first = me.value("first");
    if (!first) return std::nullopt;
    icu::UnicodeString text = icu::UnicodeString::fromUTF8(*first);
    icu::UnicodeString spaced;
    for (int32_t i = 0; i < text.length(); i = text.moveIndex32(i, 1)) {
        UChar32 c = text.char32At(i);
        bool control = c <= 0x1F || (c >= 0x7F && c <= 0x9F) || c == 0x2028 || c == 0x2029;
        spaced.append(control ? UChar32(' ') : c);
    }
    // Single spaces between the pieces, none at the ends.
    icu::UnicodeString joined;
    int32_t i = 0;
    while (i < spaced.length()) {
        while (i < spaced.length() && spaced.charAt(i) == u' ') ++i;
        int32_t start = i;
        while (i < spaced.length() && spaced.charAt(i) != u' ') ++i;
        if (i > start) {
            if (!joined.isEmpty()) joined.append(u' ');
            joined.append(spaced, start, i - start);
        }
    }
    if (joined.isEmpty()) return std::nullopt;
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::BreakIterator> characters(icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
    int32_t end = joined.length();
    if (U_SUCCESS(status) && joined.countChar32() > static_cast<int32_t>(nameLimit)) {
        characters->setText(joined);
        int32_t kept = 0;
        for (int32_t next = characters->next(); next != icu::BreakIterator::DONE; next = characters->next()) {
            if (joined.countChar32(0, next) > static_cast<int32_t>(nameLimit)) break;
            kept = next;
        }
        end = kept;
    }
    if (end == 0) return std::nullopt;
    std::string out;
    joined.tempSubString(0, end).toUTF8String(out);
    return out;
}

std::string SentTemplate::problem(const TeamServiceError& error, const std::string& company) {
    switch (error.kind) {
    case TeamServiceError::Kind::unreachable:
        return "Couldn\u2019t reach the team service. Check your internet connection, then try again.";
    case TeamServiceError::Kind::notConfigured:
        return "This build of Amber Moxel can\u2019t send templates to the admins.";
    case TeamServiceError::Kind::refused: break;
    }
    const std::string& code = error.code;
    if (code == "invalid_template") {
        if (error.problem) return "The admin page can\u2019t take this template. " + *error.problem;
        return "The admin page can\u2019t take this template as it is.";
    }
    if (code == "inbox_full") {
        std::string middle = error.limit ? std::to_string(*error.limit) + " templates waiting"
                                         : std::string("as many templates waiting as the admin page keeps");
        return company + "\u2019s admins already have " + middle +
               ". Try again once they\u2019ve added some to a pack or let them go.";
    }
    if (code == "no_admins") return "This computer\u2019s team has no admins to send it to.";
    if (code == "rate_limited")
        return "That\u2019s 30 templates from this computer in an hour, as many as the team service takes. Try again later.";
    if (code == "invalid_token")
        return "This computer\u2019s team membership couldn\u2019t be checked just now. Try again in a few minutes.";
    return "The team service couldn\u2019t take it just now. Try again later.";
}

bool SentTemplate::retries(const TeamServiceError& error) {
    switch (error.kind) {
    case TeamServiceError::Kind::unreachable: return true;
    case TeamServiceError::Kind::notConfigured: return false;
    case TeamServiceError::Kind::refused: return error.code != "invalid_template" && error.code != "no_admins";
    }
    return false;
}

std::string SentTemplate::tooLong(std::size_t bytes) {
    std::size_t kb = (bytes + 1023) / 1024;
    return "It\u2019s too long to send: the admin page takes a template of up to 32 KB, and this one is " +
           std::to_string(kb) + " KB. Shorten it, then send it.";
}

}  // namespace moxel

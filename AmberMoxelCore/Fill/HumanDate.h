#pragma once
// A date a person wrote in English words or digits ("tomorrow", "next friday", "the 5th of
// march", "second tuesday of next month", "+10", "14/03/2026") read into one day of the
// Gregorian calendar in a given time zone, answered as "yyyy-mm-dd". The language and region
// only decide the order of day and month in all-digit dates. Pure; any thread.
#include <optional>
#include <stdexcept>
#include <string>

#include "Fill/Calendar.h"

namespace moxel {

class HumanDate {
public:
    HumanDate() = delete;

    // Why a text is no date: "that is not a date I understand." or "that date is not a real day.".
    class Failure : public std::runtime_error {
    public:
        explicit Failure(const std::string& message) : std::runtime_error(message) {}
        std::string message() const { return what(); }
        bool operator==(const Failure& other) const { return message() == other.message(); }
    };
    static const char* const notUnderstood;
    static const char* const notReal;

    // Throws Failure.
    static std::string parse(const std::string& text, const std::string& language,
                             const std::optional<std::string>& region, Date now, const std::string& timeZone);
};

}  // namespace moxel

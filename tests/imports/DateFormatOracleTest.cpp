// Date formats of other programs become date patterns that write the same day: one instant
// written by glibc's strftime with the source format and by the program's ICU writer with the
// converted pattern. (Text Blaze's moment formats are checked against npm's moment by
// tests/imports/dates/check.sh.)
#include <gtest/gtest.h>

#include <clocale>
#include <ctime>

#include "Fill/Calendar.h"
#include "Imports/TemplateImport.h"

using namespace moxel;

namespace {

std::string strftimeUTC(std::time_t at, const std::string& format) {
    std::tm parts{};
    ::gmtime_r(&at, &parts);
    char out[256];
    const std::size_t n = std::strftime(out, sizeof out, format.c_str(), &parts);
    return std::string(out, n);
}

std::string icuUTC(std::time_t at, const std::string& pattern) {
    return formatDate(dateFromSeconds(double(at)), Calendar{"UTC", "en_US"}, "en_US", pattern);
}

}  // namespace

TEST(DateFormatOracle, StrftimeAndTheConvertedPatternWriteTheSameDay) {
    std::setlocale(LC_TIME, "C");  // strftime's English names, as ICU's en_US
    // An afternoon late in the year with a two-digit day, and a morning in a later year.
    const std::vector<std::time_t> instants = {1792242300 /* Sat 17 Oct 2026 13:05 */,
                                               1857118230 /* Mon 6 Nov 2028 10:10:30 */};
    const std::vector<std::string> formats = {
        "%d/%m/%Y", "%d.%m.%Y", "%Y-%m-%d", "%y%m%d", "%B %Y", "%b %d, %Y", "%h %d", "%A", "%a %d %b",
        "%H:%M:%S", "%I:%M %p", "%A, %B %d, %Y at %H:%M", "day %j", "100% sure", "%d/%m/%Y %%", "%H o'clock", "%%Y is %Y",
    };
    for (std::time_t at : instants)
        for (const auto& format : formats) {
            const std::string pattern = TemplateImport::datePattern(format);
            EXPECT_EQ(icuUTC(at, pattern), strftimeUTC(at, format)) << format << " as " << pattern;
        }
}

TEST(DateFormatOracle, WhereStrftimePadsAndThePatternDoesNot) {
    std::setlocale(LC_TIME, "C");
    // Sat 3 Jan 2026 09:05: %e pads a one-digit day with a space and %j a day of the year with
    // zeros; their patterns ("d", "D") write the bare number; %Z has no counterpart and stays as
    // text. These are the known differences.
    const std::time_t early = 1767431100;
    struct Case {
        std::string format, strftime, pattern;
    };
    const std::vector<Case> cases = {{"%e", " 3", "3"}, {"%j", "003", "3"}, {"%B %e, %Y", "January  3, 2026", "January 3, 2026"},
                                     {"%H:%M %Z", "09:05 GMT", "09:05 %Z"}};
    for (const auto& c : cases) {
        EXPECT_EQ(strftimeUTC(early, c.format), c.strftime) << c.format;
        EXPECT_EQ(icuUTC(early, TemplateImport::datePattern(c.format)), c.pattern) << c.format;
    }
}

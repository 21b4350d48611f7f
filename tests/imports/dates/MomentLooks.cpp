// Prints, as one JSON array, Text Blaze (moment) date formats written at two instants by the
// program: each format's converted pattern through its ICU writer in en_US and UTC. Formats
// with no pattern (no counterpart, or a style such as "LL") are left out.
#include <iostream>

#include <nlohmann/json.hpp>

#include "Fill/Calendar.h"
#include "Imports/TemplateImport.h"
#include "Templates/TemplateFields.h"

using namespace moxel;

int main() {
    const std::vector<double> instants = {1792242300, 1857118230};  // Sat 17 Oct 2026 13:05, Mon 6 Nov 2028 10:10:30
    const std::vector<std::string> formats = {
        "YYYY-MM-DD", "DD/MM/YY", "D.M.YYYY", "MMMM D, YYYY", "MMM D", "dddd", "ddd, MMM D", "dd",
        "HH:mm:ss", "H:mm", "h:mm A", "hh:mm A", "k:mm", "DDDD", "DDD", "Q", "[Week] ww", "[Today is] dddd",
        "YYYY-MM-DD[T]HH:mm", "MMMM [the] D", "h A", "h a", "Z", "ZZ",
    };
    auto out = nlohmann::json::array();
    for (const auto& format : formats) {
        const auto look = TemplateImport::momentLook(format);
        if (!look || !look->look) continue;
        const std::string pattern = TemplateField::pattern(*look->look).value_or(*look->look);
        for (double at : instants)
            out.push_back({{"format", format},
                           {"pattern", pattern},
                           {"seconds", at},
                           {"written", formatDate(dateFromSeconds(at), Calendar{"UTC", "en_US"}, "en_US", pattern)}});
    }
    std::cout << out.dump() << "\n";
}

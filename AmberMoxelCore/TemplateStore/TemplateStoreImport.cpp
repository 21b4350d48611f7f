// Templates imported from another snippet application's export file into the own pack.
#include <algorithm>
#include <fstream>
#include <sstream>

#include "Errors/ExtensionError.h"
#include "Imports/ImportStop.h"
#include "TemplateStore/TemplateStore.h"
#include "Text/TemplateText.h"

namespace moxel {

namespace {

constexpr std::uintmax_t largestExport = 5'000'000;

// The whole file, refused before reading when it is larger than an export can be.
std::string exportData(const std::filesystem::path& file, std::uintmax_t largest = largestExport) {
    std::error_code error;
    auto size = std::filesystem::file_size(file, error);
    if (!error && size > largest)
        throw ExtensionError::invalid("That file is too large to be an export of snippets.");
    std::ifstream in(file, std::ios::binary);
    if (error || !in) throw ExtensionError::invalid("Couldn\xE2\x80\x99t read " + file.filename().string() + ".");
    std::string data;
    char buffer[65536];
    while (in.read(buffer, sizeof buffer) || in.gcount() > 0) {
        TemplateImport::checkStopped();
        data.append(buffer, static_cast<std::size_t>(in.gcount()));
        if (data.size() > largest) throw ExtensionError::invalid("That file is too large to be an export of snippets.");
    }
    if (in.bad()) throw ExtensionError::invalid("Couldn\xE2\x80\x99t read " + file.filename().string() + ".");
    return data;
}

}  // namespace

void TemplateStore::setImportReport(std::optional<TemplateImport::Report> report) {
    assign(importReport_, std::move(report), Field::importReport);
}

TemplateImport::Report TemplateStore::readImport(const std::filesystem::path& file, const std::set<std::string>& taken,
                                                 Date now, std::size_t room, std::stop_token stop) {
    TemplateImport::StopScope scope(std::move(stop));
    // An Alfred snippet collection is a zip archive, unpacked in memory: nothing of it reaches the disk.
    if (templatetext::lowercased(file.extension().string()) == ".alfredsnippets")
        return TemplateImport::alfred(
            TemplateImport::alfredCollection(exportData(file, TemplateImport::largestCollection)), taken, now, room);
    return TemplateImport::read(exportData(file), file.filename().string(), taken, now, room);
}

std::set<std::string> TemplateStore::ownTriggers() const {
    std::set<std::string> taken;
    for (const auto& t : mine_.templates) taken.insert(t.trigger);
    return taken;
}

std::size_t TemplateStore::importRoom() const {
    return mine_.templates.size() >= TemplatePack::maximumTemplates ? 0
                                                                     : TemplatePack::maximumTemplates - mine_.templates.size();
}

std::optional<TemplateImport::Report> TemplateStore::importTemplates(const std::filesystem::path& file) {
    std::optional<TemplateImport::Report> read;
    try {
        read = readImport(file, ownTriggers(), now(), importRoom());
    } catch (const std::exception& error) {
        if (onError) onError(error.what());
        return std::nullopt;
    }
    return addImport(std::move(*read));
}

std::optional<TemplateImport::Report> TemplateStore::addImport(TemplateImport::Report report) {
    // The pack may have filled up since the read began.
    const std::size_t room = importRoom();
    if (report.templates.size() > room) {
        std::vector<TemplateImport::Skip> cut;
        for (std::size_t i = room; i < report.templates.size(); ++i)
            cut.push_back(TemplateImport::Skip{report.templates[i].trigger, TemplateImport::noRoom()});
        report.templates.resize(room);
        // Before those the read had no room for: in the export's order.
        const auto first = std::find_if(report.skipped.begin(), report.skipped.end(), [](const TemplateImport::Skip& s) {
            return s.reason == TemplateImport::noRoom();
        });
        report.skipped.insert(first, cut.begin(), cut.end());
    }
    // A read on a worker settled its triggers against the own pack as it was when the read began:
    // one the pack took since then gets the next free number; the others stay as they are.
    const std::set<std::string> own = ownTriggers();
    std::set<std::string> taken = own;
    for (const auto& made : report.templates) taken.insert(made.trigger);
    for (auto& made : report.templates) {
        if (!own.count(made.trigger)) continue;
        std::string trigger;
        for (int counter = 2; trigger.empty() || taken.count(trigger); ++counter)
            trigger = made.trigger.substr(0, 36) + "-" + std::to_string(counter);
        auto renamed = std::find_if(report.renamed.begin(), report.renamed.end(),
                                    [&](const TemplateImport::Rename& r) { return r.to == made.trigger; });
        if (renamed != report.renamed.end()) renamed->to = trigger;
        else report.renamed.push_back(TemplateImport::Rename{made.trigger, trigger});
        made.trigger = trigger;
        taken.insert(trigger);
    }
    if (!report.templates.empty()) {
        TemplatePack pack = mine_;
        std::string category = TemplateImport::rawValue(report.source);
        bool known = false;
        for (const auto& name : pack.categoryNames()) known = known || templatetext::equalIgnoringCase(name, category);
        if (!known) pack.addCategory(category);
        for (const auto& t : report.templates) pack.templates.push_back(t);
        if (!writeMine(pack)) return std::nullopt;
    }
    setImportReport(report);
    return report;
}

}  // namespace moxel

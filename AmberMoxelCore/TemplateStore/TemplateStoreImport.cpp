// Templates imported from another snippet application's export file into the own pack.
#include <fstream>
#include <sstream>

#include "Errors/ExtensionError.h"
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

std::optional<TemplateImport::Report> TemplateStore::importTemplates(const std::filesystem::path& file) {
    std::set<std::string> taken;
    for (const auto& t : mine_.templates) taken.insert(t.trigger);
    std::optional<TemplateImport::Report> read;
    try {
        // An Alfred snippet collection is a zip archive, unpacked in memory: nothing of it reaches the disk.
        if (templatetext::lowercased(file.extension().string()) == ".alfredsnippets")
            read = TemplateImport::alfred(
                TemplateImport::alfredCollection(exportData(file, TemplateImport::largestCollection)), taken, now());
        else
            read = TemplateImport::read(exportData(file), file.filename().string(), taken, now());
    } catch (const std::exception& error) {
        if (onError) onError(error.what());
        return std::nullopt;
    }
    TemplateImport::Report report = std::move(*read);

    std::size_t room = mine_.templates.size() >= TemplatePack::maximumTemplates
                           ? 0
                           : TemplatePack::maximumTemplates - mine_.templates.size();
    if (report.templates.size() > room) {
        for (std::size_t i = room; i < report.templates.size(); ++i)
            report.skipped.push_back(TemplateImport::Skip{
                report.templates[i].trigger,
                "you can keep up to " + std::to_string(TemplatePack::maximumTemplates) + " templates"});
        report.templates.resize(room);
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

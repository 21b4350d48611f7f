#include "CompanyPage/CompanyMembershipSource.h"

#include "Settings/AppSettings.h"

namespace moxel {

namespace {

std::optional<std::string> textOf(const PreferenceTable& table, const char* name) {
    auto it = table.find(name);
    if (it == table.end()) return std::nullopt;
    if (const std::string* text = it->second.text()) return *text;
    return std::nullopt;
}

void readSwitch(const PreferenceTable& table, const char* name, bool& into) {
    auto it = table.find(name);
    if (it == table.end()) return;
    if (const bool* on = it->second.boolean()) into = *on;
}

CompanyPolicy policyOf(const PreferenceTable& table) {
    CompanyPolicy policy = CompanyPolicy::open();
    readSwitch(table, "personalTemplates", policy.personalTemplates);
    readSwitch(table, "libraryTemplates", policy.libraryTemplates);
    readSwitch(table, "communityTemplates", policy.communityTemplates);
    readSwitch(table, "communityExtensions", policy.communityExtensions);
    readSwitch(table, "copyTeamTemplates", policy.copyTeamTemplates);
    readSwitch(table, "teamWinsClashes", policy.teamWinsClashes);
    readSwitch(table, "iCloudSync", policy.iCloudSync);
    readSwitch(table, "cloudModels", policy.cloudModels);
    if (auto ollama = textOf(table, "ollama"))
        if (auto mode = CompanyPolicy::ollamaFrom(*ollama)) policy.ollama = *mode;
    if (auto it = table.find("allowedExtensions"); it != table.end()) {
        if (const PreferenceList* list = it->second.list()) {
            std::vector<std::string> ids;
            for (const PreferenceValue& value : *list)
                if (const std::string* id = value.text()) ids.push_back(*id);
            policy.allowedExtensions = std::move(ids);
        }
    }
    return policy;
}

}  // namespace

std::optional<CompanyMembership> CompanyMembershipSource::read(const Preferences& preferences) {
    const auto table = AppSettings::companyMembership(preferences);
    if (!table) return std::nullopt;
    CompanyMembership membership;
    membership.lid = textOf(*table, "lid").value_or("");
    if (membership.lid.empty()) return std::nullopt;
    membership.org = textOf(*table, "org");
    if (auto it = table->find("policy"); it != table->end())
        if (const PreferenceTable* policy = it->second.table()) membership.policy = policyOf(*policy);
    return membership;
}

std::optional<CompanyMembership> CompanyMembershipSource::company(const Preferences& preferences) {
    auto membership = read(preferences);
    if (!membership || !membership->org || membership->org->empty()) return std::nullopt;
    return membership;
}

}  // namespace moxel

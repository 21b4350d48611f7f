#pragma once
// The company section's sentences: the policy as short pills, who set this computer up and who
// the admins are, when the team data last arrived, and the team packs shared. Pure; any thread.
#include <optional>
#include <string>
#include <vector>

#include "Team/CompanyPolicy.h"
#include "Templates/TemplatePack.h"

namespace moxel::CompanyTexts {

std::vector<std::string> pills(const CompanyPolicy& policy);
std::string setUp(const std::string& company, const std::vector<std::string>& admins);
// "Updated 2 hours ago"; a moment after `now` reads as now (seconds since 1970). `locale` an
// ICU locale name, the default locale when null.
std::string updated(double saved, double now, const char* locale = nullptr);
std::string teamTemplates(const std::vector<TemplatePack>& packs, const std::string& company);
// "A", "A and B", "A, B and C".
std::string joined(const std::vector<std::string>& items);

}  // namespace moxel::CompanyTexts

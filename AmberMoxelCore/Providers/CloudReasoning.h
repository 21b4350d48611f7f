#pragma once
// The OpenRouter models whose reasoning cannot be switched off: those the current cloud model
// list marks ("reasoning": {"mandatory": true}) and those OpenRouter refused the switch for in
// this run. Requests to them leave the switch out. Thread-safe; any thread.
#include <set>
#include <string>
#include <string_view>

namespace moxel::CloudReasoning {

bool mandatory(std::string_view model);
// The marked models of the current list; replaces the previous list's.
void setListed(std::set<std::string> models);
// A model OpenRouter refused the switch for; kept until the process ends.
void learn(const std::string& model);
// Forgets what was learned (for tests).
void forgetLearned();

}  // namespace moxel::CloudReasoning

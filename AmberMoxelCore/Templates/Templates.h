#pragma once
// Templates from several packs at once: where a pack comes from and how sources rank, which
// template answers a trigger that several packs define (clashes and the writer's picks), the
// slash menu's rows for templates, how use is counted and weighed, shipped packs, and three
// small text operations (comparison words, near duplicates, suggested triggers). Pure
// functions of values; any thread.
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "Templates/SlashEntry.h"
#include "Templates/TemplatePack.h"

namespace moxel {

enum class TemplateSource { mine, team, library, community };
std::string rawValue(TemplateSource source);
std::optional<TemplateSource> templateSource(const std::string& raw);
std::string label(TemplateSource source);
// Position in the order above; team ranks -1 when team templates win clashes.
int rank(TemplateSource source, bool teamFirst);
inline bool isEditable(TemplateSource source) { return source == TemplateSource::mine; }

struct TemplateUsage {
    int64_t count = 0;
    Date last;

    bool operator==(const TemplateUsage&) const = default;
    TemplateUsage used(Date when) const;
    // ln(count + 1) + recency, recency 2·e^(−days/14) (2 for a last use in the future).
    double weight(Date now) const;
};

// The usage table as JSON: {"id": {"count": n, "last": seconds since 2001-01-01}}.
std::string encodeUsage(const std::map<std::string, TemplateUsage>& usage);
// Nothing when the data does not decode.
std::optional<std::map<std::string, TemplateUsage>> decodeUsage(const std::string& data);

struct SourcedPack {
    TemplatePack pack;
    TemplateSource source = TemplateSource::community;
};

namespace Templates {

struct Holder {
    Template template_;
    std::string pack;
    bool operator==(const Holder&) const = default;
};
enum class Shipped { install, update };
using Clashes = std::map<std::string, std::vector<Holder>>;
using Picks = std::map<std::string, std::string>;

std::vector<TemplatePack> ordered(const std::vector<SourcedPack>& packs, bool teamFirst);
Clashes clashes(const std::vector<SourcedPack>& packs, bool teamFirst);
Picks picks(const Picks& saved, const Clashes& clashes);
std::map<std::string, std::string> table(const std::vector<TemplatePack>& packs, const Picks& picks);
std::vector<SlashEntry> menuEntries(const std::vector<TemplatePack>& packs,
                                    const std::map<std::string, TemplateUsage>& usage, Date now,
                                    const Clashes& clashes, const std::function<std::string(const Template&)>& label);
std::map<std::string, std::string> labels(const std::vector<TemplatePack>& packs);
std::optional<TemplatePack> shadow(const std::string& trigger, const TemplatePack& pack,
                                   const std::vector<TemplatePack>& among);
bool isUnused(const Template& t, const std::optional<TemplateUsage>& usage, Date now);
std::optional<Shipped> shipped(const TemplatePack& pack, const std::optional<TemplatePack>& installed,
                               bool offeredBefore);

// The words of a template's fixed text, lower-cased.
std::set<std::string> comparisonWords(const std::string& text);
// The first template whose words are nearly those of `text` (Jaccard at least 0.9).
std::optional<Template> nearDuplicate(const std::string& text, const std::vector<Template>& among,
                                      const std::optional<std::string>& excluding,
                                      const std::function<std::set<std::string>(const Template&)>& words);
// A trigger of at most 24 characters from a title ("Café au lait – order #12" → "cafe-au-lait-order-12").
std::string suggestedTrigger(const std::string& title);

}  // namespace Templates

}  // namespace moxel

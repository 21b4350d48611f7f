#include "Pipeline/OfferSources.h"

namespace moxel {

void OfferSources::add(std::shared_ptr<OfferSource> source) {
    if (source) sources_.push_back(std::move(source));
}

bool OfferSources::claims(const std::string& prefix) const {
    for (const auto& source : sources_)
        if (source->claims(prefix)) return true;
    return false;
}

std::optional<Expansion> OfferSources::expansion(const std::string& prefix, bool canvas) const {
    for (const auto& source : sources_)
        if (auto found = source->expansion(prefix, canvas)) return found;
    return std::nullopt;
}

std::optional<TemplateOffer> OfferSources::offer(const std::string& prefix,
                                                  const std::optional<FieldSnapshot>& field) const {
    for (const auto& source : sources_)
        if (auto found = source->offer(prefix, field)) {
            found->source = source;
            return found;
        }
    return std::nullopt;
}

bool OfferSources::commandLine(const std::string& prefix) const {
    for (const auto& source : sources_)
        if (source->commandLine(prefix)) return true;
    return false;
}

std::optional<LineCommand> OfferSources::lineCommand(const std::string& before, const std::string& after,
                                                     const std::optional<FieldSnapshot>& field) const {
    for (const auto& source : sources_)
        if (auto found = source->lineCommand(before, after, field)) {
            found->source = source;
            return found;
        }
    return std::nullopt;
}

std::optional<RoadTemplate> OfferSources::expand(const TemplateOffer& offer,
                                                 const std::optional<FieldSnapshot>& field) const {
    auto source = offer.source.lock();
    return source ? source->expand(offer, field) : std::nullopt;
}

RoadCancel OfferSources::run(const LineCommand& command, const FieldSnapshot& field,
                             std::function<void()> finished) const {
    if (auto source = command.source.lock()) return source->run(command, field, std::move(finished));
    if (finished) finished();
    return {};
}

void OfferSources::dismissed(const TemplateOffer& offer, const std::optional<FieldSnapshot>& field) const {
    if (auto source = offer.source.lock()) source->dismissed(offer, field);
}

}  // namespace moxel

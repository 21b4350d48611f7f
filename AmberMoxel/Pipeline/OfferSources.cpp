/*
 * Keeps two parallel vectors sorted by place and answers each question by walking the sources from
 * the front until one responds. Offers and line commands leave here stamped with a weak reference
 * to their maker; expanding, running or dismissing one later locks that reference, so nothing is
 * searched again and an offer does not keep its source alive.
 */
#include "Pipeline/OfferSources.h"

#include <algorithm>
#include <stdexcept>

namespace moxel {

void OfferSources::add(OfferPlace place, std::shared_ptr<OfferSource> source) {
    if (!source) return;
    // If extensions were added first at index 0, templates, the smaller place, also get index 0
    // and push them to 1.
    auto at = std::lower_bound(places_.begin(), places_.end(), place);
    if (at != places_.end() && *at == place)
        throw std::invalid_argument("Two offer sources at one place (" + std::to_string(int(place)) + ").");
    // The index is taken from `at` before the insertion into places_ invalidates it; using it for
    // both vectors keeps them aligned.
    sources_.insert(sources_.begin() + (at - places_.begin()), std::move(source));
    places_.insert(at, place);
}

bool OfferSources::claims(const std::string& prefix) const {
    for (const auto& source : sources_)
        if (source->claims(prefix)) return true;
    return false;
}

std::optional<Expansion> OfferSources::expansion(const std::string& prefix, bool canvas) const {
    // An Expansion already carries its rendered template, so it needs no way back to its source.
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
    // The lock failed, so `finished` was not moved from; calling it keeps the caller from waiting
    // on a run that never starts.
    if (finished) finished();
    return {};
}

void OfferSources::dismissed(const TemplateOffer& offer, const std::optional<FieldSnapshot>& field) const {
    if (auto source = offer.source.lock()) source->dismissed(offer, field);
}

}  // namespace moxel

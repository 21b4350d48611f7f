#pragma once
// Features that take turns before the model is asked: a typed expansion, a template offered
// while typing, a line command on the caret's line. Each is an OfferSource registered once, at
// its OfferPlace (the list below), with the road's OfferSources; the sources are asked in the
// order of their places, the first that answers wins, and the offer it made is rendered or run by
// that same source.
//
// A new feature derives from OfferSource, answers the questions it has answers to, gets its own
// line in OfferPlace, and is added at that place by the composition root
// (Shell/Composition/RoadComposition.cpp). Main thread only.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Accessibility/FieldSnapshot.h"
#include "Pipeline/RoadTypes.h"

namespace moxel {

class OfferSource {
public:
    virtual ~OfferSource() = default;

    // The text before the caret is this source's (a slash word, an emoji query, a trigger being
    // typed): no model request is guessed ahead for it.
    virtual bool claims(const std::string& prefix) { return false; }
    // The typed expansion the text before the caret ends with; in a field read from the screen
    // only one with stops or lines counts.
    virtual std::optional<Expansion> expansion(const std::string& prefix, bool canvas) { return std::nullopt; }
    // A template offered for the text before the caret in the field the road last read (none in
    // the program's own editors).
    virtual std::optional<TemplateOffer> offer(const std::string& prefix, const std::optional<FieldSnapshot>& field) {
        return std::nullopt;
    }
    // The writer pressed Escape on this source's offer while it was shown in that field.
    virtual void dismissed(const TemplateOffer& offer, const std::optional<FieldSnapshot>& field) {}
    // The template of an accepted offer, rendered for the field (its use recorded).
    virtual std::optional<RoadTemplate> expand(const TemplateOffer& offer, const std::optional<FieldSnapshot>& field) {
        return std::nullopt;
    }
    // The text before the caret ends in a finished line command.
    virtual bool commandLine(const std::string& prefix) { return false; }
    // The line command for the text around a line's end.
    virtual std::optional<LineCommand> lineCommand(const std::string& before, const std::string& after,
                                                   const std::optional<FieldSnapshot>& field) {
        return std::nullopt;
    }
    // Runs a line command this source recognised, typing its result; `finished` once it is over.
    virtual RoadCancel run(const LineCommand& command, const FieldSnapshot& field, std::function<void()> finished) {
        if (finished) finished();
        return {};
    }
};

// Where a source is asked, first to last. One source takes a place.
enum class OfferPlace {
    templates,   // the writer's templates: typed for their triggers and offered while typing
    extensions,  // the extensions' typed expansions, script commands, compose and phrasebook switches
};

class OfferSources {
public:
    // Puts `source` among the others by its place, whatever the order of the calls. A place
    // already taken is refused (std::invalid_argument, nothing added); an empty source is ignored.
    void add(OfferPlace place, std::shared_ptr<OfferSource> source);
    // In the order of their places.
    const std::vector<std::shared_ptr<OfferSource>>& sources() const { return sources_; }
    const std::vector<OfferPlace>& places() const { return places_; }
    bool empty() const { return sources_.empty(); }

    // Each question goes to the sources in order; the first answer is taken.
    bool claims(const std::string& prefix) const;
    std::optional<Expansion> expansion(const std::string& prefix, bool canvas) const;
    std::optional<TemplateOffer> offer(const std::string& prefix, const std::optional<FieldSnapshot>& field) const;
    bool commandLine(const std::string& prefix) const;
    std::optional<LineCommand> lineCommand(const std::string& before, const std::string& after,
                                           const std::optional<FieldSnapshot>& field) const;
    // The offer's or command's own source answers; nothing (or a finished run) when it is gone.
    std::optional<RoadTemplate> expand(const TemplateOffer& offer, const std::optional<FieldSnapshot>& field) const;
    RoadCancel run(const LineCommand& command, const FieldSnapshot& field, std::function<void()> finished) const;
    void dismissed(const TemplateOffer& offer, const std::optional<FieldSnapshot>& field) const;

private:
    std::vector<std::shared_ptr<OfferSource>> sources_;
    std::vector<OfferPlace> places_;  // each source's, alongside
};

}  // namespace moxel

#pragma once
// The writing guidance added to every inline-suggestion prompt: each feature that has some (the
// enabled phrasebooks, then the enabled extensions) registers a DirectiveSource once, in order;
// a request's directive is the merge of what the sources give for its text and application,
// made afresh for every request.
//
// Main thread only.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Completion/TextContext.h"
#include "Selection/PromptDirective.h"

namespace moxel {

class DirectiveSource {
public:
    virtual ~DirectiveSource() = default;
    // The guidance for this text in this application, in order; empty when none.
    virtual std::vector<PromptDirective> directives(const TextContext& text, const std::optional<std::string>& bundleID) = 0;
};

class DirectiveSources {
public:
    void add(std::shared_ptr<DirectiveSource> source) {
        if (source) sources_.push_back(std::move(source));
    }
    const std::vector<std::shared_ptr<DirectiveSource>>& sources() const { return sources_; }

    // The merged guidance of every source; nothing when none gives any.
    std::optional<PromptDirective> directive(const TextContext& text, const std::optional<std::string>& bundleID) const {
        std::vector<PromptDirective> kept;
        for (const auto& source : sources_)
            for (auto& d : source->directives(text, bundleID)) kept.push_back(std::move(d));
        return PromptDirective::merged(kept);
    }

private:
    std::vector<std::shared_ptr<DirectiveSource>> sources_;
};

}  // namespace moxel

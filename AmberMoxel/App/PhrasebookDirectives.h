#pragma once
// The fields of work and words of the phrasebooks in use, then the style guidance of the
// extensions switched on (each for the applications it names), for every suggestion prompt.
// Main thread.
#include <memory>

#include "ExtensionStore/ExtensionServices.h"
#include "Pipeline/DirectiveSources.h"

namespace moxel {

class PhrasebookDirectives final : public DirectiveSource {
public:
    explicit PhrasebookDirectives(std::weak_ptr<ExtensionServices> services) : services_(std::move(services)) {}
    std::vector<PromptDirective> directives(const TextContext& text, const std::optional<std::string>& bundleID) override {
        std::vector<PromptDirective> result;
        auto services = services_.lock();
        if (!services) return result;
        // Read in place: this runs for every request, and the lists are not copied for it.
        const ExtensionStore& store = services->store();
        for (const auto* packages : {&store.phrasebooks(), &store.installed()})
            for (const auto& package : *packages)
                if (!store.disabled().count(package.id))
                    if (auto directive = package.directive(text, bundleID)) result.push_back(std::move(*directive));
        return result;
    }

private:
    std::weak_ptr<ExtensionServices> services_;
};

}  // namespace moxel

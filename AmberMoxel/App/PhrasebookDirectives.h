#pragma once
// The fields of work and words of the phrasebooks in use, for every suggestion prompt in every
// application. Main thread.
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
        for (const auto& package : services->store().enabledPhrasebooks()) {
            if (auto directive = package.directive(text, bundleID)) result.push_back(std::move(*directive));
        }
        return result;
    }

private:
    std::weak_ptr<ExtensionServices> services_;
};

}  // namespace moxel

#pragma once
// The suggested cloud models of each provider with their prices: a small JSON list published on
// the product's web site, with a copy built into the application, and the menu rows made from it.
#include <cstddef>
#include <filesystem>
#include <map>
#include <optional>
#include <stdexcept>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/HTTPStreaming.h"
#include "Platform/CloudProvider.h"

namespace moxel {

// A list that cannot be used. Equal when the kinds are; what() names the fault for diagnostics.
class CloudModelListError : public std::runtime_error {
public:
    enum class Kind { invalid, unreachable };

    static CloudModelListError invalid(const std::string& fault) {
        return CloudModelListError(Kind::invalid, "The cloud model list is invalid: " + fault + ".");
    }
    static CloudModelListError unreachable(int status) {
        return CloudModelListError(Kind::unreachable, "The cloud model list did not answer (HTTP status " +
                                                          std::to_string(status) + ").");
    }

    Kind kind() const { return kind_; }
    friend bool operator==(const CloudModelListError& a, const CloudModelListError& b) { return a.kind_ == b.kind_; }

private:
    CloudModelListError(Kind kind, const std::string& what) : std::runtime_error(what), kind_(kind) {}
    Kind kind_;
};

// One row of a provider's model menu.
struct CloudModelPreset {
    struct Price {
        double input = 0;
        double output = 0;
        friend bool operator==(const Price&, const Price&) = default;
    };

    std::string id;
    std::string name;
    std::optional<Price> price;  // present only when the model has both prices
    bool isCheapest = false;     // the lowest input price of its list

    // "GPT-6 Luna · $0.10 in / $0.50 out per 1M · Cheapest", or the name alone without a price.
    std::string label() const;
    // A price as the label writes it: "2" for a whole number of at least 1, else "0.50".
    static std::string formatPrice(double price);

    friend bool operator==(const CloudModelPreset&, const CloudModelPreset&) = default;
};

struct CloudModelList {
    struct Model {
        std::string id;                // sent to the provider
        std::string name;              // shown
        std::optional<double> input;   // dollars per million input tokens
        std::optional<double> output;  // dollars per million output tokens
        // "reasoning": {"mandatory": true}: the model's thinking cannot be switched off.
        bool reasoningMandatory = false;
        friend bool operator==(const Model&, const Model&) = default;
    };

    std::string updated;  // "2026-10-22"; lists are compared by it
    // Provider identifier → its models in menu order. Keys that name no provider are kept.
    std::map<std::string, std::vector<Model>> providers;

    static constexpr std::size_t maximumBytes = 100'000;
    static constexpr std::size_t maximumModels = 40;
    static constexpr std::size_t maximumIDLength = 120;
    static constexpr std::size_t maximumNameCharacters = 80;
    // The cached copy's file name in the storage folder.
    static constexpr std::string_view fileName = "cloud-models.json";
    // The product's web site, which publishes the list at `feedPath`.
    static constexpr std::string_view site = "https://ambermoxel.app";
    static constexpr std::string_view feedPath = "/schema/cloud-models.json";

    // A checked list. Throws CloudModelListError::invalid for a body over 100,000 bytes or a list
    // that fails a check, and the JSON library's error (nlohmann::json::exception) for a body that
    // is not JSON of the list's shape.
    static CloudModelList decode(std::string_view bytes);
    // Compact JSON: "updated", "providers", and per model "id", "name", the prices present and
    // "reasoning" {"mandatory": true} where it holds.
    std::string encode() const;

    // The address of the published list on the product's web site.
    static const std::string& feed();
    // The address of the list below another site (a stand-in server in tests), e.g.
    // "http://127.0.0.1:8080" → "http://127.0.0.1:8080/schema/cloud-models.json".
    static std::string feed(std::string_view site);
    // The list built into the application; a list that does not read stops the process.
    static const CloudModelList& builtIn();

    // The published list, through Platform::http() without following redirects (20 s without
    // progress, 60 s in all). `configuration` replaces the default session (redirects stay off).
    // Throws CloudModelListError::unreachable for a status other than 200, the errors of decode(),
    // and transport errors (HTTPError) unchanged.
    static CloudModelList fetch(std::optional<HTTPSession> configuration = std::nullopt, std::stop_token stop = {});
    // The same from another address.
    static CloudModelList fetch(const std::string& address, std::optional<HTTPSession> configuration,
                                std::stop_token stop = {});

    // The cached list of `file`, checked; nothing when the file is missing, unreadable or invalid.
    static std::optional<CloudModelList> readStored(const std::filesystem::path& file);
    // Writes the list to `file` whole: a temporary file in the same folder, then a rename over the
    // old one; missing folders are made. Throws std::system_error; a failure leaves the old file.
    void store(const std::filesystem::path& file) const;

    // The provider's models as menu rows (the built-in list's when this list has none for it),
    // with the lowest input price flagged.
    std::vector<CloudModelPreset> presets(CloudProvider provider) const;

    friend bool operator==(const CloudModelList&, const CloudModelList&) = default;
};

// The built-in list's presets of the provider.
std::vector<CloudModelPreset> suggestedModels(CloudProvider provider);

}  // namespace moxel

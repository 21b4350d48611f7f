#pragma once
// The failures of model requests. Each what() is the finished sentence shown to the user.
#include <cstddef>
#include <exception>
#include <functional>
#include <string>

namespace moxel {

// A failure of a cloud provider or a model server as the transport sees it. Not comparable.
// The http case keeps the status only: a reply body may echo the prompt and is never kept.
class ProviderError : public std::exception {
public:
    enum class Kind { http, vendor, configuration, missingKey, unusableKey, invalidStream, denied };

    // An HTTP status other than 200; 0 when the response was not an HTTP response.
    static ProviderError http(int status) { return ProviderError(Kind::http, status, {}); }
    // A 400 whose body says the model's reasoning cannot be switched off (OpenRouter's "Reasoning
    // is mandatory for this endpoint and cannot be disabled."). Reads as http(400).
    static ProviderError reasoningMandatory() {
        ProviderError error(Kind::http, 400, {});
        error.reasoningMandatory_ = true;
        return error;
    }
    // An error the provider reported inside its stream.
    static ProviderError vendor(std::string message) { return ProviderError(Kind::vendor, 0, std::move(message)); }
    static ProviderError configuration() { return ProviderError(Kind::configuration, 0, {}); }
    static ProviderError missingKey() { return ProviderError(Kind::missingKey, 0, {}); }
    // A key holding a line break, another control character or bytes that are not text.
    static ProviderError unusableKey() { return ProviderError(Kind::unusableKey, 0, {}); }
    static ProviderError invalidStream() { return ProviderError(Kind::invalidStream, 0, {}); }
    static ProviderError denied() { return ProviderError(Kind::denied, 0, {}); }

    Kind kind() const { return kind_; }
    // The HTTP status of the http case (0 for the other cases).
    int status() const { return status_; }
    // The message of the vendor case (empty for the other cases).
    const std::string& message() const { return message_; }
    // The http case of a request refused because it switched off reasoning that is mandatory.
    bool isReasoningMandatory() const { return reasoningMandatory_; }

    std::string errorDescription() const { return description_; }
    const char* what() const noexcept override { return description_.c_str(); }

private:
    ProviderError(Kind kind, int status, std::string message);
    Kind kind_;
    int status_;
    std::string message_;
    std::string description_;
    bool reasoningMandatory_ = false;
};

// A failure of a model request as the suggestion pipeline sees it. Equal when the cases are.
class InferenceError : public std::exception {
public:
    enum class Kind { serviceUnavailable, nonLocalModel, ollamaSignIn, deadline, empty };

    explicit InferenceError(Kind kind) : kind_(kind) {}
    static InferenceError serviceUnavailable() { return InferenceError(Kind::serviceUnavailable); }
    static InferenceError nonLocalModel() { return InferenceError(Kind::nonLocalModel); }
    static InferenceError ollamaSignIn() { return InferenceError(Kind::ollamaSignIn); }
    static InferenceError deadline() { return InferenceError(Kind::deadline); }
    static InferenceError empty() { return InferenceError(Kind::empty); }

    Kind kind() const { return kind_; }
    std::string errorDescription() const { return what(); }
    const char* what() const noexcept override;

    friend bool operator==(const InferenceError& a, const InferenceError& b) { return a.kind_ == b.kind_; }

private:
    Kind kind_;
};

}  // namespace moxel

template <>
struct std::hash<moxel::InferenceError> {
    std::size_t operator()(const moxel::InferenceError& e) const noexcept {
        return std::hash<int>()(static_cast<int>(e.kind()));
    }
};

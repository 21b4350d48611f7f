#pragma once
// Typo fixing's writer for tests: each answers from the function given (nothing in front and
// nothing typed by default).
#include <functional>
#include <memory>
#include <optional>
#include <string_view>

#include "Typing/TypoFixes.h"

namespace moxel {

class FakeTypoWriter final : public TypoFixes::Writer {
public:
    using Type = std::function<bool(std::string_view text, int64_t deleting, pid_t pid)>;
    explicit FakeTypoWriter(std::function<std::optional<pid_t>()> front = {}, Type type = {})
        : front_(std::move(front)), type_(std::move(type)) {}
    std::optional<pid_t> frontPID() override { return front_ ? front_() : std::nullopt; }
    bool typeNow(std::string_view text, int64_t deleting, pid_t pid) override {
        return type_ && type_(text, deleting, pid);
    }

    static std::shared_ptr<FakeTypoWriter> make(std::function<std::optional<pid_t>()> front = {}, Type type = {}) {
        return std::make_shared<FakeTypoWriter>(std::move(front), std::move(type));
    }

private:
    std::function<std::optional<pid_t>()> front_;
    Type type_;
};

}  // namespace moxel

#pragma once
// The key tap's trust checks and process end for tests: each answers from the function given
// (trusted, no stamp and nothing ended by default).
#include <functional>
#include <memory>
#include <optional>

#include "Keyboard/KeyboardTap.h"

namespace moxel {

class FakeKeyTrust final : public KeyTrust {
public:
    FakeKeyTrust(std::function<bool()> trusted = {}, std::function<bool()> fresh = {},
                 std::function<std::optional<int64_t>()> stamp = {})
        : trusted_(std::move(trusted)), fresh_(std::move(fresh)), stamp_(std::move(stamp)) {}
    bool processTrusted() override { return trusted_ ? trusted_() : true; }
    bool freshProcessTrusted() override { return fresh_ ? fresh_() : true; }
    std::optional<int64_t> trustStamp() override { return stamp_ ? stamp_() : std::nullopt; }

private:
    std::function<bool()> trusted_, fresh_;
    std::function<std::optional<int64_t>()> stamp_;
};

class FakeProcessEnd final : public ProcessEnd {
public:
    explicit FakeProcessEnd(std::function<void()> ended = {}) : ended_(std::move(ended)) {}
    void end() override {
        if (ended_) ended_();
    }

private:
    std::function<void()> ended_;
};

}  // namespace moxel

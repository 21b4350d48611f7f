#pragma once
// One capability word of an extension (its package's or its library entry's) as the chip the
// user sees: a symbol name and a short label in the user's own terms, with the template prefix,
// the word-accept key and the selection shortcut written in. Pure; the app model's overload reads
// those three afresh on every call (main thread).
#include <string>
#include <utility>

namespace moxel {

class AppModel;

struct CapabilityLabel {
    CapabilityLabel() = delete;

    struct Keys {
        std::string templatePrefix;
        std::string accept;    // the word-accept key's label
        std::string shortcut;  // the selection shortcut as shown
    };
    // (symbol, label).
    static std::pair<std::string, std::string> describe(const std::string& capability, const Keys& keys);
    static std::pair<std::string, std::string> describe(const std::string& capability, const AppModel& model);
};

}  // namespace moxel

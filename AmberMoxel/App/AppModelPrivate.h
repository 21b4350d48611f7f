#pragma once
// The app model's own working state that its header only names, for the model's sources.
#include <atomic>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include <QFont>

#include "App/AppModel.h"
#include "Design/TabHintKey.h"

namespace moxel {

// A model-build refresh: the flag it sets when done, and its thread.
struct AppModel::FeedWork {
    std::shared_ptr<std::atomic<bool>> done;
    std::jthread thread;
};

// A key cap sized for a key name in a font.
struct AppModel::HintKeys {
    std::string label;
    QFont font;
    std::optional<TabHintKey> key;
};

}  // namespace moxel

// The scratchpad's text across a quit.
#include "Write/ScratchpadDraft.h"

#include <QCoreApplication>
#include <system_error>

#include "App/AppModel.h"
#include "Library/FileBytes.h"
#include "Platform/Log.h"

namespace moxel {

// Keeps the app model's draft and a file in step: the file is read once at construction, then each
// draft change restarts a single-shot timer that ends in save(). Quitting and destruction save at
// once if that timer is still running.
ScratchpadDraft::ScratchpadDraft(AppModel& app, QObject* parent) : QObject(parent), app_(app) {
    saving_.setSingleShot(true);
    saving_.setInterval(saveDelayMs);
    connect(&saving_, &QTimer::timeout, this, &ScratchpadDraft::save);
    written_ = FileBytes::read(file()).value_or(std::string());
    if (app_.practiceDraft().empty() && !written_->empty()) app_.setPracticeDraft(*written_);
    // Connected after the restore above, so putting the kept text back starts no timer. Edits at 0
    // and 600 ms give one write, at 1600 ms.
    connect(&app_, &AppModel::practiceDraftChanged, this, [this] { saving_.start(); });
    // A clean quit writes what is waiting before the window and the model go.
    if (auto* application = QCoreApplication::instance())
        connect(application, &QCoreApplication::aboutToQuit, this, [this] {
            if (saving_.isActive()) save();
        });
}

ScratchpadDraft::~ScratchpadDraft() {
    if (saving_.isActive()) save();
}

std::filesystem::path ScratchpadDraft::file() const { return app_.storageRoot() / fileName; }

void ScratchpadDraft::save() {
    // Stopped first, so a save at quit leaves nothing for the destructor to write again.
    saving_.stop();
    const std::string& draft = app_.practiceDraft();
    if (written_ && *written_ == draft) return;
    std::error_code made;
    std::filesystem::create_directories(file().parent_path(), made);
    try {
        FileBytes::write(file(), draft);
        // Set only once the write has returned, so a failed write never counts as kept.
        written_ = draft;
    } catch (const std::system_error& error) {
        Log::warning("WRITE", std::string("The scratchpad could not be kept: ") + error.what());
    }
}

}  // namespace moxel

#pragma once
// The scratchpad's text kept across a quit: the app model's draft written whole and atomically to
// a private file in the application's storage folder a moment after each change and when the
// program quits, and read back into the draft when the Write page is made.
//
// Main thread only.
#include <QObject>
#include <QTimer>
#include <filesystem>
#include <optional>
#include <string>

namespace moxel {

class AppModel;

class ScratchpadDraft : public QObject {
    Q_OBJECT

public:
    // A change is written this long after the last one.
    static constexpr int saveDelayMs = 1000;
    static constexpr const char* fileName = "Scratchpad.txt";

    // Reads the kept text into the app model's draft when the draft is empty, and follows it.
    explicit ScratchpadDraft(AppModel& app, QObject* parent = nullptr);
    // Writes a change not written yet.
    ~ScratchpadDraft() override;

    std::filesystem::path file() const;
    // Writes the draft now when it differs from what the file holds.
    void save();

private:
    AppModel& app_;
    QTimer saving_;
    std::optional<std::string> written_;  // what the file holds, when known
};

}  // namespace moxel

#pragma once
// Stopping an import that runs on a worker thread: the reader's thread holds a StopScope with
// the import's stop token, and the readers' loops call checkStopped(), which throws Stopped once
// the import was asked to stop. With no scope on the thread nothing ever stops. Any thread.
#include <exception>
#include <stop_token>

namespace moxel::TemplateImport {

struct Stopped final : std::exception {
    const char* what() const noexcept override { return "The import was stopped."; }
};

class StopScope {
public:
    explicit StopScope(std::stop_token stop);
    ~StopScope();
    StopScope(const StopScope&) = delete;
    StopScope& operator=(const StopScope&) = delete;

private:
    std::stop_token stop_;
    const std::stop_token* outer_;
};

// Throws Stopped when the import of this thread's innermost StopScope was asked to stop.
void checkStopped();

}  // namespace moxel::TemplateImport

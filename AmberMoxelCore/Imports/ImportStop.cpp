/*
 * Keeps one pointer per thread to the innermost scope's token; scopes nest by saving the outer
 * pointer and restoring it on destruction.
 */
#include "Imports/ImportStop.h"

namespace moxel::TemplateImport {

namespace {
thread_local const std::stop_token* currentStop = nullptr;
}  // namespace

StopScope::StopScope(std::stop_token stop) : stop_(std::move(stop)), outer_(currentStop) { currentStop = &stop_; }

StopScope::~StopScope() { currentStop = outer_; }

void checkStopped() {
    if (currentStop && currentStop->stop_requested()) throw Stopped();
}

}  // namespace moxel::TemplateImport

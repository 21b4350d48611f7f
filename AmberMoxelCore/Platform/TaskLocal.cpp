/*
 * Keeps one snapshot pointer per thread, which Adopt replaces and its destructor restores, so
 * adoptions on a thread must end in reverse order.
 */
#include "Platform/TaskLocal.h"

namespace moxel {

TaskContext::Snapshot& TaskContext::slot() {
    static const Snapshot empty = std::make_shared<const Values>();
    thread_local Snapshot snapshot = empty;
    return snapshot;
}

TaskContext::Snapshot TaskContext::current() { return slot(); }

TaskContext::Adopt::Adopt(Snapshot snapshot) : previous_(std::move(slot())) { slot() = std::move(snapshot); }

TaskContext::Adopt::~Adopt() { slot() = std::move(previous_); }

}  // namespace moxel

#pragma once
// A read request's cancellation flag: set from any thread by the asker, read by the read when
// it starts. A read already under way is not interrupted.
#include <mutex>

namespace moxel {

class ReadToken {
public:
    void cancel() {
        std::lock_guard guard(lock_);
        set_ = true;
    }
    bool isSet() const {
        std::lock_guard guard(lock_);
        return set_;
    }

private:
    mutable std::mutex lock_;
    bool set_ = false;
};

}  // namespace moxel

#pragma once
// A read request's cancellation flag: set from any thread by the asker. A read under way is
// stopped at its next call to the host: while a `ReadToken::Scope` lives on the thread doing
// the read's calls, `ReadToken::stopping()` there tells whether its token was set.
#include <atomic>

namespace moxel {

class ReadToken {
public:
    void cancel() { set_.store(true); }
    bool isSet() const { return set_.load(); }

    // Makes `token` (may be none) the calling thread's read until the scope ends; scopes nest.
    class Scope {
    public:
        explicit Scope(const ReadToken* token) : before_(current()) { current() = token; }
        ~Scope() { current() = before_; }
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

    private:
        const ReadToken* before_;
    };
    // Whether the read the calling thread works for is not wanted any more.
    static bool stopping() {
        const ReadToken* token = current();
        return token && token->isSet();
    }

private:
    static const ReadToken*& current() {
        thread_local const ReadToken* token = nullptr;
        return token;
    }
    std::atomic<bool> set_{false};
};

}  // namespace moxel

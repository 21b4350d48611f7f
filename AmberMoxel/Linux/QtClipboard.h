#pragma once
// The general pasteboard on Linux: the CLIPBOARD selection through Qt's clipboard. Qt's
// clipboard lives on the application's main thread, which also answers other programs'
// requests for what we put there; calls from other threads are run there and waited for
// (within a time limit, after which they answer nothing). Changes are counted by an XFixes
// watch of the selection where there is an X display, else by Qt's change notices.
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>

#include "Accessibility/PasteboardLoan.h"

namespace moxel {

class X11ClipboardWatch;

class QtClipboard final : public Pasteboard {
public:
    // Needs a QGuiApplication.
    QtClipboard();
    ~QtClipboard() override;

    PasteboardItems items() override;
    std::vector<std::string> types() override;
    std::optional<std::string> string() override;
    bool write(const PasteboardItems& items) override;
    int64_t changeCount() override;

    // How long a call from another thread waits for the main thread.
    static constexpr std::chrono::seconds mainThreadLimit{10};

private:
    bool onMain(const std::function<void()>& work);

    std::unique_ptr<X11ClipboardWatch> watch_;
    std::shared_ptr<std::atomic<int64_t>> notices_;
    void* connection_ = nullptr;  // QMetaObject::Connection*
};

}  // namespace moxel

#pragma once
// What the desktop tests share: a host program of ours started and found on the accessibility
// bus, its text fields found by name, and their text and selection read over AT-SPI.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "DesktopTools.h"
#include "HostProcess.h"
#include "Linux/AtspiFieldAccess.h"

namespace moxel::testing {

// The text field or area titled `name` below `app` (breadth first, bounded), waited for a
// while; null when it never shows.
ElementRef findField(TextFieldAccess& access, const ElementRef& app, const std::string& name);

// A fixture around one host program: `start` launches it, opens the accessibility bus and
// finds the host's application there; each step can also be taken alone.
class DesktopHost : public ::testing::Test {
protected:
    void TearDown() override {
        if (host) host->stop();
    }

    void start(const char* program) {
        launch(program);
        if (HasFatalFailure()) return;
        openAccess();
        if (HasFatalFailure()) return;
        findApp();
    }
    // Starts the host and waits for it to be ready.
    void launch(const char* program) {
        host = std::make_unique<HostProcess>(program);
        ASSERT_TRUE(host->waitReady()) << "the host did not start";
    }
    void openAccess() {
        watch = std::make_shared<AXWatch>();
        access = std::make_shared<AtspiFieldAccess>(watch);
        ASSERT_TRUE(access->thread()->available()) << "no accessibility bus";
    }
    void findApp() {
        ASSERT_TRUE(eventually([&] { return (app = access->application(host->pid())) != nullptr; }))
            << "the host never appeared on the accessibility bus";
    }

    ElementRef find(const std::string& name) { return findField(*access, app, name); }

    std::optional<std::string> text(const ElementRef& e) {
        auto v = access->value(e, AX::value);
        auto* s = valueAs<std::string>(v);
        return s ? std::optional<std::string>(*s) : std::nullopt;
    }
    std::optional<UTF16Range> selection(const ElementRef& e) {
        auto v = access->value(e, AX::selectedTextRange);
        auto* r = valueAs<UTF16Range>(v);
        return r ? std::optional<UTF16Range>(*r) : std::nullopt;
    }

    std::unique_ptr<HostProcess> host;
    std::shared_ptr<AXWatch> watch;
    std::shared_ptr<AtspiFieldAccess> access;
    ElementRef app;
};

}  // namespace moxel::testing

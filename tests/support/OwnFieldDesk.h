#pragma once
// The real program on a desktop of its own, its main window open on one tab, with an Ollama
// stand-in as its model; a text field of the window read over the accessibility bus by name
// (the test program's MOXEL_ATSPI_TEXT helper), keys and text typed with xdotool. Header only:
// the including test defines MOXEL_APP_PROGRAM and MOXEL_ATSPI_TEXT.
//
//   class WriteDesktop : public OwnFieldDesk {
//       void SetUp() override { start("write", "Scratchpad"); }
//   };
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include <nlohmann/json.hpp>

#include "support/AppUnderTest.h"
#include "support/DesktopWaits.h"
#include "support/OllamaStandIn.h"
#include "support/ScreenProbe.h"
#include "support/SourceTree.h"

namespace moxel::test {

class OwnFieldDesk : public ::testing::Test {
protected:
    struct Field {
        std::string text;
        int caret = -1;
        ScreenRect rect;
    };

    // Starts the program on `tab` (first run done, the stand-in's model chosen); `fieldName` is
    // the accessible name of the field the test reads. Set the stand-in's replies before.
    void start(const std::string& tab, std::string fieldName) {
        ASSERT_TRUE(screen.connected()) << "no X display";
        fieldName_ = std::move(fieldName);
        ollama.on(OllamaStandIn::tags, OllamaStandIn::models({OllamaStandIn::local("moxel-writer:1b", 1'000'000'000)}));
        AppUnderTestSetup setup;
        setup.program = MOXEL_APP_PROGRAM;
        setup.source = AppUnderTestSetup::Source::ollama;
        setup.ollamaAddress = ollama.base();
        setup.ollamaModel = "moxel-writer:1b";
        setup.underTests = underTests;
        setup.preferences = {{"onboardingComplete", PreferenceValue(true)}, {"mainTab", PreferenceValue(tab)}};
        for (const auto& [name, value] : morePreferences) setup.preferences[name] = value;
        setup.arguments = {};
        app = std::make_unique<AppUnderTest>(setup);
        if (auto problem = app->start()) FAIL() << *problem;
    }
    void TearDown() override {
        if (app) app->stop();
    }

    std::optional<Field> field() {
        const std::string command = std::string(MOXEL_ATSPI_TEXT) + " " + std::to_string(app->pid()) + " " +
                                    shellWord(fieldName_) + " 2>/dev/null";
        FILE* pipe = ::popen(command.c_str(), "r");
        if (!pipe) return std::nullopt;
        std::string out;
        char chunk[4096];
        while (const std::size_t n = std::fread(chunk, 1, sizeof chunk, pipe)) out.append(chunk, n);
        ::pclose(pipe);
        lastRead = out;
        auto j = nlohmann::json::parse(out, nullptr, false);
        if (!j.is_object() || !j.contains("text")) return std::nullopt;
        Field f;
        f.text = j.value("text", std::string());
        f.caret = j.value("caret", -1);
        if (auto r = j.find("rect"); r != j.end() && r->is_array() && r->size() == 4)
            f.rect = {(*r)[0].get<int>(), (*r)[1].get<int>(), (*r)[2].get<int>(), (*r)[3].get<int>()};
        return f;
    }
    std::string text() {
        auto f = field();
        return f ? f->text : std::string("<unread>");
    }
    bool textIs(const std::string& wanted, std::chrono::milliseconds limit = std::chrono::seconds(15)) {
        return eventually([&] { return text() == wanted; }, limit);
    }
    // Waits for the field to show, clicks `dx` in from its left and `dy` down from its top (its
    // middle when not given) and gives the main window the keyboard.
    ::testing::AssertionResult focusField(int dx, std::optional<int> dy = std::nullopt) {
        std::optional<Field> shown;
        if (!eventually([&] { return (shown = field()) && shown->rect.width > 0; }, std::chrono::seconds(60)))
            return ::testing::AssertionFailure() << "the field never showed" << diagnostics();
        fieldRect = shown->rect;
        const int x = shown->rect.x + dx, y = shown->rect.y + dy.value_or(shown->rect.height / 2);
        if (!xdotool("mousemove --sync " + std::to_string(x) + " " + std::to_string(y) + " click 1"))
            return ::testing::AssertionFailure() << "xdotool could not click";
        if (!eventually([&] {
                return xdotool("search --onlyvisible --pid " + std::to_string(app->pid()) + " --name '^Amber Moxel$' windowfocus");
            }))
            return ::testing::AssertionFailure() << "the main window could not take the keyboard" << diagnostics();
        return ::testing::AssertionSuccess();
    }
    void key(const std::string& keys) { ASSERT_TRUE(xdotool("key --delay 80 " + keys)) << keys; }
    void type(const std::string& typed) { ASSERT_TRUE(xdotool("type --delay 80 " + shellWord(typed))) << typed; }
    std::string diagnostics() {
        return std::string(app->running() ? "" : "\nthe program has ended") + "\n" + fieldName_ + ": \"" + text() +
               "\"\nlast read: " + lastRead + "\nprogram's standard error:\n" + app->errorTail();
    }

    // Settings the program starts with besides those above (set before `start`).
    PreferenceTable morePreferences;
    // False: the program keeps its data in its home's data folder, as a user's does, so that a
    // start after `app->stop()` finds it (set before `start`).
    bool underTests = true;
    std::string lastRead;
    ScreenRect fieldRect;
    ScreenProbe screen;
    OllamaStandIn ollama;
    std::unique_ptr<AppUnderTest> app;

private:
    std::string fieldName_;
};

}  // namespace moxel::test

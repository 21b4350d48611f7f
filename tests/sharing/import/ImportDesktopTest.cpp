// Bringing snippets in as a new user would, on a desktop of its own: the real program's Templates
// tab, "Import from Another App…" from the "All yours" row's menu (a right click), the export's
// path typed into the file dialog, the report read over the accessibility bus and let go with
// Return; an Espanso file, a Text Blaze export and a spreadsheet's CSV one after another. Then
// each imported template is typed for its trigger into the Qt host's field and read back.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <thread>

#include <nlohmann/json.hpp>

#include "Templates/TemplatePack.h"
#include "support/AppUnderTest.h"
#include "support/ScreenProbe.h"
#include "support/SpawnedProgram.h"
#include "templates/TemplateTestSupport.h"
#include "support/SourceTree.h"

namespace moxel::test {
namespace {

bool eventually(const std::function<bool()>& check, std::chrono::milliseconds limit = std::chrono::seconds(20)) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
        if (check()) return true;
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

// One showing element of the program's accessible tree.
struct Element {
    std::string role, name, text;
    int x = 0, y = 0, width = 0, height = 0;
};

// The exports a user brings, as the programs write them.
const char* const espansoFile =
    "# Espanso match file\n"
    "matches:\n"
    "  - trigger: \":thx\"\n"
    "    replace: \"Thank you kindly\"\n"
    "  - trigger: \":now\"\n"
    "    replace: \"{{mytime}}\"\n"
    "    vars:\n"
    "      - name: mytime\n"
    "        type: shell\n"
    "        params:\n"
    "          cmd: \"date\"\n";

const char* const textBlazeFile = R"({
  "version": 1,
  "folders": [
    {"name": "Support", "snippets": [
      {"name": "Goodbye", "shortcut": "/bye", "type": "text", "text": "Bye for now"},
      {"name": "Empty", "shortcut": "/empty", "type": "text", "text": "   "}
    ]}
  ]
})";

const char* const spreadsheetFile =
    "Abbreviation,Snippet Text,Label\r\n"
    "hq,\"12 High Street, Leeds\",Office\r\n";

class ImportDesktop : public ::testing::Test {
protected:
    void SetUp() override {
        screen = std::make_unique<ScreenProbe>();
        ASSERT_TRUE(screen->connected()) << "no X display";
        SpawnedProgram::Launch hostLaunch;
        hostLaunch.program = MOXEL_QT_HOST;
        host = std::make_unique<SpawnedProgram>(hostLaunch);
        ASSERT_TRUE(host->waitForLine("ready", std::chrono::seconds(30))) << "the host program did not start";

        AppUnderTestSetup setup;
        setup.program = MOXEL_APP_PROGRAM;
        setup.source = AppUnderTestSetup::Source::builtIn;
        setup.modelHost = MOXEL_MODEL_HOST;
        setup.standInServer = MOXEL_STANDIN_SERVER;
        setup.standInConfig = {{"reply", " soon"}};
        setup.preferences = {{"onboardingComplete", PreferenceValue(true)}, {"mainTab", PreferenceValue("templates")}};
        setup.arguments = {};
        app = std::make_unique<AppUnderTest>(std::move(setup));
        std::filesystem::create_directories(app->dataFolder());
        std::ofstream(app->dataFolder() / "MyTemplates.json", std::ios::binary)
            << TemplatePack::mine({makeTemplate("sig", "Best wishes", "2b1c2b3d-4e5f-4a6b-8c7d-9e0f1a2b3c41")},
                                  std::nullopt)
                   .encoded();
        exports = app->root() / "Downloads";
        std::filesystem::create_directories(exports);
        std::ofstream(exports / "match-base.yml", std::ios::binary) << espansoFile;
        std::ofstream(exports / "TextBlaze Export.json", std::ios::binary) << textBlazeFile;
        std::ofstream(exports / "snippets.csv", std::ios::binary) << spreadsheetFile;
        if (auto problem = app->start()) FAIL() << "the program did not start: " << *problem;
    }
    void TearDown() override {
        if (app) app->stop();
        if (host) host->finish();
    }

    std::vector<Element> tree() {
        const std::string command = std::string(MOXEL_ATSPI_TREE) + " " + std::to_string(app->pid()) + " 2>/dev/null";
        std::vector<Element> out;
        const auto started = std::chrono::steady_clock::now();
        FILE* pipe = ::popen(command.c_str(), "r");
        if (!pipe) return out;
        std::string read;
        char chunk[8192];
        while (const std::size_t n = std::fread(chunk, 1, sizeof chunk, pipe)) read.append(chunk, n);
        ::pclose(pipe);
        lastWalk = std::to_string(std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started).count()) +
                   " ms, " + std::to_string(read.size()) + " bytes: " + read.substr(0, 300);
        auto j = nlohmann::json::parse(read, nullptr, false);
        if (!j.is_array()) return out;
        for (const auto& e : j) {
            if (!e.is_object()) continue;
            Element element;
            element.role = e.value("role", std::string());
            element.name = e.value("name", std::string());
            element.text = e.value("text", std::string());
            if (auto r = e.find("rect"); r != e.end() && r->is_array() && r->size() == 4) {
                element.x = (*r)[0].get<int>();
                element.y = (*r)[1].get<int>();
                element.width = (*r)[2].get<int>();
                element.height = (*r)[3].get<int>();
            }
            out.push_back(std::move(element));
        }
        lastTree = std::move(out);
        return lastTree;
    }
    // The first showing element whose name starts with `prefix`, with a size.
    std::optional<Element> named(const std::string& prefix) {
        for (const Element& e : tree())
            if (e.name.rfind(prefix, 0) == 0 && e.width > 0 && e.height > 0) return e;
        return std::nullopt;
    }
    bool click(const Element& e, int button = 1) {
        return xdotool("mousemove --sync " + std::to_string(e.x + e.width / 2) + " " +
                       std::to_string(e.y + e.height / 2) + " click " + std::to_string(button));
    }
    bool focusMainWindow() {
        return xdotool("search --onlyvisible --pid " + std::to_string(app->pid()) + " --name '^Amber Moxel$' windowfocus");
    }
    std::string diagnostics() {
        std::string out = std::string(app->running() ? "" : "\nthe program has ended") + "\nlast walk of the tree: " +
                          lastWalk + "\nshowing:";
        for (const Element& e : lastTree)
            if (!e.name.empty() || !e.text.empty())
                out += "\n  " + e.role + " \"" + e.name + "\"" + (e.text.empty() ? "" : " text \"" + e.text + "\"");
        return out + "\nprogram log:\n" + app->errorTail(30);
    }

    // Everything the report sheet shows, one text a line: its heading first.
    std::string reportWords(const std::string& title) {
        std::string words, last;
        bool in = false;
        for (const Element& e : tree()) {
            const std::string& shown = e.text.empty() ? e.name : e.text;
            if (shown == title) in = true;
            if (!in) continue;
            if (shown == "Done") break;
            // An element and its own child may carry the same words.
            if (!shown.empty() && shown != last) words += shown + "\n";
            last = shown;
        }
        return words;
    }

    // Opens the import from the "All yours" row's menu, types `file`'s path into the file dialog,
    // and waits for the report titled `title`; the report's words.
    std::string importFile(const std::filesystem::path& file, const std::string& title) {
        std::string words;
        const bool done = eventually(
            [&] {
                if (named(title)) return true;
                auto all = named("All yours");
                if (!all || !focusMainWindow() || !click(*all, 3)) return false;
                std::optional<Element> item;
                if (!eventually([&] { return (item = named("Import from Another App")).has_value(); }, std::chrono::seconds(5)))
                    return false;
                if (!click(*item)) return false;
                // The dialog's path field (Ctrl+L), the path, Return.
                if (!eventually([&] { return named("Import Templates").has_value(); }, std::chrono::seconds(10))) {
                    xdotool("key Escape");
                    return false;
                }
                focusMainWindow();
                xdotool("key ctrl+l");
                xdotool("key --delay 40 ctrl+a BackSpace");
                xdotool("type --delay 20 " + shellWord(file.string()));
                xdotool("key Return");
                return eventually([&] { return named(title).has_value(); }, std::chrono::seconds(10));
            },
            std::chrono::seconds(90));
        if (!done) return "<no report \"" + title + "\">" + diagnostics();
        eventually([&] { return !(words = reportWords(title)).empty(); }, std::chrono::seconds(5));
        // Return lets the report go.
        reportLetGo = eventually(
            [&] {
                focusMainWindow();
                xdotool("key Return");
                return eventually([&] { return !named(title); }, std::chrono::seconds(3));
            },
            std::chrono::seconds(20));
        return words;
    }

    std::string hostText() {
        auto r = host->sendJSON("report single");
        return r.is_object() ? r.value("text", std::string()) : std::string("<no report>");
    }
    // A window of the program over the host field's caret (the grey text).
    bool atCaret() {
        auto j = host->sendJSON("caretrect single");
        if (!j.is_object()) return false;
        const int x = j.value("x", 0), y = j.value("y", 0), height = j.value("height", 0);
        for (const ScreenWindow& w : screen->viewableWindows(app->pid()))
            if (w.frame.x <= x + 40 && w.frame.x + w.frame.width >= x && w.frame.y <= y + height + 40 &&
                w.frame.y + w.frame.height >= y - 40)
                return true;
        return false;
    }
    // Types `trigger` into the host's field and accepts the program's grey text with Tab, until
    // the field reads `expanded` (the program's key tap and focus watch may come up late).
    bool expand(const std::string& trigger, const std::string& expanded) {
        return eventually(
            [&] {
                host->send("focus multi");
                host->send("focus single");
                if (!hostText().empty()) xdotool("key --delay 60 ctrl+a BackSpace");
                if (!eventually([&] { return hostText().empty(); }, std::chrono::seconds(3))) return false;
                xdotool("type --delay 80 " + shellWord(trigger));
                if (!eventually([&] { return hostText() == trigger; }, std::chrono::seconds(3))) return false;
                // The grey text comes on its own time; Tab before it would type a tab.
                if (!eventually([&] { return atCaret(); }, std::chrono::seconds(8))) return false;
                xdotool("key Tab");
                return eventually([&] { return hostText() == expanded; }, std::chrono::seconds(4));
            },
            std::chrono::seconds(90));
    }

    std::filesystem::path exports;
    std::vector<Element> lastTree;
    std::string lastWalk;
    bool reportLetGo = false;  // the last report went with Return
    std::unique_ptr<ScreenProbe> screen;
    std::unique_ptr<SpawnedProgram> host;
    std::unique_ptr<AppUnderTest> app;
};

TEST_F(ImportDesktop, ThreeExportsComeInAndTheirTriggersType) {
    const std::string espanso = importFile(exports / "match-base.yml", "Imported from Espanso");
    ASSERT_EQ(espanso.rfind("<no report", 0), std::string::npos) << espanso;
    ASSERT_TRUE(reportLetGo) << "Return did not let the report go" << diagnostics();
    EXPECT_NE(espanso.find("2 templates in the category \u201CEspanso\u201D. Type ; and a name, then press Tab."),
              std::string::npos)
        << espanso;
    EXPECT_NE(espanso.find(":thx \u2192 ;thx"), std::string::npos) << espanso;
    EXPECT_NE(espanso.find("Espanso variables that run a script or a shell command have no match and were kept as text."),
              std::string::npos)
        << espanso;

    const std::string blaze = importFile(exports / "TextBlaze Export.json", "Imported from Text Blaze");
    ASSERT_TRUE(reportLetGo) << "Return did not let the report go" << diagnostics();
    EXPECT_NE(blaze.find("1 template in the category"), std::string::npos) << blaze;
    EXPECT_NE(blaze.find("Not imported\nEmpty: it has no text\n"), std::string::npos) << blaze;

    const std::string sheet = importFile(exports / "snippets.csv", "Imported from CSV");
    EXPECT_NE(sheet.find("1 template in the category \u201CCSV\u201D"), std::string::npos) << sheet;
    ASSERT_TRUE(reportLetGo) << "Return did not let the report go" << diagnostics();

    ASSERT_TRUE(expand(";thx", "Thank you kindly")) << hostText() << diagnostics();
    ASSERT_TRUE(expand(";bye", "Bye for now")) << hostText() << diagnostics();
    ASSERT_TRUE(expand(";hq", "12 High Street, Leeds")) << hostText() << diagnostics();
}

}  // namespace
}  // namespace moxel::test

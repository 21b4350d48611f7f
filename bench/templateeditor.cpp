// The template editor: a keystroke that completes a blank's syntax in a 4,000-character
// template with 60 badges, to the badge drawn in the editor's TextEdit and the template text
// published (offscreen, software renderer); and the badged round trip (template text to badges
// and back) of a 2,000-template pack. Reports the median and the 95th percentile in ms.
#include <benchmark/benchmark.h>

#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickTextDocument>
#include <QQuickWindow>
#include <QTextCursor>
#include <chrono>
#include <filesystem>
#include <random>
#include <unistd.h>

#include "OffscreenQuick.h"
#include "App/AppModel.h"
#include "Platform/MemoryPreferences.h"
#include "Shell/Composition/DesktopServices.h"
#include "TemplateEditing/BadgedText.h"
#include "TemplateEditor/TemplateEditorModel.h"
#include "TemplateStore/TemplateStore.h"
#include "App/AppModelOptions.h"

using namespace moxel;

namespace {

// Holds two separate measurements that share only this clock helper, which gives the milliseconds
// since a start point. The keystroke one builds a model, an editor and a bare TextEdit in a
// window, with the editor attached to the TextEdit's document; the benchmark edits that document
// through a text cursor, and the editor draws the badge and publishes the text. Its document is
// kept between iterations and grows by one blank each time. The round trip works on plain strings
// and needs neither window nor application.
double since(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// About 4,000 characters with 60 badges: blanks, choices, fields and optional parts.
std::string longTemplate() {
    std::string text;
    const char* badges[] = {"${1:customer}", "${2|send,bring|}", "${me.name}", "${date|long}", "${2=send:by post|bring:by hand}"};
    // The five forms take turns, so each one occurs twelve times.
    for (int i = 0; i < 60; ++i)
        text += "Thank you for your message about the order we talked about " + std::string(badges[i % 5]) + ".\n";
    while (text.size() < 4000) text += "More words to read. ";
    return text;
}

std::vector<std::string> pack(int count) {
    const char* words[] = {"thanks", "order", "refund", "meeting", "invoice", "welcome", "support", "payment"};
    std::vector<std::string> out;
    // A fixed seed gives the same sequence of random numbers on each run, so the samples of
    // different runs are over like texts.
    std::mt19937 random(7);
    for (int n = 0; n < count; ++n) {
        auto word = [&] { return std::string(words[random() % 8]); };
        // The optional part holds a bar escaped with a backslash, which must come back escaped:
        // the round trip compares the whole text.
        out.push_back("Thank you for your " + word() + ", ${1:customer}.\nWe will ${2|send,bring|} it on ${date}." +
                      "${2=send: By post\\|fast.|bring: By hand.} Kind " + word() + " from ${me.name}. $0");
    }
    return out;
}

struct Program {
    std::filesystem::path folder;
    std::unique_ptr<AppModel> model;
    std::unique_ptr<TemplateEditorModel> editor;
    std::unique_ptr<QQmlEngine> engine;
    std::unique_ptr<QQuickWindow> window;
    QQuickItem* text = nullptr;

    Program() {
        folder = std::filesystem::temp_directory_path() / ("moxel-bench-editor-" + std::to_string(getpid()));
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        AppModelOptions options;
        options.preferences = std::make_shared<MemoryPreferences>();
        options.runningUnderTests = true;
        options.seams.storageRoot = folder;
        addDesktopServices(options);
        model = std::make_unique<AppModel>(std::move(options));
        model->templates().load();
        Template t;
        t.id = Template::newID();
        t.trigger = "long";
        t.text = longTemplate();
        editor = std::make_unique<TemplateEditorModel>(*model, t, true, nullptr, nullptr);
        engine = std::make_unique<QQmlEngine>();
        // The component may go at the end of the constructor, but the engine must outlive the item
        // it creates, which is why the engine is a member.
        QQmlComponent component(engine.get());
        component.setData("import QtQuick\nTextEdit { width: 800; wrapMode: TextEdit.Wrap; font.pixelSize: 20 }", QUrl());
        text = qobject_cast<QQuickItem*>(component.create());
        window = std::make_unique<QQuickWindow>();
        window->resize(820, 2000);
        // An item is drawn only as part of a window's scene. This sets the visual parent and does
        // not hand over ownership.
        text->setParentItem(window->contentItem());
        window->show();
        // Editor and TextEdit now work on one document: what a cursor inserts into it reaches the
        // editor and shows in the window.
        editor->attach(text->property("textDocument").value<QQuickTextDocument*>());
        // Draws the 60 badges once, so that the first sample does not pay for them.
        window->grabWindow();
    }
    // The editor was built on a reference to the model and so goes before it; the model goes
    // before the folder it stores in.
    ~Program() {
        editor.reset();
        model.reset();
        std::filesystem::remove_all(folder);
    }
};

Program& program() {
    // The application has to exist before the fixture makes its window.
    bench::offscreenQuickApp({.underTests = true});
    static Program* p = new Program();
    return *p;
}

void KeystrokeToBadgeDrawnAndPublished(benchmark::State& state) {
    Program& p = program();
    auto document = p.editor->document();
    if (!document) {
        state.SkipWithError("the document did not attach");
        return;
    }
    std::vector<double> samples;
    // Counting on from 10 gives blanks 11 to 40 over the 30 iterations, numbers that the
    // template's own blanks, 1 and 2, do not use.
    int n = 10;
    for (auto _ : state) {
        state.PauseTiming();
        QTextCursor cursor(document);
        cursor.movePosition(QTextCursor::End);
        // Inserts an unfinished blank such as "${11" and lets it settle and be drawn in the pause,
        // so that the sample holds only the closing brace. The cursor stays behind the inserted
        // text, where the brace then goes.
        cursor.insertText(QString("${%1").arg(++n));
        QCoreApplication::processEvents();
        p.window->grabWindow();
        auto before = p.editor->text();
        state.ResumeTiming();
        auto start = std::chrono::steady_clock::now();
        cursor.insertText("}");  // what the TextEdit does with the key
        // Work that the editor has queued for the event loop runs here and counts towards the
        // sample.
        QCoreApplication::processEvents();
        benchmark::DoNotOptimize(p.window->grabWindow());
        samples.push_back(since(start));
        // An unchanged text means that nothing was published within the timed part, so the sample
        // would not measure what it claims; the run is marked as an error.
        if (p.editor->text() == before) state.SkipWithError("the text was not published");
    }
    bench::reportMedianP95(state, samples);
}
BENCHMARK(KeystrokeToBadgeDrawnAndPublished)->Unit(benchmark::kMillisecond)->Iterations(30);

void BadgedRoundTripOfA2000TemplatePack(benchmark::State& state) {
    auto texts = pack(2000);
    std::vector<double> samples;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        // One sample is the whole pack of 2,000 texts, not one text, and it includes the
        // comparison that checks each result.
        for (const auto& text : texts) {
            auto back = BlankEditor::source(BlankEditor::badged(text));
            if (back != text) state.SkipWithError("a text did not come back whole");
            benchmark::DoNotOptimize(back);
        }
        samples.push_back(since(start));
    }
    bench::reportMedianP95(state, samples);
}
BENCHMARK(BadgedRoundTripOfA2000TemplatePack)->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace

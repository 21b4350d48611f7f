// The road's offer sources: the templates offered while typing and typed for their triggers, and
// the extensions' typed expansions, script commands, compose and phrasebook switches.
#include "Shell/Composition/RoadFeatures.h"

#include <QString>

#include "Accessibility/AccessibilityReader.h"
#include "App/AppModel.h"
#include "App/Ports/AppPipelineHost.h"
#include "App/RoadParts.h"
#include "ExtensionStore/ExtensionServices.h"
#include "ExtensionStore/ExtensionStore.h"
#include "Extensions/EditorCommands.h"
#include "Extensions/ExtensionOffers.h"
#include "Extensions/TemplateOfferSource.h"
#include "PhraseCard/PhrasebookCard.h"
#include "Pipeline/SuggestionPipeline.h"
#include "TemplateStore/TemplateStore.h"

namespace moxel {

namespace {

// Where a phrasebook command's text was typed away, looked at once: the caret there when it
// shows the command's text gone (nothing inside when it shows that but no caret), or nothing
// while it does not show it yet.
using Shown = std::optional<std::optional<Rect>>;
using CaretLook = std::function<void(std::function<void(Shown)>)>;
using Written = ExtensionOffers::Desk::Written;

// What the reader says of a field with no text before its caret.
constexpr const char* emptyBeforeCaret = AccessibilityReader::emptyBeforeCaretReason;

// Another application's field, read afresh each time. It shows the command's text gone when it is
// the same field, its caret and length less the command's units, and the text before its caret
// what stood before the command (either of the two cut shorter at its start). When the command
// stood alone on its line the reader finds nothing before the caret and tells no caret.
CaretLook fieldLook(std::shared_ptr<FieldPort> port, const Written& written) {
    const FieldSnapshot& field = *written.field;
    QString before = QString::fromStdString(field.context.prefix);
    before.chop(int(std::min<int64_t>(written.replaced, before.size())));
    const bool lineStart = before.isEmpty() || before.endsWith(QLatin1Char('\n'));
    return [port, field, before, lineStart, replaced = written.replaced](std::function<void(Shown)> answer) {
        port->read([field, before, lineStart, replaced, answer](FieldRead read) {
            const FieldSnapshot* now = read.snapshot();
            if (!now) {
                const std::string* reason = read.blockedReason();
                const bool emptyLine = reason && *reason == emptyBeforeCaret && lineStart;
                return answer(emptyLine ? Shown(std::optional<Rect>()) : Shown());
            }
            const QString shown = QString::fromStdString(now->context.prefix);
            const bool gone = now->pid == field.pid && sameElement(now->element, field.element) &&
                              now->selection.length == 0 &&
                              now->selection.location == field.selection.location - replaced &&
                              now->documentLength == field.documentLength - replaced &&
                              (shown.endsWith(before) || before.endsWith(shown));
            answer(gone ? Shown(now->caret) : Shown());
        });
    };
}

// An own editor: its text as the command left it without the command's units, its caret where
// they began; the caret's rectangle when it can tell it.
CaretLook editorLook(const Written& written) {
    const int64_t base = written.editor.selection.location - written.replaced;
    QString expected = QString::fromStdString(written.editor.text);
    expected.remove(int(base), int(written.replaced));
    return [editor = written.editor.editor, expected, base](std::function<void(Shown)> answer) {
        auto open = editor.lock();
        if (!open) return answer(Shown(std::optional<Rect>()));
        const UTF16Range at = open->selection();
        if (at.location != base || at.length != 0 || QString::fromStdString(open->text()) != expected)
            return answer(Shown());
        auto* caret = dynamic_cast<EditorCaret*>(open.get());
        answer(Shown(caret ? caret->caretRect() : std::nullopt));
    };
}

// Looks 0.05 s apart until a look shows the command's text gone or `deadline` passed: the caret
// shown then, else nothing.
void untilShown(CaretLook look, PipelineTimers& timers, std::shared_ptr<Clock> clock, Clock::Instant deadline,
                std::weak_ptr<const bool> alive, std::function<void(std::optional<Rect>)> done) {
    auto again = look;
    again([look = std::move(look), &timers, clock, deadline, alive, done = std::move(done)](Shown shown) mutable {
        auto a = alive.lock();
        if (!a || !*a) return done(std::nullopt);
        if (shown) return done(*shown);
        if (clock->now() >= deadline) return done(std::nullopt);
        timers.after(clock, 0.05, [look, &timers, clock, deadline, alive, done]() mutable {
            auto a = alive.lock();
            if (!a || !*a) return done(std::nullopt);
            untilShown(std::move(look), timers, clock, deadline, alive, std::move(done));
        });
    });
}

// The text near a field, and the web page's host, for the templates offered while typing.
class TemplateSurroundings final : public TemplateOfferSource::Surroundings {
public:
    TemplateSurroundings(const AppModel& model, const std::unique_ptr<SuggestionPipeline>& road,
                         std::shared_ptr<AccessibilityReader> reader)
        : model_(model), road_(road), reader_(std::move(reader)) {}
    std::string nearby(const FieldSnapshot& field) override { return road_ ? road_->nearbyText(field) : std::string(); }
    std::string writingLanguage() override { return model_.writingLanguage(); }
    void webHost(const FieldSnapshot& field, std::function<void(std::optional<std::string>)> done) override {
        // The walk up to the page runs on the accessibility thread.
        if (!reader_) return done(std::nullopt);
        std::weak_ptr<AccessibilityReader> weak = reader_;
        reader_->onQueue<std::optional<std::string>>(
            [weak, field]() -> std::optional<std::string> {
                auto held = weak.lock();
                auto access = held ? held->sharedAccess() : nullptr;
                if (!access || !held->platform()) return std::nullopt;
                std::optional<std::string> host;
                held->platform()->perform([&] { host = field.webHost(*access); });
                return host;
            },
            std::move(done));
    }

private:
    const AppModel& model_;
    const std::unique_ptr<SuggestionPipeline>& road_;
    std::shared_ptr<AccessibilityReader> reader_;
};

// The tone and writer of compose, and the phrasebook card of a typed switch.
class CommandDesk final : public ExtensionOffers::Desk {
public:
    explicit CommandDesk(const RoadServices& services)
        : model_(services.model), ports_(services.ports), road_(services.road), alive_(services.alive),
          clock_(services.clock), templates_(services.templates) {}
    std::string tone() override { return model_.tone(); }
    std::optional<std::string> writer() override { return templates_ ? templates_->me().value("name") : std::nullopt; }
    std::string writingLanguage() override { return model_.writingLanguage(); }
    bool lineRunning() override { return road_ && road_->runningLine(); }
    void applyInEditor(const std::function<void()>& edit) override {
        if (road_)
            road_->applyInPractice(edit);
        else
            edit();
    }
    void replaceInEditor(const std::shared_ptr<PracticeEditor>& editor, int64_t units,
                         const std::string& text) override {
        if (road_)
            road_->replacePracticeLine(editor, units, text);
        else
            Desk::replaceInEditor(editor, units, text);
    }
    // The card comes up once the field shows the command's text gone, at the caret it then
    // shows: the keys that took the text away were posted when the writing ended, and another
    // application may take them a good while later.
    bool showCard(const ExtensionPackage& book, bool on, const Rect& caret, const Written& written) override {
        auto settle = [&ports = ports_, &road = road_, clock = clock_, written, alive = alive_](
                          std::function<void(std::optional<Rect>)> done) {
            auto a = alive.lock();
            if (!a || !*a || !written.typed || !road || (written.field && !ports.field)) return done(std::nullopt);
            CaretLook look = written.field ? fieldLook(ports.field, written) : editorLook(written);
            untilShown(std::move(look), road->timers(), clock, clock->now() + duration(PhrasebookCard::settleLimit),
                       alive, std::move(done));
        };
        return model_.showPhrasebookCard(book, on, caret, std::move(settle));
    }

private:
    AppModel& model_;
    const SuggestionPipeline::Ports& ports_;
    const std::unique_ptr<SuggestionPipeline>& road_;
    std::weak_ptr<const bool> alive_;
    std::shared_ptr<Clock> clock_;
    std::shared_ptr<TemplateStore> templates_;
};

}  // namespace

void buildOfferSources(const RoadServices& services, RoadFeatures& features) {
    ExtensionStore& store = services.model.extensions().store();
    NoticeCenter& notices = services.model.notices();
    features.templateOffers = std::make_shared<TemplateOfferSource>(TemplateOfferSource::Dependencies{
        services.ports, services.templates, store, notices,
        std::make_shared<TemplateSurroundings>(services.model, services.road, services.reader)});
    features.lineCommands = std::make_shared<ExtensionOffers>(ExtensionOffers::Dependencies{
        services.ports, store, notices, services.inference, std::make_shared<CommandDesk>(services)});
    // The road dropping its suggestion state ends an own editor's command too.
    if (auto app = std::dynamic_pointer_cast<AppRoadApplication>(services.ports.app))
        app->alsoInvalidated([commands = std::weak_ptr<ExtensionOffers>(features.lineCommands)] {
            if (auto running = commands.lock()) running->cancelEditorCommand();
        });
    // The card is made at its first show: it brings a QML engine.
    features.phrasebookCard = [clock = services.clock, announcer = &services.model.announcer()] {
        return std::make_unique<PhrasebookCard>(PhrasebookCard::Dependencies{nullptr, clock, nullptr, announcer});
    };
}

}  // namespace moxel

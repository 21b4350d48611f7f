// The action menu on selected text: read and written through the accessibility reader, the
// enabled extensions' actions run by the extension scripts or rewritten by the writer's model,
// and the program's own rows ("Save as Template", "Writing tone").
#include "Shell/Composition/RoadFeatures.h"

#include <QClipboard>
#include <QCursor>
#include <QGuiApplication>

#include <fstream>

#include "Accessibility/AccessibilityReader.h"
#include "App/AppDesktop.h"
#include "App/AppModel.h"
#include "TemplateStore/TemplateStore.h"
#include "App/AppModelOptions.h"
#include "App/FrontApplication.h"
#include "App/KeyClaimsRefresh.h"
#include "App/Ports/AppCards.h"
#include "App/RoadParts.h"
#include "AppRecords/AppRecords.h"
#include "CaretMenu/CaretMenus.h"
#include "ExtensionStore/ExtensionServices.h"
#include "ExtensionStore/ExtensionStore.h"
#include "Extensions/CommandSelection.h"
#include "FillCard/FillRoad.h"
#include "FillCard/TemplateMenuItems.h"
#include "Inference/InferenceCenter.h"
#include "Inference/InferenceEngines.h"
#include "MarkCanvas/FieldMarksReader.h"
#include "Models/ModelDownloads.h"
#include "Notices/NoticeCenter.h"
#include "Pipeline/SuggestionPipeline.h"
#include "SelectionMenu/ActionMenuPanel.h"
#include "SelectionMenu/DesktopLeaves.h"
#include "SelectionMenu/SelectionMenu.h"
#include "Suggestion/CaretSpinner.h"
#include "TimeBack/TimeBackRecorder.h"

namespace moxel {

namespace {

// The process's name as the system knows it.
std::optional<std::string> processName(pid_t pid) {
    if (pid <= 0) return std::nullopt;
    std::ifstream comm("/proc/" + std::to_string(pid) + "/comm");
    std::string name;
    if (!std::getline(comm, name) || name.empty()) return std::nullopt;
    return name;
}

bool liveOf(const std::weak_ptr<const bool>& alive) {
    auto a = alive.lock();
    return a && *a;
}

// The local tool models that actions may name, run by the tool engine.
class ToolEngine final : public CommandSelection::Tools {
public:
    explicit ToolEngine(const std::shared_ptr<InferenceCenter>& center)
        : center_(center), runtime_(center->engines().toolRuntime()) {}
    std::optional<BuiltInModel> installed(const std::string& id) override {
        auto c = center_.lock();
        if (!c || !c->downloads()) return std::nullopt;
        for (const BuiltInModel& model : c->engines().toolModels())
            if (model.id == id) return c->downloads()->running(model);
        return std::nullopt;
    }
    std::shared_ptr<LocalInferenceRuntime> runtime() override { return runtime_; }
    void releaseLater() override {
        if (auto c = center_.lock()) c->engines().releaseToolLater();
    }
    void cancelRelease() override {
        if (auto c = center_.lock()) c->engines().cancelToolRelease();
    }

private:
    std::weak_ptr<InferenceCenter> center_;
    std::shared_ptr<LocalInferenceRuntime> runtime_;
};

// What the runs read and tell: the field's application, the writer's language, the notices.
class RunDesk final : public CommandSelection::Desk {
public:
    RunDesk(AppModel& model, std::weak_ptr<const bool> alive) : model_(model), alive_(std::move(alive)) {}
    std::string bundleID() override {
        const auto& field = model_.pipeline().externalField();
        return field ? field->bundleID : std::string();
    }
    std::string language() override { return model_.writingLanguage(); }
    void delivered(const CommandResult& result) override {
        if (!liveOf(alive_)) return;
        NoticeCenter& notices = model_.notices();
        notices.deliver(result.notices, notices.now(), true);
        notices.acknowledge(result.ack);
        notices.showCursor(result.cursor ? std::optional<std::string>(result.cursor->name) : std::nullopt);
        if (!result.bars.empty()) notices.showBars(result.bars, {}, notices.now(), true);
    }
    void notice(const std::string& line) override {
        if (liveOf(alive_)) model_.setActionNotice(ActionNotice{line, true});
    }

private:
    AppModel& model_;
    std::weak_ptr<const bool> alive_;
};

// The selected text through the accessibility reader.
class ReaderSelection final : public SelectionSource {
public:
    explicit ReaderSelection(std::weak_ptr<AccessibilityReader> reader) : reader_(std::move(reader)) {}
    void read(std::set<std::string> excluded, Completion done) override {
        if (auto r = reader_.lock()) return r->readSelection(std::move(excluded), std::move(done));
        done(std::nullopt);
    }
    void replace(std::string text, EditableSelection expected, std::set<std::string> excluded,
                 std::function<void(SelectionWrite)> done) override {
        if (auto r = reader_.lock())
            return r->replaceSelection(std::move(text), std::move(expected), std::move(excluded), std::move(done));
        done(SelectionWrite::refused);
    }
    std::optional<std::string> textBefore(const EditableSelection& selection, int64_t limit) override {
        auto r = reader_.lock();
        return r ? r->textBefore(selection, limit) : std::nullopt;
    }

private:
    std::weak_ptr<AccessibilityReader> reader_;
};

// The program's own rows: "Save as Template" opens the new template in the Templates tab,
// "Writing tone" sets the tone.
class ToneDesk final : public TemplateMenuItems::Desk {
public:
    ToneDesk(AppModel& model, std::weak_ptr<const bool> alive) : model_(model), alive_(std::move(alive)) {}
    std::string tone() override { return model_.tone(); }
    std::vector<std::string> tones() override { return AppModel::allTones(model_.customTones()); }
    void setTone(const std::string& value) override { model_.setTone(value); }
    void propose(Template proposal) override {
        if (!liveOf(alive_)) return;
        model_.templateProposal = std::move(proposal);
        Destination destination;
        destination.tab = MainTab::templates;
        model_.show(destination);
        if (model_.openMainWindow) model_.openMainWindow();
    }

private:
    AppModel& model_;
    std::weak_ptr<const bool> alive_;
};

// What the model knows and offers around the menu.
class ModelDesk final : public SelectionMenu::Desk {
public:
    ModelDesk(AppModel& model, std::shared_ptr<FrontApplication> front, std::shared_ptr<TemplateMenuItems> templateItems,
              std::weak_ptr<CommandSelection> runs)
        : model_(model), front_(std::move(front)), templateItems_(std::move(templateItems)), runs_(std::move(runs)) {}
    std::set<std::string> excluded() override { return model_.apps().excluded(); }
    std::vector<SelectionAction> actions() override { return model_.extensions().store().selectionActions(); }
    pid_t frontPID() override { return front_->pid().value_or(0); }
    std::optional<std::string> appName(pid_t pid) override { return processName(pid); }
    Point pointer() override {
        QPoint p = QCursor::pos();
        return Point{double(p.x()), double(p.y())};
    }
    std::optional<Rect> caret(pid_t pid) override {
        const auto& field = model_.pipeline().externalField();
        if (!field || field->pid != pid || field->caret.height <= 0) return std::nullopt;
        return field->caret;
    }
    // Nothing selected: a field with notes opens its notes list instead.
    bool nothingSelected() override {
        auto* reader = model_.findChild<FieldMarksReader*>(QStringLiteral("fieldMarks"), Qt::FindDirectChildrenOnly);
        if (!reader || reader->marks().noteRows().empty()) return false;
        reader->marks().openNotes();
        return true;
    }
    void copy(const std::string& text) override {
        if (QClipboard* clipboard = QGuiApplication::clipboard())
            clipboard->setText(QString::fromStdString(text), QClipboard::Clipboard);
    }
    // "Save as Template" is not offered while the company's policy turns the user's own
    // templates off.
    std::vector<ActionMenu::Item> appItems(bool selected) override {
        return templateItems_->items(selected && model_.templates().policy().personalTemplates);
    }
    bool appRow(const ActionMenu::Row& row, const std::optional<EditableSelection>& selection,
                std::function<void()> finished) override {
        std::optional<std::string> text, bundleID;
        if (selection) {
            text = selection->text;
            if (!selection->bundleID.empty()) bundleID = selection->bundleID;
        }
        return templateItems_->choose(row, text, bundleID, std::move(finished));
    }
    void run(const SelectionAction& action, std::optional<std::string> argument, std::optional<std::string> note,
             std::string text, SelectionMenu::Ran done) override {
        if (!runs_.lock()) return done(std::nullopt, nullptr);
        model_.runSelectionAction(action, std::move(argument), std::move(note), std::move(text),
                                  CommandSelection::budget, std::move(done));
    }

private:
    AppModel& model_;
    std::shared_ptr<FrontApplication> front_;
    std::shared_ptr<TemplateMenuItems> templateItems_;
    std::weak_ptr<CommandSelection> runs_;
};

// The menu's panel, the desktop's beep, the spinner at the caret, and the desktop's word of
// another window activated or the desktop switched (the menu checks whether it was left).
class ModelScreen final : public SelectionMenu::Screen {
public:
    ModelScreen(std::shared_ptr<AppDesktop> desktop,
                std::function<std::unique_ptr<DesktopLeaves>(std::function<void()>)> leaves)
        : desktop_(std::move(desktop)), leaves_(std::move(leaves)) {}
    std::unique_ptr<ActionPanel> makePanel() override { return std::make_unique<ActionMenuPanel>(); }
    void beep() override { desktop_->beep(); }
    void showSpinner(const Rect& caret) override {
        if (!spinner_) spinner_ = std::make_unique<CaretSpinner>();
        spinner_->show(caret);
    }
    bool showSpinnerIn(OwnTextView& view, UTF16Range range) override {
        if (!view.quickItem()) return false;
        if (!spinner_) spinner_ = std::make_unique<CaretSpinner>();
        return spinner_->show(view.quickItem(), range);
    }
    void hideSpinner() override {
        if (spinner_) spinner_->hide();
    }
    std::unique_ptr<DesktopLeaves> watchLeaves(std::function<void()> changed) override {
        return leaves_ ? leaves_(std::move(changed)) : nullptr;
    }

private:
    std::shared_ptr<AppDesktop> desktop_;
    std::function<std::unique_ptr<DesktopLeaves>(std::function<void()>)> leaves_;
    std::unique_ptr<CaretSpinner> spinner_;  // made at its first show: its panel brings a QML engine
};

}  // namespace

void buildActionMenu(const RoadServices& services, RoadFeatures& features) {
    AppModel& model = services.model;
    std::weak_ptr<const bool> alive = services.alive;
    auto live = [alive] { return liveOf(alive); };
    features.selectionRuns = std::make_shared<CommandSelection>(CommandSelection::Dependencies{
        model.extensions().store(), services.inference, services.main, std::make_shared<RunDesk>(model, alive),
        std::make_shared<ToolEngine>(services.inference)});
    auto templateItems = std::make_shared<TemplateMenuItems>(TemplateMenuItems::Dependencies{
        std::make_shared<InferenceFillModel>(services.inference), std::make_shared<ToneDesk>(model, alive)});

    SelectionMenu::Dependencies seams;
    seams.selection = services.seams.selection ? services.seams.selection : std::make_shared<ReaderSelection>(services.reader);
    seams.desk = std::make_shared<ModelDesk>(model, services.front, templateItems, features.selectionRuns);
    seams.screen = std::make_shared<ModelScreen>(services.desktop, services.seams.desktopLeaves);
    seams.ownPID = pid_t(services.desktop->ownPID());
    auto menu = std::make_shared<SelectionMenu>(std::move(seams));

    const std::unique_ptr<SuggestionPipeline>& road = services.road;
    const SuggestionPipeline::Ports& ports = services.ports;
    menu->onOpen = [&model, &road, &ports, live] {
        if (!live()) return;
        if (CaretMenus* menus = model.caretMenus()) menus->close(true, true);
        // The suggestion goes; the menu opening now stays.
        AppCards::Sparing opening(dynamic_cast<AppCards*>(ports.cards.get()));
        road->invalidate(false);
    };
    // A failure in the scratchpad is told on the Write page's own line, never as a notice.
    menu->onFailed = [&model, live](const std::string& title, const std::string& message,
                                    const std::shared_ptr<OwnTextView>& view) {
        if (!live()) return;
        if (!view || !view->scratchpad()) return model.notices().say(title, message, "exclamationmark.triangle");
        if (!model.actionNotice() || model.actionNotice()->text != message) model.showActionFailure(message);
    };
    menu->onOpenChanged = [claims = services.claims] {
        if (claims) claims->soon();
    };
    menu->onRefused = [&model, live] {
        if (live()) model.notices().react(MoxelReaction::refused);
    };
    // The model that runs instructions is warmed while the writer picks an action.
    menu->onActionsOffered = [inference = services.inference, live] {
        if (live()) inference->engines().warmInstructionEngine();
    };
    // A rewrite typed into another application counts as time saved.
    menu->onReplaced = [&model, live](const std::string& before, const std::string& after, int keys) {
        TimeBackRecorder* recorder = live() ? model.timeBack() : nullptr;
        if (!recorder) return;
        recorder->inserted(TimeBack::Source::rewrite, TimeBack::changed(before, after), keys, 0, 0);
    };
    features.selectionMenu = std::move(menu);
}

}  // namespace moxel

// The action menu on selected text: read and written through the accessibility reader, the
// enabled extensions' actions run by the extension scripts or rewritten by the writer's model.
#include <QCursor>
#include <QClipboard>
#include <QGuiApplication>

#include <fstream>

#include "App/AppDesktop.h"
#include "App/AppModel.h"
#include "Accessibility/AccessibilityReader.h"
#include "App/FrontApplication.h"
#include "App/Ports/AppCards.h"
#include "CaretMenu/CaretMenus.h"
#include "Extensions/CommandSelection.h"
#include "FillCard/FillRoad.h"
#include "FillCard/TemplateMenuItems.h"
#include "ExtensionStore/ExtensionServices.h"
#include "ExtensionStore/ExtensionStore.h"
#include "Inference/InferenceCenter.h"
#include "Inference/InferenceEngines.h"
#include "MarkCanvas/FieldMarksReader.h"
#include "Models/ModelDownloads.h"
#include "Notices/NoticeCenter.h"
#include "SelectionMenu/ActionMenuPanel.h"
#include "SelectionMenu/DesktopLeaves.h"
#include "SelectionMenu/SelectionMenu.h"
#include "Suggestion/CaretSpinner.h"
#include "TimeBack/TimeBackRecorder.h"
#include "App/AppModelOptions.h"
#include "AppRecords/AppRecords.h"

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

}  // namespace

void AppModel::buildSelectionMenu(const AppModelSeams& options) {
    std::weak_ptr<bool> alive = alive_;
    auto live = [alive] {
        auto a = alive.lock();
        return a && *a;
    };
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
        RunDesk(AppModel& model, std::weak_ptr<bool> alive) : model_(model), alive_(std::move(alive)) {}
        std::string bundleID() override {
            const auto& field = model_.pipeline_->externalField();
            return field ? field->bundleID : std::string();
        }
        std::string language() override { return model_.writingLanguage(); }
        void delivered(const CommandResult& result) override {
            if (!live()) return;
            NoticeCenter& notices = *model_.notices_;
            notices.deliver(result.notices, notices.now(), true);
            notices.acknowledge(result.ack);
            notices.showCursor(result.cursor ? std::optional<std::string>(result.cursor->name) : std::nullopt);
            if (!result.bars.empty()) notices.showBars(result.bars, {}, notices.now(), true);
        }
        void notice(const std::string& line) override {
            if (live()) model_.setActionNotice(ActionNotice{line, true});
        }

    private:
        bool live() const {
            auto a = alive_.lock();
            return a && *a;
        }
        AppModel& model_;
        std::weak_ptr<bool> alive_;
    };
    selectionRuns_ = std::make_shared<CommandSelection>(
        CommandSelection::Dependencies{extensions_->store(), inference_, mainQueue_,
                                       std::make_shared<RunDesk>(*this, alive_), std::make_shared<ToolEngine>(inference_)});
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
        ToneDesk(AppModel& model, std::weak_ptr<bool> alive) : model_(model), alive_(std::move(alive)) {}
        std::string tone() override { return model_.tone(); }
        std::vector<std::string> tones() override { return AppModel::allTones(model_.customTones()); }
        void setTone(const std::string& value) override { model_.setTone(value); }
        void propose(Template proposal) override {
            auto a = alive_.lock();
            if (!a || !*a) return;
            model_.templateProposal = std::move(proposal);
            Destination destination;
            destination.tab = MainTab::templates;
            model_.show(destination);
            if (model_.openMainWindow) model_.openMainWindow();
        }

    private:
        AppModel& model_;
        std::weak_ptr<bool> alive_;
    };
    auto templateItems = std::make_shared<TemplateMenuItems>(TemplateMenuItems::Dependencies{
        std::make_shared<InferenceFillModel>(inference_), std::make_shared<ToneDesk>(*this, alive_)});
    // What the model knows and offers around the menu.
    class ModelDesk final : public SelectionMenu::Desk {
    public:
        ModelDesk(AppModel& model, std::shared_ptr<TemplateMenuItems> templateItems)
            : model_(model), templateItems_(std::move(templateItems)), runs_(model.selectionRuns_) {}
        std::set<std::string> excluded() override { return model_.apps_->excluded(); }
        std::vector<SelectionAction> actions() override { return model_.extensions_->store().selectionActions(); }
        pid_t frontPID() override { return model_.front_->pid().value_or(0); }
        std::optional<std::string> appName(pid_t pid) override { return processName(pid); }
        Point pointer() override {
            QPoint p = QCursor::pos();
            return Point{double(p.x()), double(p.y())};
        }
        std::optional<Rect> caret(pid_t pid) override {
            const auto& field = model_.pipeline_->externalField();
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
        std::vector<ActionMenu::Item> appItems(bool selected) override { return templateItems_->items(selected); }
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

    SelectionMenu::Dependencies seams;
    seams.selection = options.selection ? options.selection : std::make_shared<ReaderSelection>(reader_);
    seams.desk = std::make_shared<ModelDesk>(*this, templateItems);
    seams.screen = std::make_shared<ModelScreen>(desktop_, options.desktopLeaves);
    seams.ownPID = pid_t(desktop_->ownPID());
    selectionMenu_ = std::make_shared<SelectionMenu>(std::move(seams));

    selectionMenu_->onOpen = [this, live] {
        if (!live()) return;
        if (caretMenus_) caretMenus_->close(true, true);
        // The suggestion goes; the menu opening now stays.
        AppCards::Sparing opening(dynamic_cast<AppCards*>(ports_.cards.get()));
        pipeline_->invalidate(false);
    };
    // A failure in the scratchpad is told on the Write page's own line, never as a notice.
    selectionMenu_->onFailed = [this, live](const std::string& title, const std::string& message,
                                            const std::shared_ptr<OwnTextView>& view) {
        if (!live()) return;
        if (!view || !view->scratchpad()) return notices_->say(title, message, "exclamationmark.triangle");
        if (!actionNotice() || actionNotice()->text != message) showActionFailure(message);
    };
    selectionMenu_->onOpenChanged = [this] { refreshClaimsSoon(); };
    selectionMenu_->onRefused = [this, live] {
        if (live()) notices_->react(MoxelReaction::refused);
    };
    // The model that runs instructions is warmed while the writer picks an action.
    selectionMenu_->onActionsOffered = [this, live] {
        if (live()) inference_->engines().warmInstructionEngine();
    };
    // A rewrite typed into another application counts as time saved.
    selectionMenu_->onReplaced = [this, live](const std::string& before, const std::string& after, int keys) {
        if (!live() || !fillRoad_ || !fillRoad_->timeBack()) return;
        fillRoad_->timeBack()->inserted(TimeBack::Source::rewrite, TimeBack::changed(before, after), keys, 0, 0);
    };
}

void AppModel::runSelectionAction(const SelectionAction& action, std::optional<std::string> argument,
                                  std::optional<std::string> note, std::string text, double remaining,
                                  std::function<void(std::optional<std::string>, std::exception_ptr)> done) {
    std::weak_ptr<bool> alive = alive_;
    auto live = [alive] {
        auto a = alive.lock();
        return a && *a;
    };
    if (!selectionRuns_) return done(std::nullopt, nullptr);
    setActionNotice(ActionNotice{action.title + "\u2026", true});
    selectionRuns_->run(action, std::move(argument), std::move(note), std::move(text), remaining,
                        [this, live, done, title = action.title](std::optional<std::string> result,
                                                                 std::exception_ptr error) {
                            if (live() && (!result || error)) {
                                // The failure's sentence on the status line for a while; the mascot refuses.
                                std::string message = title + " failed";
                                try {
                                    if (error) std::rethrow_exception(error);
                                } catch (const std::exception& e) {
                                    if (*e.what()) message = e.what();
                                } catch (...) {
                                }
                                showActionFailure(message);
                                notices_->react(MoxelReaction::refused);
                            } else if (live()) {
                                setActionNotice(std::nullopt);
                            }
                            done(std::move(result), error);
                        });
}

}  // namespace moxel

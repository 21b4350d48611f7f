// The caret menus: the slash and emoji menus at the caret of every field. They read and type
// through the road's field port, list the slash catalogue and run a chosen command through the
// road.
#include "Shell/Composition/RoadFeatures.h"

#include <QTimer>

#include "App/AppModel.h"
#include "App/AppModelOptions.h"
#include "App/KeyClaimsRefresh.h"
#include "App/RoadParts.h"
#include "CaretMenu/CaretMenus.h"
#include "CaretMenu/ListMenuPanel.h"
#include "CaretMenu/SlashCatalog.h"
#include "ExtensionStore/ExtensionServices.h"
#include "ExtensionStore/ExtensionStore.h"
#include "Extensions/ExtensionOffers.h"
#include "Keyboard/KeyboardTap.h"
#include "Pipeline/SuggestionPipeline.h"
#include "TemplateStore/TemplateStore.h"
#include "Templates/SlashEntry.h"

namespace moxel {

namespace {

// The menus' settings and the slash catalogue, read from the model each time a menu opens.
class CaretMenuSource final : public ListMenus::Source {
public:
    CaretMenuSource(AppModel& model, std::shared_ptr<TemplateStore> templates)
        : model_(model), templates_(std::move(templates)), templateRows_(templates_) {}
    ListMenus::Settings settings() override {
        ListMenus::Settings s;
        s.templatePrefix = model_.templatePrefix();
        s.emojiTrigger = model_.emojiEnabled() ? std::optional<std::string>(model_.emojiTrigger()) : std::nullopt;
        s.emojiSkin = model_.emojiSkin();
        s.acceptKey = model_.wordAccept().label;
        return s;
    }
    std::vector<SlashEntry> catalog() override {
        return SlashCatalog::rows(model_.extensions().store(), templateRows_);
    }

private:
    AppModel& model_;
    std::shared_ptr<TemplateStore> templates_;
    SlashCatalog::TemplateRows templateRows_;  // kept until the templates change
};

}  // namespace

void buildCaretMenus(const RoadServices& services, RoadFeatures& features) {
    AppModel& model = services.model;
    const std::unique_ptr<SuggestionPipeline>& road = services.road;
    std::shared_ptr<Clock> clock = services.clock;
    ListMenus::Dependencies seams{
        services.ports.field, clock,
        [](double seconds, std::function<void()> work) { QTimer::singleShot(int(seconds * 1000), std::move(work)); },
        [keyboard = &model.keyboard(), clock]() -> std::unique_ptr<ListPanel> {
            auto panel = std::make_unique<ListMenuPanel>(clock);
            // The card shows once the keys it takes are claimed, as the fill card does.
            panel->whenClaimed = [keyboard](std::function<void()> then) { keyboard->claimThen(std::move(then)); };
            return panel;
        },
        std::make_shared<CaretMenuSource>(model, services.templates)};
    seams.watchWindow = services.seams.windowMoves;
    auto menus = std::make_shared<ListMenus>(std::move(seams));
    menus->onPick = [templates = services.templates](const std::string& pick, const std::string& trigger) {
        if (templates) templates->pick(pick, trigger);
    };
    menus->onRun = [commands = features.lineCommands](const std::shared_ptr<PracticeEditor>& editor) {
        return commands && commands->expandSlashCommand(editor);
    };
    menus->onRunExternal = [&road](const FieldSnapshot& field) { return road && road->runLine(field); };
    menus->onCompleted = [&road] {
        if (road) road->readAgain(0.06, "menu");
    };
    menus->onOpenChanged = [claims = services.claims] {
        if (claims) claims->soon();
    };
    features.caretMenus = std::make_shared<CaretMenus>(std::move(menus));
    services.ports.menus = features.caretMenus;
}

}  // namespace moxel

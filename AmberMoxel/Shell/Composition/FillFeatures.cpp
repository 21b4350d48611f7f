// The fill road: the card that asks for a template's blanks before it is typed, and the walk
// through a typed template's stops.
#include "Shell/Composition/RoadFeatures.h"

#include <QObject>
#include <QString>

#include "Accessibility/AccessibilityReader.h"
#include "App/AppModel.h"
#include "App/AppModelOptions.h"
#include "App/KeyClaimsRefresh.h"
#include "App/RoadParts.h"
#include "CaretMenu/CaretMenus.h"
#include "FillCard/BlankFill.h"
#include "FillCard/FillRoad.h"
#include "Keyboard/KeyboardTap.h"
#include "Pipeline/ClipboardContext.h"
#include "Pipeline/SuggestionPipeline.h"
#include "Settings/AppSettings.h"

namespace moxel {

namespace {

// What the card takes from around the field: copied text as the user allows (a password
// manager's copy never), and the text near the field.
class FillCardSurroundings final : public BlankFill::Surroundings {
public:
    FillCardSurroundings(AppModel& model, const SuggestionPipeline::Ports& ports,
                         const std::unique_ptr<SuggestionPipeline>& road)
        : model_(model), ports_(ports), road_(road) {}
    FillSession::Clipboard clipboard() override {
        FillSession::Clipboard copied;
        if (!model_.settings().useClipboardContext()) return copied;
        if (auto contents = ports_.prompt->readClipboard()) {
            copied.concealed = ClipboardContext::isConcealed(*contents);
            if (!copied.concealed) copied.text = contents->text;
        }
        return copied;
    }
    std::string nearby(const FieldSnapshot& field) override { return road_ ? road_->nearbyText(field) : std::string(); }

private:
    AppModel& model_;
    const SuggestionPipeline::Ports& ports_;
    const std::unique_ptr<SuggestionPipeline>& road_;
};

}  // namespace

void buildFillRoad(const RoadServices& services, RoadFeatures& features) {
    AppModel& model = services.model;
    const std::unique_ptr<SuggestionPipeline>& road = services.road;
    auto refreshClaims = [claims = services.claims] {
        if (claims) claims->soon();
    };
    // The card and a walk's first stop show once the key tap's claims for them are in place.
    auto whenClaimed = [keyboard = &model.keyboard()](std::function<void()> then) { keyboard->claimThen(std::move(then)); };

    auto fillCard = std::make_shared<FillCardWindow>();
    fillCard->whenClaimed = whenClaimed;
    auto blankFill = std::make_shared<BlankFill>(BlankFill::Dependencies{
        services.preferences, services.templates, std::make_shared<InferenceFillModel>(services.inference), fillCard,
        services.seams.contactCards, std::make_shared<FillCardSurroundings>(model, services.ports, road)});
    fillCard->setController(blankFill.get());
    // A card opening closes the menus at the caret, as the selection menu's opening does.
    blankFill->onOpen = [&model] {
        if (CaretMenus* menus = model.caretMenus()) menus->close(true, true);
    };
    QObject::connect(blankFill.get(), &BlankFill::activeChanged, refreshClaims);
    // The card has closed by then: the window says that the details typed in it were not kept.
    QObject::connect(blankFill.get(), &BlankFill::detailsNotSaved,
                     [&model](const QString& sentence) { model.setErrorMessage(sentence.toStdString()); });

    // The time saved is kept in the settings; a typed template's stops are selected through the
    // accessibility writer.
    FillRoad::Dependencies fillRoad{*blankFill, services.ports, services.templates, services.preferences};
    fillRoad.select = [reader = services.reader](const SelectionMove& move, UTF16Range from,
                                                 std::optional<int64_t> base, ElementRef element, pid_t pid,
                                                 std::function<void(bool)> done) {
        if (reader)
            reader->select(move, from, base, std::move(element), pid, std::move(done));
        else if (done)
            done(false);
    };
    fillRoad.invalidate = [&road] {
        if (road) road->invalidate(false);
    };
    fillRoad.walkChanged = refreshClaims;
    fillRoad.whenClaimed = whenClaimed;
    fillRoad.applyInEditor = [&road](const std::function<void()>& edit) {
        if (road) road->applyInPractice(edit);
        else edit();
    };
    fillRoad.replaceInEditor = [&road](const std::shared_ptr<PracticeEditor>& editor, int64_t units,
                                       const std::string& text) { return road && road->replacePracticeLine(editor, units, text); };
    fillRoad.apps = services.apps;
    features.blankFill = std::move(blankFill);
    features.fillRoad = std::make_shared<FillRoad>(std::move(fillRoad));
    services.ports.templates = features.fillRoad;
}

}  // namespace moxel

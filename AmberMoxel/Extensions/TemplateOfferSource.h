#pragma once
// The user's templates on the typing road. While the user types, a template whose line starts
// with the words typed so far on the caret's line is offered in place of a suggestion and typed
// whole when accepted. A trigger written with the user's template prefix (";sig") is a line
// command: the accept key types the template (or a package's expansion of that trigger) in its
// place, with the user's details in its named fields (a template with blanks opens the fill card
// first, which types it once they are filled); when two templates answer to the trigger
// and the user has not picked one, a notice says which one was typed and how to pick the other.
// The same commands run in the program's own editors through the editors' runner.
//
// Registered with the road's offer sources before the extensions' source, so a template's
// trigger wins over a command of the same name. The offer index is built on first use and
// again after the templates change. Main thread only.
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include "Extensions/CommandTyping.h"
#include "Extensions/EditorCommands.h"
#include "Pipeline/OfferSources.h"
#include "TemplateStore/TemplateStore.h"
#include "Templates/TemplateOffers.h"

namespace moxel {

struct RoadPorts;  // Pipeline/RoadPorts.h
class ExtensionStore;
class NoticeCenter;

class TemplateOfferSource final : public OfferSource,
                                  public EditorCommandSource,
                                  public std::enable_shared_from_this<TemplateOfferSource> {
public:
    // What the templates read around a field, on the main thread.
    class Surroundings {
    public:
        virtual ~Surroundings() = default;
        // The text on screen near a field, as the road keeps it (empty when the user does not
        // allow it or nothing recent was read).
        virtual std::string nearby(const FieldSnapshot& field) = 0;
        // The host name of the web page holding a field, looked up away from the main thread
        // and answered on it (nothing: pages are not told apart).
        virtual void webHost(const FieldSnapshot& field, std::function<void(std::optional<std::string>)> done) = 0;
        // The writer's language as the program keeps it from the writing it has seen: a template's
        // wording is chosen for it.
        virtual std::string writingLanguage() = 0;
    };
    struct Dependencies {
        const RoadPorts& road;  // host (settings, clipboard), field, feedback, main queue
        std::shared_ptr<TemplateStore> templates;
        ExtensionStore& extensions;  // the packages' expansions answer a trigger no template has
        NoticeCenter& notices;
        std::shared_ptr<Surroundings> surroundings;  // required
    };
    static constexpr const char* clashSymbol = "square.on.square";

    // Throws std::invalid_argument without the surroundings.
    explicit TemplateOfferSource(Dependencies dependencies);
    ~TemplateOfferSource() override;

    // No offer in a code editor or terminal, nor one the writer dismissed in the same place.
    std::optional<TemplateOffer> offer(const std::string& prefix, const std::optional<FieldSnapshot>& field) override;
    void dismissed(const TemplateOffer& offer, const std::optional<FieldSnapshot>& field) override;
    std::optional<RoadTemplate> expand(const TemplateOffer& offer, const std::optional<FieldSnapshot>& field) override;
    std::optional<LineCommand> lineCommand(const std::string& before, const std::string& after,
                                           const std::optional<FieldSnapshot>& field) override;
    RoadCancel run(const LineCommand& command, const FieldSnapshot& field, std::function<void()> finished) override;
    RoadCancel make(const LineCommand& command, const std::string& before, Made made) override;

    // A template put whole into `field` from outside the typing road (the status panel's list):
    // its wording chosen for the field's text before the caret and fitted to it, written out for
    // the field's application, the user's details in its named fields, the fields it must ask for
    // as blanks (`fill`); its use is recorded. `done` once, on the main thread, once the page's
    // host of a field in web content is known; never after this source is gone.
    void forField(const TemplateStore::Expansion& expanding, const FieldSnapshot& field,
                  std::function<void(RoadTemplate)> done);

    // The same template's text for the clipboard, with no field to fit: its wording chosen, its
    // markdown kept, its blanks with their default words; its use is recorded.
    std::string forClipboard(const TemplateStore::Expansion& expanding);

    // The trigger → text table a "~trigger" command looks up: the templates in use (the user's
    // picks among clashing ones), then the expansions of packages that do not expand as typed;
    // the first entry of a trigger wins.
    std::map<std::string, std::string> triggers() const;

private:
    // A trigger command: the text it types and the template behind it, if any.
    struct TriggerWork final : OfferRecord {
        std::string text;
        std::string trigger;
        std::string before;  // the text before the command
        std::optional<TemplateStore::Expansion> expanding;
        bool clash = false;
    };
    // A template offered while typing.
    struct Offered final : OfferRecord {
        explicit Offered(TemplateOffers::Offer offer) : offer(std::move(offer)) {}
        TemplateOffers::Offer offer;
    };
    struct Expanded {
        CommandResult result;
        std::optional<TemplateOrigin> origin;  // the road counts a use of a team template
    };
    // The text to type for a template or a package's expansion: its wording chosen (`whole`),
    // fitted to the text before it, the user's details in its named fields; a template's use
    // is recorded.
    // A template's markup is written out for the field's application (kept as markdown when
    // there is no field), and its fields without a value (or to check, or to choose) become
    // blanks the fill card asks for; the result's origin says which.
    Expanded expansion(const std::string& text, const std::string& before,
                       const std::optional<TemplateStore::Expansion>& expanding, bool whole,
                       const FieldSnapshot* field);
    Expanded result(const TriggerWork& work, const FieldSnapshot* field);
    const TemplateOffers& index();
    // The page's host name of a field in web content, once looked up: `then` runs once it is
    // known (at once outside web content or without a lookup).
    void knowHost(const FieldSnapshot& field, std::function<void()> then);
    std::optional<std::string> hostOf(const FieldSnapshot& field) const;
    static std::string fieldKey(const FieldSnapshot& field);
    // Where an offer was made and of which template: "pid:element#id" in another application's
    // field, "scratchpad#id" in the program's own editors.
    static std::string offerKey(const TemplateOffers::Offer& offer, const std::optional<FieldSnapshot>& field);

    const RoadPorts& road_;
    std::shared_ptr<Surroundings> surroundings_;
    std::map<std::string, std::optional<std::string>> hosts_;  // by field, the few last looked up
    TemplateStore& templates_;
    std::weak_ptr<TemplateStore> store_;  // may go before this source does
    ExtensionStore& extensions_;
    std::shared_ptr<CommandTyping> typing_;
    std::optional<TemplateOffers> index_;
    std::set<std::string> dismissed_;  // offers dismissed with Escape while the program runs
    int observing_ = 0;
};

}  // namespace moxel

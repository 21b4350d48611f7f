#pragma once
// Puts a template chosen in the status panel into the application that was in front when the
// panel opened: the application and its field are remembered as the panel opens; on a choice the
// application comes back to the front, its field is read again and the template typed there as
// its trigger would type it (a template with blanks opens the fill card instead); without a field
// it goes to the clipboard with a notice that says so. Main thread.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Panel/PanelWorkspace.h"
#include "TemplateStore/TemplateStore.h"

namespace moxel {

class NoticeCenter;

class PanelInserter {
public:
    struct Dependencies {
        std::function<std::optional<TemplateStore::Expansion>(const std::string& trigger)> expanding;
        std::function<std::shared_ptr<PanelWorkspace>()> workspace;
        std::function<std::string()> prefix;         // the user's template prefix
        std::function<SnippetValues()> values;        // the user's details for named fields
        std::function<void(const Template&)> recordUse;  // typed or copied: the template's use
        std::function<void(const Template&)> countTeamUse;  // typed only: a team template's weekly count
        // The text typed into the field for the template of `trigger`: the time it saved.
        std::function<void(const std::string& text, const std::string& trigger)> recordTyped;
        NoticeCenter* notices = nullptr;
        // The template's text for a field, as its trigger typed there would give it: its wording
        // chosen, fitted and written out for the field's application, the writer's styled
        // signature placed; it records the template's use. It answers once: nothing when the
        // template has blanks and the fill card took it (the card types it once they are
        // filled). Not set: the plain text with default words.
        std::function<void(const TemplateStore::Expansion&, const FieldSnapshot&,
                           std::function<void(std::optional<PanelText>)>)>
            build;
        // The template's text for the clipboard, as the status panel copies it when no field takes
        // it; it records the template's use. Not set: the plain text with default words.
        std::function<std::string(const TemplateStore::Expansion&)> copied;
    };
    static constexpr const char* copiedSymbol = "doc.on.clipboard";

    explicit PanelInserter(Dependencies dependencies);
    ~PanelInserter();

    // The panel is about to open: remember the application in front and read its field.
    void opening();
    // Types the template of `trigger` into the remembered field; `done` once with the outcome.
    void insert(const std::string& trigger, std::function<void(PanelInsertion)> done);

    const std::optional<PanelTarget>& target() const { return target_; }
    bool reading() const { return reading_ != 0; }
    // The remembered target changed (its name is shown in the panel).
    std::function<void()> onTargetChanged;

    // The text a template types, blanks with their default words.
    static std::string rendered(const std::string& text, const SnippetValues& values);

private:
    void afterReading(std::function<void()> work);
    void carryOn(const TemplateStore::Expansion& expansion, std::shared_ptr<PanelWorkspace> workspace,
                 std::function<void(PanelInsertion)> done);
    void copy(const TemplateStore::Expansion& expansion, PanelWorkspace& workspace,
              std::function<void(PanelInsertion)> done);
    SnippetValues values() const;
    void typeInto(const TemplateStore::Expansion& expansion, std::shared_ptr<PanelWorkspace> workspace,
                  FieldSnapshot field, PanelText text, std::function<void(PanelInsertion)> done);

    Dependencies d_;
    std::optional<PanelTarget> target_;
    uint64_t reading_ = 0;  // the generation of the read under way, 0 when none
    uint64_t generation_ = 0;
    std::vector<std::function<void()>> waiting_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace moxel

#pragma once
// The program's own rows of the action menu on selected text: "Save as Template" (only with a
// selection) and "Writing tone" (always), and what choosing them does. "Save as Template" turns
// the selected message into a new template: the model, when it may read the text, names the
// parts that would change next time (the parts found without it follow); the template is then
// handed on for the Templates window to open in its editor. "Writing tone" sets the tone.
//
// Main thread only; the model's answer comes back on the main thread.
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "Selection/ActionMenu.h"
#include "Templates/Template.h"

namespace moxel {

class FillModel;

class TemplateMenuItems {
public:
    // What the rows read and change in the program.
    class Desk {
    public:
        virtual ~Desk() = default;
        virtual std::string tone() = 0;                // the current tone
        virtual std::vector<std::string> tones() = 0;  // every tone, the writer's own too
        virtual void setTone(const std::string& tone) = 0;
        // Keeps the new template for the Templates window, shows that tab, brings the window forward.
        virtual void propose(Template proposal) = 0;
    };
    struct Dependencies {
        // The model that names a message's changing parts (none: parts are found without it).
        std::shared_ptr<FillModel> model;
        std::shared_ptr<Desk> desk;  // required
    };
    static constexpr const char* saveTemplateID = "app.save-template";
    static constexpr const char* toneID = "app.tone";
    static constexpr std::size_t messageLimit = 4000;  // characters of the message read
    static constexpr int proposalTokens = 220;
    static constexpr double proposalSeconds = 12;

    // Throws std::invalid_argument without a desk.
    explicit TemplateMenuItems(Dependencies dependencies);
    ~TemplateMenuItems();

    std::vector<ActionMenu::Item> templateMenuItems() const;
    std::vector<ActionMenu::Item> generalMenuItems() const;
    // The items the menu shows: the template items with a selection, then the general ones.
    std::vector<ActionMenu::Item> items(bool selected) const;
    // A general row: the tone is set when the row carries one of the tones. False for any other row.
    bool applyGeneral(const ActionMenu::Row& row);
    // A row of the program's own: true when its work goes on and `finished` will be called.
    bool choose(const ActionMenu::Row& row, const std::optional<std::string>& selected,
                const std::optional<std::string>& bundleID, std::function<void()> finished);
    // Turns the text into a new template; false when the text is empty (nothing happens) or the
    // template was made at once, without the model.
    bool proposeTemplate(const std::string& text, const std::optional<std::string>& bundleID,
                         std::function<void()> finished = nullptr);

private:
    Dependencies d_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace moxel

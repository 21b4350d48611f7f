// The program's own rows of the action menu: "Save as Template" with a selection, "Writing
// tone" always; the tone row sets a known tone only; a saved message becomes a new template with
// the model's parts (when the model may read it) before the parts found without it.
#include <gtest/gtest.h>

#include "FillCard/BlankFill.h"
#include "FillCard/TemplateMenuItems.h"

namespace moxel {
namespace {

// Drives TemplateMenuItems with a model and a desk that only record, so each test reads the
// outcome from plain fields. Choosing the save row may hand the model a prompt and a callback; the
// callback waits in the double until answer() passes it the canned reply, and the finished
// template then reaches the desk's propose(). When the model is not asked, the proposal is already
// there once the call returns. MenuRig ties the doubles to the items, and its tone and proposed
// list are the state the desk reads and writes.
class AnsweringModel final : public FillModel {
public:
    bool allowed = true;
    // Handed to the waiting callback as it stands; none plays a request that failed.
    std::optional<std::string> reply;
    std::vector<ComposeRequest::Prompt> asked;
    // Holds one callback: a second send() before answer() would replace the first, which would
    // then never run.
    std::function<void(std::optional<std::string>)> pending;
    bool mayAsk(const std::optional<std::string>& bundleID) override {
        // A missing bundle ID differs from the named one, so a message from no known application
        // may be read while allowed is true.
        return allowed && bundleID != std::optional<std::string>("org.example.Secret");
    }
    std::optional<std::string> modelID() override { return std::nullopt; }
    void send(const ComposeRequest::Prompt& prompt, int, double,
              std::function<void(std::optional<std::string>)> done) override {
        asked.push_back(prompt);
        pending = std::move(done);
    }
    void answer() {
        auto done = std::move(pending);
        // Cleared before the callback runs, so a callback that sends again keeps its new pending
        // request and a second answer() cannot run the old one.
        pending = nullptr;
        // With nothing pending this does nothing, so a test may call answer() even for a case that
        // asks nothing.
        if (done) done(reply);
    }
};

struct MenuRig {
    std::shared_ptr<AnsweringModel> model = std::make_shared<AnsweringModel>();
    std::string tone = "Friendly";
    std::vector<Template> proposed;
    std::unique_ptr<TemplateMenuItems> items;
    struct Desk final : TemplateMenuItems::Desk {
        explicit Desk(MenuRig& rig) : r(rig) {}
        std::string tone() override { return r.tone; }
        std::vector<std::string> tones() override { return {"Friendly", "Formal", "Pirate"}; }
        void setTone(const std::string& value) override { r.tone = value; }
        void propose(Template t) override { r.proposed.push_back(std::move(t)); }
        // Refers to the rig it was built with, so a rig has to stay where it was made; a moved one
        // would still have its desk writing to the old object.
        MenuRig& r;
    };
    MenuRig() {
        items = std::make_unique<TemplateMenuItems>(TemplateMenuItems::Dependencies{model, std::make_shared<Desk>(*this)});
    }
    // Static, so the tables of cases can be filled before a rig exists.
    static ActionMenu::Row row(const std::string& id, ActionMenu::Scope scope, std::optional<std::string> argument = {}) {
        ActionMenu::Row r;
        r.id = id;
        r.scope = scope;
        r.argument = std::move(argument);
        return r;
    }
};

TEST(TemplateMenuItems, TheDeskIsRequired) {
    // The model is given here, which leaves the null desk as the reason for the throw.
    EXPECT_THROW(TemplateMenuItems(TemplateMenuItems::Dependencies{std::make_shared<AnsweringModel>(), nullptr}),
                 std::invalid_argument);
}

TEST(TemplateMenuItems, TheItemsShownWithAndWithoutASelection) {
    MenuRig rig;
    auto without = rig.items->items(false);
    ASSERT_EQ(without.size(), 1u);
    EXPECT_EQ(without[0].id, "app.tone");
    EXPECT_EQ(without[0].title, "Writing tone");
    EXPECT_EQ(without[0].source, "Amber Moxel");
    EXPECT_EQ(without[0].arguments, (std::vector<std::string>{"Friendly", "Formal", "Pirate"}));
    EXPECT_EQ(without[0].current, std::optional<std::string>("Friendly"));
    EXPECT_EQ(without[0].scope, ActionMenu::Scope::general);
    EXPECT_EQ(without[0].symbol, "theatermasks");
    auto with = rig.items->items(true);
    // The save row comes first and pushes the tone row from index 0 to 1.
    ASSERT_EQ(with.size(), 2u);
    EXPECT_EQ(with[0].id, "app.save-template");
    EXPECT_EQ(with[0].title, "Save as Template");
    EXPECT_EQ(with[0].name, "template");
    EXPECT_TRUE(with[0].arguments.empty());
    EXPECT_EQ(with[0].scope, ActionMenu::Scope::selection);
    EXPECT_EQ(with[0].symbol, "doc.badge.plus");
    EXPECT_EQ(with[1].id, "app.tone");
}

TEST(TemplateMenuItems, TheToneRowSetsOnlyAKnownTone) {
    struct Case {
        const char* name;
        ActionMenu::Row row;
        // What applyGeneral() returns: whether the row has general scope, not whether anything
        // changed. "Shouting" returns true and leaves the tone at "Friendly".
        bool general;
        std::string tone;
    };
    using S = ActionMenu::Scope;
    const std::vector<Case> cases = {
        {"a known tone", MenuRig::row("app.tone", S::general, "Pirate"), true, "Pirate"},
        {"an unknown tone", MenuRig::row("app.tone", S::general, "Shouting"), true, "Friendly"},
        {"no tone", MenuRig::row("app.tone", S::general), true, "Friendly"},
        {"another general row", MenuRig::row("app.other", S::general, "Pirate"), true, "Friendly"},
        {"a selection row", MenuRig::row("app.tone", S::selection, "Pirate"), false, "Friendly"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new rig starts each case at "Friendly", so the "Pirate" set by the first case cannot
        // carry over.
        MenuRig rig;
        EXPECT_EQ(rig.items->applyGeneral(c.row), c.general);
        EXPECT_EQ(rig.tone, c.tone);
        // None of these rows saves a template, so choose() declines them even with text selected.
        EXPECT_FALSE(rig.items->choose(c.row, std::string("Hello"), std::nullopt, nullptr));
        EXPECT_TRUE(rig.proposed.empty());
    }
}

TEST(TemplateMenuItems, ASavedMessageBecomesATemplate) {
    const std::string message = "Hi Teodor, the invoice 22145 is due on 3 March. Best, Ann";
    const auto save = MenuRig::row("app.save-template", ActionMenu::Scope::selection);
    struct Case {
        const char* name;
        std::optional<std::string> selected;
        std::optional<std::string> bundleID;
        bool allowed;
        std::optional<std::string> reply;  // none: the request fails
        // Expected of choose(), and also whether one prompt is sent and the callback runs. On
        // false the callback does not run, so a caller must not wait for it.
        bool asks;
        bool proposes;
        // "Hi ${1:Teodor}" demands a numbered field made from the model's part; plain "Teodor"
        // only demands that the word is still in the text.
        std::string contains;  // in the new template's text
        std::optional<std::string> title;  // none: made from the message's first words
    };
    const std::vector<Case> cases = {
        {"the model names a part", message, std::nullopt, true, "Title: Invoice reminder\nWhen: an invoice is late\n- Teodor: name",
         true, true, "Hi ${1:Teodor}", "Invoice reminder"},
        {"a failed request keeps the parts found without it", message, std::nullopt, true, std::nullopt, true, true,
         "Teodor", std::nullopt},
        {"a model not ready", message, std::nullopt, false, std::nullopt, false, true, "Teodor", std::nullopt},
        {"an application the model may not read", message, "org.example.Secret", true, std::nullopt, false, true,
         "Teodor", std::nullopt},
        {"white space only", std::string(" \n\t "), std::nullopt, true, std::nullopt, false, false, "", std::nullopt},
        {"no selection", std::nullopt, std::nullopt, true, std::nullopt, false, false, "", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MenuRig rig;
        rig.model->allowed = c.allowed;
        rig.model->reply = c.reply;
        bool finished = false;
        EXPECT_EQ(rig.items->choose(save, c.selected, c.bundleID, [&] { finished = true; }), c.asks);
        EXPECT_EQ(rig.model->asked.size(), c.asks ? 1u : 0u);
        rig.model->answer();
        EXPECT_EQ(finished, c.asks);
        // An assertion that stops the test, since the lines below index the first proposal.
        ASSERT_EQ(rig.proposed.size(), c.proposes ? 1u : 0u);
        if (!c.proposes) continue;
        EXPECT_NE(rig.proposed[0].text.find(c.contains), std::string::npos) << rig.proposed[0].text;
        // The expected fallback title is the message's first nine words, 40 characters, ending
        // before "March".
        EXPECT_EQ(rig.proposed[0].title, std::optional<std::string>(c.title.value_or("Hi Teodor, the invoice 22145 is due on 3")));
    }
}

TEST(TemplateMenuItems, OnlyTheFirst4000CharactersAreRead) {
    MenuRig rig;
    // With the model refused, the proposal is made within the call and no answer is needed.
    rig.model->allowed = false;
    // 3990 letters and the 16 characters of " tail words here" make 4006. Cutting at 4000 leaves
    // ten of the tail, " tail word", so the cut falls inside a word.
    const std::string message = std::string(3990, 'a') + " tail words here";
    EXPECT_FALSE(rig.items->proposeTemplate(message, std::nullopt));
    ASSERT_EQ(rig.proposed.size(), 1u);
    EXPECT_TRUE(rig.proposed[0].text == std::string(3990, 'a') + " tail word") << rig.proposed[0].text.substr(3980);
}

}  // namespace
}  // namespace moxel

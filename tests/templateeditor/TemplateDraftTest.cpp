// The editor's draft against a real template store in a temporary folder, on a manual clock:
// the half-second save after the last change, the checks and the indicator, tidying, one kept
// version per visit, folding in outside changes, and a draft with a problem kept on leaving.
#include <gtest/gtest.h>

#include "TemplateEditing/TemplateDraft.h"
#include "templatestore/StoreRig.h"

using namespace moxel;

namespace {

struct DraftRig {
    test::StoreRig rig;
    TemplateStore& store = rig.loaded();
    std::vector<Template> created;

    TemplateDraft page(Template t, bool isNew) {
        return TemplateDraft(std::move(t), isNew, store, rig.clock, [this](const Template& t) { created.push_back(t); });
    }
    TemplateDraft fresh() { return page(test::makeTemplate("", ""), true); }
    Template stored(const std::string& trigger, const std::string& text) {
        auto t = test::makeTemplate(trigger, text);
        EXPECT_TRUE(store.save(t, std::nullopt));
        return *mine(t.id);
    }
    std::optional<Template> mine(const std::string& id) const {
        for (const auto& t : store.mine().templates)
            if (t.id == id) return t;
        return std::nullopt;
    }
    void wait(double s, TemplateDraft& draft) {
        rig.clock->advance(duration(s));
        draft.fireDue();
    }
};

}  // namespace

TEST(TemplateDraft, ANewTemplateIsStoredHalfASecondAfterTheLastChange) {
    DraftRig r;
    auto draft = r.fresh();
    EXPECT_EQ(draft.state(), TemplateDraft::State::notSavedYet);
    draft.setTitle("Thanks For Calling");
    EXPECT_EQ(draft.draft().trigger, "thanks-for-calling");
    EXPECT_EQ(draft.state(), TemplateDraft::State::problem);
    EXPECT_EQ(draft.problem(), "Write what it types to save it.");
    draft.setText("Thanks for calling, ${1}.");
    r.wait(0.3, draft);
    draft.setText("Thanks for calling, ${1}!");
    r.wait(0.4, draft);  // 0.4 s after the last change
    EXPECT_TRUE(r.created.empty());
    EXPECT_EQ(draft.state(), TemplateDraft::State::notSavedYet);
    r.wait(0.1, draft);
    ASSERT_EQ(r.created.size(), 1u);
    EXPECT_EQ(r.created.front().text, "Thanks for calling, ${1}!");
    EXPECT_EQ(draft.state(), TemplateDraft::State::saved);
    EXPECT_EQ(draft.due(), std::nullopt);
    r.wait(5, draft);
    EXPECT_EQ(r.created.size(), 1u);
}

TEST(TemplateDraft, SaysWhatIsMissingOnlyOnceSomethingIsWritten) {
    struct Case {
        std::string trigger, text;
        TemplateDraft::State state;
        std::optional<std::string> problem;
    };
    const Case cases[] = {
        {"", "", TemplateDraft::State::notSavedYet, "Give it a shortcut to save it."},
        {"", "Hello", TemplateDraft::State::problem, "Give it a shortcut to save it."},
        {"hi", " \n\t", TemplateDraft::State::problem, "Write what it types to save it."},
        {"hi", "Hello", TemplateDraft::State::notSavedYet, std::nullopt},
    };
    for (const auto& c : cases) {
        DraftRig r;
        auto draft = r.page(test::makeTemplate(c.trigger, c.text), true);
        EXPECT_EQ(draft.state(), c.state) << c.trigger << "/" << c.text;
        EXPECT_EQ(draft.problem(), c.problem) << c.trigger << "/" << c.text;
        draft.save();
        EXPECT_EQ(r.store.mine().templates.size(), c.problem ? 0u : 1u);
    }
}

TEST(TemplateDraft, TheShortcutFollowsTheTitleUntilItIsWritten) {
    DraftRig r;
    auto draft = r.fresh();
    draft.setTitle("Order status");
    EXPECT_EQ(draft.draft().trigger, "order-status");
    draft.setTrigger("os");
    draft.setTitle("Where is my order");
    EXPECT_EQ(draft.draft().trigger, "os");

    auto named = r.page(test::makeTemplate("given", ""), true);
    named.setTitle("Other words");
    EXPECT_EQ(named.draft().trigger, "given");
}

TEST(TemplateDraft, TidiesTitleAndWhenAndComparesOnlyWhatThePageEdits) {
    DraftRig r;
    auto t = r.stored("hi", "Hello");
    auto draft = r.page(t, false);
    draft.setTitle(std::string(70, 'T'));
    draft.setWhen("When a customer\nasks\r\nagain  ");
    draft.save();
    auto kept = r.mine(t.id);
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->title, std::string(60, 'T'));
    EXPECT_EQ(kept->when, "When a customerasksagain");
    EXPECT_EQ(draft.draft().title, std::string(70, 'T'));
    EXPECT_EQ(draft.state(), TemplateDraft::State::saved);

    auto history = r.store.readHistory();
    draft.setTitle(std::string(60, 'T') + "  ");
    EXPECT_EQ(draft.state(), TemplateDraft::State::saved);
    draft.save();
    EXPECT_EQ(r.store.readHistory(), history);  // nothing written
}

TEST(TemplateDraft, KeepsOneEarlierVersionPerVisit) {
    DraftRig r;
    auto t = r.stored("hi", "Hello");
    auto draft = r.page(t, false);
    for (const char* text : {"Hello there", "Hello there!", "Hello there!!"}) {
        draft.setText(text);
        r.wait(0.5, draft);
    }
    EXPECT_EQ(r.mine(t.id)->text, "Hello there!!");
    auto versions = r.store.readHistory()[t.id];
    ASSERT_EQ(versions.size(), 1u);
    EXPECT_EQ(versions.front().text, "Hello");
}

TEST(TemplateDraft, AShortcutAnotherTemplateHasIsNotStored) {
    DraftRig r;
    r.stored("taken", "Other");
    auto t = r.stored("mine", "Hello");
    auto draft = r.page(t, false);
    draft.setTrigger("taken");
    ASSERT_TRUE(draft.problem());
    EXPECT_EQ(draft.state(), TemplateDraft::State::problem);
    draft.save();
    EXPECT_EQ(r.mine(t.id)->trigger, "mine");
    draft.setTrigger("mine");
    EXPECT_EQ(draft.problem(), std::nullopt);
}

TEST(TemplateDraft, FoldsInOutsideChangesToFieldsNotEditedHere) {
    DraftRig r;
    auto t = r.stored("hi", "Hello");
    auto draft = r.page(t, false);
    auto elsewhere = t;
    elsewhere.text = "Hello from elsewhere";
    elsewhere.title = "Greeting";
    draft.merge(elsewhere);
    EXPECT_EQ(draft.draft().text, "Hello from elsewhere");
    EXPECT_EQ(draft.state(), TemplateDraft::State::saved);

    draft.setText("Mine");
    auto again = elsewhere;
    again.text = "Theirs";
    again.when = "Mornings";
    draft.merge(again);
    EXPECT_EQ(draft.draft().text, "Mine");
    EXPECT_EQ(draft.draft().when, "Mornings");
}

TEST(TemplateDraft, LeavingSoonAfterTheLastKeyStillStores) {
    DraftRig r;
    auto t = r.stored("hi", "Hello");
    auto draft = r.page(t, false);
    draft.setText("Hello again");
    r.wait(0.1, draft);
    EXPECT_EQ(draft.leave(), std::nullopt);
    EXPECT_EQ(r.mine(t.id)->text, "Hello again");
}

TEST(TemplateDraft, ADraftThatCannotBeStoredIsKeptWhenThePageGoes) {
    DraftRig r;
    r.stored("taken", "Other");
    auto t = r.stored("mine", "Hello");
    KeptDrafts shelf;
    {
        auto draft = r.page(t, false);
        draft.setText("A long answer I do not want to lose");
        draft.setTrigger("taken");
        auto why = draft.leave();
        ASSERT_TRUE(why);
        EXPECT_EQ(why, draft.problem());
        shelf.keep(draft.draft(), *why);
    }
    EXPECT_EQ(r.mine(t.id)->text, "Hello");  // the stored template as it was
    auto kept = shelf.take(t.id);
    ASSERT_TRUE(kept);
    auto draft = r.page(*r.mine(t.id), false);
    draft.restore(kept->draft);
    EXPECT_EQ(draft.draft().text, "A long answer I do not want to lose");
    draft.setTrigger("mine2");
    r.wait(0.5, draft);
    EXPECT_EQ(r.mine(t.id)->text, "A long answer I do not want to lose");
    EXPECT_FALSE(shelf.has(t.id));

    // An untouched new page leaves nothing to keep.
    auto untouched = r.fresh();
    EXPECT_EQ(untouched.leave(), std::nullopt);
}

TEST(TemplateDraft, BlankKindsAndHintsGoIntoTheBlanksTable) {
    DraftRig r;
    auto draft = r.page(test::makeTemplate("d", "On ${1:today}"), true);
    draft.setKind(Template::Blank::Kind::date, 1);
    draft.setHint(1, std::string("the day"));
    ASSERT_TRUE(draft.draft().blanks);
    EXPECT_EQ(draft.draft().blanks->at("1").type, Template::Blank::Kind::date);
    EXPECT_EQ(draft.draft().blanks->at("1").hint, "the day");
}

// Focus notices a host sends while the words an accept key took are on their way into its field:
// hosts answer typed words with passing objects of their own (a list of word cells that is gone
// at once, a pane that takes the focus for a moment), and those notices keep the rest of the
// suggestion. A notice of another text field that is there, of another window, or one heard once
// the keys have settled is a move, and drops it.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "appmodel/AppModelRoad.h"

using namespace moxel;
using moxel::testing::RoadRig;

namespace {

// Answers every request with the same words.
class OwnKeysFocusRuntime final : public moxel::testing::ServingRuntime {
public:
    explicit OwnKeysFocusRuntime(std::string reply)
        : ServingRuntime(BuiltInModel::catalog().front()), reply_(std::move(reply)) {}

protected:
    std::string complete(const CompletionRequest&, std::stop_token) override { return reply_; }

private:
    std::string reply_;
};

}  // namespace

TEST(AppModelOwnKeysFocus, NoticesOfPassingObjectsUnderTheAcceptsKeysKeepTheSuggestion) {
    struct Case {
        const char* name;
        std::vector<const char*> notices;  // the objects named, one notice each, in turn
        double after;  // seconds after the words landed before the notices (0: at once after the accept key)
        bool kept;
        bool fieldRemade = false;  // the host lets go of the field's object as the notices come
    };
    const std::vector<Case> cases = {
        {"word cells gone at once, then the window's pane", {"cell-1", "cell-2", "cell-3", "pane"}, 0, true},
        {"the window's pane", {"pane"}, 0, true},
        // The focus events hold a container's notice back for a moment before they tell it.
        {"the window's pane, told a moment after the words landed", {"pane"}, 0.8, true},
        {"the field itself", {"field"}, 0, true},
        {"word cells, then the field made anew where it was", {"cell-1", "cell-2", "field-anew"}, 0, true, true},
        {"a text field where the field lies, the field still there", {"field-anew"}, 0, false},
        {"another text field of the window", {"cell-1", "notes"}, 0, false},
        {"a button of another window of the host", {"find-button"}, 0, false},
        {"word cells gone at once, after the keys settled", {"cell-1", "cell-2"}, 2.0, false},
        {"the window's pane, after the keys settled", {"pane"}, 2.0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto runtime = std::make_shared<OwnKeysFocusRuntime>(" the boats came in");
        auto notice = std::make_shared<ElementRef>();
        RoadRig rig({.builtIn = runtime, .adjustSeams = [notice](AppModelSeams& seams) {
                         seams.lastFocus = [notice] { return *notice; };
                     }});
        auto& access = *rig.access;
        access.set(rig.application, AX::role, std::string(AX::applicationRole));
        // The window's pane: an object that takes no text.
        ElementRef pane = access.element("pane");
        access.set(pane, AX::role, std::string("AXGroup"));
        access.tree.link(rig.window, pane);
        // Another text field of the window, below the one typed into, with its text.
        moxel::testing::LaidOutField notesText;
        notesText.text = u"Notes";
        notesText.caret = 5;
        notesText.origin = {100, 450};
        ElementRef notes = access.field("notes", notesText);
        access.tree.link(rig.window, notes);
        // The field's object made anew by the host, where the field lies.
        ElementRef anew = access.field("field-anew", moxel::testing::LaidOutField{});
        access.tree.link(rig.window, anew);
        // Another window of the host (the application's own search), with a button.
        ElementRef dialog = access.element("find"), button = access.element("find-button");
        access.set(dialog, AX::role, std::string("AXWindow"));
        access.set(button, AX::role, std::string("AXButton"));
        access.tree.link(rig.application, dialog);
        access.tree.link(dialog, button);
        // The word cells answer nothing: they are gone by the time anyone asks.

        rig.show("Thanks for");
        rig.type(" ");
        ASSERT_TRUE(rig.run([&] { return !rig.model->pipeline().visibleSuggestion().empty(); }));
        ASSERT_EQ(rig.model->pipeline().visibleSuggestion(), "the boats came in");
        // The rest of it after the word taken (the model's next answer may follow it).
        auto restShown = [&] { return rig.model->pipeline().visibleSuggestion().starts_with(" boats came in"); };
        rig.key(KeyboardTap::Input::accept(false));
        if (c.after > 0) {
            ASSERT_TRUE(rig.run(restShown));
            ASSERT_FALSE(rig.model->pipeline().acceptanceInFlight());
            rig.run([] { return false; }, c.after);
            ASSERT_TRUE(restShown());
        }
        ASSERT_TRUE(rig.fakes.focus->deliver);
        if (c.fieldRemade) access.set(rig.field, AX::states, std::vector<std::string>{"defunct"});
        for (const char* named : c.notices) {
            *notice = access.element(named);
            rig.fakes.focus->deliver(FocusObserver::Event{FocusObserver::Event::Kind::focused, rig.app.pid});
            rig.fakes.queue->drain();
        }
        rig.run([] { return false; }, 0.2);
        EXPECT_EQ(restShown(), c.kept)
            << "shown: \"" << rig.model->pipeline().visibleSuggestion() << "\"";
    }
}

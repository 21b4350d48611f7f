// What a focus notice heard under the program's own keys named, as the host answers about it:
// passing objects (gone, taking no text, the field made anew) leave the field where it was;
// another text field that is there, or anything in another window, is a move.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "Accessibility/FocusUnderOwnKeys.h"
#include "accessibility/FakeAccess.h"

namespace moxel {
namespace {

using Landing = FocusUnderOwnKeys::Landing;

// One host: an application with the window typed in (the field, a pane) and a search window.
struct OwnKeysHost {
    testing::FakeAccess access;
    ElementRef application = access.element("app"), window = access.element("window"),
               field = access.element("field"), search = access.element("search");
    Rect caret{120, 210, 1, 16};

    OwnKeysHost() {
        access.set(application, AX::role, std::string(AX::applicationRole));
        access.set(window, AX::role, std::string("AXWindow"));
        access.set(search, AX::role, std::string("AXWindow"));
        access.link(application, window);
        access.link(application, search);
        textField(field, window, Rect{100, 200, 400, 200});
    }
    ElementRef textField(const ElementRef& e, const ElementRef& in, Rect frame) {
        access.set(e, AX::role, std::string(AX::textAreaRole));
        access.set(e, AX::editable, true);
        access.set(e, AX::numberOfCharacters, int64_t(5));
        access.set(e, AX::frame, frame);
        access.link(in, e);
        return e;
    }
    ElementRef object(const std::string& id, const std::string& role, const ElementRef& in) {
        ElementRef e = access.element(id);
        access.set(e, AX::role, role);
        access.link(in, e);
        return e;
    }
};

TEST(FocusUnderOwnKeys, PassingObjectsKeepTheFieldAndRealMovesDoNot) {
    struct Case {
        const char* name;
        std::function<ElementRef(OwnKeysHost&)> told;
        Landing landing;
    };
    const std::vector<Case> cases = {
        {"no object known, nothing focused now", [](OwnKeysHost&) { return ElementRef(); }, Landing::gone},
        {"no object known, another text field focused now",
         [](OwnKeysHost& h) {
             ElementRef notes = h.textField(h.access.element("notes"), h.window, Rect{100, 450, 400, 100});
             h.access.set(h.application, AX::focusedUIElement, notes);
             return ElementRef();
         },
         Landing::anotherField},
        {"a word cell that answers nothing", [](OwnKeysHost& h) { return h.access.element("cell"); }, Landing::gone},
        {"a cell already marked defunct",
         [](OwnKeysHost& h) {
             ElementRef cell = h.object("cell", "AXCell", h.window);
             h.access.set(cell, AX::states, std::vector<std::string>{"defunct"});
             return cell;
         },
         Landing::gone},
        {"the field", [](OwnKeysHost& h) { return h.field; }, Landing::theField},
        {"a pane of the window", [](OwnKeysHost& h) { return h.object("pane", "AXGroup", h.window); },
         Landing::notAField},
        {"an editor that tells no text",
         [](OwnKeysHost& h) {
             ElementRef editor = h.object("editor", AX::textAreaRole, h.window);
             h.access.set(editor, AX::editable, true);
             return editor;
         },
         Landing::notAField},
        {"a text view that takes no edits",
         [](OwnKeysHost& h) {
             ElementRef view = h.textField(h.access.element("view"), h.window, Rect{100, 450, 400, 100});
             h.access.set(view, AX::editable, false);
             return view;
         },
         Landing::notAField},
        {"the field made anew where the caret stood, the old object gone",
         [](OwnKeysHost& h) {
             h.access.set(h.field, AX::states, std::vector<std::string>{"defunct"});
             return h.textField(h.access.element("anew"), h.window, Rect{100, 200, 400, 200});
         },
         Landing::theField},
        {"a text field over the caret, the field still there",
         [](OwnKeysHost& h) { return h.textField(h.access.element("over"), h.window, Rect{100, 200, 400, 200}); },
         Landing::anotherField},
        {"another text field of the window",
         [](OwnKeysHost& h) { return h.textField(h.access.element("notes"), h.window, Rect{100, 450, 400, 100}); },
         Landing::anotherField},
        {"a button of the search window", [](OwnKeysHost& h) { return h.object("find", "AXButton", h.search); },
         Landing::anotherWindow},
        {"the search window's text field",
         [](OwnKeysHost& h) { return h.textField(h.access.element("term"), h.search, Rect{100, 200, 300, 30}); },
         Landing::anotherWindow},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        OwnKeysHost host;
        ElementRef told = c.told(host);
        const Landing landing = FocusUnderOwnKeys::judge(host.access, told, host.field, host.caret, host.application);
        EXPECT_EQ(FocusUnderOwnKeys::name(landing), std::string(FocusUnderOwnKeys::name(c.landing)));
    }
}

}  // namespace
}  // namespace moxel

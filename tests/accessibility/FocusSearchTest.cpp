// The search for the focused field below an application, over trees shaped like the ones hosts
// show: a word processor's window with its menus and toolbars before its document, a sheet of
// thousands of cells. A host answers only so many questions in the time a search has.
#include <gtest/gtest.h>

#include <map>

#include "Linux/AtspiFieldAccess.h"

namespace moxel {
namespace {

using NodeKind = FocusTree::Kind;

// A host's objects, each question counted.
class HostTree final : public FocusTree {
public:
    struct Node {
        Facts facts;
        bool text = false;
        std::vector<ElementRef> children;
        std::vector<ElementRef> current;  // named current once they are many
        int visits = 0;
        int childAsks = 0;
    };

    // The questions a loaded desktop's host answers in the half second a search has: a word
    // processor's answered 800 to 1,100 of its objects.
    int answers = 1000;
    int questions = 0;

    ElementRef add(const ElementRef& parent, const std::string& name, NodeKind kind = NodeKind::other) {
        auto element = std::make_shared<AccessElement>(name + " #" + std::to_string(nodes_.size()));
        nodes_[element->identity()].facts.kind = kind;
        if (parent) nodes_[parent->identity()].children.push_back(element);
        return element;
    }
    // A chain of containers below `parent`, the last returned.
    ElementRef nest(ElementRef parent, const std::vector<std::string>& names) {
        for (const auto& name : names) parent = add(parent, name);
        return parent;
    }
    Node& operator[](const ElementRef& e) { return nodes_.at(e->identity()); }
    // A focused editable text.
    void focus(const ElementRef& e, bool focused = true) {
        (*this)[e].facts.focused = focused;
        (*this)[e].facts.editable = true;
        (*this)[e].text = true;
    }
    int visitsWhere(const std::string& prefix) const {
        int n = 0;
        for (const auto& [identity, node] : nodes_)
            if (identity.rfind(prefix, 0) == 0) n += node.visits;
        return n;
    }

    Facts facts(const ElementRef& e) override {
        ++(*this)[e].visits;
        return (*this)[e].facts;
    }
    bool takesText(const ElementRef& e) override { return (*this)[e].text; }
    std::optional<int> childCount(const ElementRef& e) override { return int((*this)[e].children.size()); }
    std::optional<ElementRef> childAt(const ElementRef& e, int index) override {
        ++(*this)[e].childAsks;
        return (*this)[e].children.at(std::size_t(index));
    }
    std::vector<ElementRef> currentChildren(const ElementRef& e) override { return (*this)[e].current; }
    bool more() override { return ++questions <= answers; }

private:
    std::map<std::string, Node> nodes_;
};

std::vector<std::string> namesOf(const std::vector<ElementRef>& way) {
    std::vector<std::string> names;
    for (const auto& e : way) names.push_back(e ? e->identity().substr(0, e->identity().find(" #")) : "<none>");
    return names;
}

// A word processor's window as its host shows it: the toolkit's menu bar above the window's own
// pane, which holds a menu bar of its own, the document in a scroll pane, a sidebar of tool bars,
// the two tool bars (three boxes that take text among their buttons) and a status bar. Every
// menu's items are "visible" though not on screen. The one paragraph holds the caret.
struct WordProcessor {
    HostTree host;
    ElementRef application = host.add(nullptr, "application", NodeKind::application);
    ElementRef document, paragraph, fontName;

    void menus(const ElementRef& bar) {
        for (int m = 0; m < 11; ++m) {
            ElementRef menu = host.add(bar, "menu", NodeKind::menus);
            for (int i = 0; i < 30; ++i) host.add(menu, "menu item");
            ElementRef sub = host.add(menu, "menu", NodeKind::menus);
            for (int i = 0; i < 10; ++i) host.add(sub, "menu item");
        }
    }
    WordProcessor() {
        ElementRef frame = host.add(application, "frame");
        ElementRef outer = host.add(frame, "panel");
        ElementRef holder = host.add(outer, "panel");
        host.add(holder, "push button");
        ElementRef menuScroll = host.add(holder, "scroll pane", NodeKind::document);
        menus(host.add(host.add(menuScroll, "viewport"), "menu bar", NodeKind::menus));
        ElementRef pane = host.add(host.add(outer, "panel"), "root pane");
        menus(host.add(pane, "menu bar", NodeKind::menus));
        ElementRef work = host.add(pane, "panel");
        ElementRef scroll = host.add(work, "scroll pane", NodeKind::document);
        document = host.add(scroll, "document text", NodeKind::document);
        host[document].facts.managesDescendants = true;
        host[document].facts.editable = true;
        paragraph = host.add(document, "paragraph");
        host.focus(paragraph);
        host.add(scroll, "scroll bar");
        host.add(scroll, "ruler");
        ElementRef deck = host.nest(host.add(work, "split pane"), {"panel", "panel", "filler", "panel", "panel", "filler"});
        for (int i = 0; i < 8; ++i) host.add(host.add(host.add(deck, "tool bar", NodeKind::toolBar), "panel"), "toggle button");
        ElementRef bars = host.add(pane, "panel");
        ElementRef standard = host.add(bars, "tool bar", NodeKind::toolBar);
        for (int i = 0; i < 60; ++i) host.add(standard, "push button");
        ElementRef formatting = host.add(bars, "tool bar", NodeKind::toolBar);
        for (int box = 0; box < 3; ++box) {
            ElementRef inner =
                host.nest(host.add(formatting, "panel"), {"panel", "filler", "panel", "panel", "filler", "filler"});
            ElementRef text = host.add(inner, "text");
            host.focus(text, false);
            if (box == 1) fontName = text;
            host.add(inner, "combo box");
            host.add(inner, "toggle button");
        }
        for (int i = 0; i < 50; ++i) host.add(formatting, "push button");
        ElementRef status = host.add(pane, "status bar", NodeKind::menus);
        for (int i = 0; i < 12; ++i) host.add(status, "label");
        for (int i = 0; i < 10; ++i) host[host.add(frame, "panel")].facts.showing = false;
    }
};

const std::vector<std::string> wayToParagraph = {"frame", "panel",       "panel",         "root pane",
                                                 "panel", "scroll pane", "document text", "paragraph"};

// No focus notice named the paragraph (it came before the program listened): the search of the
// application finds it before the host's time is up, without going through the menus' items.
TEST(FocusSearch, AWordProcessorsParagraphIsFoundBeforeItsMenusAndToolbars) {
    WordProcessor w;
    FocusSearch search;
    auto way = search.find(w.host, w.application);
    EXPECT_EQ(namesOf(way), wayToParagraph) << "after " << search.visits() << " objects, " << w.host.questions
                                            << " questions (the host answers " << w.host.answers << ")";
    EXPECT_EQ(w.host.visitsWhere("menu #") + w.host.visitsWhere("menu item"), 0) << "the search went into the menus";
    RecordProperty("visits", search.visits());
    RecordProperty("questions", w.host.questions);
}

// The search found the field; the next one looks first in the container it was found in, and
// goes on through the application when the field is elsewhere now.
TEST(FocusSearch, TheContainerOfTheFieldFoundBeforeIsSearchedFirst) {
    struct Case {
        const char* name;
        bool toolbarBox;  // the caret went to the font's name box; else to a new paragraph
    };
    for (const Case c : {Case{"a new paragraph of the document", false}, Case{"the font's name box", true}}) {
        SCOPED_TRACE(c.name);
        WordProcessor w;
        FocusSearch search;
        w.host.answers = 1 << 20;
        ASSERT_EQ(namesOf(search.find(w.host, w.application)), wayToParagraph);
        w.host.focus(w.paragraph, false);
        ElementRef field = c.toolbarBox ? w.fontName : w.host.add(w.document, "paragraph");
        w.host.focus(field);
        auto way = search.find(w.host, w.application);
        ASSERT_FALSE(way.empty());
        EXPECT_TRUE(sameElement(way.back(), field)) << namesOf(way).back();
        EXPECT_EQ(namesOf(way).front(), "frame");
        EXPECT_EQ(search.answeredWhereFoundBefore(), !c.toolbarBox);
        if (!c.toolbarBox) {
            EXPECT_EQ(namesOf(way), wayToParagraph);
            EXPECT_LE(search.visits(), 4) << "the application was searched again";
        }
    }
}

// A sheet keeps the focus while one of its cells is edited; the cell editor lies beside it. The
// sheet's cells, thousands of them, are not asked for one by one (a table that manages its
// descendants names its current cell, one that does not is not entered), while a short table's
// rows are searched as any container's children.
TEST(FocusSearch, ATablesManyCellsAreNotWalked) {
    struct Case {
        const char* name;
        int cells;
        bool manages;
        bool fieldInRow;  // the field lies in the table's last row; else beside it
    };
    const std::vector<Case> cases = {
        {"a sheet that manages its cells", 5000, true, false},
        {"a table of many cells that does not say it manages them", 5000, false, false},
        {"a short table with a field in a row", 12, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        HostTree host;
        ElementRef application = host.add(nullptr, "application", NodeKind::application);
        ElementRef work = host.nest(application, {"frame", "root pane", "panel"});
        ElementRef bar = host.add(work, "tool bar", NodeKind::toolBar);
        for (int i = 0; i < 20; ++i) host.add(bar, "push button");
        ElementRef sheet = host.add(host.add(work, "scroll pane", NodeKind::document), "document spreadsheet", NodeKind::document);
        ElementRef table = host.add(sheet, "table", NodeKind::table);
        host[table].facts.focused = true;
        host[table].facts.editable = true;
        host[table].facts.managesDescendants = c.manages;
        ElementRef last;
        for (int i = 0; i < c.cells; ++i) last = host.add(table, "cell");
        if (c.manages) host[table].current = {host[table].children.front()};
        ElementRef field = c.fieldInRow ? host.add(last, "text") : host.add(sheet, "paragraph");
        host.focus(field);
        FocusSearch search;
        auto way = search.find(host, application);
        ASSERT_FALSE(way.empty()) << "nothing found after " << host.questions << " questions";
        EXPECT_TRUE(sameElement(way.back(), field)) << namesOf(way).back();
        if (c.cells > FocusSearch::manyChildren) {
            EXPECT_EQ(host[table].childAsks, 0) << "the table's cells were asked for one by one";
            EXPECT_LE(host.visitsWhere("cell"), 1);
        }
    }
}

}  // namespace
}  // namespace moxel

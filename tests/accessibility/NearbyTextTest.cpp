// Nearby text: the walk outward from a field, the choice of pieces and the reading order.
#include <gtest/gtest.h>

#include "Accessibility/NearbyText.h"
#include "FakeAccess.h"

namespace moxel {
namespace {

using testing::FakeAccess;
using Piece = NearbyText::Piece;

// An access whose every multiple-attribute read takes `step` on a manual clock.
class TimedAccess final : public TextFieldAccess {
public:
    // Keeps references to the inner access and the clock, so both must outlive it. The test reads
    // the same clock for its deadline, which is how these reads use up the budget.
    TimedAccess(FakeAccess& inner, ManualClock& clock, Clock::Duration step) : inner_(inner), clock_(clock), step_(step) {}
    // Single reads pass through without moving the clock; only reads of several attributes cost
    // time.
    std::optional<AccessValue> value(const ElementRef& e, const std::string& a) override { return inner_.value(e, a); }
    std::optional<AccessValue> value(const ElementRef& e, const std::string& a, UTF16Range r) override {
        return inner_.value(e, a, r);
    }
    std::optional<AccessValue> value(const ElementRef& e, const std::string& a, const AccessParameter& p) override {
        return inner_.value(e, a, p);
    }
    std::vector<std::optional<AccessValue>> values(const ElementRef& e, const std::vector<std::string>& a) override {
        // The time passes before the values are returned, so the caller finds it already spent
        // when it next looks at the clock.
        clock_.advance(step_);
        ++reads;
        return inner_.values(e, a);
    }
    void setTimeout(const ElementRef& e, double s) override { inner_.setTimeout(e, s); }
    int reads = 0;

private:
    FakeAccess& inner_;
    ManualClock& clock_;
    Clock::Duration step_;
};

// A window holding a form: a heading, a label above the field, the field, a hint below it, a
// button, a password field and a notes area; a second group holds a long paragraph.
struct Form {
    FakeAccess access;
    ElementRef window = access.element("window");
    ElementRef form = access.element("form");
    ElementRef field = access.element("field");
    // The order of the calls is the order of the siblings. The field is linked after the heading
    // and the label and before the rest, which gives the walk something to find in both
    // directions.
    Form() {
        access.set(window, AX::role, std::string("AXWindow"));
        access.set(window, AX::title, std::string("Reply to Dana"));
        access.set(window, AX::position, Point{0, 0});
        access.set(window, AX::size, Size{800, 600});
        access.set(form, AX::role, std::string("AXGroup"));
        access.link(window, form);
        add(form, "heading", AX::staticTextRole, "Spring picnic", {100, 20, 200, 20});
        add(form, "label", AX::staticTextRole, "Your answer:", {100, 80, 100, 20});
        access.link(form, field);
        access.set(field, AX::role, std::string(AX::textFieldRole));
        access.set(field, AX::value, std::string("I will bring"));
        access.set(field, AX::position, Point{100, 100});
        access.set(field, AX::size, Size{250, 24});
        add(form, "hint", AX::staticTextRole, "Press Return to send", {100, 130, 150, 20});
        // The button has no value of its own but holds a label. That label must stay out of the
        // result, so the walk may not go down into a control.
        auto button = add(form, "button", "AXButton", "", {100, 160, 80, 24});
        add(button, "buttonLabel", AX::staticTextRole, "Send now", {105, 162, 60, 20});
        auto secret = add(form, "password", AX::textFieldRole, "hunter2 secret", {100, 190, 200, 24});
        access.set(secret, AX::subrole, std::string(AX::secureTextFieldSubrole));
        auto notes = add(form, "notes", AX::textAreaRole, "Bring plates\nand cups", {100, 220, 250, 60});
        // Repeats part of the area as a child. Once the value of the area is taken, its children
        // must not add the same writing again.
        add(notes, "notesInner", AX::staticTextRole, "inner text of the notes", {100, 220, 250, 20});
        add(form, "city", AX::textFieldRole, "Lisbon", {100, 290, 250, 24});
    }
    ElementRef add(const ElementRef& parent, const std::string& id, const std::string& role, const std::string& value,
                   Rect frame) {
        auto e = access.element(id);
        access.link(parent, e);
        access.set(e, AX::role, role);
        // An empty value leaves the attribute unset, which is not the same as an empty string.
        if (!value.empty()) access.set(e, AX::value, value);
        access.set(e, AX::position, frame.origin());
        access.set(e, AX::size, frame.size());
        return e;
    }
    // Carries the field's frame and application name by hand, matching the attributes set above.
    // The name matters for the title, which is dropped when the two are equal.
    FieldSnapshot snapshot() {
        FieldSnapshot s;
        s.element = field;
        s.appName = "Mail";
        s.frame = Rect{100, 100, 250, 24};
        s.caret = Rect{190, 102, 0, 18};
        s.context.prefix = "I will bring";
        return s;
    }
};

TEST(NearbyTextTree, WalksOutwardNearestFirstSkippingControlsAndSecrets) {
    Form f;
    ManualClock clock;
    // The clock stands still here, so the deadline cannot end the walk, and 3,000 elements are far
    // more than the form has.
    auto tree = NearbyText::tree(f.field, f.access, clock, clock.now() + duration(0.15), 3000);
    std::vector<std::string> texts;
    for (const auto& p : tree.pieces) texts.push_back(p.text);
    // The siblings before the field come first, from the nearest backwards, then those after it.
    // The button's label, the password and the inner text of the notes are missing.
    EXPECT_EQ(texts, (std::vector<std::string>{"Your answer:", "Spring picnic", "Press Return to send",
                                               "Bring plates\nand cups", "Lisbon"}));
    EXPECT_FALSE(tree.pieces[3].form);  // a text area's value with a line break is writing
    EXPECT_TRUE(tree.pieces[4].form);   // a single-line field's value is not
    EXPECT_FALSE(tree.pieces[0].form);
    EXPECT_EQ(tree.title, "Reply to Dana");
    EXPECT_EQ(tree.window, (Rect{0, 0, 800, 600}));
    EXPECT_FALSE(tree.dialog);
    EXPECT_EQ(f.access.timeouts["label"], NearbyText::elementTimeout);
}

TEST(NearbyTextTree, BudgetsStopTheWalk) {
    // The element limit: only the two siblings before the field are visited.
    {
        Form f;
        ManualClock clock;
        auto tree = NearbyText::tree(f.field, f.access, clock, clock.now() + duration(0.15), 2);
        ASSERT_EQ(tree.pieces.size(), 2u);
        EXPECT_EQ(tree.pieces[1].text, "Spring picnic");
        // Collecting stopped below the window: it is still found upwards.
        EXPECT_EQ(tree.title, "Reply to Dana");
    }
    // The deadline: every read takes 0.05 s of a 0.15 s budget.
    {
        Form f;
        ManualClock clock;
        TimedAccess timed(f.access, clock, duration(0.05));
        // Three reads of 0.05 s fill the budget of 0.15 s, long before the form is finished.
        auto tree = NearbyText::tree(f.field, timed, clock, clock.now() + duration(0.15), 3000);
        EXPECT_EQ(tree.pieces.size(), 2u);
        // The window is still found after the time for collecting has run out.
        EXPECT_EQ(tree.window, (Rect{0, 0, 800, 600}));
    }
    // No budget of elements: nothing is collected, the window is still found.
    {
        Form f;
        ManualClock clock;
        auto tree = NearbyText::tree(f.field, f.access, clock, clock.now() + duration(0.15), 0);
        EXPECT_TRUE(tree.pieces.empty());
        EXPECT_EQ(tree.window, (Rect{0, 0, 800, 600}));
    }
    // The character limit: a long text beside the field ends the walk after it.
    {
        Form f;
        // Asking for a known name gives back the existing element, so this lengthens the label
        // nearest to the field. The heading, next in the walk, is then no longer collected.
        f.access.set(f.access.element("label"), AX::value, std::string(4600, 'a'));
        ManualClock clock;
        auto tree = NearbyText::tree(f.field, f.access, clock, clock.now() + duration(0.15), 3000);
        ASSERT_EQ(tree.pieces.size(), 1u);
        EXPECT_EQ(tree.title, "Reply to Dana");
    }
}

TEST(NearbyTextTree, WindowWithoutFrameIsSearchedAbove) {
    Form f;
    // A size of zero does not count as a frame. There is nothing above this window to supply
    // another, so the result has none, while the pieces are collected as usual.
    f.access.set(f.window, AX::size, Size{0, 0});
    ManualClock clock;
    auto tree = NearbyText::tree(f.field, f.access, clock, clock.now() + duration(0.15), 3000);
    EXPECT_FALSE(tree.window);
    EXPECT_EQ(tree.pieces.size(), 5u);
}

TEST(NearbyTextTree, TopLevelOfTheApplicationIsTheWindow) {
    // Toolkits whose top-level window claims a plain group role, and labels that show their
    // text as their name only; another window of the application is never read.
    FakeAccess access;
    auto app = access.element("app"), top = access.element("top"), other = access.element("other");
    auto label = access.element("label"), field = access.element("field"), elsewhere = access.element("elsewhere");
    access.set(app, AX::role, std::string(AX::applicationRole));
    access.set(top, AX::role, std::string("AXGroup"));
    access.set(top, AX::title, std::string("Compose"));
    access.set(top, AX::position, Point{0, 0});
    access.set(top, AX::size, Size{500, 400});
    // The other window is linked first, which makes it the nearest sibling before the field's own
    // window. A walk that went on past the top level would come to it at once.
    access.link(app, other);
    access.link(app, top);
    access.link(other, elsewhere);
    access.link(top, label);
    access.link(top, field);
    access.set(label, AX::role, std::string(AX::staticTextRole));
    // The label has a title and no value, so the title has to serve as its text.
    access.set(label, AX::title, std::string("Subject"));
    access.set(label, AX::position, Point{10, 10});
    access.set(label, AX::size, Size{100, 20});
    access.set(elsewhere, AX::role, std::string(AX::staticTextRole));
    access.set(elsewhere, AX::value, std::string("Other window"));
    access.set(elsewhere, AX::position, Point{10, 50});
    access.set(elsewhere, AX::size, Size{100, 20});
    ManualClock clock;
    auto tree = NearbyText::tree(field, access, clock, clock.now() + duration(0.15), 3000);
    ASSERT_EQ(tree.pieces.size(), 1u);
    EXPECT_EQ(tree.pieces[0].text, "Subject");
    EXPECT_EQ(tree.title, "Compose");
    EXPECT_EQ(tree.window, (Rect{0, 0, 500, 400}));
}

TEST(NearbyTextSelect, ChoosesPiecesNearTheField) {
    const Rect around{100, 100, 250, 24};  // the column is 25…425
    struct Case {
        const char* name;
        std::vector<Piece> pieces;
        std::string excluding;
        std::string text;
    };
    // The column reaches 75 points beyond the field on both sides. A piece from -25 to 75 shares
    // 50 points with it and is dropped; one from -24 to 76 shares 51 and stays. In the reading
    // order row, "world" and "Hello" both have their middle at 60, so they form one line and are
    // sorted from left to right. The hidden piece starts at 700, below the window's edge at 600.
    const std::vector<Case> cases = {
        {"overlap of 50 points is too little", {{"Left", {-25, 50, 100, 20}}}, "", ""},
        {"overlap of 51 points is enough", {{"Left", {-24, 50, 100, 20}}}, "", "Left"},
        {"the nearer of two equal labels", {{"Name", {100, 10, 80, 20}}, {"Name", {100, 200, 80, 20}}}, "", "Name"},
        {"no letter", {{"42", {100, 50, 80, 20}}, {"\u2026", {100, 60, 80, 20}}, {"-", {100, 70, 80, 20}}}, "", ""},
        {"part of the field's own text", {{"bring", {100, 50, 80, 20}}}, "I will bring", ""},
        {"centred inside the field", {{"Placeholder", {110, 102, 80, 20}}}, "", ""},
        {"reading order", {{"world", {200, 50, 80, 20}}, {"Hello", {100, 52, 80, 16}}, {"Next", {100, 20, 80, 20}}},
         "", "Next\nHello world"},
        {"invisible", {{"Hidden", {100, 700, 80, 20}}}, "", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(NearbyText::select(c.pieces, around, Rect{0, 0, 800, 600}, c.excluding, std::nullopt, 1500), c.text)
            << c.name;
}

TEST(NearbyTextSelect, CutsToTheBudgetTowardsTheField) {
    const Rect around{100, 300, 250, 24};
    std::string paragraph;
    for (int i = 0; i < 70; ++i) paragraph += "abcdefghi" + std::to_string(i % 10);
    ASSERT_EQ(paragraph.size(), 700u);
    std::vector<Piece> above{{paragraph, {100, 100, 250, 100}}};
    // A piece above the field is nearest to it at its end, so the cut falls at the front: 700 -
    // 500 = 200 characters go.
    EXPECT_EQ(NearbyText::select(above, around, std::nullopt, "", std::nullopt, 500), paragraph.substr(200));
    std::vector<Piece> below{{paragraph, {100, 400, 250, 100}}};
    // Below the field the beginning is nearest, so the tail is cut.
    EXPECT_EQ(NearbyText::select(below, around, std::nullopt, "", std::nullopt, 500), paragraph.substr(0, 500));
    // Each piece costs its length plus one: a second piece gets what is left.
    std::vector<Piece> two{{"abcd", {100, 280, 250, 10}}, {"efghij", {100, 200, 250, 10}}};
    // The nearer "abcd" is served first and costs 4 + 1 = 5 of the 8. The 3 left go to the end of
    // "efghij". The output is still in reading order, so the piece chosen second comes first.
    EXPECT_EQ(NearbyText::select(two, around, std::nullopt, "", std::nullopt, 8), "hij\nabcd");
}

TEST(NearbyTextSelect, TextOutsideADialogComesFirst) {
    const Rect around{300, 300, 250, 24};
    const Rect dialog{250, 250, 400, 200};
    // The column here is 225 to 625. The first piece lies within it and inside the dialog. The
    // second is outside both and is still taken, because text outside the dialog does not have to
    // meet the column. The third begins at 630 and is dropped. A blank line parts the two groups.
    std::vector<Piece> pieces{{"Inside the dialog", {300, 270, 200, 20}},
                              {"Far left outside", {0, 100, 100, 20}},
                              {"Inside but off the column", {630, 400, 18, 20}}};
    EXPECT_EQ(NearbyText::select(pieces, around, std::nullopt, "", dialog, 1500),
              "Far left outside\n\nInside the dialog");
}

TEST(NearbyTextRead, TitleLineAndBody) {
    Form f;
    ManualClock clock;
    // The body runs from top to bottom, so the heading comes before the label although the walk
    // finds the label first. A blank line sets the title apart.
    EXPECT_EQ(NearbyText::read(f.snapshot(), f.access, clock),
              "Reply to Dana\n\nSpring picnic\nYour answer:\nPress Return to send\nBring plates\nand cups\nLisbon");
    // A title that is the application's name is left out; a long one is cut to 120 characters.
    f.access.set(f.window, AX::title, std::string("Mail"));
    // A match at position 0 means that the text begins with the heading, with no title or blank
    // line before it.
    EXPECT_EQ(NearbyText::read(f.snapshot(), f.access, clock).rfind("Spring picnic", 0), 0u);
    f.access.set(f.window, AX::title, std::string(200, 't'));
    // 120 letters of the title and the two line breaks make the 122 characters compared.
    EXPECT_EQ(NearbyText::read(f.snapshot(), f.access, clock).substr(0, 122), std::string(120, 't') + "\n\n");
    // Nothing around and no title: the empty text.
    FakeAccess lonely;
    // The element has no attributes and no parent, so there is neither a window nor a sibling to
    // read.
    FieldSnapshot s;
    s.element = lonely.element("field");
    s.frame = Rect{0, 0, 10, 10};
    EXPECT_EQ(NearbyText::read(s, lonely, clock), "");
}

}  // namespace
}  // namespace moxel

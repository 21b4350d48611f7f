// What the Your details page says after a fill from the contact card, and the button it offers.
#include <gtest/gtest.h>

#include "TemplateStore/CardFillWords.h"

namespace moxel {
namespace {

// Checks the sentences and the button title that cardfill derives from a CardFill, the result of
// reading a contact card. This helper builds results of the filled kind, and the other kinds are
// set up by hand in the first test. The remaining tests cover the smaller steps behind a message:
// flattening and shortening a value, naming a detail and joining names into a list.
CardFill filled(std::vector<std::string> added, std::vector<CardFill::Difference> differs) {
    CardFill f;
    f.kind = CardFill::Kind::filled;
    f.added = std::move(added);
    f.differs = std::move(differs);
    return f;
}

TEST(CardFillWords, MessagesAndActions) {
    CardFill replaced;
    replaced.kind = CardFill::Kind::replaced;
    replaced.replaced = {"email", "phone"};
    CardFill off;
    off.kind = CardFill::Kind::accessOff;
    CardFill unreadable;
    unreadable.kind = CardFill::Kind::unreadable;
    unreadable.problem = "The contact card file is larger than 1 MB.";
    struct Case {
        const char* name;
        CardFill fill;
        std::string message;
        // Empty when the page offers no button, as after a plain success or an unreadable file.
        std::optional<std::string> action;
    };
    // A difference holds the detail, the writer's value and the card's value, in that order:
    // {"role", "A", "B"} reads as the card having B where you have A. Values are quoted for a
    // single difference; with two, only the names are given.
    const std::vector<Case> cases = {
        {"nothing new", filled({}, {}), "Everything your card has is already filled in.", std::nullopt},
        {"one added, one differs", filled({"email"}, {{"role", "A", "B"}}),
         "Added 1 detail from your card: Email. Your card has a different role, \u201cB\u201d, where you have "
         "\u201cA\u201d.",
         "Use the card\u2019s role"},
        {"two added", filled({"email", "phone"}, {}), "Added 2 details from your card: Email and Phone.", std::nullopt},
        {"two differ", filled({}, {{"email", "a@x", "b@x"}, {"phone", "1", "2"}}),
         "Everything your card has is already filled in. Your card has different email and phone from the ones "
         "you gave.",
         "Use the card\u2019s"},
        {"replaced", replaced, "Now using your card\u2019s email and phone.", std::nullopt},
        {"no card file", off,
         "No contact card is chosen for Amber Moxel. Choose the vCard file of your own card, then try again.",
         "Open Contacts Settings"},
        {"a card file that cannot be used", unreadable, "The contact card file is larger than 1 MB.", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(cardfill::message(c.fill, "en_GB"), c.message);
        auto action = cardfill::action(c.fill);
        // Presence is compared first, so a missing or unexpected button fails here and the titles
        // are compared only when both exist.
        EXPECT_EQ(action.has_value(), c.action.has_value());
        if (action && c.action) EXPECT_EQ(action->title(), *c.action);
    }
}

TEST(CardFillWords, ADifferenceOfSeveralLinesIsShownOnOneShortLine) {
    // Each line is trimmed, empty lines are dropped and the rest are joined with commas. The
    // Unicode line separator U+2028 counts as a line break too, so York and UK become separate
    // parts.
    auto f = filled({}, {{"address", "1 High St\nLeeds", " 2 Low Road \r\n\r\nYork\u2028UK"}});
    EXPECT_EQ(cardfill::message(f, "en_GB"),
              "Everything your card has is already filled in. Your card has a different address, \u201c2 Low Road, "
              "York, UK\u201d, where you have \u201c1 High St, Leeds\u201d.");
    const std::string forty(40, 'a');
    EXPECT_EQ(cardfill::shortened(forty), forty);
    // The limit is 40 characters with the ellipsis included: 41 letters become 39 and the
    // ellipsis, while exactly 40 stay whole.
    EXPECT_EQ(cardfill::shortened(forty + "b"), std::string(39, 'a') + "\u2026");
}

TEST(CardFillWords, ShortNamesOfDetails) {
    EXPECT_EQ(cardfill::name("email"), "Email");
    EXPECT_EQ(cardfill::name("booking-link"), "Booking link");
    EXPECT_EQ(cardfill::name("linked-in"), "Linked in");
    // With true the names keep their small first letter, as needed in mid-sentence, and en_GB puts
    // no comma before "and".
    EXPECT_EQ(cardfill::list({"email", "phone", "role"}, true, "en_GB"), "email, phone and role");
}

}  // namespace
}  // namespace moxel

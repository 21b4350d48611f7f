// The foot of a template's page: the blanks' names and descriptions, the note on how they get
// filled, the try button's caption, and a try from the page opening Write with the shortcut.
#include <gtest/gtest.h>

#include "Kit/TemplatePageFoot.h"
#include "templateswindow/TemplatesRig.h"

namespace moxel {
namespace {

using tabtest::makeTemplate;

TEST(TemplatePageFoot, BlanksAreNamedAndDescribed) {
    Template t = makeTemplate("dear", "Dear ${1:name}, ${2|yes,no|} ${3:\n\n} ${4}");
    // The blanks are read once, before the template gets any hints. The later calls pass t again,
    // and that is where they find a changed hint or type.
    const auto holes = TemplatePageFoot::blanks(t);
    ASSERT_EQ(holes.size(), 4u);
    EXPECT_EQ(TemplatePageFoot::name(holes[0]), "name");
    // A choice goes by its first option, and a blank with no usable words by its number.
    EXPECT_EQ(TemplatePageFoot::name(holes[1]), "yes");
    EXPECT_EQ(TemplatePageFoot::name(holes[2]), "blank 3") << "a fallback of line breaks alone";
    EXPECT_EQ(TemplatePageFoot::name(holes[3]), "blank 4");
    EXPECT_EQ(TemplatePageFoot::described(holes[0], t), std::nullopt);
    EXPECT_EQ(TemplatePageFoot::described(holes[1], t), "One of 2 choices");

    // The template's own hint wins; an empty hint falls back to the kind.
    Template::Blank hinted;
    hinted.hint = "Their first name";
    // Hints are keyed by the blank's number as text, so "1" is the entry for holes[0] and "4" the
    // one for holes[3].
    t.blanks = std::map<std::string, Template::Blank>{{"1", hinted}};
    Template::Blank empty;
    empty.hint = "";
    empty.type = Template::Blank::Kind::date;
    (*t.blanks)["4"] = empty;
    EXPECT_EQ(TemplatePageFoot::described(holes[0], t), "Their first name");
    // The hint is no part of the kind: described gives the hint first and falls back on the kind,
    // and blank 1 has no type set.
    EXPECT_EQ(TemplatePageFoot::kind(holes[0], t), std::nullopt);
    EXPECT_EQ(TemplatePageFoot::described(holes[3], t), "A date, like \u201Cnext Friday\u201D");

    t.kind = Template::Kind::fact;
    EXPECT_EQ(TemplatePageFoot::note(t), "The card asks for them when you type it");
    t.kind = Template::Kind::reply;
    EXPECT_EQ(TemplatePageFoot::note(t), "Moxel fills them from what you\u2019re replying to");
    // The prefix and the trigger are joined with nothing between them, and the last argument picks
    // the ending: true gives the words about filling it in.
    EXPECT_EQ(TemplatePageFoot::caption(";", "sig", false), "Opens Write with ;sig typed, and types it out as it would anywhere.");
    EXPECT_EQ(TemplatePageFoot::caption(";", "dear", true),
              "Opens Write with ;dear typed, so you can fill it in as you would anywhere.");
}

TEST(TemplatePageFoot, TheTabGivesTheFootAndATryOpensWrite) {
    tabtest::TabRig rig({makeTemplate("dear", "Dear ${1:name},", "00000000-0000-4000-8000-000000000001")});
    const QVariantMap foot = rig.view->foot("00000000-0000-4000-8000-000000000001");
    EXPECT_EQ(foot["trigger"].toString(), "dear");
    ASSERT_EQ(foot["blanks"].toList().size(), 1);
    EXPECT_EQ(foot["blanks"].toList()[0].toMap()["name"].toString(), "name");

    rig.go(tabtest::all());
    // The try that finds nothing has to come first, while the templates are still the destination;
    // after the good one it is Write, and staying put could not be seen.
    rig.view->tryTemplate("no such template");
    EXPECT_EQ(rig.model->destination().tab, MainTab::templates);
    rig.view->tryTemplate("00000000-0000-4000-8000-000000000001");
    EXPECT_EQ(rig.model->destination().tab, MainTab::write);
}

}  // namespace
}  // namespace moxel

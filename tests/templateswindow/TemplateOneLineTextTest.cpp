// A template's text on one line with its chips set apart: the runs the reading makes, and the
// list row's second line, which sets the chips' words in the copper text colour.
#include <gtest/gtest.h>

#include "Design/Palette.h"
#include "TabWindowRig.h"
#include "Templates/TemplateReading.h"

using namespace moxel;
using namespace moxel::tabtest;

namespace {

std::string lineRunsText(const std::vector<TemplateReading::LineRun>& runs) {
    std::string out;
    for (const auto& run : runs) {
        if (!out.empty()) out += " | ";
        out += (run.chip ? "chip«" : "«") + run.text + "»";
    }
    return out;
}

}  // namespace

TEST(TemplateOneLineText, RunsOfATextOnOneLine) {
    struct Case {
        const char* name;
        std::string text;
        std::string runs;
    } cases[] = {
        {"blanks and choices are chips, line breaks fold", "Hi ${1:there},\nthanks for ${2|the call,the email|}.",
         "«Hi » | chip«there» | «, thanks for » | chip«the call» | «.»"},
        {"display marks are dropped", "Say **thanks** to ${1:them}", "«Say » | «thanks» | « to » | chip«them»"},
        {"the first piece loses its leading spaces", "   Dear ${1}", "«Dear » | chip«blank 1»"},
        {"only plain spaces go", "\t Dear", "«\t Dear»"},
        {"a later piece keeps its leading space", "${1:a} b", "chip«a» | « b»"},
        {"a leading chip leaves the text after it alone", "${1=formal:Dear|casual:Hey}",
         "chip«If formal» | « Dear » | chip«If casual» | « Hey »"},
        {"a chip's aside follows its words", "${me.city:Leeds}", "chip«Your city or Leeds»"},
        {"only spaces", "   ", ""},
        {"nothing", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(lineRunsText(TemplateReading::oneLineText(c.text)), c.runs);
    }
}

// The row's second line reads the template's own text: its blanks, choices and fields in the
// copper text colour, the rest plain.
TEST(TemplateOneLineText, AListRowsLineSetsItsChipsInCopper) {
    kittest::Messages messages;
    kittest::useLook(0);
    WindowTab rig({makeTemplate("invoice", "Hello ${1:there}, it ships ${2|today,tomorrow|} **soon**.",
                                "00000000-0000-4000-8000-000000000001")});
    rig.tab().openID("00000000-0000-4000-8000-000000000001");
    kittest::settle(10);
    QQuickItem* row = rig.find("list-row invoice");
    ASSERT_NE(row, nullptr);
    QString line;
    for (auto* item : row->findChildren<QQuickItem*>())
        if (item->inherits("QQuickText") && item->property("text").toString().contains("Hello"))
            line = item->property("text").toString();
    const QString copper = Palette::colour(Palette::Name::copperText).resolve(Palette::lookFor(false, false)).name();
    EXPECT_EQ(line.toStdString(), ("Hello <font color=\"" + copper + "\">there</font>, it ships <font color=\"" + copper +
                                   "\">today</font> soon.")
                                      .toStdString());
    EXPECT_TRUE(kittest::warnings(messages).isEmpty()) << kittest::warnings(messages).join("\n").toStdString();
}

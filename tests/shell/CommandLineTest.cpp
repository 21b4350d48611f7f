/*
 * Checks how launch arguments and library addresses are read, by calling the readers directly on
 * argument lists and strings, with no window or application object. Most tests run one reader over
 * a table of inputs, where an empty optional marks input that must be refused or a flag that is
 * absent. The link tests build on one another: first a single address, then the limit on its
 * template list, then finding the address among the launch arguments. No state passes from one
 * test to the next.
 */
#include <gtest/gtest.h>

#include <sstream>

#include "Shell/AxProbe.h"
#include "Shell/CommandLine.h"
#include "Shell/LibraryLinkReading.h"

namespace moxel {
namespace {

using Args = std::vector<std::string>;

TEST(ShellCommandLine, RelaunchAfterReadsOnlyTheFirstWellFormedValue) {
    struct Case {
        Args arguments;
        std::optional<int32_t> pid;
    };
    // The value must be a whole signed 32-bit number: 2147483647 is accepted, while 2147483648 is
    // refused and not wrapped round. A sign is allowed, but spaces, trailing letters and a sign
    // alone are not. The first flag settles the result even when its value is bad: "x" followed by
    // a second flag with 34 gives nothing, not 34.
    const Case cases[] = {
        {{"ambermoxel", "--relaunch-after", "4242"}, 4242},
        {{"ambermoxel", "--relaunch-after", "+4242"}, 4242},
        {{"ambermoxel", "--relaunch-after", "-17"}, -17},
        {{"ambermoxel", "--relaunch-after", "2147483647"}, 2147483647},
        {{"ambermoxel", "--relaunch-after", "-2147483648"}, -2147483648},
        {{"ambermoxel", "--relaunch-after", "2147483648"}, std::nullopt},
        {{"ambermoxel", "--relaunch-after", "99999999999999999999999"}, std::nullopt},
        {{"ambermoxel", "--relaunch-after"}, std::nullopt},
        {{"ambermoxel", "--relaunch-after", ""}, std::nullopt},
        {{"ambermoxel", "--relaunch-after", "abc"}, std::nullopt},
        {{"ambermoxel", "--relaunch-after", "12a"}, std::nullopt},
        {{"ambermoxel", "--relaunch-after", "+"}, std::nullopt},
        {{"ambermoxel", "--relaunch-after", " 12"}, std::nullopt},
        {{"ambermoxel", "--relaunch-after", "12", "--relaunch-after", "34"}, 12},
        {{"ambermoxel", "--relaunch-after", "x", "--relaunch-after", "34"}, std::nullopt},
        {{"ambermoxel", "--Relaunch-After", "12"}, std::nullopt},
        {{"ambermoxel", "--background"}, std::nullopt},
    };
    for (const auto& c : cases) {
        std::string shown;
        // Brackets round each argument make an empty one or a leading space visible in a failure
        // message.
        for (const auto& a : c.arguments) shown += "[" + a + "]";
        EXPECT_EQ(CommandLine::relaunchAfterProcess(c.arguments), c.pid) << shown;
    }
}

TEST(ShellCommandLine, FlagsAreExactWholeArguments) {
    // "--smoke-test=1" does not count as "--smoke-test", and the upper-case flag does not match
    // its lower-case form. The probe flag is simply absent.
    Args arguments{"ambermoxel", "--background", "--smoke-test=1", "--PREVIEW-DARK", "whatever"};
    EXPECT_TRUE(CommandLine::has(arguments, CommandLine::background));
    EXPECT_FALSE(CommandLine::has(arguments, CommandLine::smokeTest));
    EXPECT_FALSE(CommandLine::has(arguments, CommandLine::previewDark));
    EXPECT_FALSE(CommandLine::has(arguments, CommandLine::axProbe));
}

TEST(ShellCommandLine, ProbeAnswersFromAnyPositionAndOnlyWhenAsked) {
    struct Case {
        Args arguments;
        // What the permission check handed to the probe will answer.
        bool trusted;
        // The exit status: 0 when trusted, 1 when not, and empty when the probe was not asked for.
        std::optional<int> status;
        std::string output;
    };
    const Case cases[] = {
        {{"ambermoxel", "--ax-probe"}, true, 0, "trusted\n"},
        {{"ambermoxel", "--ax-probe"}, false, 1, "not trusted\n"},
        {{"ambermoxel", "--background", "--relaunch-after", "12", "--ax-probe"}, true, 0, "trusted\n"},
        {{"--ax-probe"}, false, 1, "not trusted\n"},  // the program's own path counts too
        {{"ambermoxel", "--background"}, true, std::nullopt, ""},
        {{"ambermoxel", "--ax-probe=1"}, true, std::nullopt, ""},
    };
    for (const auto& c : cases) {
        std::ostringstream out;
        int asked = 0;
        auto status = AxProbe::answer(c.arguments, [&] { ++asked; return c.trusted; }, out);
        EXPECT_EQ(status, c.status);
        EXPECT_EQ(out.str(), c.output);
        // This tests whether a status is present, not its number, so a status of 0 still expects
        // one call. Without the exact flag the permission check must not run at all.
        EXPECT_EQ(asked, c.status ? 1 : 0);
    }
}

TEST(ShellLibraryLinks, AddressesReadIntoCheckedLinks) {
    using Shelf = LibraryLink::Shelf;
    struct Case {
        std::string address;
        std::optional<LibraryLink> link;
    };
    // The longest id accepted is 128 characters; the same id with one more "a" is refused in the
    // table below.
    const std::string longID(128, 'a');
    // Scheme, host and shelf match in any letter case, but the id keeps its own: "Word-Count"
    // stays as written. Doubled and trailing slashes are ignored. Templates are read for template
    // packs only, and are decoded, trimmed, put in lower case and stripped of blanks and repeats:
    // ",Intro%20,%20intro,follow-up," leaves "intro" and "follow-up". An empty list reads as no
    // list. Ids that start with a dot or dash, or hold an encoded slash, are refused.
    const Case cases[] = {
        {"ambermoxel://library/extensions/word-count", LibraryLink{Shelf::extensions, "word-count", {}}},
        {"AmberMoxel://Library/Extensions/Word-Count", LibraryLink{Shelf::extensions, "Word-Count", {}}},
        {"ambermoxel://library//extensions//abc/", LibraryLink{Shelf::extensions, "abc", {}}},
        {"ambermoxel://library/phrasebooks/fr.basics?templates=a,b", LibraryLink{Shelf::phrasebooks, "fr.basics", {}}},
        {"ambermoxel://library/template-packs/sales?templates=,Intro%20,%20intro,follow-up,",
         LibraryLink{Shelf::templatePacks, "sales", std::vector<std::string>{"intro", "follow-up"}}},
        {"ambermoxel://library/template-packs/sales?other=1&templates=", LibraryLink{Shelf::templatePacks, "sales", {}}},
        {"ambermoxel://library/template-packs/" + longID, LibraryLink{Shelf::templatePacks, longID, {}}},
        {"ambermoxel://library/templates/abc", std::nullopt},
        {"ambermoxel://library/extensions/", std::nullopt},
        {"ambermoxel://library/extensions/a/b", std::nullopt},
        {"ambermoxel://library/extensions/" + longID + "a", std::nullopt},
        {"ambermoxel://library/extensions/.hidden", std::nullopt},
        {"ambermoxel://library/extensions/-dash", std::nullopt},
        {"ambermoxel://library/extensions/a%2Fb", std::nullopt},
        {"ambermoxel://shelf/extensions/abc", std::nullopt},
        {"https://library/extensions/abc", std::nullopt},
        {"ambermoxel:/extensions/abc", std::nullopt},
        {"library/extensions/abc", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(LibraryLinkReading::fromURL(c.address), c.link) << c.address;
}

TEST(ShellLibraryLinks, TemplateListKeepsTheFirstThreeHundred) {
    std::vector<std::string> many;
    // Makes t0 to t300, all different, so that dropping repeats cannot shorten the list and only
    // the limit can. The first 300 end at t299, and t300 is cut off without the link being
    // refused.
    for (int i = 0; i < 301; ++i) many.push_back("t" + std::to_string(i));
    auto link = LibraryLinkReading::make(LibraryLink::Shelf::templatePacks, "p", many);
    ASSERT_TRUE(link.templates);
    EXPECT_EQ(link.templates->size(), 300u);
    EXPECT_EQ(link.templates->back(), "t299");
}

TEST(ShellLibraryLinks, LaunchArgumentsCarryTheFirstLinkOnly) {
    struct Case {
        Args arguments;
        std::optional<std::string> id;
    };
    // An address counts only as the value of the flag, so a bare address gives no link. The first
    // flag decides alone: when its value is "nonsense", the good link after the second flag is not
    // tried.
    const Case cases[] = {
        {{"ambermoxel", "--library-link", "ambermoxel://library/extensions/one"}, "one"},
        {{"ambermoxel", "--library-link"}, std::nullopt},
        {{"ambermoxel", "--library-link", "nonsense", "--library-link", "ambermoxel://library/extensions/two"},
         std::nullopt},
        {{"ambermoxel", "--library-link", "ambermoxel://library/extensions/one", "--library-link",
          "ambermoxel://library/extensions/two"},
         "one"},
        {{"ambermoxel", "ambermoxel://library/extensions/one"}, std::nullopt},
    };
    for (const auto& c : cases) {
        auto link = LibraryLinkReading::fromArguments(c.arguments);
        // Only the id is compared, since the table of addresses above already covers the shelf and
        // the templates.
        EXPECT_EQ(link ? std::optional<std::string>(link->id) : std::nullopt, c.id);
    }
}

}  // namespace
}  // namespace moxel

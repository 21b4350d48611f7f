// The pack tool's checks of template packs: one pack file, a template's named fields, a whole pack
// folder with its fill cases and results held to the gates, and the README's examples run as
// written against the fixture working copy.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "Library/FillCases.h"
#include "Library/PackTool.h"
#include "Templates/TemplatePack.h"
#include "models/FeedKeys.h"
#include "support/SourceTree.h"

namespace moxel {
namespace {

using J = nlohmann::json;

// The number is zero-padded to twelve digits, so uuid(1) ends in 000000000001 and each template
// number gives one stable id. The thirteen bytes of tail are those twelve characters and the
// terminating null, which is enough for any int.
std::string uuid(int n) {
    char tail[13];
    std::snprintf(tail, sizeof tail, "%012d", n);
    return "00000000-0000-4000-8000-" + std::string(tail);
}

// A null blanks leaves the member out altogether. That is not the same as an empty array, which
// PackTool::validate refuses in the first test below.
J templ(int n, const std::string& trigger, const std::string& text, J blanks = nullptr) {
    J t = {{"id", uuid(n)}, {"trigger", trigger}, {"text", text}};
    if (!blanks.is_null()) t["blanks"] = blanks;
    return t;
}

// Passing std::nullopt as the language leaves the member out, which the folder check reports. A
// caller with a single template wraps it in J::array, because a braced list holding one json value
// can be taken for a copy of that value instead of an array of one.
J pack(const std::string& id, J templates, const std::optional<std::string>& language = "en-GB") {
    J p = {{"schemaVersion", 2}, {"id", id}, {"name", id}, {"version", "1.0.0"}, {"author", "Library"},
           {"description", "Packs."}, {"templates", templates}};
    if (language) p["language"] = *language;
    return p;
}

// Cases for one trigger of a pack: `answered` cases expecting blank 1, `open` expecting nothing.
J cases(const std::string& packID, const std::string& trigger, int answered, int open) {
    // Starting from an explicit array keeps the member a list when both counts are 0; a default
    // json value would be written as null.
    J list = J::array();
    for (int i = 0; i < answered; ++i) list.push_back({{"template", trigger}, {"note", "n"}, {"expect", {{"1", {"x"}}}}});
    for (int i = 0; i < open; ++i) list.push_back({{"template", trigger}, {"note", "n"}, {"expect", {{"1", nullptr}}}});
    return {{"pack", packID}, {"cases", list}};
}

// A throwaway library folder that lasts as long as this object. Packs lie in templates, fill cases
// in templates/tests and phrasebooks in phrases; the tool is given only packs(), so it finds the
// phrases folder beside the one it was handed.
struct WorkingCopy {
    test::TemporaryFolder root;
    std::filesystem::path packs() const { return root.path() / "templates"; }
    // Parent folders are made first because an ofstream does not create them. Binary mode keeps
    // the bytes exactly as given, which the digests depend on, and the stream is a temporary, so
    // the file is closed before the next statement reads the folder.
    void write(const std::filesystem::path& relative, const std::string& bytes) const {
        std::filesystem::create_directories((root.path() / relative).parent_path());
        std::ofstream(root.path() / relative, std::ios::binary) << bytes;
    }
    // A pack file and its digest.
    std::string writePack(const std::string& file, const J& p) const {
        // The digest is taken from the very string that is written. A test that wants the same
        // version again must use dump(2) too, since any other layout gives another digest.
        std::string bytes = p.dump(2);
        write("templates/" + file, bytes);
        return PackTool::sha256(bytes);
    }
    void writeResults(const J& results) const { write(std::string("templates/") + PackTool::fillRecordPath, results.dump()); }
};

// An absent offered count is left out and not written as 0, so the report can drop the "offered"
// words for that model.
J score(int right, int answerable, int invented, int unanswerable, std::optional<int> offered = std::nullopt) {
    J s = {{"right", right}, {"answerable", answerable}, {"invented", invented}, {"unanswerable", unanswerable}};
    if (offered) s["offered"] = *offered;
    return s;
}

TEST(PackToolPacks, ValidateCountsTemplatesAndBlanksOrSaysWhyNot) {
    // The first text holds blanks 1 and 2 and the second holds blank 1, and blanks are counted per
    // template: 2 + 1 = 3.
    J two = pack("sales.replies", {templ(1, "thanks", "Thanks for ${1:it}, ${2:name}."), templ(2, "bye", "Bye $1")});
    EXPECT_EQ(PackTool::validate(two.dump()), PackTool::Outcome::summary("sales.replies 1.0.0: 2 templates, 3 blanks"));
    J none = pack("plain.words", J::array({templ(1, "hi", "Hello there.")}));
    EXPECT_EQ(PackTool::validate(none.dump()), PackTool::Outcome::summary("plain.words 1.0.0: 1 templates, 0 blanks"));
    J broken = two;
    // Only the first template gets the empty array, so one bad template is enough to fail the
    // whole pack.
    broken["templates"][0]["blanks"] = J::array();
    PackTool::Outcome failed = PackTool::validate(broken.dump());
    EXPECT_FALSE(failed.ok);
    // Only the member's name is looked for, which leaves the rest of the wording free to change.
    EXPECT_NE(failed.text.find("blanks"), std::string::npos) << failed.text;
    EXPECT_FALSE(PackTool::validate("not json").ok);
}

TEST(PackToolPacks, FieldProblemsNameEachUnlistedFieldOnce) {
    // The text starts with the closing brace so that an expected sentence can be put together as
    // "${me.pronouns" + own.
    const std::string own =
        "} is a detail of the writer’s or the company’s own, which a library pack can’t know about: use a field "
        "library/schema/fields.json lists";
    EXPECT_TRUE(PackTool::fieldProblems("Dear ${me.name}, see you ${date}.").empty());
    // Three uses of one field give a single problem, so the result is a list of distinct fields
    // and not of places.
    EXPECT_EQ(PackTool::fieldProblems("${me.pronouns} and ${me.pronouns} and ${me.pronouns}"),
              (std::vector<std::string>{"${me.pronouns" + own}));
    // A close miss is worded with what the schema lists, and not again as an own detail.
    auto missed = PackTool::fieldProblems("Dear ${me.nmae}");
    ASSERT_EQ(missed.size(), 1u);
    // rfind with position 0 can match only at the start, so this is a prefix test: the sentence's
    // opening is fixed, and what follows it is free.
    EXPECT_EQ(missed[0].rfind("${me.nmae} is not a field library/schema/fields.json lists", 0), 0u) << missed[0];
}

TEST(PackToolPacks, FillCasesAreCheckedAgainstTheirPack) {
    // Blanks 1, 2 and 10 are chosen to show their order in the messages: the table expects "1, 10,
    // 2", so blank numbers are sorted as text and not as numbers.
    TemplatePack p = TemplatePack::decode(pack("sales.replies", J::array({templ(1, "thanks", "$1 $2 $10 done")})).dump());
    // A problem of std::nullopt means the cases are sound for the pack.
    struct Case {
        const char* name;
        J cases;
        std::optional<std::string> problem;
    };
    J one = {{"template", "thanks"}, {"note", "n"}, {"expect", {{"1", nullptr}}}};
    // The base case is copied before its expect member is replaced, so the rows of the table do
    // not affect each other.
    auto with = [&](J expect) {
        J c = one;
        c["expect"] = expect;
        return J{{"pack", "sales.replies"}, {"cases", {c}}};
    };
    // Cases name a template by its trigger: the "by id" row uses the template's real id and is
    // still refused. Case numbers in the messages count from 1, and an expect object with no
    // blanks gets the same sentence as one naming an unknown blank.
    const std::vector<Case> table = {
        {"sound", with({{"1", nullptr}, {"2", {"a"}}}), std::nullopt},
        {"another pack", {{"pack", "other.pack"}, {"cases", J::array()}}, "These cases are for other.pack, not sales.replies."},
        {"no cases", {{"pack", "sales.replies"}, {"cases", J::array()}}, "There are no cases."},
        {"by id", {{"pack", "sales.replies"}, {"cases", {{{"template", uuid(1)}, {"note", ""}, {"expect", {{"1", nullptr}}}}}}},
         "Case 1 names “" + uuid(1) + "”, which the pack does not have."},
        {"a blank it lacks", with({{"3", nullptr}}), "Case 1 expects blanks “thanks” does not have (it has 1, 10, 2)."},
        {"nothing expected", with(J::object()), "Case 1 expects blanks “thanks” does not have (it has 1, 10, 2)."},
        {"no answers", with({{"1", J::array()}}), "Case 1 lists no answers for a blank; use null for none."},
    };
    for (const Case& c : table) {
        SCOPED_TRACE(c.name);
        auto decoded = FillCases::decode(c.cases);
        // Decoding judges only the shape of the JSON, and problem() then judges the content
        // against the pack. Every row must therefore decode, and the assertion also guards the
        // dereference that follows.
        ASSERT_TRUE(decoded);
        EXPECT_EQ(decoded->problem(p), c.problem);
    }
    // The case has no note, and that alone makes decoding fail; the "nothing expected" row shows
    // that an empty expect object still decodes.
    EXPECT_FALSE(FillCases::decode(J{{"pack", "x"}, {"cases", {{{"template", "t"}, {"expect", J::object()}}}}}));
    EXPECT_FALSE(FillCases::decode(J::array()));
}

// The numbers are picked to pass on one model and fail twice on the other. 52/60 is 87% right and
// 1/8 is 13% filled, which gives no problem, while 47/60 is 78%, under 80, and 2/8 is 25%, over
// 20.
TEST(PackToolLibrary, ScoresMeetTheGatesOrAreReported) {
    WorkingCopy copy;
    J templates = J::array();
    // Each blank gets a hint, since a blank without one would add a problem of its own to the
    // exact list compared below.
    for (int i = 0; i < 14; ++i) templates.push_back(templ(i + 1, "t" + std::to_string(i), "Re: ${1:x}", {{"1", {{"hint", "h"}}}}));
    std::string digest = copy.writePack("sales-replies.json", pack("sales.replies", templates));
    // With the next file this makes 20 + 12 answered and 5 + 3 open cases, the 40 of the summary
    // line. The 8 open ones also meet the minimum of 5 for blanks left unanswered.
    copy.write("templates/tests/a.json", cases("sales.replies", "t0", 20, 5).dump());
    copy.write("templates/tests/b.json", cases("sales.replies", "t1", 12, 3).dump());  // two files add up
    copy.writeResults({{"sales.replies",
                        {{"sha256", digest},
                         {"models", {{"quenta-pro-q4", score(52, 60, 1, 8, 3)}, {"derure-8b-q1", score(47, 60, 2, 8)}}}}}});

    PackTool::Report report = PackTool::library(copy.packs());
    EXPECT_EQ(report.lines, (std::vector<std::string>{
                                "sales.replies: 14 templates, 40 cases; quenta-pro-q4 52/60 right and 3 offered, 1/8 filled "
                                "though nothing says; derure-8b-q1 47/60 right, 2/8 filled though nothing says"}));
    EXPECT_EQ(report.problems, (std::vector<std::string>{
                                   "sales-replies.json: 78% right on derure-8b-q1, below the 80% gate",
                                   "sales-replies.json: 25% filled though nothing says on derure-8b-q1, above the 20% gate"}));

    // One byte more in the pack file: its results are of another version.
    copy.write("templates/sales-replies.json", pack("sales.replies", templates).dump(2) + "\n");
    // The recorded digest no longer equals the file's, so both models' scores leave the summary
    // line and one sentence replaces the two gate problems. The 40 cases still count, because they
    // are tied to the pack's id and not to its digest.
    report = PackTool::library(copy.packs());
    EXPECT_EQ(report.lines, (std::vector<std::string>{"sales.replies: 14 templates, 40 cases"}));
    EXPECT_EQ(report.problems, (std::vector<std::string>{
                                   "sales-replies.json: no fill result for this version; run "
                                   "library/scripts/fill-gate.sh on a computer with the models"}));
}

// One folder holds a specimen of each problem, and the report lists them in stages: files that
// cannot be taken in, then checks across and within packs, then fill cases and results. The test
// cuts the list along those stages, so a new problem in an early stage shifts all later slices.
TEST(PackToolLibrary, EveryProblemOfAFolderIsASentenceNamingItsFile) {
    WorkingCopy copy;
    const J hinted = {{"1", {{"hint", "h"}}}};
    // This file comes first by name, so it keeps the id team.a and c-dupe.json is the one reported
    // for taking it.
    copy.writePack("a-first.json", pack("team.a", {templ(1, "sig", "Best, ${1:x}", hinted), templ(2, "shared", "Same $1", hinted)}));
    // The same template under one trigger in a second pack is fine, its category aside.
    J same = templ(2, "shared", "Same $1", hinted);
    same["category"] = "Other";
    // This pack carries two problems: it names no language, and its "sig" has another id and other
    // words than the one in team.a.
    copy.writePack("b-second.json", pack("team.b", {templ(3, "sig", "Kind regards", nullptr), same}, std::nullopt));
    copy.writePack("c-dupe.json", pack("team.a", J::array({templ(4, "x", "y")})));
    // The first template has a blank without a hint and one unlisted field used twice, which must
    // be reported once. The second reuses the id of team.a's "sig" under another trigger.
    J fields = pack("team.c", {templ(5, "addr", "${me.pronouns} at $1 ${me.pronouns}"), templ(1, "other", "Moved")});
    fields["phrasebook"] = "shelf.legal";
    copy.writePack("d-fields.json", fields);
    copy.write("templates/e-broken.json", "{");
    // Neither index.json nor a file whose ending is in capitals is read as a pack. Both hold text
    // that is not JSON and would otherwise be reported as e-broken.json is.
    copy.write("templates/index.json", "not read");
    copy.write("templates/F-CAPS.JSON", "not read");
    // Two open cases are fewer than the five required, which produces the "leave 2 blanks
    // unanswered" sentence.
    copy.write("templates/tests/team.a.json", cases("team.a", "sig", 3, 2).dump());
    copy.write("templates/tests/nowhere.json", cases("team.zzz", "sig", 1, 5).dump());
    copy.write("templates/tests/garbled.json", "[1]");

    PackTool::Report report = PackTool::library(copy.packs());
    const std::string own = "} is a detail of the writer’s or the company’s own, which a library pack can’t know about: "
                            "use a field library/schema/fields.json lists";
    // The files by name: the taken id, then the file that does not decode.
    ASSERT_GE(report.problems.size(), 2u);
    // No later sentence names c-dupe.json, so a pack whose id is taken drops out of the remaining
    // checks.
    EXPECT_EQ(report.problems[0], "c-dupe.json: a-first.json already has the id team.a");
    EXPECT_EQ(report.problems[1].rfind("e-broken.json: ", 0), 0u) << report.problems[1];
    // Problems across packs come before those of single files. The trigger "shared" is missing
    // from the list because both packs hold it with the same id and words.
    std::vector<std::string> expected = {
        "The trigger “sig” is in team.a and team.b as different templates: packs share a trigger only as the same "
        "template, with one id and the same words.",
        "The template id " + uuid(1) + " is in team.a and team.c under different triggers.",
        "b-second.json: says no language, which every library pack does (\"language\": \"en-GB\")",
        "d-fields.json: blank 1 of “addr” has no hint",
        "d-fields.json: “addr”: ${me.pronouns" + own,
        "d-fields.json: goes with the phrasebook shelf.legal, which library/phrases doesn't hold",
    };
    // The iterator sums below would run past the end of a shorter list, so the length is asserted
    // before slicing.
    ASSERT_GE(report.problems.size(), 2 + expected.size());
    std::vector<std::string> folderProblems(report.problems.begin() + 2, report.problems.begin() + 2 + expected.size());
    EXPECT_EQ(folderProblems, expected);

    // The fill step: case files in listing order, then the packs by file name.
    std::vector<std::string> fill(report.problems.begin() + 2 + expected.size(), report.problems.end());
    // The first two sentences follow the folder's listing order, which the file system decides, so
    // they are sorted before the comparison. The rest must already be in order of file name.
    std::sort(fill.begin(), fill.begin() + 2);
    // A pack without any cases gets only that sentence; the missing fill result is reported just
    // for a-first.json, which has some.
    EXPECT_EQ(fill, (std::vector<std::string>{
                        "tests/garbled.json: not a set of fill cases",
                        "tests/nowhere.json: is for team.zzz, which is not in the library",
                        "a-first.json: its cases leave 2 blanks unanswered; 5 at least, so filling where nothing says "
                        "is measured",
                        "a-first.json: no fill result for this version; run library/scripts/fill-gate.sh on a computer "
                        "with the models",
                        "b-second.json: has no fill cases in tests/",
                        "d-fields.json: has no fill cases in tests/",
                    }));
    // Only a pack with fill cases earns a summary line, so team.b and team.c have none.
    EXPECT_EQ(report.lines, (std::vector<std::string>{"team.a: 2 templates, 5 cases"}));

    // With the phrasebook in the library, that problem goes.
    copy.write("phrases/legal.json", nlohmann::json{{"schemaVersion", 3}, {"id", "shelf.legal"}, {"name", "Legal"},
                                                    {"version", "1.0.0"}, {"author", "A"}, {"description", "Words."},
                                                    {"domain", "law"}, {"terms", {"tort"}}}
                                         .dump());
    report = PackTool::library(copy.packs());
    EXPECT_EQ(std::count_if(report.problems.begin(), report.problems.end(),
                            [](const std::string& p) { return p.find("phrasebook") != std::string::npos; }),
              0);

    // An empty or missing folder has nothing to say.
    EXPECT_EQ(PackTool::library(copy.root.path() / "nothing"), PackTool::Report{});
}

// The README's examples, each command run as written from the fixture's library folder, print
// what the README shows and end with status 0.
TEST(PackToolLibrary, TheReadmeExamplesRunAsWritten) {
    std::ifstream readme(moxel::test::sourceDir() + "/README.md");
    std::string text((std::istreambuf_iterator<char>(readme)), std::istreambuf_iterator<char>());
    std::size_t section = text.find("## Checking the library's packs");
    ASSERT_NE(section, std::string::npos);
    std::size_t open = text.find("```console\n", section);
    // The search starts three characters on, past the opening backticks, or it would find the
    // opening fence again.
    std::size_t close = text.find("```", open + 3);
    ASSERT_TRUE(open != std::string::npos && close != std::string::npos);
    // The opening fence with its language word and line break is 3 + 7 + 1 = 11 characters, so the
    // block starts at open + 11.
    std::istringstream block(text.substr(open + 11, close - open - 11));

    struct Example {
        std::string command;
        std::string shown;
    };
    std::vector<Example> examples;
    for (std::string line; std::getline(block, line);) {
        // A line starting with "$ " opens a new example, and the lines after it are its output.
        // The line break that getline removed is put back, because the output is compared byte for
        // byte.
        if (line.rfind("$ ", 0) == 0)
            examples.push_back({line.substr(2), ""});
        else if (!examples.empty())
            examples.back().shown += line + "\n";
    }
    ASSERT_EQ(examples.size(), 2u);
    const std::string folder = moxel::test::sourceDir() + "/tests/library/fixtures/library";
    // The built tool's folder goes to the front of PATH, so the bare command name in the README
    // finds this build before any installed one.
    const std::string tool = std::filesystem::path(MOXEL_PACK_TOOL).parent_path().string();
    for (const Example& example : examples) {
        SCOPED_TRACE(example.command);
        ASSERT_EQ(example.command.rfind("ambermoxel-pack ", 0), 0u);
        // The change of folder lasts only for the child shell. Error output is folded into the
        // same pipe, so an unexpected message fails the comparison too.
        std::string shell = "cd '" + folder + "' && PATH='" + tool + "':\"$PATH\" " + example.command + " 2>&1";
        FILE* pipe = popen(shell.c_str(), "r");
        ASSERT_TRUE(pipe);
        std::string printed;
        // Reading goes on until fread returns 0, so the child is never left blocked on a full pipe
        // when pclose waits for it.
        std::array<char, 4096> buffer;
        while (std::size_t n = std::fread(buffer.data(), 1, buffer.size(), pipe)) printed.append(buffer.data(), n);
        // pclose returns a wait status, not an exit code: WEXITSTATUS has a meaning only once
        // WIFEXITED is true.
        int status = pclose(pipe);
        EXPECT_EQ(printed, example.shown);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
}

}  // namespace
}  // namespace moxel

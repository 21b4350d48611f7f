// Importing an export file into the store's own pack: room left, the category, the report, and
// failures that change nothing.
#include <gtest/gtest.h>

#include <fstream>

#include "imports/ImportTestSupport.h"
#include "templatestore/StoreRig.h"

using namespace moxel;
using moxel::test::StoreRig;
using moxel::test::makeTemplate;
using moxel::test::reportTriggers;
using moxel::test::triggersOf;
using moxel::test::zipMadeBy;
namespace fs = std::filesystem;

namespace {

// Binary mode keeps the bytes and the size exactly as given, which the tests of the size limit
// rely on. The stream is a temporary, so the file is flushed and closed before its path is
// returned.
fs::path writeExport(const StoreRig& rig, const std::string& name, const std::string& data) {
    fs::path file = rig.folder.path() / name;
    std::ofstream(file, std::ios::binary) << data;
    return file;
}

// One row for each template: csvOf(2, "u") gives "u0,Text 0" and "u1,Text 1". Another prefix keeps
// a second file from clashing with the triggers of the first.
std::string csvOf(int count, const std::string& prefix = "t") {
    std::string text;
    for (int i = 0; i < count; ++i) text += prefix + std::to_string(i) + ",Text " + std::to_string(i) + "\n";
    return text;
}

// Writes a pack of own0, own1 and so on. ASSERT_TRUE needs a function that returns void, and a
// failure leaves just this helper: the calling test goes on.
void fillMine(StoreRig& rig, int count) {
    std::vector<Template> templates;
    for (int i = 0; i < count; ++i) templates.push_back(makeTemplate("own" + std::to_string(i), "own text"));
    ASSERT_TRUE(rig.store->writeMine(TemplatePack::mine(templates, std::nullopt)));
}

}  // namespace

TEST(StoreImport, AddsTemplatesUnderTheApplicationsCategory) {
    StoreRig rig;
    auto& store = rig.loaded();
    fillMine(rig, 1);
    int reports = 0;
    // Counts the changes to the report and no other field; the comparison adds 0 or 1.
    store.observe([&](TemplateStore::Field field) { reports += field == TemplateStore::Field::importReport; });
    // The trigger own0 is already in the pack, so the first row has to be renamed, while the
    // second can keep its trigger.
    auto report = store.importTemplates(writeExport(rig, "Snippets.csv", "own0,clashes\nnew,fresh\n"));
    ASSERT_TRUE(report);
    // Existing templates keep their place and their trigger. The imported ones follow in the order
    // of the file, and the one that clashes gets the suffix.
    EXPECT_EQ(triggersOf(store.mine()), (std::vector<std::string>{"own0", "own0-2", "new"}));
    EXPECT_EQ(store.mine().categoryNames(), std::vector<std::string>{"CSV"});
    EXPECT_EQ(store.mine().templates[2].category, "CSV");
    EXPECT_EQ(store.importReport(), report);
    EXPECT_EQ(reports, 1);
    EXPECT_TRUE(fs::exists(rig.storage() / "MyTemplates.json"));
    // Reads the pack again from disk, so the test covers what was saved and not just what the
    // store holds in memory.
    auto reread = TemplateStore::stored(rig.storage());
    ASSERT_TRUE(reread.mine);
    EXPECT_EQ(triggersOf(*reread.mine), triggersOf(store.mine()));

    // A second import from the same application adds no second category; case does not matter.
    ASSERT_TRUE(store.renameCategory("CSV", "csv"));
    // The category was renamed to lower case just before, so a lookup that minds case would add a
    // second "CSV".
    ASSERT_TRUE(store.importTemplates(writeExport(rig, "more.csv", "again,text\n")));
    EXPECT_EQ(store.mine().categoryNames(), std::vector<std::string>{"csv"});
    EXPECT_EQ(rig.errors, std::vector<std::string>{});
}

TEST(StoreImport, KeepsToThreeHundredTemplates) {
    StoreRig rig;
    auto& store = rig.loaded();
    // 295 templates leave room for five of the eight rows: t0 to t4 are added, and t5, t6 and t7
    // are skipped with a reason.
    fillMine(rig, 295);
    auto report = store.importTemplates(writeExport(rig, "a.csv", csvOf(8)));
    ASSERT_TRUE(report);
    EXPECT_EQ(store.mine().templates.size(), 300u);
    EXPECT_EQ(report->templates.size(), 5u);
    ASSERT_EQ(report->skipped.size(), 3u);
    EXPECT_EQ(report->skipped[0], (TemplateImport::Skip{"t5", "you can keep up to 300 templates"}));

    // With no room at all the import still succeeds: it returns a report made of skips and the
    // store keeps that report.
    auto full = store.importTemplates(writeExport(rig, "b.csv", csvOf(2, "u")));
    ASSERT_TRUE(full);
    EXPECT_TRUE(full->templates.empty());
    EXPECT_EQ(full->skipped.size(), 2u);
    EXPECT_EQ(store.importReport(), full);
    EXPECT_EQ(store.mine().templates.size(), 300u);
}

TEST(StoreImport, AReportOfSkipsOnlyWritesNothing) {
    StoreRig rig;
    auto& store = rig.loaded();
    // Both rows have a trigger, but their text is a lone space and a lone tab, which counts as no
    // text.
    auto report = store.importTemplates(writeExport(rig, "a.csv", "a, \nb,\t\n"));
    ASSERT_TRUE(report);
    EXPECT_EQ(report->skipped.size(), 2u);
    EXPECT_EQ(store.importReport(), report);
    // This test does not fill the pack first, so the file would exist only if the import had
    // written it.
    EXPECT_FALSE(fs::exists(rig.storage() / "MyTemplates.json"));
}

TEST(StoreImport, FailuresChangeNothingAndSayWhy) {
    StoreRig rig;
    auto& store = rig.loaded();
    fillMine(rig, 1);
    // A successful import first, so that there is a report for the failures below to leave alone.
    ASSERT_TRUE(store.importTemplates(writeExport(rig, "first.csv", "first,text\n")));
    auto before = store.mine();
    auto report = store.importReport();

    // Exactly 5,000,000 bytes, the largest size accepted. The row put in is ten characters long
    // and replaces ten spaces, so the length does not change.
    std::string exact(5'000'000, ' ');
    exact.replace(0, 10, "abc,hello\n");
    EXPECT_TRUE(store.importTemplates(writeExport(rig, "exact.csv", exact)));
    // The import above changed both the pack and the report, so both are taken again before the
    // failing files are tried.
    before = store.mine();
    report = store.importReport();

    // Each file with the one sentence its failure must give: one byte over the limit, a format
    // that is not known, a known format with nothing in it, and a path where no file was written.
    const std::vector<std::pair<fs::path, std::string>> failing = {
        {writeExport(rig, "big.csv", exact + " "), "That file is too large to be an export of snippets."},
        {writeExport(rig, "notes.txt", "nothing to see"),
         "This is not an export Amber Moxel can read: use TextExpander, Espanso, Raycast, Alfred, Snippety, Gloss, "
         "Text Blaze, Apple's text replacements, or CSV."},
        {writeExport(rig, "empty.yml", "other: 1\n"), "This Espanso file has no matches."},
        {rig.folder.path() / "missing.csv", "Couldn\xE2\x80\x99t read missing.csv."},
    };
    for (const auto& [file, sentence] : failing) {
        // Emptied before each file, so the check below sees the errors of this import alone and
        // also proves there is exactly one.
        rig.errors.clear();
        EXPECT_FALSE(store.importTemplates(file)) << file;
        EXPECT_EQ(rig.errors, std::vector<std::string>{sentence});
        EXPECT_EQ(store.mine(), before);
        // A failed import does not clear the report: the last successful one stays.
        EXPECT_EQ(store.importReport(), report);
    }
}

TEST(StoreImport, AlfredCollectionsLandUnderAlfred) {
    StoreRig rig;
    auto& store = rig.loaded();
    fillMine(rig, 1);
    // Larger than other exports may be: the padding is random, so it does not shrink.
    std::string collection = zipMadeBy(
        "import json, os\n"
        "def snippet(keyword, text): return json.dumps({'alfredsnippet': {'keyword': keyword, 'name': keyword, "
        "'snippet': text, 'uid': keyword}})\n"
        "z.writestr('Work/sig.json', snippet('sig', 'Regards {cursor}'))\n"
        "z.writestr('addr.json', snippet('own0', 'Home'))\n"
        "z.writestr('info.plist', '<plist/>')\n"
        "z.writestr('padding.bin', os.urandom(5100000))\n");
    // Guards the test itself: with a smaller archive it would no longer show that collections may
    // exceed the limit on other exports.
    ASSERT_GT(collection.size(), 5'000'000u);
    // The mixed case in the file's extension is deliberate input: the tests below use it in lower
    // case, and both must be known as Alfred.
    auto report = store.importTemplates(writeExport(rig, "Snippets.AlfredSnippets", collection));
    ASSERT_TRUE(report);
    EXPECT_EQ(report->source, TemplateImport::Source::alfred);
    EXPECT_EQ(reportTriggers(*report), (std::vector<std::string>{"sig", "own0-2"}));
    // Two templates from four entries: the plist and the padding add none, and no skip is expected
    // to stand in for them.
    ASSERT_EQ(report->templates.size(), 2u);
    EXPECT_EQ(report->templates[0].text, "Regards $0");
    EXPECT_EQ(triggersOf(store.mine()), (std::vector<std::string>{"own0", "sig", "own0-2"}));
    // The category is the application's name, not "Work", the folder inside the archive.
    EXPECT_EQ(store.mine().categoryNames(), std::vector<std::string>{"Alfred"});
    EXPECT_EQ(store.mine().templates[1].category, "Alfred");
    EXPECT_EQ(store.importReport(), report);
    EXPECT_EQ(rig.errors, std::vector<std::string>{});
}

TEST(StoreImport, AlfredCollectionsThatCannotBeUnpackedChangeNothing) {
    StoreRig rig;
    auto& store = rig.loaded();
    fillMine(rig, 1);
    ASSERT_TRUE(store.importTemplates(writeExport(rig, "first.csv", "first,text\n")));
    auto before = store.mine();
    auto report = store.importReport();

    // Starts as an empty file and is then grown to one byte more than the largest collection
    // allowed, so its size alone must get it refused.
    fs::path huge = writeExport(rig, "huge.alfredsnippets", "");
    fs::resize_file(huge, TemplateImport::largestCollection + 1);  // sparse: nothing is written
    // The second file begins like a zip but is not one. The third is small on disk, as its spaces
    // pack well, yet unpacks to 5,000,001 bytes, so it shows that the unpacked size is checked
    // too.
    const std::vector<std::pair<fs::path, std::string>> failing = {
        {huge, "That file is too large to be an export of snippets."},
        {writeExport(rig, "broken.alfredsnippets", "PK\x03\x04 not really"),
         "This Alfred snippet collection is damaged and can\xE2\x80\x99t be opened."},
        {writeExport(rig, "bomb.alfredsnippets", zipMadeBy("z.writestr('a.json', ' ' * 5000001)\n")),
         "That file is too large to be an export of snippets."},
        {rig.folder.path() / "missing.alfredsnippets", "Couldn\xE2\x80\x99t read missing.alfredsnippets."},
    };
    for (const auto& [file, sentence] : failing) {
        rig.errors.clear();
        EXPECT_FALSE(store.importTemplates(file)) << file;
        EXPECT_EQ(rig.errors, std::vector<std::string>{sentence});
        EXPECT_EQ(store.mine(), before);
        EXPECT_EQ(store.importReport(), report);
    }
}

// Reading with little room makes only the templates that fit; the report is the one the store's
// cut of a full read gives: the same triggers, renames and skips, those without room last.
TEST(StoreImport, AReadWithLittleRoomGivesTheReportOfAFullReadCut) {
    // Mixes what makes the two ways of reading differ if the order of steps is wrong: repeated
    // triggers, one already taken, rows without text, and a row with neither trigger nor text.
    const std::string mixed = "a,One\nempty,\na,Two\nb,Three\n,\nc,{formtext: name=x}\nc,Again\nd,Last\n";
    const std::set<std::string> taken = {"b"};
    // From no room at all to more room than there are rows, where nothing is cut.
    for (std::size_t room : {std::size_t(0), std::size_t(1), std::size_t(3), std::size_t(5), std::size_t(50)}) {
        SCOPED_TRACE(room);
        // Read without a limit on room; the cut below is then made by hand.
        TemplateImport::Report cut = TemplateImport::read(mixed, "mixed.csv", taken);
        if (cut.templates.size() > room) {
            // Templates past the room become skips, added in file order after the skips that the
            // read itself found.
            for (std::size_t i = room; i < cut.templates.size(); ++i)
                cut.skipped.push_back({cut.templates[i].trigger, "you can keep up to 300 templates"});
            cut.templates.resize(room);
        }
        // Room is the last argument, so the date has to be passed as well.
        const TemplateImport::Report read = TemplateImport::read(mixed, "mixed.csv", taken, dateNow(), room);
        EXPECT_EQ(reportTriggers(read), reportTriggers(cut));
        // Must stop the test on a mismatch, because the loop below uses the same index for both
        // lists.
        ASSERT_EQ(read.templates.size(), cut.templates.size());
        for (std::size_t i = 0; i < read.templates.size(); ++i) EXPECT_EQ(read.templates[i].text, cut.templates[i].text);
        EXPECT_EQ(read.skipped, cut.skipped);
        // Renames must agree even for templates that did not fit, so triggers have to be settled
        // before the cut.
        EXPECT_EQ(read.renamed, cut.renamed);
        EXPECT_EQ(read.notes, cut.notes);
    }
}

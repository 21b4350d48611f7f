// The store on a real folder: creation from the settings, the first load off the main thread,
// the files it writes (each read back by Python's json), damaged files kept aside, learned
// packs whole and in part, the trigger look-up with picks and policy, editing with checks and
// history, usage lists and search, shipped packs and the migration of old pack switches.
#include <gtest/gtest.h>

#include "Errors/ExtensionError.h"
#include "Text/SearchText.h"
#include "TemplateStore/TemplateExport.h"
#include "TemplateStore/TemplateFiles.h"
#include "Text/TemplateText.h"
#include "templatestore/StoreRig.h"

using namespace moxel;
using namespace moxel::test;
namespace fs = std::filesystem;

namespace {

const std::string idA = "0c1f7a1e-5b6d-4c3a-9f0e-2a7b8c9d0e1f";

Template own(const std::string& trigger, const std::string& text) { return makeTemplate(trigger, text); }

// The pack is named "Pack " plus its id, and refusal sentences checked further down quote that
// name, such as "Pack library.kit". The result is the encoded JSON, ready to be written to a file
// or handed to install.
std::string packBytes(const std::string& id, std::vector<Template> templates, const std::string& version = "1.0.0") {
    return makePack(id, "Pack " + id, std::move(templates), version).encoded();
}

// A team service run by the test. The test keeps its own pointer to it and changes `member`
// between calls, so a new membership or policy applies at the next question the store asks.
struct Team final : TeamService {
    std::optional<CompanyMembership> member;
    std::optional<CompanyMembership> membership() const override { return member; }
    std::optional<TeamTemplatesReply> teamTemplates(const std::optional<std::string>&) override { return std::nullopt; }
    // The token is decoded as plain pack JSON with no signature, which lets a test write ordinary
    // pack bytes as a team file. Anything that does not decode becomes an empty result, so no
    // exception reaches the store.
    std::optional<VerifiedTeamPack> teamPack(const std::string& token) const override {
        try {
            return VerifiedTeamPack{TemplatePack::decode(token), 1, std::nullopt};
        } catch (...) {
            return std::nullopt;
        }
    }
    std::optional<CompanyDetails> companyDetails(const std::string&) const override { return std::nullopt; }
};

}  // namespace

TEST(TemplateStoreFiles, StartsOverAnEmptyFolder) {
    PinnedMoment pinned;
    StoreRig rig;
    auto& store = rig.make();
    // Making the store must leave no trace: no preference is set, no folder is created and no job
    // is queued until started() runs.
    EXPECT_FALSE(store.loaded());
    EXPECT_TRUE(rig.preferences->dictionaryRepresentation().empty());
    EXPECT_FALSE(fs::exists(rig.storage()));
    EXPECT_EQ(rig.queue->pending(), 0u);
    rig.started();
    EXPECT_TRUE(fs::is_directory(rig.storage() / "Templates"));
    EXPECT_TRUE(store.mine().isMine());
    EXPECT_TRUE(store.mine().templates.empty());
    EXPECT_TRUE(store.me().values.empty());
    // Loading creates the Templates folder but no own pack file. An empty own pack lives in memory
    // until something is saved.
    EXPECT_FALSE(fs::exists(rig.storage() / "MyTemplates.json"));
    store.stop();
}

TEST(TemplateStoreFiles, LoadsWhatTheFolderHolds) {
    PinnedMoment pinned;
    StoreRig rig;
    fs::path templates = rig.storage() / "Templates";
    // One pack more than the store takes. The zero-padded numbers make name order equal number
    // order, so p000 to p099 are loaded and p100 is the one left out.
    for (int i = 0; i < 101; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "p%03d.pack", i);
        writeText(templates / (std::string(name) + ".json"), packBytes(name, {own("t" + std::to_string(i), "x")}));
    }
    // The name sorts before p000, so if a .txt file were read as a pack, other.pack would be at
    // the front of the list checked below.
    writeText(templates / "other.txt", packBytes("other.pack", {own("o", "x")}));
    writeText(templates / "renamed.json", packBytes("zz.named", {own("z", "x")}));
    writeText(templates / "zz-mine.json", TemplatePack::mine({own("m", "x")}, std::nullopt).encoded());
    writeText(rig.storage() / "MyTemplates.json", TemplatePack::mine({own("sig", "Thanks")}, std::nullopt).encoded());
    writeText(rig.storage() / "Me.json", R"({"values": {"name": "Ned Farrow"}})");
    auto& store = rig.loaded();
    ASSERT_EQ(store.packs().size(), 100u);
    EXPECT_EQ(store.packs().front().id, "p000.pack");
    EXPECT_EQ(store.packs().back().id, "p099.pack");
    EXPECT_EQ(triggersOf(store.mine()), std::vector<std::string>{"sig"});
    EXPECT_EQ(store.me().value("name"), "Ned Farrow");

    // A pack file named after another id loads under its own id.
    fs::remove_all(templates);
    writeText(templates / "renamed.json", packBytes("zz.named", {own("z", "x")}));
    // A second load replaces the list with what the folder now holds, so the hundred packs from
    // before shrink to one.
    store.load();
    ASSERT_EQ(store.packs().size(), 1u);
    EXPECT_EQ(store.packs()[0].id, "zz.named");
}

// A damaged own pack or details file is kept aside before anything writes over it; the other
// files still load.
TEST(TemplateStoreFiles, KeepsDamagedFilesAside) {
    PinnedMoment pinned;
    StoreRig rig;
    // Both files are cut off in the middle of a string, as after an interrupted write, while the
    // learned pack beside them is whole.
    writeText(rig.storage() / "MyTemplates.json", "{\"schemaVersion\": 2, \"templ");
    writeText(rig.storage() / "Me.json", "{\"values\": {\"name\": \"Ned");
    writeText(rig.storage() / "Templates" / "a.pack.json", packBytes("a.pack", {own("a", "x")}));
    auto& store = rig.loaded();
    EXPECT_TRUE(store.mine().templates.empty());
    EXPECT_TRUE(store.me().values.empty());
    EXPECT_EQ(store.packs().size(), 1u);
    // The kept copy has the same name plus .corrupt and holds the damaged bytes unchanged, so
    // whatever can still be read in them is not lost.
    EXPECT_EQ(fileText(rig.storage() / "MyTemplates.json.corrupt"), "{\"schemaVersion\": 2, \"templ");
    EXPECT_EQ(fileText(rig.storage() / "Me.json.corrupt"), "{\"values\": {\"name\": \"Ned");
    ASSERT_TRUE(store.save(own("sig", "Thanks"), std::nullopt));
    // This save writes a new Me.json. The copy kept aside has to come through it untouched.
    EXPECT_TRUE(store.saveMe(MeProfile(std::map<std::string, std::string>{{"name", "Ned Farrow"}})));
    EXPECT_EQ(fileText(rig.storage() / "Me.json.corrupt"), "{\"values\": {\"name\": \"Ned");
    // Loading again keeps no second copy of the same bytes.
    writeText(rig.storage() / "Me.json", "{\"values\": {\"name\": \"Ned");
    store.load();
    // The damaged bytes equal those already in Me.json.corrupt, so no numbered second copy is
    // made. Without that comparison each load of the same broken file would add another.
    EXPECT_FALSE(fs::exists(rig.storage() / "Me.json.corrupt.2"));
}

// Once loaded, a file that stops reading (a sync tool halfway through replacing it) takes
// nothing away: the store keeps what it held, and the next save writes all of it.
TEST(TemplateStoreFiles, AReloadOfADamagedFileKeepsWhatTheStoreHeld) {
    // A file name and the bytes that replace its content after a good first load.
    struct Row {
        const char* file;
        std::string bytes;
    };
    // The own pack is tried cut off, empty and one byte over the size limit. The details file is
    // tried cut off and as valid JSON of the wrong shape, an array where an object belongs.
    const std::vector<Row> rows = {
        {"MyTemplates.json", "{\"schemaVersion\": 2, \"templ"},
        {"MyTemplates.json", ""},
        {"MyTemplates.json", std::string(TemplateFiles::packLimit + 1, ' ')},
        {"Me.json", "{\"values\": {\"name\": \"Ned"},
        {"Me.json", "[1, 2]"},
    };
    for (const auto& row : rows) {
        // The trace gives the size and not the bytes, because one row is larger than the pack
        // limit and would flood the output.
        SCOPED_TRACE(std::string(row.file) + " of " + std::to_string(row.bytes.size()) + " bytes");
        PinnedMoment pinned;
        StoreRig rig;
        writeText(rig.storage() / "MyTemplates.json", TemplatePack::mine({own("sig", "Thanks")}, std::nullopt).encoded());
        writeText(rig.storage() / "Me.json", R"({"values": {"name": "Ned Farrow"}})");
        auto& store = rig.loaded();
        ASSERT_EQ(triggersOf(store.mine()), std::vector<std::string>{"sig"});
        // The damage comes after a good load. That is what separates this case from damage at the
        // first load, where the store holds nothing it could keep and starts empty.
        writeText(rig.storage() / row.file, row.bytes);
        store.load();
        EXPECT_EQ(triggersOf(store.mine()), std::vector<std::string>{"sig"});
        EXPECT_EQ(store.me().value("name"), "Ned Farrow");
        // The save writes the whole pack from memory over the damaged file. Had the reload emptied
        // the store, the next load would find only "addr" and "sig" would be gone.
        ASSERT_TRUE(store.save(own("addr", "12 Quay Street"), std::nullopt));
        // Saving the unchanged details still has to write them, since in the Me.json rows the file
        // on disk is damaged and the load that follows reads it again.
        EXPECT_TRUE(store.saveMe(store.me()));
        store.load();
        EXPECT_EQ(triggersOf(store.mine()), (std::vector<std::string>{"sig", "addr"}));
        EXPECT_EQ(store.me().value("name"), "Ned Farrow");
    }
}

TEST(TemplateStoreFiles, WritesFilesPythonReads) {
    PinnedMoment pinned;
    StoreRig rig;
    auto& store = rig.loaded();
    Template t = own("sig", "Thanks, ${1:Ned}/${me.name}");
    t.category = "Work";
    ASSERT_TRUE(store.save(t, std::nullopt));
    Template edited = store.mine().templates[0];
    edited.text = "Thanks again";
    // Passing true keeps the replaced version, and that is what makes TemplateHistory.json exist
    // for the check below.
    ASSERT_TRUE(store.update(edited, true));
    ASSERT_TRUE(store.saveMe(MeProfile(std::map<std::string, std::string>{{"role", "Head of Support"}, {"name", "Ned Farrow"}})));
    store.install(packBytes("library.support", {own("help", "Help")}), TemplateSource::library, {});
    EXPECT_TRUE(pythonReads({{rig.storage() / "MyTemplates.json", true},
                             {rig.storage() / "Me.json", true},
                             {rig.storage() / "Templates" / "library.support.json", true},
                             {rig.storage() / "TemplateHistory.json", false}}));
    // No temporary file stays beside what was written.
    for (const auto& file : TemplateFiles::list(rig.storage()))
        EXPECT_EQ(file.filename().string().find(".tmp-"), std::string::npos) << file;
}

TEST(TemplateStoreSources, LearnsAndUnlearnsPacks) {
    PinnedMoment pinned;
    StoreRig rig;
    auto& store = rig.loaded();
    // Passes only when install throws an ExtensionError with exactly this sentence. A normal
    // return is reported as a failure, and an exception of another type escapes the lambda and
    // fails the test.
    auto expectRefusal = [&](const std::string& data, TemplateSource source, const std::string& sentence) {
        try {
            store.install(data, source, {});
            ADD_FAILURE() << "learned";
        } catch (const ExtensionError& e) {
            EXPECT_EQ(std::string(e.what()), sentence);
        }
    };
    // Three ways to be refused: the pack is an own pack, the source given is `mine`, or the id
    // begins with "team.", which is reserved for packs from the company.
    expectRefusal(TemplatePack::mine({own("a", "x")}, std::nullopt).encoded(), TemplateSource::library,
                  "That is not a pack Moxel can learn.");
    expectRefusal(packBytes("lib.pack", {own("a", "x")}), TemplateSource::mine, "That is not a pack Moxel can learn.");
    expectRefusal(packBytes("team.pack", {own("a", "x")}), TemplateSource::library,
                  "Packs named team. come from your company's administrator.");

    std::vector<Template> twenty;
    for (int i = 0; i < 20; ++i) twenty.push_back(own("t" + std::to_string(i), "x"));
    std::string full = packBytes("library.kit", twenty);
    // Only the two listed templates are learned out of twenty. The store also notes the size of
    // the full pack, so it can tell how many are left: 20 - 2 = 18.
    auto learned = store.install(full, TemplateSource::library,
                                 {TemplateStore::PartKind::templates, {twenty[0].id, twenty[1].id}});
    EXPECT_EQ(learned.pack.templates.size(), 2u);
    EXPECT_FALSE(learned.updated);
    EXPECT_EQ(store.partial().at("library.kit"), 20);
    EXPECT_EQ(store.untaught(store.packs()[0]), 18);
    // With no list, knows asks about the whole pack, and two of twenty is not enough. With a list
    // it asks about those ids alone.
    EXPECT_FALSE(store.knows("library.kit", std::nullopt));
    EXPECT_TRUE(store.knows("library.kit", std::vector<std::string>{twenty[0].id}));
    // A further part is added to what is known and does not replace it: 2 + 3 = 5. `updated` is
    // true now because the pack was already there.
    learned = store.install(full, TemplateSource::library,
                            {TemplateStore::PartKind::templates, {twenty[2].id, twenty[3].id, twenty[4].id}});
    EXPECT_EQ(learned.pack.templates.size(), 5u);
    EXPECT_TRUE(learned.updated);
    learned = store.install(full, TemplateSource::library, {TemplateStore::PartKind::whole, {}});
    EXPECT_EQ(learned.pack.templates.size(), 20u);
    // Once the whole pack is learned its entry in partial() goes away, so an entry there means
    // that something is still untaught.
    EXPECT_FALSE(store.partial().count("library.kit"));
    // Asking for one template of a pack that is known whole must not shrink it: all 20 stay.
    EXPECT_EQ(store.install(full, TemplateSource::library, {TemplateStore::PartKind::templates, {twenty[0].id}})
                  .pack.templates.size(),
              20u);
    try {
        // The arguments are the new pack, then the one held. With `known`, only templates that
        // both contain are carried over. Here there are none, so the call throws instead of
        // returning an empty pack, and the sentence takes its name from the new pack and not from
        // "Kit".
        TemplateStore::part(TemplatePack::decode(full), makePack("library.kit", "Kit", {own("gone", "x")}), true,
                            {TemplateStore::PartKind::known, {}});
        ADD_FAILURE() << "no refusal";
    } catch (const ExtensionError& e) {
        EXPECT_EQ(std::string(e.what()), "None of the templates Moxel knows from Pack library.kit are in its new version.");
    }
    EXPECT_EQ(TemplateStore::part(TemplatePack::decode(full), makePack("library.kit", "Kit", {twenty[3]}), true,
                                  {TemplateStore::PartKind::known, {}})
                  .templates.size(),
              1u);

    store.noteInstalled("library.kit", true);
    EXPECT_TRUE(store.fromLibrary().count("library.kit"));
    // Unlearning clears the pack, its source and its library mark together. A leftover entry would
    // describe a pack that is no longer there.
    store.remove("library.kit");
    EXPECT_TRUE(store.packs().empty());
    EXPECT_FALSE(store.sources().count("library.kit"));
    EXPECT_FALSE(store.fromLibrary().count("library.kit"));
    // The pack is already gone, so this second call reports an error through the store's error
    // channel and does not throw.
    store.remove("library.kit");
    EXPECT_EQ(rig.errors.back(), "Could not unlearn that pack.");
    // An id that would climb out of the folder names no file.
    writeText(rig.folder.path() / "outside.json", "keep");
    store.remove("../outside");
    EXPECT_TRUE(fs::exists(rig.folder.path() / "outside.json"));
    // writePack throws on such an id, while remove above returns normally, so callers of writePack
    // have to be ready for the exception.
    EXPECT_THROW(store.writePack("{}", "../outside"), std::runtime_error);
}

TEST(TemplateStoreSources, ExpandsTriggersByPrecedenceAndPicks) {
    PinnedMoment pinned;
    StoreRig rig;
    auto team = std::make_shared<Team>();
    auto& store = rig.loaded([&](TemplateStore::Dependencies& d) { d.teamService = team; });
    ASSERT_TRUE(store.save(own("sig", "own sig"), std::nullopt));
    store.install(packBytes("library.one", {own("sig", "lib sig"), own("addr", "lib one addr")}), TemplateSource::library, {});
    store.install(packBytes("library.two", {own("addr", "lib two addr")}), TemplateSource::library, {});
    store.install(packBytes("community.x", {own("cx", "community")}), TemplateSource::community, {});
    // Triggers are matched without regard to case, and an own template comes before a learned one
    // with the same trigger.
    EXPECT_EQ(store.expanding("SIG")->template_.text, "own sig");
    // Two library packs share "addr" and nothing is picked yet, so the pack that stands earlier in
    // the list answers.
    EXPECT_EQ(store.expanding("addr")->template_.text, "lib one addr");
    // The indexes depend on the list being in id order and not in order of learning: community.x
    // is 0, library.one is 1 and library.two is 2, although community.x was learned last.
    auto two = store.packs()[2].templates[0];
    store.pick(two.id, "addr");
    EXPECT_EQ(store.expanding("addr")->template_.text, "lib two addr");
    store.pick(store.packs()[1].templates[0].id, "sig");  // no clash: the pick does not count
    EXPECT_EQ(store.expanding("sig")->template_.text, "own sig");
    EXPECT_EQ(store.expanding("cx")->template_.text, "community");
    store.remove("library.two");
    // With the picked template gone the look-up falls back to the other pack. The pick itself
    // stays stored, so a pick may name a template that no longer exists and the look-up has to
    // cope with that.
    EXPECT_EQ(store.expanding("addr")->template_.text, "lib one addr");
    EXPECT_TRUE(store.picks().count("addr"));
    EXPECT_EQ(store.copySource(store.packs()[1].templates[0]), TemplateSource::library);

    // The company's policy: team wins clashes, no community templates, no own templates.
    CompanyPolicy policy;
    policy.teamWinsClashes = true;
    policy.communityTemplates = false;
    team->member = CompanyMembership{"lid-1", std::string("Fernhill"), policy};
    // The file can hold plain pack JSON because the team service above decodes it without any
    // signature.
    writeText(rig.storage() / "TeamTemplates" / "team.support.amt1", packBytes("team.support", {own("sig", "team sig")}));
    store.loadTeam();
    EXPECT_EQ(store.expanding("sig")->template_.text, "team sig");
    // The community pack is still learned, but the policy takes its templates out of the look-up.
    EXPECT_FALSE(store.expanding("cx"));
    EXPECT_TRUE(store.isTeamTemplate(store.team()[0].templates[0].id, std::string("team.support")));
    // The template id is right and the pack id is not. Both have to match.
    EXPECT_FALSE(store.isTeamTemplate(store.team()[0].templates[0].id, std::string("teammates.x")));
    policy.personalTemplates = false;
    policy.teamWinsClashes = false;
    // The policy changes through the shared pointer and the team packs are not loaded again, so
    // the store has to ask for the membership on each call and not remember an earlier answer.
    team->member->policy = policy;
    EXPECT_FALSE(store.save(own("new", "x"), std::nullopt));
    // Team templates no longer win clashes, yet the team text still answers. Own templates are out
    // of the look-up under this policy, and the team comes before the library pack that also has
    // "sig".
    EXPECT_EQ(store.expanding("sig")->template_.text, "team sig");
    // A team template yields no copy source, in contrast to the library template checked earlier.
    EXPECT_FALSE(store.copySource(store.team()[0].templates[0]));
}

TEST(TemplateStoreEditing, ChecksSavesAndKeepsVersions) {
    PinnedMoment pinned;
    StoreRig rig;
    auto& store = rig.loaded();
    const std::string q = "\xE2\x80\x9C", p = "\xE2\x80\x9D";
    // The literal is split after \x93 because a hex escape takes every hex digit that follows, and
    // "40" would become part of it.
    EXPECT_EQ(store.problem("Sig", "x", std::nullopt), "A shortcut is 1\xE2\x80\x93" "40 lowercase letters, digits or hyphens.");
    EXPECT_EQ(store.problem(std::string(41, 'a'), "x", std::nullopt), "A shortcut is 1\xE2\x80\x93" "40 lowercase letters, digits or hyphens.");
    EXPECT_EQ(store.problem(std::string(40, 'a'), "x", std::nullopt), std::nullopt);
    EXPECT_EQ(store.problem("sig", " \n ", std::nullopt), "The template needs some text.");
    EXPECT_EQ(store.problem("sig", std::string(4000, 'x'), std::nullopt), std::nullopt);
    EXPECT_EQ(store.problem("sig", std::string(4001, 'x'), std::nullopt), "A template is at most 4000 characters.");
    std::string emoji;
    // A thumbs-up followed by a skin tone is two code points and eight bytes but one visible
    // character. 4000 of them fit, which shows that the limit counts what a reader sees and
    // neither bytes nor code points.
    for (int i = 0; i < 4000; ++i) emoji += "\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD";
    EXPECT_EQ(store.problem("sig", emoji, std::nullopt), std::nullopt);

    ASSERT_TRUE(store.addCategory("Work"));
    Template sig = own("sig", "Hi ${1:Ned} ${2:there}");
    // Stray spaces and another case still find the existing category, and the stored template
    // takes that category's spelling, "Work".
    sig.category = "  work ";
    sig.blanks = std::map<std::string, Template::Blank>{{"1", {}}, {"2", {}}};
    ASSERT_TRUE(store.save(sig, std::nullopt));
    EXPECT_EQ(store.mine().templates[0].category, "Work");
    EXPECT_EQ(store.mine().templates[0].updated, "2026-10-17T13:05:00Z");
    // With no trigger to replace, save means a new template, so a trigger already in use is
    // refused.
    EXPECT_FALSE(store.save(own("sig", "again"), std::nullopt));
    EXPECT_EQ(rig.errors.back(), "You already have a template named " + q + "sig" + p + ".");

    // Replacing keeps the stored blank descriptions for the blanks the text still has.
    rig.wall += std::chrono::hours(1);
    Template replacement = own("sig", "Hi ${1:Ned}");
    // The second argument names the template being replaced, so having the same trigger is no
    // clash here.
    ASSERT_TRUE(store.save(replacement, std::string("sig")));
    const Template& stored = store.mine().templates[0];
    // The stored id stays the same across the replacement. The history is keyed by it, so a
    // changed id would cut the template off from its earlier versions.
    EXPECT_EQ(stored.id, sig.id);
    // The replacement came without descriptions. The one for blank 1 is carried over, and the one
    // for blank 2 goes because the new text has no such blank.
    EXPECT_EQ(stored.blanks->size(), 1u);
    EXPECT_EQ(stored.updated, "2026-10-17T14:05:00Z");
    EXPECT_EQ(store.readHistory()[sig.id].size(), 1u);

    // An update equal to the stored template writes nothing.
    int edits = rig.edits;
    Template same = store.mine().templates[0];
    EXPECT_TRUE(store.update(same, true));
    EXPECT_EQ(rig.edits, edits);
    // One version is already kept, and 21 updates would make it 22. The cap of 20 drops the two
    // oldest and leaves "Version 19" down to "Version 0", newest first, while "Version 20" is the
    // current text.
    for (int i = 0; i < 21; ++i) {
        Template next = store.mine().templates[0];
        next.text = "Version " + std::to_string(i);
        ASSERT_TRUE(store.update(next, true));
    }
    auto history = store.readHistory()[sig.id];
    EXPECT_EQ(history.size(), 20u);
    EXPECT_EQ(history.front().text, "Version 19");
    Template noKeep = store.mine().templates[0];
    noKeep.text = "Unkept";
    ASSERT_TRUE(store.update(noKeep, false));
    // Updating with false replaces "Version 20" without keeping it, so the newest kept version is
    // still "Version 19".
    EXPECT_EQ(store.readHistory()[sig.id].front().text, "Version 19");

    ASSERT_TRUE(store.restore(history.front()));
    EXPECT_EQ(store.mine().templates[0].text, "Version 19");
    // Restoring is itself a change that can be undone: the text it replaced, "Unkept", becomes the
    // newest kept version.
    EXPECT_EQ(store.readHistory()[sig.id].front().text, "Unkept");

    // Copies get a free trigger; the own pack holds at most 300.
    ASSERT_TRUE(store.save(own("sig-2", "x"), std::nullopt));
    // "sig" and "sig-2" are both taken, so the copy gets the next free number.
    EXPECT_EQ(store.copy(own("sig", "lib"), std::nullopt, TemplateSource::library), "sig-3");
    std::string forty(40, 'q');
    ASSERT_TRUE(store.save(own(forty, "x"), std::nullopt));
    // The trigger is already at the 40-character limit, so adding "-2" would make it too long. It
    // is cut to 36 characters first, which gives 38 with the suffix.
    EXPECT_EQ(store.copy(own(forty, "x"), std::nullopt, TemplateSource::library), std::string(36, 'q') + "-2");

    EXPECT_TRUE(store.move("sig-2", std::string("work")));
    EXPECT_EQ(store.mine().templates[1].category, "Work");
    EXPECT_FALSE(store.move("nope", std::string("Work")));
    EXPECT_TRUE(store.renameCategory("Work", "Jobs"));
    // The groups checked next are keyed by the lowercase name, "jobs", while the list of names
    // keeps the spelling that was given.
    EXPECT_EQ(store.categories().names, std::vector<std::string>{"Jobs"});
    // The replacing save took the category of the template given, which had none.
    EXPECT_EQ(store.categories().groups.at("jobs").size(), 1u);
    store.deleteCategory("jobs");
    EXPECT_TRUE(store.categories().names.empty());

    // Deleting keeps the versions until another one is kept.
    store.deleteTemplate("sig");
    EXPECT_TRUE(store.readHistory().count(sig.id));
    Template other = store.mine().templates[0];
    other.text = "changed";
    // Keeping a version of any template also drops the versions of templates that are no longer in
    // the pack, so those of the deleted "sig" go now.
    ASSERT_TRUE(store.update(other, true));
    EXPECT_FALSE(store.readHistory().count(sig.id));
    store.deleteTemplate("no-such-trigger");
    EXPECT_TRUE(fs::exists(rig.storage() / "MyTemplates.json"));

    // A failed write keeps the old pack and says so.
    fs::remove_all(rig.storage());
    // A plain file stands where the folder has to be, so the store can neither create the folder
    // nor write into it.
    writeText(rig.storage(), "a file where the folder was");
    EXPECT_FALSE(store.save(own("new", "x"), std::nullopt));
    EXPECT_EQ(rig.errors.back(), "Could not save your templates.");
}

// A history file that does not decode is kept aside before the next kept version starts a
// new one: the earlier versions it held stay on disk.
TEST(TemplateStoreEditing, KeepsAnUnreadableHistoryAside) {
    // One text is cut off, one is valid JSON with an array at the top, and one is an object with a
    // number where a list of versions belongs. All three have to count as unreadable.
    for (const std::string damaged : {std::string("{\"0c1f\": [{\"trig"), std::string("[1, 2]"), std::string("{\"a\": 3}")}) {
        SCOPED_TRACE(damaged);
        PinnedMoment pinned;
        StoreRig rig;
        auto& store = rig.loaded();
        ASSERT_TRUE(store.save(own("sig", "Thanks"), std::nullopt));
        writeText(rig.storage() / "TemplateHistory.json", damaged);
        // Damaged content reads as empty, just like no history at all. The save below must still
        // tell the two apart, or it would write a new history over the old bytes.
        EXPECT_TRUE(store.readHistory().empty());
        ASSERT_TRUE(store.save(own("sig", "Thanks again"), std::string("sig")));
        EXPECT_EQ(fileText(rig.storage() / "TemplateHistory.json.corrupt"), damaged);
        auto history = store.readHistory();
        ASSERT_EQ(history.size(), 1u);
        // The new file holds the version that was just replaced, so the damaged history does not
        // stop versions from being kept.
        EXPECT_EQ(history.begin()->second.front().text, "Thanks");
        // The next version reads the new file and keeps nothing aside again.
        ASSERT_TRUE(store.save(own("sig", "Thanks once more"), std::string("sig")));
        EXPECT_EQ(store.readHistory().begin()->second.size(), 2u);
        EXPECT_FALSE(fs::exists(rig.storage() / "TemplateHistory.json.corrupt.2"));
    }
}

TEST(TemplateStoreEditing, LimitsTheOwnPack) {
    PinnedMoment pinned;
    StoreRig rig;
    std::vector<Template> many;
    for (int i = 0; i < 299; ++i) many.push_back(own("t" + std::to_string(i), "x"));
    writeText(rig.storage() / "MyTemplates.json", TemplatePack::mine(many, std::nullopt).encoded());
    auto& store = rig.loaded();
    // This is template number 300 and still fits. The next one would be number 301 and is refused.
    ASSERT_TRUE(store.save(own("last", "x"), std::nullopt));
    EXPECT_FALSE(store.save(own("over", "x"), std::nullopt));
    EXPECT_EQ(rig.errors.back(), "You can keep up to 300 templates of your own.");
    Template edit = store.mine().templates[0];
    edit.text = "still fine";
    // The limit applies to adding only. Editing in a full pack leaves the count at 300, whereas
    // the copy below would raise it and returns nothing.
    EXPECT_TRUE(store.update(edit, true));
    EXPECT_FALSE(store.copy(own("more", "x"), std::nullopt, TemplateSource::library));
}

TEST(TemplateStoreUsage, CountsListsAndSearches) {
    PinnedMoment pinned;
    StoreRig rig;
    auto& store = rig.loaded();
    ASSERT_TRUE(store.save(own("reply", "Regards, Ned"), std::nullopt));
    ASSERT_TRUE(store.save(own("thanks", "Kind regards and thanks"), std::nullopt));
    ASSERT_TRUE(store.save(own("cafe", "Caf\xC3\xA9 au lait, don\xE2\x80\x99t worry, follow-up o'clock"), std::nullopt));
    auto mine = store.mine().templates;
    // Nothing has been used yet, so the first template of the own pack is the answer.
    EXPECT_EQ(store.mostUsedOfYours()->trigger, "reply");
    store.recordUse(mine[1], rig.wall);
    store.recordUse(mine[1], rig.wall);
    store.recordUse(mine[0], rig.wall);
    EXPECT_EQ(store.usage().at(mine[1].id).count, 2);
    EXPECT_EQ(store.mostUsedOfYours()->trigger, "thanks");
    // Five are asked for and three exist. They come by number of uses: "thanks" 2, "reply" 1, and
    // "cafe" with none still fills the last place.
    auto favourites = store.favourites(5);
    ASSERT_EQ(favourites.size(), 3u);
    EXPECT_EQ(favourites[0].trigger, "thanks");
    EXPECT_EQ(favourites[2].trigger, "cafe");
    // The counts are written to the preferences as encoded bytes, so they can be read back after a
    // restart.
    auto data = *rig.preferences->data("templateUsage");
    auto stored = decodeUsage(std::string(data.begin(), data.end()));
    EXPECT_EQ(stored->at(mine[1].id).count, 2);

    // Not used for 90 days: by last use, else by the update stamp.
    rig.wall += std::chrono::hours(24 * 91);
    // "cafe" is used on day 91 and no longer counts as unused, although its update stamp is just
    // as old as the others. "reply" and "thanks" were last used 91 days ago, past the limit of 90.
    store.recordUse(mine[2], rig.wall);
    auto unused = store.unused();
    ASSERT_EQ(unused.size(), 2u);

    EXPECT_TRUE(store.matches(mine[2], SearchText::words("cafe", false)));
    // An empty list of words matches every template, as when the search field is empty.
    EXPECT_TRUE(store.matches(mine[2], {}));
    EXPECT_FALSE(store.matches(mine[2], SearchText::words("tea", false)));
    // The guess is the rest of the word and not the whole of it: "re" is completed to "regards",
    // which stands in two of the three texts. A single letter, an unknown beginning or a trailing
    // space gives no guess.
    EXPECT_EQ(store.searchGuess("re"), "gards");
    EXPECT_EQ(store.searchGuess("r"), std::nullopt);
    EXPECT_EQ(store.searchGuess("xyz"), std::nullopt);
    EXPECT_EQ(store.searchGuess("re "), std::nullopt);
    auto counted = TemplateStore::countWords(mine);
    // Straight and curly apostrophes, hyphens and accented letters belong to the word and do not
    // split it.
    for (const char* word : {"don\xE2\x80\x99t", "follow-up", "o'clock", "caf\xC3\xA9"}) EXPECT_TRUE(counted.count(word)) << word;

    // Setting the query to what it holds tells no observer.
    int told = 0;
    // The comparison adds 1 for a query change and 0 for any other field, so other notifications
    // do not disturb the count.
    store.observe([&](TemplateStore::Field field) { told += field == TemplateStore::Field::query; });
    store.setQuery("tea");
    store.setQuery("tea");
    EXPECT_EQ(told, 1);
}

TEST(TemplateStoreUsage, CapsTheUsageTable) {
    PinnedMoment pinned;
    StoreRig rig;
    std::map<std::string, TemplateUsage> usage;
    // Each id is one hour newer than the one before: id0 was last used 2000 hours ago and id1999
    // one hour ago. That makes id0 the one to go when the table is full.
    for (int i = 0; i < 2000; ++i)
        usage["id" + std::to_string(i)] = TemplateUsage{1, rig.wall - std::chrono::hours(2000 - i)};
    std::string data = encodeUsage(usage);
    rig.preferences->set(PreferenceValue(PreferenceBytes(data.begin(), data.end())), "templateUsage");
    auto& store = rig.loaded();
    EXPECT_EQ(store.usage().size(), 2000u);
    // The 2001st entry pushes out the one used longest ago, and the size stays at 2000.
    store.recordUse(own("new", "x"), rig.wall);
    EXPECT_EQ(store.usage().size(), 2000u);
    EXPECT_FALSE(store.usage().count("id0"));
    EXPECT_TRUE(store.usage().count("id1"));
}

TEST(TemplateStoreUsage, BuildsLargeWordIndexesInTheBackground) {
    PinnedMoment pinned;
    StoreRig rig;
    std::vector<Template> many;
    for (int i = 0; i < 151; ++i) many.push_back(own("t" + std::to_string(i), "regards number " + std::to_string(i)));
    writeText(rig.storage() / "MyTemplates.json", TemplatePack::mine(many, std::nullopt).encoded());
    auto& store = rig.loaded();
    // With this many templates the words are not counted on the spot. The guess comes back empty
    // until the queued job has run.
    EXPECT_EQ(store.searchGuess("rega"), std::nullopt);
    EXPECT_EQ(store.searchGuess("rega"), std::nullopt);
    // The queue moves only when the test tells it to, so the moments before and after the build
    // can both be checked. One job is enough for the index to be ready.
    rig.queue->runNext();
    EXPECT_EQ(store.searchWordsReady(), 1);
    EXPECT_EQ(store.searchGuess("rega"), "rds");
}

TEST(TemplateStoreLifecycle, InstallsShippedPacksAndRetiresSwitches) {
    PinnedMoment pinned;
    StoreRig rig;
    fs::path shipped = rig.folder.path() / "shipped";
    writeText(shipped / "support.json", packBytes("library.support", {own("help", "v1")}, "1.0.0"));
    // An own pack and a file that is not JSON lie beside the good one. Both are passed over
    // without stopping the install.
    writeText(shipped / "mine.json", TemplatePack::mine({own("x", "x")}, std::nullopt).encoded());
    writeText(shipped / "broken.json", "nope");
    auto& store = rig.loaded();
    store.installShipped(shipped);
    ASSERT_EQ(store.packs().size(), 1u);
    EXPECT_EQ(store.sources().at("library.support"), TemplateSource::library);
    // The ids of shipped packs that were installed are noted in the preferences, apart from the
    // list of packs now learned.
    EXPECT_EQ(rig.preferences->stringArray("shippedTemplatePacks"), std::vector<std::string>{"library.support"});

    writeText(shipped / "support.json", packBytes("library.support", {own("help", "v2")}, "1.10.0"));
    store.installShipped(shipped);
    // The shipped version is higher, 1.10.0 against 1.0.0, so the installed pack is replaced.
    EXPECT_EQ(store.packs()[0].templates[0].text, "v2");
    store.remove("library.support");
    writeText(shipped / "support.json", packBytes("library.support", {own("help", "v3")}, "2.0.0"));
    store.installShipped(shipped);
    // The user unlearned this pack, so it must not come back with a later release, not even at
    // version 2.0.0.
    EXPECT_TRUE(store.packs().empty());
}

TEST(TemplateStoreLifecycle, RetiresOldPackSwitchesOnce) {
    PinnedMoment pinned;
    StoreRig rig;
    writeText(rig.storage() / "Templates" / "library.old.json", packBytes("library.old", {own("old", "x")}));
    writeText(rig.storage() / "Templates" / "library.kept.json", packBytes("library.kept", {own("kept", "x")}));
    rig.preferences->set(PreferenceValue(std::vector<std::string>{"library.old"}), "templatePacksOff");
    rig.make();
    rig.started();
    // A pack that was switched off is removed at the start. The old key is then deleted and a flag
    // records that the move is done.
    EXPECT_EQ(rig.store->packs().size(), 1u);
    EXPECT_FALSE(rig.preferences->object("templatePacksOff"));
    EXPECT_TRUE(rig.preferences->boolValue("templatePackSwitchesRetired"));
    rig.store->stop();
    writeText(rig.storage() / "Templates" / "library.old.json", packBytes("library.old", {own("old", "x")}));
    rig.preferences->set(PreferenceValue(std::vector<std::string>{"library.old"}), "templatePacksOff");
    // A second store starts on the same folder and preferences, with the old switch list put back.
    // The flag is already set, so the list is ignored and both packs load.
    rig.make();
    rig.started();
    EXPECT_EQ(rig.store->packs().size(), 2u);
}

TEST(TemplateExport, WritesACategoryOrATemplateAsAPack) {
    PinnedMoment pinned;
    StoreRig rig;
    auto in = [](const char* trigger, const char* category) {
        Template t = own(trigger, "x");
        t.category = category;
        return t;
    };
    TemplatePack mine = TemplatePack::mine({in("t10", "Caf\xC3\xA9"), in("t2", "cafe"), in("solo", "Other"), own("loose", "y")},
                                           std::nullopt);
    auto pack = TemplateExport::categoryPack("CAFE", mine, MeProfile());
    ASSERT_TRUE(pack);
    // The category is matched without regard to case or accents, so "CAFE" collects both
    // spellings. Triggers are sorted with their numbers read as numbers, since plain text order
    // would put "t10" before "t2".
    EXPECT_EQ(triggersOf(*pack), (std::vector<std::string>{"t2", "t10"}));
    // With no name in the user's details, the app's name stands as the author. Once a name is set
    // it becomes the author, but the description goes on naming the app.
    EXPECT_EQ(pack->author, "Amber Moxel");
    EXPECT_EQ(pack->description, "2 templates from CAFE, exported from Amber Moxel");
    EXPECT_EQ(TemplateExport::panelTitle(*pack), "Export Templates");
    auto one = TemplateExport::categoryPack("Other", mine, MeProfile(std::map<std::string, std::string>{{"name", "Ned"}}));
    EXPECT_EQ(one->description, "1 template from Other, exported from Amber Moxel");
    EXPECT_EQ(one->author, "Ned");
    EXPECT_EQ(TemplateExport::panelTitle(*one), "Export a Template");
    EXPECT_FALSE(TemplateExport::categoryPack("Nothing", mine, MeProfile()));

    // The same templates in any order, under any name, give the same id.
    auto a = TemplateExport::exported({mine.templates[0], mine.templates[1]}, "A", "", "");
    auto b = TemplateExport::exported({mine.templates[1], mine.templates[0]}, "B", "", "");
    EXPECT_EQ(a.id, b.id);
    // The id is a prefix of 7 characters followed by 16 more, and it has to pass the same check as
    // any other pack id.
    EXPECT_EQ(a.id.size(), 7u + 16u);
    EXPECT_TRUE(TemplatePack::isValidID(a.id));
    auto single = TemplateExport::templatePack(own("sig", "Thanks"), MeProfile(), ";");
    // The third argument is the character typed before a trigger. It appears in the description
    // only.
    EXPECT_EQ(single.description, ";sig, from Amber Moxel");
    EXPECT_EQ(single.name, "Thanks");
    EXPECT_FALSE(TemplateExport::templatePack(own("sig", "x"), MeProfile(), ";").categories);
    auto longOne = TemplateExport::exported({own("a", "x")}, "", "", std::string(200, 'd') + "\n\nmore");
    EXPECT_EQ(templatetext::count(longOne.description), 160u);
    // The ellipsis counts as one of the 160 characters but takes three bytes in UTF-8, hence the
    // last three bytes are compared.
    EXPECT_EQ(longOne.description.substr(longOne.description.size() - 3), "\xE2\x80\xA6");
    EXPECT_EQ(longOne.name, "Template");

    EXPECT_EQ(TemplateExport::fileName(""), "Template.json");
    EXPECT_EQ(TemplateExport::fileName(". . "), "Template.json");
    EXPECT_EQ(TemplateExport::fileName("a/b:c"), "a-b-c.json");
    // Dots and spaces are removed from the front only, so no hidden file is made, and those at the
    // end stay. A name of nothing but dots and spaces is used up this way and becomes "Template".
    EXPECT_EQ(TemplateExport::fileName(".hidden. "), "hidden. .json");

    fs::path chosen = rig.folder.path() / "Exports" / "Cafe.json";
    // An empty result means success; on failure save returns the sentence to show.
    EXPECT_EQ(TemplateExport::save(*pack, chosen), std::nullopt);
    EXPECT_EQ(TemplatePack::decode(fileText(chosen)), *pack);
    EXPECT_TRUE(pythonReads(chosen));
    EXPECT_FALSE(fs::exists(chosen.parent_path() / TemplateFiles::lockName));
    // A folder that already has the file's name makes the write fail.
    fs::create_directories(rig.folder.path() / "Exports" / "Taken.json");
    auto failed = TemplateExport::save(*pack, rig.folder.path() / "Exports" / "Taken.json");
    ASSERT_TRUE(failed);
    // Only the beginning of the sentence is compared. What follows the colon is the reason for the
    // failure, and its wording is left open.
    EXPECT_EQ(failed->rfind("Couldn\xE2\x80\x99t save Taken.json: ", 0), 0u);
}

/*
 * Checks the records kept about applications: sets of app ids, some of them stored in preferences,
 * with observers told when a set changes. Each test compares up to three traces: the sets as the
 * records report them, the ordered list of keys written to the store, and the properties told to
 * observers. A recurring rule is that repeating a change neither writes nor tells again, while
 * assigning a whole set writes every time and tells only on a difference. make() builds the store
 * and the records and must run before a test touches either.
 */
#include "AppRecords/AppRecords.h"
#include "Platform/MemoryPreferences.h"

#include <gtest/gtest.h>

using namespace moxel;
using Ids = AppRecords::Ids;
using Property = AppRecords::Property;

namespace {

// A memory store that remembers which keys were written, in order.
class RecordingPreferences final : public Preferences {
public:
    // The initial table goes straight into the inner store, so writes stays empty until the
    // records themselves write something.
    explicit RecordingPreferences(PreferenceTable initial = {}) : store(std::move(initial)) {}
    std::optional<PreferenceValue> object(const std::string& key) const override { return store.object(key); }
    void set(std::optional<PreferenceValue> value, const std::string& key) override {
        writes.push_back(key);
        store.set(std::move(value), key);
    }
    void removeObject(const std::string& key) override {
        // Logged under a different text than a set, so a test that expects an emptied set to be
        // written as an empty array fails if the key is removed instead.
        writes.push_back("remove " + key);
        store.removeObject(key);
    }
    PreferenceTable dictionaryRepresentation() const override { return store.dictionaryRepresentation(); }

    MemoryPreferences store;
    std::vector<std::string> writes;
};

// Knows one application and answers nothing for the rest, which lets a test reach both the
// directory name and the fallback to the id.
class FakeDirectory final : public AppDirectory {
public:
    std::optional<std::string> name(const std::string& id) const override {
        if (id == "org.example.Mail.desktop") return "Mail";
        return std::nullopt;
    }
};

// An editor switch that answers as the test sets it and counts its calls.
class FakeEditors final : public AppRecords::Editors {
public:
    bool enableAccessibility(const std::string&) override {
        // Counts the attempt before its outcome is known, so failed switches are included. The id
        // plays no part in the answer.
        ++switches;
        return succeed;
    }
    bool succeed = false;
    int switches = 0;
};

class AppRecordsTest : public ::testing::Test {
protected:
    // May be called again in the same test: the store and the records are then new, while told and
    // editors carry on with what they hold. Callbacks set on the old records are lost and must be
    // set again.
    void make(PreferenceTable initial = {}, std::optional<std::string> own = "ambermoxel.desktop",
              bool withEditors = true) {
        preferences = std::make_shared<RecordingPreferences>(std::move(initial));
        records = std::make_unique<AppRecords>(preferences, std::make_shared<FakeDirectory>(), own,
                                               withEditors ? editors : nullptr);
        // Attached after construction, so told holds only changes made afterwards.
        records->observe([this](Property property) { told.push_back(property); });
    }
    // Reads the store rather than the records, so it shows what was really persisted. A missing
    // key, or a value that is not a list of texts, fails the test and then yields an empty set;
    // comparing with an empty set therefore also proves that the key is there.
    Ids stored(const std::string& key) const {
        auto members = preferences->stringArray(key);
        EXPECT_TRUE(members.has_value()) << key;
        return members ? Ids(members->begin(), members->end()) : Ids{};
    }

    std::shared_ptr<RecordingPreferences> preferences;
    std::shared_ptr<FakeEditors> editors = std::make_shared<FakeEditors>();
    std::unique_ptr<AppRecords> records;
    std::vector<Property> told;
};

// Values of the wrong kind must read as an empty set without failing. A mixed list is dropped
// whole: "w" is not kept although it is a text.
TEST_F(AppRecordsTest, ConstructionReadsTheSevenSetsAndWritesNothing) {
    make();
    for (const auto* ids : {&records->excluded(), &records->working(), &records->screenRead(),
                            &records->unreadable(), &records->ownSpelling(), &records->moxelSpelling(),
                            &records->richSignature()}) {
        EXPECT_TRUE(ids->empty());
    }

    make({{"excludedApps", std::vector<std::string>{"a", "b"}},
          {"workingApps", PreferenceList{"w", 5}},  // not all texts: empty
          {"screenReadApps", "s"},                   // not a list: empty
          {"richSignatureApps", std::vector<std::string>{"r"}}});
    EXPECT_EQ(records->excluded(), (Ids{"a", "b"}));
    // The excluded ids count as known although no application has been met yet.
    EXPECT_EQ(records->known(), (Ids{"a", "b"}));
    EXPECT_TRUE(records->working().empty());
    EXPECT_TRUE(records->screenRead().empty());
    EXPECT_EQ(records->richSignature(), Ids{"r"});
    // This covers the second construction: the values it could not use are left in the store as
    // they were, not replaced by empty lists.
    EXPECT_TRUE(preferences->writes.empty());
}

TEST_F(AppRecordsTest, ExcludingTwicePersistsAndCallsBackOnce) {
    make();
    int calls = 0;
    // A callback of its own beside the observers. It fires when an id joins the set and when it
    // leaves, but not on a repeat, so the count goes to 1 and later to 2.
    records->onExcluded = [&] { ++calls; };
    records->setExcluded("a", true);
    records->setExcluded("a", true);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(preferences->writes, std::vector<std::string>{"excludedApps"});
    EXPECT_EQ(stored("excludedApps"), Ids{"a"});
    EXPECT_EQ(told, std::vector<Property>{Property::excluded});

    records->setExcluded("a", false);
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(stored("excludedApps"), Ids{});  // an emptied set is written as an empty array
}

TEST_F(AppRecordsTest, ReadOutcomesKeepWorkingAndUnreadableApart) {
    make({{"workingApps", std::vector<std::string>{"w"}}, {"unreadableApps", std::vector<std::string>{"u"}}});
    // "w" has worked before, so one read that finds nothing does not make it unreadable, and
    // nothing is written.
    records->notFound("w");
    EXPECT_EQ(records->unreadable(), Ids{"u"});
    EXPECT_TRUE(preferences->writes.empty());

    // Success moves "u" from one set to the other, which takes two writes, the working set first.
    // The false keeps it out of screenRead.
    records->worked("u", false);
    EXPECT_EQ(records->working(), (Ids{"u", "w"}));
    EXPECT_TRUE(records->unreadable().empty());
    EXPECT_TRUE(records->screenRead().empty());
    EXPECT_EQ(preferences->writes, (std::vector<std::string>{"workingApps", "unreadableApps"}));

    records->notFound("x");
    records->notFound("x");
    EXPECT_EQ(records->unreadable(), Ids{"x"});
    // Finding a field is enough to clear the unreadable mark, and the true records that the screen
    // was read for it.
    records->found("x", true);
    EXPECT_EQ(records->screenRead(), Ids{"x"});
    EXPECT_TRUE(records->unreadable().empty());
    records->found("x", false);  // never removes from screenRead
    EXPECT_EQ(stored("screenReadApps"), Ids{"x"});
}

// One marked read puts the app in the set; three unmarked reads in a row take it out. Here the
// unmarked reads are {false}, {false, false} and {false}, counted 1, 2 and 3, and the app leaves
// on the last.
TEST_F(AppRecordsTest, OwnSpellingIsLeftOnTheThirdUnmarkedRead) {
    make();
    records->spellingSeen("a", {true});
    EXPECT_EQ(records->ownSpelling(), Ids{"a"});
    records->spellingSeen("a", {false});
    records->spellingSeen("a", {false, false});  // one read, however many entries
    EXPECT_EQ(records->ownSpelling(), Ids{"a"});
    records->spellingSeen("a", {false});
    EXPECT_TRUE(records->ownSpelling().empty());
    // One write for joining and one for leaving; the unmarked reads in between change only a count
    // and are not written.
    EXPECT_EQ(preferences->writes, (std::vector<std::string>{"ownSpellingApps", "ownSpellingApps"}));
}

TEST_F(AppRecordsTest, AMarkedReadStartsTheCountAgain) {
    make();
    records->spellingSeen("a", {true});
    records->spellingSeen("a", {false});
    records->spellingSeen("a", {false});
    // One true among the entries makes the whole read a marked one and sets the count back to
    // zero. The two unmarked reads before it no longer matter: the next two bring the count to 2
    // and the third removes the app.
    records->spellingSeen("a", {false, std::nullopt, true});
    records->spellingSeen("a", {false});
    records->spellingSeen("a", {false});
    EXPECT_EQ(records->ownSpelling(), Ids{"a"});
    records->spellingSeen("a", {false});
    EXPECT_TRUE(records->ownSpelling().empty());
}

TEST_F(AppRecordsTest, UndecidedOrForeignReadsChangeNothing) {
    make();
    // A read without entries, or with undecided ones only, is neither marked nor unmarked, so it
    // does not add "a" to the set.
    records->spellingSeen("a", {});
    records->spellingSeen("a", {std::nullopt, std::nullopt});
    // Unmarked reads of an app outside ownSpelling are not remembered: after it joins, it
    // still takes three unmarked reads to leave.
    records->spellingSeen("b", {false});
    records->spellingSeen("b", {false});
    records->spellingSeen("b", {true});
    records->spellingSeen("b", {false});
    records->spellingSeen("b", {false});
    EXPECT_EQ(records->ownSpelling(), Ids{"b"});
    // The single write is "b" joining. Had its two early unmarked reads been counted, the two
    // later ones would have passed three and caused a second write.
    EXPECT_EQ(preferences->writes, std::vector<std::string>{"ownSpellingApps"});
}

// Two conditions must hold together: the app is in ownSpelling and not in moxelSpelling. "other"
// fails the first, and "a" fails the second for as long as the user's wish is set.
TEST_F(AppRecordsTest, LeavesSpellingOnlyWhenOwnMarksAndNotWanted) {
    make();
    records->spellingSeen("a", {true});
    EXPECT_TRUE(records->leavesSpelling("a"));
    records->setMoxelSpelling("a", true);
    records->setMoxelSpelling("a", true);
    EXPECT_FALSE(records->leavesSpelling("a"));
    EXPECT_FALSE(records->leavesSpelling("other"));
    EXPECT_EQ(preferences->writes, (std::vector<std::string>{"ownSpellingApps", "moxelSpellingApps"}));
    records->setMoxelSpelling("a", false);
    records->setMoxelSpelling("a", false);
    EXPECT_TRUE(records->leavesSpelling("a"));
    // The third write is the removal from moxelSpelling; the repeated calls add none.
    EXPECT_EQ(preferences->writes.size(), 3u);
}

// A name learned from meeting the app wins over the directory, and the id is the last resort. The
// names learned this way are told to observers as discovered but are not written to the store.
TEST_F(AppRecordsTest, NamesComeFromMeetingThenTheDirectoryThenTheId) {
    make();
    EXPECT_EQ(records->name("org.example.Mail.desktop"), "Mail");
    EXPECT_EQ(records->name("never.met"), "never.met");
    records->met("org.example.Mail.desktop", "Mail Client");
    records->met("org.example.Mail.desktop", "Mail Client");
    EXPECT_EQ(records->name("org.example.Mail.desktop"), "Mail Client");
    EXPECT_EQ(told, std::vector<Property>{Property::discovered});
    EXPECT_TRUE(preferences->writes.empty());
    // Met under its id only (the desktop told no name): the installed name stands.
    records->met("org.example.Mail.desktop", "org.example.Mail.desktop");
    EXPECT_EQ(records->name("org.example.Mail.desktop"), "Mail");
    records->met("never.met", "never.met");
    EXPECT_EQ(records->name("never.met"), "never.met");

    // A null directory is allowed and leads straight to the id. These records share the store with
    // the others, yet do not know the met name, because it was never persisted.
    AppRecords withoutDirectory(preferences, nullptr, std::nullopt);
    EXPECT_EQ(withoutDirectory.name("org.example.Mail.desktop"), "org.example.Mail.desktop");
}

TEST_F(AppRecordsTest, RichSignatureCandidatesNeverHoldTheAppItself) {
    make({{"richSignatureApps", std::vector<std::string>{"ambermoxel.desktop", "r"}},
          {"excludedApps", std::vector<std::string>{"e"}},
          {"workingApps", std::vector<std::string>{"w"}}});
    records->met("d", "D");
    records->met("ambermoxel.desktop", "Amber Moxel");
    // The candidates are gathered from the met, excluded, working and rich signature apps. The
    // app's own id is left out even though it was both stored and met here.
    EXPECT_EQ(records->richSignatureCandidates(), (Ids{"d", "e", "r", "w"}));
    // known() does not filter out the app itself, and it leaves aside "r" and "w", which were
    // neither met nor excluded.
    EXPECT_EQ(records->known(), (Ids{"ambermoxel.desktop", "d", "e"}));

    records->setRichSignature("x", true);
    records->setRichSignature("x", true);
    // The own id stays in the stored set: it is left out when the candidates are put together, not
    // when the set is saved.
    EXPECT_EQ(stored("richSignatureApps"), (Ids{"ambermoxel.desktop", "r", "x"}));
    EXPECT_EQ(preferences->writes.size(), 1u);
}

TEST_F(AppRecordsTest, ForgetWritesOnlyTheSetsThatHeldTheId) {
    make({{"workingApps", std::vector<std::string>{"w", "other"}}});
    std::vector<std::string> forgotten;
    int excludedCalls = 0;
    records->onForget = [&](const std::string& id) { forgotten.push_back(id); };
    records->onExcluded = [&] { ++excludedCalls; };

    records->forget("w");
    EXPECT_EQ(preferences->writes, std::vector<std::string>{"workingApps"});
    EXPECT_EQ(records->working(), Ids{"other"});
    EXPECT_EQ(forgotten, std::vector<std::string>{"w"});

    preferences->writes.clear();
    // onForget is called even if no set held the id, so a listener with data of its own can still
    // drop it.
    records->forget("nowhere");
    EXPECT_TRUE(preferences->writes.empty());
    EXPECT_EQ(forgotten, (std::vector<std::string>{"w", "nowhere"}));

    // Every trace, in order, and onExcluded stays quiet.
    records->met("a", "A");
    records->setExcluded("a", true);
    records->worked("a", true);
    // Puts another id in unreadable. Forgetting "a" must leave that set alone, which is why its
    // key is absent from the writes expected below.
    records->notFound("b");
    records->spellingSeen("a", {true});
    records->setMoxelSpelling("a", true);
    records->setRichSignature("a", true);
    // Without this the switch would fail and "a" would never enter editorConfigured, leaving
    // nothing there to forget.
    editors->succeed = true;
    records->enableEditor("a");
    // Drops the writes made while setting up, so that the exact order compared below belongs to
    // forget() alone.
    preferences->writes.clear();
    excludedCalls = 0;
    records->forget("a");
    EXPECT_EQ(preferences->writes, (std::vector<std::string>{"richSignatureApps", "ownSpellingApps",
                                                             "moxelSpellingApps", "excludedApps", "workingApps",
                                                             "screenReadApps"}));
    // "a" does leave the excluded set, but this callback answers to setExcluded() and is not
    // raised by forget().
    EXPECT_EQ(excludedCalls, 0);
    EXPECT_TRUE(records->known().empty());
    EXPECT_TRUE(records->editorConfigured().empty());
    EXPECT_EQ(records->unreadable(), Ids{"b"});
}

TEST_F(AppRecordsTest, EditorSwitchReportsFailureAndCallsEveryTime) {
    // Without a switch every attempt fails.
    make({}, "ambermoxel.desktop", false);
    std::vector<std::string> errors;
    auto onError = [&](const std::string& message) { errors.push_back(message); };
    records->onError = onError;
    // Having no switch is reported in the same way as a switch that fails: an error message, and
    // the app is not marked as configured.
    records->enableEditor("code.desktop");
    EXPECT_EQ(errors, std::vector<std::string>{"Could not update the editor's settings.json."});
    EXPECT_TRUE(records->editorConfigured().empty());
    EXPECT_EQ(editors->switches, 0);

    make();
    // The records are new after make(), so the handler has to be set again. The errors list and
    // the editors object are the same as before.
    records->onError = onError;
    records->enableEditor("code.desktop");
    EXPECT_EQ(errors.size(), 2u);
    editors->succeed = true;
    records->enableEditor("code.desktop");
    // An app already configured is switched again rather than skipped: one failed call and two
    // successful ones make 3, while the set still holds a single id.
    records->enableEditor("code.desktop");
    EXPECT_EQ(editors->switches, 3);
    EXPECT_EQ(records->editorConfigured(), Ids{"code.desktop"});
    EXPECT_TRUE(preferences->writes.empty());
}

// The setters for whole sets do not compare before writing, so the second equal assignment is
// written too; observers hear of the first one only.
TEST_F(AppRecordsTest, WholeAssignmentAlwaysPersistsButTellsOnlyOnChange) {
    make();
    records->setWorking({"a"});
    records->setWorking({"a"});
    EXPECT_EQ(preferences->writes, (std::vector<std::string>{"workingApps", "workingApps"}));
    EXPECT_EQ(told, std::vector<Property>{Property::working});

    told.clear();
    records->setEditorConfigured({"e"});
    records->setEditorConfigured({"e"});
    records->setDiscovered({{"d", "D"}});
    records->setDiscovered({{"d", "D"}});
    // Still the two writes of the working set: the configured editors and the discovered names
    // live in memory only.
    EXPECT_EQ(preferences->writes.size(), 2u);
    EXPECT_EQ(told, (std::vector<Property>{Property::editorConfigured, Property::discovered}));
}

TEST_F(AppRecordsTest, ObserversAreToldAfterPersistingAndCanStop) {
    make();
    std::optional<Ids> seenInStore;
    int token = records->observe([&](Property property) {
        // Reads the store from inside the callback, so the test passes only if the new set was
        // written before observers were told.
        if (property == Property::unreadable) seenInStore = stored("unreadableApps");
    });
    records->notFound("x");
    EXPECT_EQ(seenInStore, Ids{"x"});

    records->stopObserving(token);
    // Cleared so that a value could come only from a further call. found() takes "x" out of
    // unreadable, a change this observer would have been told of had it not stopped.
    seenInStore.reset();
    records->found("x", false);
    EXPECT_FALSE(seenInStore.has_value());
}

}  // namespace

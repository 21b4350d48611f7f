// The user's details from their own contact card: a vCard file (versions 3 and 4, fixtures
// from RFC 6350 and RFC 2426) read into details, and folded into the details with additions,
// differences and agreed replacements.
#include <gtest/gtest.h>

#include "Linux/VCardContactCards.h"
#include "TemplateStore/CardFillWords.h"
#include "templatestore/StoreRig.h"
#include "support/SourceTree.h"

using namespace moxel;
using namespace moxel::test;
namespace fs = std::filesystem;

namespace {

fs::path fixture(const char* name) { return fs::path(moxel::test::sourceDir()) / "tests" / "templatestore" / "vcards" / name; }

struct Card final : ContactCards {
    Access state = Access::authorized;
    bool grants = true;
    std::optional<std::map<std::string, std::string>> card;
    bool fails = false;
    std::optional<std::string> unusable;  // the sentence of a card that cannot be used
    Access access() const override { return state; }
    bool requestAccess() override { return grants; }
    std::optional<std::map<std::string, std::string>> myCard() override {
        if (fails) throw ContactCardError();
        if (unusable) throw std::runtime_error(*unusable);
        return card;
    }
};

}  // namespace

TEST(VCardContactCards, ReadsVersionFourAndThree) {
    auto simon = VCardContactCards::read(fileText(fixture("rfc6350-simon.vcf")));
    ASSERT_TRUE(simon);
    EXPECT_EQ(*simon, (std::map<std::string, std::string>{
                          {"name", "Simon Perreault"},
                          {"first", "Simon"},
                          {"email", "simon.perreault@viagenie.ca"},
                          {"phone", "+1-418-656-9254;ext=102"},
                          {"company", "Viagenie"},
                          {"address", "Suite D2-630\n2875 Laurier\nQuebec QC G1V 2M2\nCanada"},
                          {"website", "http://nomis80.org"},
                      }));
    auto frank = VCardContactCards::read(fileText(fixture("rfc2426-frank-tim.vcf")));
    ASSERT_TRUE(frank);
    EXPECT_EQ(*frank, (std::map<std::string, std::string>{
                          {"name", "Frank Dawson"},
                          {"email", "Frank_Dawson@Lotus.com"},
                          {"phone", "+1-919-676-9515"},
                          {"company", "Lotus Development Corporation"},
                          {"address", "6544 Battleford Drive\nRaleigh NC 27613-3502\nU.S.A."},
                          {"website", "http://home.earthlink.net/~fdawson"},
                      }));
    EXPECT_EQ(VCardContactCards::read("BEGIN:VCARD\nVERSION:4.0\nN:Farrow;Ned;;;\nTITLE:Head of Support\\, Fernhill\n"
                                      "NOTE:a\\nb\nEND:VCARD\n")
                  .value(),
              (std::map<std::string, std::string>{{"name", "Ned Farrow"}, {"first", "Ned"}, {"role", "Head of Support, Fernhill"}}));
    EXPECT_FALSE(VCardContactCards::read("not a card"));
}

TEST(VCardContactCards, NeedsAPickedFile) {
    auto preferences = std::make_shared<MemoryPreferences>();
    VCardContactCards none(preferences);
    EXPECT_EQ(none.access(), ContactCards::Access::notDetermined);
    EXPECT_FALSE(none.requestAccess());
    EXPECT_THROW(none.myCard(), ContactCardError);
    VCardContactCards picking(preferences, [] { return std::optional<fs::path>(fixture("rfc6350-simon.vcf")); });
    EXPECT_TRUE(picking.requestAccess());
    EXPECT_EQ(picking.access(), ContactCards::Access::authorized);
    EXPECT_EQ(picking.myCard()->at("company"), "Viagenie");
}

TEST(ContactCardFill, FoldsTheCardIntoTheDetails) {
    PinnedMoment pinned;
    StoreRig rig;
    auto card = std::make_shared<Card>();
    auto& store = rig.loaded([&](TemplateStore::Dependencies& d) { d.contacts = card; });
    using K = CardFill::Kind;

    card->state = ContactCards::Access::denied;
    EXPECT_EQ(store.fillDetailsFromContactCard({}).kind, K::accessOff);
    card->state = ContactCards::Access::notDetermined;
    card->grants = false;
    EXPECT_EQ(store.fillDetailsFromContactCard({}).kind, K::accessOff);
    card->grants = true;
    card->fails = true;
    EXPECT_EQ(store.fillDetailsFromContactCard({}).kind, K::accessOff);
    card->fails = false;
    EXPECT_EQ(store.fillDetailsFromContactCard({}).kind, K::noMyCard);

    card->card = std::map<std::string, std::string>{{"phone", "+44 1632 960123"}, {"role", "   "}};
    auto filled = store.fillDetailsFromContactCard({});
    EXPECT_EQ(filled.kind, K::filled);
    EXPECT_EQ(filled.added, std::vector<std::string>{"phone"});
    EXPECT_EQ(store.me().values.at("phone"), "+44 1632 960123");
    EXPECT_TRUE(pythonReads(rig.storage() / "Me.json"));

    ASSERT_TRUE(store.saveMe(MeProfile(std::map<std::string, std::string>{{"company", "example ltd,"}, {"name", "Ned Farrow"}})));
    card->card = std::map<std::string, std::string>{{"company", "Example Ltd"}, {"name", "Edward Farrow"}};
    filled = store.fillDetailsFromContactCard({});
    EXPECT_EQ(filled.kind, K::filled);
    EXPECT_TRUE(filled.added.empty());
    EXPECT_EQ(filled.differs, (std::vector<CardFill::Difference>{{"name", "Ned Farrow", "Edward Farrow"}}));
    auto replaced = store.fillDetailsFromContactCard({"name"});
    EXPECT_EQ(replaced.kind, K::replaced);
    EXPECT_EQ(replaced.replaced, std::vector<std::string>{"name"});
    EXPECT_EQ(store.me().value("name"), "Edward Farrow");
    EXPECT_EQ(MeProfile::decode(fileText(rig.storage() / "Me.json")).value("name"), "Edward Farrow");
    EXPECT_EQ(CardFill::fold("Example Ltd"), CardFill::fold("example ltd,"));
}

// Both ways of changing the details write Me.json before changing them in memory: a write that
// fails leaves the store's details as they were, and says so.
TEST(ContactCardFill, FailedWriteKeepsTheDetails) {
    PinnedMoment pinned;
    StoreRig rig;
    auto card = std::make_shared<Card>();
    auto& store = rig.loaded([&](TemplateStore::Dependencies& d) { d.contacts = card; });
    const MeProfile before(std::map<std::string, std::string>{{"name", "Ned Farrow"}, {"email", "ned@example.com"}});
    ASSERT_TRUE(store.saveMe(before));
    card->card = std::map<std::string, std::string>{{"name", "Edward Farrow"}, {"phone", "+44 1632 960123"}};

    const std::vector<std::pair<const char*, std::function<bool()>>> writers = {
        {"saveMe", [&] { return store.saveMe(MeProfile(std::map<std::string, std::string>{{"name", "Edward"}})); }},
        {"card fill", [&] { return store.fillDetailsFromContactCard({"name"}).kind != CardFill::Kind::notSaved; }},
    };
    for (const auto& [name, write] : writers) {
        SCOPED_TRACE(name);
        // A folder where the file goes: the rename over it fails.
        fs::remove(rig.storage() / "Me.json");
        fs::create_directories(rig.storage() / "Me.json" / "held");
        EXPECT_FALSE(write());
        EXPECT_EQ(store.me(), before);
        fs::remove_all(rig.storage() / "Me.json");
        ASSERT_TRUE(store.saveMe(before));
    }
    // Once the file can be written, the same fill goes through.
    EXPECT_EQ(store.fillDetailsFromContactCard({"name"}).kind, CardFill::Kind::replaced);
    EXPECT_EQ(store.me().value("name"), "Edward Farrow");
    EXPECT_EQ(MeProfile::decode(fileText(rig.storage() / "Me.json")).value("name"), "Edward Farrow");
}

// Without access the fill says access is off; with access, a card that cannot be used says
// why, in the card's own words, rather than asking for access again.
TEST(ContactCardFill, TellsAnUnusableCardFromAccessOff) {
    PinnedMoment pinned;
    StoreRig rig;
    auto card = std::make_shared<Card>();
    auto& store = rig.loaded([&](TemplateStore::Dependencies& d) { d.contacts = card; });
    const MeProfile before = store.me();
    card->unusable = "The contact card file is larger than 1 MB.";
    auto fill = store.fillDetailsFromContactCard({});
    EXPECT_EQ(fill.kind, CardFill::Kind::unreadable);
    EXPECT_EQ(fill.problem, "The contact card file is larger than 1 MB.");
    EXPECT_EQ(cardfill::message(fill), "The contact card file is larger than 1 MB.");
    EXPECT_FALSE(cardfill::action(fill));
    EXPECT_EQ(store.me(), before);
    card->unusable.reset();
    card->fails = true;
    EXPECT_EQ(store.fillDetailsFromContactCard({}).kind, CardFill::Kind::accessOff);
}

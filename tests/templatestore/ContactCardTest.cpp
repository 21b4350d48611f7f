// The user's details from their own contact card: a vCard file (versions 3 and 4, fixtures
// from RFC 6350 and RFC 2426) read into details, and folded into the details with additions,
// differences and agreed replacements.
#include <gtest/gtest.h>

#include "Linux/VCardContactCards.h"
#include "Platform/Base64.h"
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
    std::optional<std::string> myPhoto() override { return std::nullopt; }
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

// The photo of the card: inline base64 (vCard 2.1, 3 and 4), folded over lines, or a data:
// address; an outside address is never fetched, and text that does not decode is no photo.
TEST(VCardContactCards, ReadsThePhotoOnlyFromTheCard) {
    const std::string bytes("\x89PNG\r\n\x1a\n\x00\x01\xff picture", 19);
    const std::string b64 = base64::encode(bytes);
    const std::string folded = b64.substr(0, 10) + "\r\n " + b64.substr(10);
    struct Case {
        const char* name;
        std::string lines;
        std::optional<std::string> photo;
    };
    const Case cases[] = {
        {"vCard 3, ENCODING=b", "PHOTO;ENCODING=b;TYPE=JPEG:" + b64 + "\n", bytes},
        {"folded over lines", "PHOTO;ENCODING=BASE64;TYPE=PNG:" + folded + "\n", bytes},
        {"vCard 2.1, bare BASE64", "PHOTO;PNG;BASE64:" + b64 + "\n", bytes},
        {"vCard 4, data: base64", "PHOTO:data:image/png;base64," + b64 + "\n", bytes},
        {"data: with an escaped comma", "PHOTO:data:image/png;base64\\," + b64 + "\n", bytes},
        {"data: percent-encoded", "PHOTO:data:image/x-test,ab%20c%ff\n", std::string("ab c\xff")},
        {"the preferred one", "PHOTO:data:image/png;base64,QUJD\nPHOTO;PREF=1:data:image/png;base64," + b64 + "\n", bytes},
        {"an outside address", "PHOTO;VALUE=uri:https://example.com/me.jpg\n", std::nullopt},
        {"a bare outside address", "PHOTO:http://example.com/me.jpg\n", std::nullopt},
        {"bad base64", "PHOTO;ENCODING=b:not*base64!\n", std::nullopt},
        {"truncated base64", "PHOTO;ENCODING=b:" + b64.substr(0, b64.size() - 3) + "\n", std::nullopt},
        {"bad percent escape", "PHOTO:data:image/png,ab%zz\n", std::nullopt},
        {"empty", "PHOTO;ENCODING=b:\n", std::nullopt},
        {"none", "FN:Ann Lee\n", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(VCardContactCards::photo("BEGIN:VCARD\nVERSION:3.0\n" + c.lines + "END:VCARD\n"), c.photo) << c.name;
    // Only the first card is the user's.
    EXPECT_EQ(VCardContactCards::photo("BEGIN:VCARD\nFN:A\nEND:VCARD\nBEGIN:VCARD\nPHOTO;ENCODING=b:" + b64 +
                                       "\nEND:VCARD\n"),
              std::nullopt);
}

// The login account stands in where the card is silent: its full name for a card without a
// name, its picture (~/.face) for a card without a photo or when no card file is chosen yet.
TEST(VCardContactCards, TheAccountFillsWhatTheCardLacks) {
    TemporaryFolder folder{"moxel-account"};
    const fs::path home = folder.path() / "home";
    fs::create_directories(home);
    auto preferences = std::make_shared<MemoryPreferences>();
    VCardContactCards cards(preferences, {}, [&] { return LoginAccount{std::string("Ann Lee"), home}; });

    // No file chosen, no picture: nothing.
    EXPECT_EQ(cards.myPhoto(), std::nullopt);
    writeText(home / ".face", "face bytes");
    EXPECT_EQ(cards.myPhoto(), "face bytes");

    const fs::path nameless = folder.path() / "nameless.vcf";
    writeText(nameless, "BEGIN:VCARD\nVERSION:4.0\nEMAIL:ann@example.com\nEND:VCARD\n");
    preferences->set(PreferenceValue(nameless.string()), "contactCardFile");
    EXPECT_EQ(cards.myCard(), (std::map<std::string, std::string>{{"name", "Ann Lee"}, {"email", "ann@example.com"}}));
    EXPECT_EQ(cards.myPhoto(), "face bytes");

    const fs::path full = folder.path() / "full.vcf";
    writeText(full, "BEGIN:VCARD\nVERSION:4.0\nFN:Ann Farrow\nPHOTO:data:image/png;base64,QUJD\nEND:VCARD\n");
    preferences->set(PreferenceValue(full.string()), "contactCardFile");
    EXPECT_EQ(cards.myCard()->at("name"), "Ann Farrow");
    EXPECT_EQ(cards.myPhoto(), "ABC");

    // A card whose photo does not decode, or a card file too large to read: the account's picture.
    writeText(full, "BEGIN:VCARD\nVERSION:4.0\nPHOTO;ENCODING=b:@@@@\nEND:VCARD\n");
    EXPECT_EQ(cards.myPhoto(), "face bytes");
    writeText(full, "BEGIN:VCARD\nNOTE:" + std::string(VCardContactCards::fileLimit, 'x') + "\nEND:VCARD\n");
    EXPECT_EQ(cards.myPhoto(), "face bytes");

    // A picture past the limit, or one that never ends, is not read.
    fs::remove(home / ".face");
    writeText(home / ".face", std::string(VCardContactCards::faceLimit + 1, 'x'));
    EXPECT_EQ(cards.myPhoto(), std::nullopt);
    fs::remove(home / ".face");
    fs::create_symlink("/dev/zero", home / ".face");
    EXPECT_EQ(cards.myPhoto(), std::nullopt);

    // Without a name in the account, a nameless card stays nameless.
    VCardContactCards anonymous(preferences, {}, [&] { return LoginAccount{std::nullopt, home}; });
    preferences->set(PreferenceValue(nameless.string()), "contactCardFile");
    EXPECT_EQ(anonymous.myCard()->count("name"), 0u);
}

TEST(VCardContactCards, TheAccountsFullNameIsTheFirstFieldOfGecos) {
    struct Case {
        const char* gecos;
        const char* login;
        std::optional<std::string> name;
    };
    const Case cases[] = {
        {"Ann Lee,Room 4,555-0100,,", "ann", "Ann Lee"},
        {"Ann Lee", "ann", "Ann Lee"},
        {"  José Ruiz  ,", "jose", "José Ruiz"},
        {"& Smith,,,", "ann", "Ann Smith"},
        {",,,", "ann", std::nullopt},
        {"", "ann", std::nullopt},
        {" ", "ann", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(LoginAccount::gecosName(c.gecos, c.login), c.name) << c.gecos;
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

// Before the store has read its folder, neither way of changing the details writes Me.json:
// the file holds details the store has not seen yet.
TEST(ContactCardFill, NothingIsWrittenOverDetailsNotYetRead) {
    PinnedMoment pinned;
    StoreRig rig;
    auto card = std::make_shared<Card>();
    card->card = std::map<std::string, std::string>{{"phone", "+44 1632 960123"}};
    const std::string kept = R"({"values": {"name": "Ned Farrow"}})";
    writeText(rig.storage() / "Me.json", kept);
    auto& store = rig.make([&](TemplateStore::Dependencies& d) { d.contacts = card; });
    const std::vector<std::pair<const char*, std::function<bool()>>> writers = {
        {"saveMe", [&] { return store.saveMe(MeProfile(std::map<std::string, std::string>{{"name", "Edward"}})); }},
        {"card fill", [&] { return store.fillDetailsFromContactCard({}).kind != CardFill::Kind::notSaved; }},
    };
    for (const auto& [name, write] : writers) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(write());
        EXPECT_EQ(fileText(rig.storage() / "Me.json"), kept);
    }
    store.load();
    EXPECT_EQ(store.me().value("name"), "Ned Farrow");
    EXPECT_EQ(store.fillDetailsFromContactCard({}).kind, CardFill::Kind::filled);
    EXPECT_EQ(MeProfile::decode(fileText(rig.storage() / "Me.json")).value("phone"), "+44 1632 960123");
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

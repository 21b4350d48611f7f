// Hostile contact card files: past 1 MB, giant and sparse, a device that never ends, lines of
// a million parameters. The file is refused with its sentence before it is read, the read
// stops one byte past the limit, and a card costs no more than its bytes.
#include <gtest/gtest.h>

#include "Linux/VCardContactCards.h"
#include "templatestore/HostileFiles.h"
#include "templatestore/StoreRig.h"

using namespace moxel;
using namespace moxel::test;
namespace fs = std::filesystem;

TEST(HostileContactCard, RefusesFilesPastOneMegabyte) {
    TemporaryFolder folder;
    std::string card = "BEGIN:VCARD\nVERSION:4.0\nFN:Ned Farrow\nNOTE:";
    std::string end = "\nEND:VCARD\n";
    fs::path exact = folder.path() / "exact.vcf", over = folder.path() / "over.vcf", huge = folder.path() / "huge.vcf";
    writeText(exact, card + std::string(VCardContactCards::fileLimit - card.size() - end.size(), 'x') + end);
    writeText(over, card + std::string(VCardContactCards::fileLimit + 1 - card.size() - end.size(), 'x') + end);
    sparseFile(huge, giant);
    auto preferences = std::make_shared<MemoryPreferences>();
    VCardContactCards cards(preferences);
    struct Case {
        const char* name;
        fs::path file;
        bool refused;
    };
    for (const auto& c : {Case{"exactly 1 MB", exact, false}, Case{"one byte more", over, true},
                          Case{"a giant sparse file", huge, true}}) {
        preferences->set(PreferenceValue(c.file.string()), "contactCardFile");
        auto before = bytesReadSoFar();
        if (c.refused) {
            try {
                cards.myCard();
                ADD_FAILURE() << c.name << " was read";
            } catch (const VCardFileError& error) {
                EXPECT_STREQ(error.what(), "The contact card file is larger than 1 MB.") << c.name;
            }
        } else {
            EXPECT_EQ(cards.myCard().value().at("name"), "Ned Farrow") << c.name;
        }
        auto after = bytesReadSoFar();
        if (before && after) EXPECT_LE(*after - *before, VCardContactCards::fileLimit + 1 + countReads) << c.name;
    }

    // Filling the details from a refused card changes nothing.
    PinnedMoment pinned;
    StoreRig rig;
    preferences->set(PreferenceValue(over.string()), "contactCardFile");
    auto& store = rig.loaded([&](TemplateStore::Dependencies& d) { d.contacts = std::make_shared<VCardContactCards>(preferences); });
    const CardFill fill = store.fillDetailsFromContactCard({});
    EXPECT_EQ(fill.kind, CardFill::Kind::unreadable);
    EXPECT_EQ(fill.problem, "The contact card file is larger than 1 MB.");
    EXPECT_FALSE(fs::exists(rig.storage() / "Me.json"));
}

// A device that never ends: the read stops one byte past the limit.
TEST(HostileContactCard, ReadStopsPastTheLimitWhateverTheSizeSays) {
    EXPECT_THROW(VCardContactCards::readFile("/dev/zero"), VCardFileError);
    EXPECT_EQ(VCardContactCards::readFile("/nonexistent/card.vcf"), std::nullopt);
}

// What the parameters of a line decide, however many there are: the preferred value wins, fax
// and pager numbers give way, quotes hide ";" and ":".
TEST(HostileContactCard, ParametersDecideWhateverTheirNumber) {
    struct Case {
        const char* name;
        std::string lines;
        const char* key;
        const char* value;
    };
    const Case cases[] = {
        {"fax gives way", "TEL;TYPE=fax:1\nTEL:2\n", "phone", "2"},
        {"a bare type", "TEL;FAX:1\nTEL;CELL:2\n", "phone", "2"},
        {"only a pager", "TEL;TYPE=pager:9\n", "phone", "9"},
        {"preferred in a quoted list", "TEL:2\nTEL;TYPE=\"work,pref\":1\n", "phone", "1"},
        {"PREF parameter", "EMAIL:b@x\nEMAIL;PREF=1:a@x\n", "email", "a@x"},
        {"quoted ; and :", "EMAIL;X-LABEL=\"a;b:c\":e@x\n", "email", "e@x"},
        {"a group", "item1.EMAIL:g@x\n", "email", "g@x"},
        {"a million parameters", "TEL:2\nTEL" + std::string(1'000'000, ';') + "PREF:1\n", "phone", "1"},
        {"many empty types", "TEL" + std::string(100'000, ';') + "FAX:1\nTEL:2\n", "phone", "2"},
    };
    for (const auto& c : cases) {
        auto card = VCardContactCards::read("BEGIN:VCARD\nVERSION:4.0\n" + c.lines + "END:VCARD\n");
        ASSERT_TRUE(card) << c.name;
        EXPECT_EQ(card->count(c.key) ? card->at(c.key) : "", c.value) << c.name;
    }
}

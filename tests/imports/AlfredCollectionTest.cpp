// Alfred snippet collections: zip archives made by Python's zipfile, read in memory; the JSON
// entries taken, and the archives refused whole.
#include <gtest/gtest.h>

#include "Errors/ExtensionError.h"
#include "imports/ImportTestSupport.h"

using namespace moxel;
using moxel::test::zipMadeBy;

namespace {

// These are compared whole with what the user would read, so a change of wording must be made here
// as well. The escaped bytes are the UTF-8 form of a curly apostrophe.
const char* const tooLarge = "That file is too large to be an export of snippets.";
const char* const damaged = "This Alfred snippet collection is damaged and can\xE2\x80\x99t be opened.";
const char* const encrypted =
    "This Alfred snippet collection is protected by a password: export it again without one.";

// Turns each outcome into text, so that one table can compare them. Other exception types are not
// caught and fail the test by themselves.
std::string refusal(const std::string& data) {
    try {
        TemplateImport::alfredCollection(data);
    } catch (const ExtensionError& error) {
        return error.what();
    }
    // Equal to none of the sentences above, so an archive that is wrongly accepted shows up as a
    // mismatch.
    return "(read)";
}

}  // namespace

TEST(AlfredCollection, TakesTheJSONEntriesAtAnyDepthInPathOrder) {
    auto files = TemplateImport::alfredCollection(zipMadeBy(
        "z.writestr('b.json', 'first b')\n"
        "z.writestr('Snippets/a.json', 'a')\n"
        "z.writestr('Snippets/deep/er/c.json', 'c')\n"
        "z.writestr('info.plist', 'not taken')\n"
        "z.writestr(zipfile.ZipInfo('x.json/'), '')\n"
        "z.writestr('x.json/readme.txt', 'not taken')\n"
        "z.writestr('x.json/d.json', 'd')\n"
        "z.writestr('UPPER.JSON', 'not taken')\n"
        "z.writestr('e.json.txt', 'not taken')\n"
        "z.writestr('f.jsonx', 'not taken')\n"
        "z.writestr('stored.json', 's', compress_type=zipfile.ZIP_STORED)\n"
        "z.writestr('b.json', 'second b')\n"));
    // The order is by bytes, so the capital "S" of Snippets comes before "b". Of two entries with
    // the same path the later one wins. The suffix must be exactly ".json" in lower case, and the
    // folder "x.json/" is no entry itself, though d.json inside it is taken.
    EXPECT_EQ(files, (std::vector<std::string>{"a", "c", "second b", "s", "d"}));
}

// One bad checksum costs one entry, not the archive; a broken compressed stream, tested below,
// refuses it whole. The entry is stored uncompressed so that its text can be found and altered in
// the finished bytes.
TEST(AlfredCollection, AnEntryThatCannotBeReadIsPassedOver) {
    // The stored entry's bytes no longer match its checksum.
    auto files = TemplateImport::alfredCollection(zipMadeBy(
        "z.writestr('bad.json', 'BROKEN-CONTENT', compress_type=zipfile.ZIP_STORED)\n"
        "z.writestr('good.json', 'kept')\n",
        "at = data.find(b'BROKEN-CONTENT')\n"
        "data[at] = ord('X')\n"));
    EXPECT_EQ(files, std::vector<std::string>{"kept"});
}

// Both limits are met exactly: 5,000,000 bytes in one entry and 1 + 9999 = 10,000 entries. The
// text files count towards the second limit though they are not taken.
TEST(AlfredCollection, ReadsUpToItsBounds) {
    auto files = TemplateImport::alfredCollection(zipMadeBy(
        "z.writestr('full.json', ' ' * 5000000)\n"
        "for i in range(9999): z.writestr('many/%d.txt' % i, '')\n"));
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(files[0].size(), 5'000'000u);
}

TEST(AlfredCollection, RefusesWholeArchivesItCannotReadSafely) {
    // A zip's directory lies at its end, so half of this archive has lost the part that lists the
    // entries.
    std::string sound = zipMadeBy("z.writestr('a.json', 'x' * 100000)\nz.writestr('b.json', 'y' * 100000)\n");
    // Each bound is passed alone: four entries of 4,500,000 bytes are each within the entry bound,
    // but their 18,000,000 bytes together are not. Rows that patch sizes or the password bit
    // change both the local header and the central directory, so the two agree and the refusal is
    // not for a mismatch.
    const std::vector<std::tuple<std::string, std::string, std::string>> cases = {
        {"empty", "", damaged},
        {"not an archive", "{\"alfredsnippet\":{}}", damaged},
        {"cut short", sound.substr(0, sound.size() / 2), damaged},
        // The first deflate block of a.json (after its 36-byte local header) of a reserved type.
        {"a broken compressed stream", zipMadeBy("z.writestr('a.json', 'x' * 1000)\n", "data[36] = 0xFF\n"), damaged},
        {"an entry that unpacks past its bound", zipMadeBy("z.writestr('bomb.json', ' ' * 5000001)\n"), tooLarge},
        {"entries that unpack past the whole bound",
         zipMadeBy("for i in range(4): z.writestr('%d.json' % i, ' ' * 4500000)\n"), tooLarge},
        // Ten bytes inside, but the headers give a size past an entry's bound: refused before
        // inflating.
        {"an entry whose header gives more than its bound",
         zipMadeBy("z.writestr('a.json', 'x' * 10)\n",
                   "import struct\n"
                   "struct.pack_into('<I', data, 22, 5000001)\n"
                   "struct.pack_into('<I', data, data.find(b'PK\\x01\\x02') + 24, 5000001)\n"),
         tooLarge},
        {"too many entries", zipMadeBy("for i in range(10001): z.writestr('%d.txt' % i, '')\n"), tooLarge},
        {"a password", zipMadeBy("z.writestr('secret.json', 'hidden', compress_type=zipfile.ZIP_STORED)\n",
                                 "data[6] |= 1\n"
                                 "data[data.find(b'PK\\x01\\x02') + 8] |= 1\n"),
         encrypted},
    };
    for (const auto& [name, data, sentence] : cases) EXPECT_EQ(refusal(data), sentence) << name;
    // One byte over the limit on the file itself. Zeros are no archive either, so getting this
    // sentence and not the damaged one shows that the size is checked first.
    EXPECT_EQ(refusal(std::string(TemplateImport::largestCollection + 1, '\0')), tooLarge);
}

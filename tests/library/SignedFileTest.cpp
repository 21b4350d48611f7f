/*
 * Checks that signed envelopes open only when their form, signature and key all fit, that a feed's
 * published date never moves back, and that keys and the library address are read strictly from
 * the configuration. The fixture makes two key pairs once; tests seal or assemble an envelope and
 * open it with the right key, the other key or none, and a refusal arrives as the kind of a thrown
 * problem. The date tests use preferences in memory, where accepts() both reads and updates one
 * record under "shelfPublished", so the order of their calls matters.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include <nlohmann/json.hpp>

#include "models/FeedKeys.h"
#include "Library/LibraryKeys.h"
#include "Library/SignedFile.h"
#include "Platform/MemoryPreferences.h"

namespace moxel {
namespace {

using test::FeedKey;
using test::TemporaryFolder;
using ProblemKind = SignedFile::Problem::Kind;

// The key pairs are shared by all tests of the suite, so a test must treat them as read-only.
// Tests that need altered data work on copies of an envelope or a document.
class SignedFileTest : public ::testing::Test {
protected:
    // The folder comes first because both keys are made inside it; for the same reason it is
    // deleted last.
    static void SetUpTestSuite() {
        folder = new TemporaryFolder();
        key = new FeedKey(FeedKey::make(folder->path(), "library"));
        other = new FeedKey(FeedKey::make(folder->path(), "other"));
    }
    static void TearDownTestSuite() {
        delete key;
        delete other;
        delete folder;
    }

    // Puts an envelope together without signing anything, so a test can pair an index with a
    // signature that does not belong to it or set another schema version.
    static std::string envelope(const std::string& index, const std::string& signature, int version = 2) {
        return nlohmann::json{{"schemaVersion", version}, {"key", "k1"}, {"index", index}, {"signature", signature}}
            .dump();
    }

    // Turns the exception from open() into a value that can be compared. If the envelope opens,
    // ADD_FAILURE already fails the test, so the noKey returned after it cannot hide the mistake
    // even where noKey is expected.
    static ProblemKind problem(const std::string& data, const std::optional<P256PublicKey>& with) {
        try {
            SignedFile::open(data, with);
        } catch (const SignedFile::Problem& problem) {
            return problem.kind();
        }
        ADD_FAILURE() << "opened: " << data;
        return ProblemKind::noKey;
    }

    // These are pointers so that the folder and keys are made in SetUpTestSuite and not while the
    // program's static objects are being set up.
    static inline TemporaryFolder* folder = nullptr;
    static inline FeedKey* key = nullptr;
    static inline FeedKey* other = nullptr;
};

// Rewrites standard Base64 in the URL alphabet: plus becomes minus, slash becomes underscore, and
// the equals signs stay only when padded is true.
std::string urlForm(const std::string& standard, bool padded) {
    std::string text;
    for (char c : standard) {
        if (c == '+') text.push_back('-');
        else if (c == '/') text.push_back('_');
        else if (c != '=' || padded) text.push_back(c);
    }
    return text;
}

TEST_F(SignedFileTest, SealedEnvelopeOpensToTheSameBytesAndHasItsFixedShape) {
    // The line break and the three-byte UTF-8 character at the end would expose any trimming or
    // re-encoding, since open() must return the same bytes.
    const std::string document = "{\"published\":\"2026-10-26T12:00:00Z\",\"models\":{}}\n\xE2\x80\xBA";
    std::string sealed = SignedFile::seal(document, "feed-2026", key->key);
    EXPECT_EQ(SignedFile::open(sealed, key->publicKey), document);

    nlohmann::json json = nlohmann::json::parse(sealed);
    EXPECT_EQ(json["schemaVersion"], 2);
    EXPECT_EQ(json["key"], "feed-2026");
    EXPECT_EQ(json["index"], SignedFile::base64(document));
    std::string signature = json["signature"];
    EXPECT_EQ(signature.find_first_of("+/="), std::string::npos) << signature;
    // 64 bytes are 512 bits, and at 6 bits a character that takes 86 characters.
    EXPECT_EQ(signature.size(), 86u);  // 64 bytes in base64url without padding
    // Members in sorted order, pretty-printed.
    EXPECT_LT(sealed.find("\"index\""), sealed.find("\"key\""));
    EXPECT_LT(sealed.find("\"key\""), sealed.find("\"schemaVersion\""));
    EXPECT_LT(sealed.find("\"schemaVersion\""), sealed.find("\"signature\""));
    EXPECT_NE(sealed.find('\n'), std::string::npos);
    // The public half derived from the private key is the command line's public key.
    EXPECT_EQ(key->key.publicKey(), key->publicKey);
}

// A signature may be raw or DER, and its text may use either alphabet, with or without padding and
// with white space around it. Two byte forms in five spellings make ten envelopes, which must all
// open to the same document.
TEST_F(SignedFileTest, EverySignatureFormOpens) {
    const std::string document = "{\"shelf\":\"models\"}";
    const std::string der = key->signDER(folder->path(), document);
    // signature() brings a DER signature into the raw form of 64 bytes, so the rest of the test
    // has both forms of one and the same signature.
    std::optional<std::string> raw = SignedFile::signature(SignedFile::base64(der));
    ASSERT_TRUE(raw);
    ASSERT_EQ(raw->size(), 64u);
    const std::string index = SignedFile::base64(document);

    for (const std::string& bytes : {*raw, der}) {
        std::string standard = SignedFile::base64(bytes);
        for (const std::string& text : {urlForm(standard, false), urlForm(standard, true), standard,
                                        " \n" + urlForm(standard, false) + "\r\n\t", "\n" + standard + " "}) {
            SCOPED_TRACE(text);
            EXPECT_EQ(SignedFile::open(envelope(index, text), key->publicKey), document);
        }
    }
}

// An envelope made by another signer: Node's crypto with a raw r ‖ s signature in base64url,
// the form the publishing tools write. Tampered copies are refused.
TEST_F(SignedFileTest, NodeSignedEnvelopesOpenAndTamperedOnesDoNot) {
    // The test needs an outside program, so a computer without it skips the test and does not
    // fail.
    if (std::system("node --version >/dev/null 2>&1") != 0) GTEST_SKIP() << "node is not installed";
    const std::filesystem::path script = folder->path() / "seal.js";
    // The script signs with the ieee-p1363 encoding, which gives the two numbers raw at 64 bytes;
    // Node's default would be DER. The document ends in a line break and a non-ASCII letter, so it
    // is compared as bytes.
    test::writeWhole(script, R"JS(
const crypto = require('crypto');
const fs = require('fs');
const folder = process.argv[2];
const { privateKey, publicKey } = crypto.generateKeyPairSync('ec', { namedCurve: 'P-256' });
const document = Buffer.from(JSON.stringify({ schemaVersion: 2, source: 'library', shelf: 'extensions',
  published: '2026-10-26T12:00:00Z', packages: [] }) + '\n\u00e9', 'utf8');
const signature = crypto.sign('sha256', document, { key: privateKey, dsaEncoding: 'ieee-p1363' });
fs.writeFileSync(folder + '/node.pub.pem', publicKey.export({ type: 'spki', format: 'pem' }));
fs.writeFileSync(folder + '/node.document', document);
fs.writeFileSync(folder + '/node.envelope', JSON.stringify({ schemaVersion: 2, key: 'node-2026',
  index: document.toString('base64'), signature: signature.toString('base64url') }));
)JS");
    // The files read below exist only if the script succeeded, so a failure stops the test here.
    ASSERT_EQ(std::system(("node '" + script.string() + "' '" + folder->path().string() + "'").c_str()), 0);
    const std::string envelopeBytes = test::readWhole(folder->path() / "node.envelope");
    const std::string document = test::readWhole(folder->path() / "node.document");
    std::optional<P256PublicKey> nodeKey = SignedToken::publicKey(test::readWhole(folder->path() / "node.pub.pem"));
    ASSERT_TRUE(nodeKey);
    const nlohmann::json json = nlohmann::json::parse(envelopeBytes);
    EXPECT_EQ(json["signature"].get<std::string>().size(), 86u);  // raw 64 bytes, base64url unpadded
    EXPECT_EQ(SignedFile::open(envelopeBytes, nodeKey), document);

    std::string changed = document;
    // One digit of the year changes, which keeps the length and leaves the JSON valid; the
    // signature is what must catch it.
    changed[changed.find("2026")] = '3';
    std::string flipped = json["signature"];
    // The choice between A and B makes sure the character really changes. One inside the text is
    // used because the last of the 86 characters also carries four spare bits, so changing that
    // one might not alter the signature's bytes.
    flipped[10] = flipped[10] == 'A' ? 'B' : 'A';
    // The three refusals each break one part: the document, the signature, and the key used to
    // open.
    EXPECT_EQ(problem(envelope(SignedFile::base64(changed), json["signature"]), nodeKey), ProblemKind::notSigned);
    EXPECT_EQ(problem(envelope(json["index"], flipped), nodeKey), ProblemKind::notSigned);
    EXPECT_EQ(problem(envelopeBytes, key->publicKey), ProblemKind::notSigned);
}

TEST_F(SignedFileTest, UntrustedEnvelopesAreNotSigned) {
    const std::string document = "{\"shelf\":\"models\"}";
    const std::string good = SignedFile::seal(document, "k1", key->key);
    const nlohmann::json sealed = nlohmann::json::parse(good);
    const std::string index = sealed["index"];
    const std::string signature = sealed["signature"];
    std::string changed = document;
    // Position 2 is the "s" of "shelf", so the document stays valid JSON and differs in one byte.
    changed[2] = 'S';
    std::string unpadded = SignedFile::base64("{\"a\":1}");  // "eyJhIjoxfQ==" without its padding
    unpadded.erase(unpadded.find('='));
    // Each copy of the sealed envelope gets one member wrong and keeps its true index and
    // signature, so the form of the envelope is checked as well as the signature.
    nlohmann::json withoutKey = sealed;
    withoutKey.erase("key");
    nlohmann::json numberKey = sealed;
    numberKey["key"] = 7;
    nlohmann::json textVersion = sealed;
    textVersion["schemaVersion"] = "2";

    struct Case {
        const char* name;
        std::string data;
    };
    // A lenient Base64 reader would skip a line break in the index; here the index must be strict.
    // In the signature, white space is accepted around the text but not inside it.
    const std::vector<Case> cases = {
        {"line break inside index", envelope(index.substr(0, 8) + "\n" + index.substr(8), signature)},
        {"index without padding", envelope(unpadded, signature)},
        {"one changed byte of the document", envelope(SignedFile::base64(changed), signature)},
        {"signed with another key", SignedFile::seal(document, "k1", other->key)},
        {"schema version 1", envelope(index, signature, 1)},
        {"schema version 3", envelope(index, signature, 3)},
        {"schema version as text", textVersion.dump()},
        {"no key member", withoutKey.dump()},
        {"key member of another type", numberKey.dump()},
        {"unreadable signature", envelope(index, "not a signature!")},
        {"signature with a blank inside", envelope(index, signature.substr(0, 10) + " " + signature.substr(10))},
        {"not JSON", "index: nothing"},
        {"a JSON array", "[1, 2]"},
        {"empty", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Malformed and wrongly signed data give the same kind, so a caller learns only that the
        // envelope is not signed.
        EXPECT_EQ(problem(c.data, key->publicKey), ProblemKind::notSigned);
    }
    // The unaltered envelope still opens, which shows that the rows above fail because of their
    // changes and not because of the material they start from.
    EXPECT_EQ(SignedFile::open(good, key->publicKey), document);
}

// The key is looked at before the data: without one, garbage and a properly sealed envelope give
// the same answer.
TEST_F(SignedFileTest, NoKeyComesFirstWhateverTheBytes) {
    EXPECT_EQ(problem("not JSON at all", std::nullopt), ProblemKind::noKey);
    EXPECT_EQ(problem(SignedFile::seal("{}", "k1", key->key), std::nullopt), ProblemKind::noKey);
}

// Text that cannot be read gives an empty optional and no exception, which lets open() report it
// as not signed.
TEST(SignedFileSignature, UnreadableTextsGiveNothing) {
    EXPECT_FALSE(SignedFile::signature(""));
    EXPECT_FALSE(SignedFile::signature("@@@@"));
    EXPECT_FALSE(SignedFile::signature("QUJD"));               // three bytes: neither raw nor DER
    EXPECT_FALSE(SignedFile::signature("A"));                  // cannot be padded into base64
    EXPECT_FALSE(SignedFile::signature(std::string(88, 'A')));  // 66 zero bytes: not DER
}

TEST(SignedFileBase64, StrictReading) {
    EXPECT_EQ(SignedFile::strictBase64("aGk="), "hi");
    // Empty input is valid and gives an empty string, which is different from the empty optional
    // of the refusals below.
    EXPECT_EQ(SignedFile::strictBase64(""), "");
    // The refusals are, in order, missing padding, a blank inside, a line break at the end, the
    // URL alphabet, and three padding signs.
    EXPECT_FALSE(SignedFile::strictBase64("aGk"));
    EXPECT_FALSE(SignedFile::strictBase64("aG k="));
    EXPECT_FALSE(SignedFile::strictBase64("aGk=\n"));
    EXPECT_FALSE(SignedFile::strictBase64("a-_="));
    EXPECT_FALSE(SignedFile::strictBase64("a==="));
    // Lengths from 0 to 4 go through each padding case: none, two signs and one.
    for (std::string bytes : {"", "a", "ab", "abc", "abcd", "\xff\x00\x10"}) {
        EXPECT_EQ(SignedFile::strictBase64(SignedFile::base64(bytes)), bytes);
    }
}

// The steps run in order against one record, and what each should give depends on the dates
// accepted before it. Moving or dropping a step changes the later results.
TEST(SignedFileRollback, AcceptsOnlyEqualOrLaterDatesPerFeed) {
    MemoryPreferences preferences;
    const std::string models = "feeds/library/models/index.json";
    const std::string extensions = "feeds/library/extensions/index.json";
    struct Step {
        std::string published;
        std::string feed;
        bool accepted;
    };
    // Dates are compared as moments. 14:00 at +02:00 is 12:00 UTC, equal to the record and so
    // accepted; 23:00 on 31 October at -02:00 is 01:00 UTC on 1 November, one hour after the
    // record then in place.
    const std::vector<Step> steps = {
        {"2026-10-26T12:00:00Z", models, true},           // first from the path
        {"2026-10-26T12:00:00Z", models, true},           // the same again
        {"2026-10-26T14:00:00+02:00", models, true},      // the same moment in another zone
        {"2026-10-25T12:00:00Z", models, false},          // earlier
        {"2026-10-26T11:59:59.999Z", models, false},      // earlier by a fraction
        {"2026-01-01", extensions, true},                 // another path is independent
        {"2026-11-01T00:00:00Z", models, true},           // later replaces the record
        {"2026-10-31T23:00:00-02:00", models, true},      // later once its zone is counted
        {"2026-09-30T00:00:00Z", extensions, true},
        {"2026-10-01T00:00:00Z", extensions, true},       // a date, not a text: October is after September
        {"2026-09-01", extensions, false},
        {"2026-9-01T00:00:00Z", extensions, false},       // not a date at all
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.published + " " + step.feed);
        EXPECT_EQ(SignedFile::accepts(step.published, step.feed, preferences), step.accepted);
    }
    // The record keeps the text as it was published, zone included, and does not convert it to
    // UTC. Refused dates leave no trace in it.
    PreferenceTable expected = {{models, PreferenceValue("2026-10-31T23:00:00-02:00")},
                                {extensions, PreferenceValue("2026-10-01T00:00:00Z")}};
    EXPECT_EQ(preferences.object("shelfPublished"), PreferenceValue(expected));
}

TEST(SignedFileRollback, MalformedDatesAreRefusedAndLeaveTheRecord) {
    // These fail for their form, such as a one-digit month or a time without a zone, or for their
    // value, such as 29 February in a common year or the hour 24. Digits must be ASCII, so
    // full-width ones are refused as well.
    for (const char* text : {"", "2026", "2026-10", "2026-9-01", "2026-13-01", "2026-02-29", "2026-04-31",
                             "2026-10-26T12:00:00", "2026-10-26T24:00:00Z", "2026-10-26T12:60Z",
                             "2026-10-26T12:00:00.Z", "2026-10-26T12:00:00Zx", " 2026-10-26", "２０２６-10-26",
                             "tomorrow", "2026-10-26T12:00:00+2:00"}) {
        SCOPED_TRACE(text);
        // Fresh preferences in each round matter: with no earlier record any readable date would
        // be accepted, so a refusal can come only from the text.
        MemoryPreferences preferences;
        EXPECT_FALSE(SignedFile::publishedMoment(text));
        EXPECT_FALSE(SignedFile::accepts(text, "a", preferences));
        EXPECT_FALSE(preferences.object("shelfPublished"));
    }
    // The accepted variants are a date alone, a time without seconds, lower-case letters, a blank
    // in place of the T, an offset without a colon, a leap second, and a moment before 1970.
    for (const char* text : {"2024-02-29", "2026-10-26T12:00Z", "2026-10-26t12:00:00z", "2026-10-26 12:00:00+0100",
                             "2016-12-31T23:59:60Z", "1969-07-20T20:17:40Z"}) {
        SCOPED_TRACE(text);
        EXPECT_TRUE(SignedFile::publishedMoment(text));
    }
    // Moments before 1970 must still sort below later ones, across the point where a count of
    // seconds changes sign.
    EXPECT_LT(*SignedFile::publishedMoment("1969-12-31T23:59:59Z"), *SignedFile::publishedMoment("1970-01-01"));
}

TEST(SignedFileRollback, BadRecordsAreReplaced) {
    MemoryPreferences preferences;
    // A recorded text that is no date (written by an older reader) counts as no record.
    preferences.set(PreferenceValue(PreferenceTable{{"a", PreferenceValue("z")}}), "shelfPublished");
    EXPECT_TRUE(SignedFile::accepts("2026-01-01", "a", preferences));
    EXPECT_EQ(preferences.object("shelfPublished"),
              PreferenceValue(PreferenceTable{{"a", PreferenceValue("2026-01-01")}}));

    // One entry that is not text spoils the whole table. The date for "a" is readable and later
    // than 2025, yet it no longer holds the new one back, and the entry for "b" is gone
    // afterwards.
    preferences.set(PreferenceValue(PreferenceTable{{"a", PreferenceValue("2026-01-01")}, {"b", PreferenceValue(int64_t{3})}}),
                    "shelfPublished");
    EXPECT_TRUE(SignedFile::accepts("2025-01-01", "a", preferences));
    EXPECT_EQ(preferences.object("shelfPublished"),
              PreferenceValue(PreferenceTable{{"a", PreferenceValue("2025-01-01")}}));

    // A record that is not a table at all is likewise replaced by a new table with just the feed
    // being accepted.
    preferences.set(PreferenceValue("not a table"), "shelfPublished");
    EXPECT_TRUE(SignedFile::accepts("2025-01-02", "b", preferences));
    EXPECT_EQ(preferences.object("shelfPublished"),
              PreferenceValue(PreferenceTable{{"b", PreferenceValue("2025-01-02")}}));
}

// Readers on several threads (the catalogue, the package and template updates, the model feed)
// share one record: whatever order they run in, the latest date accepted stays recorded and no
// path's entry is lost to another's write.
TEST(SignedFileRollback, ConcurrentReadersNeverLoseTheLatestDate) {
    MemoryPreferences preferences;
    constexpr int threads = 8;
    constexpr int rounds = 200;
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t) {
        // The thread number is captured by value because the loop goes on changing t, while the
        // preferences are captured by reference because sharing them is what is being tested.
        workers.emplace_back([&preferences, t] {
            // Eight threads share two feeds, four on each, so writers compete both for one entry
            // and for the table that holds the two.
            const std::string feed = "feeds/" + std::to_string(t % 2);
            for (int round = 0; round < rounds; ++round) {
                // The days run from 1 to 28, which are all valid in February 2026. Adding t starts
                // each thread on another day, and 200 rounds take each of them through day 28 at
                // least seven times, so the final record is known.
                int day = 1 + (round + t) % 28;
                char text[16];
                std::snprintf(text, sizeof text, "2026-02-%02d", day);
                // The result is ignored because it depends on how the threads interleave; only the
                // final record is certain.
                SignedFile::accepts(text, feed, preferences);
            }
        });
    }
    // All threads must have finished before the record is read, or a late write could still change
    // it.
    for (auto& worker : workers) worker.join();
    EXPECT_EQ(preferences.object("shelfPublished"),
              PreferenceValue(PreferenceTable{{"feeds/0", PreferenceValue("2026-02-28")},
                                              {"feeds/1", PreferenceValue("2026-02-28")}}));
}

// Library keys from the application's configuration.
TEST_F(SignedFileTest, ConfigurationKeysBySource) {
    std::string base64DER = SignedFile::base64(std::string(key->publicKey.derRepresentation().begin(),
                                                           key->publicKey.derRepresentation().end()));
    // A key in the configuration may be bare Base64 of its DER form, broken over lines and
    // indented, which the strict reading of an envelope's index would refuse.
    std::string broken = base64DER.substr(0, 20) + "\n  " + base64DER.substr(20, 30) + "\r\n" + base64DER.substr(50);

    AppConfiguration onlyLibrary;
    onlyLibrary.shelfLibraryPublicKey = broken;
    auto keys = onlyLibrary.shelfKeys();
    // A source without a key has no entry in the map, so callers must look a key up and not assume
    // that one is there.
    ASSERT_EQ(keys.size(), 1u);
    EXPECT_EQ(keys.at(ExtensionRegistry::Source::library), key->publicKey);

    // Keys in PEM form are read as well, and each must land under its own source.
    AppConfiguration both;
    both.shelfLibraryPublicKey = key->publicPEM;
    both.shelfCommunityPublicKey = other->publicPEM;
    keys = both.shelfKeys();
    ASSERT_EQ(keys.size(), 2u);
    EXPECT_EQ(keys.at(ExtensionRegistry::Source::community), other->publicKey);

    AppConfiguration unreadable;
    unreadable.shelfLibraryPublicKey = "not a key";
    // This is valid Base64 of plain text, so it passes the first decoding and fails only as a key.
    // Unreadable keys are left out without an exception.
    unreadable.shelfCommunityPublicKey = SignedFile::base64("91 bytes of nothing");
    EXPECT_TRUE(unreadable.shelfKeys().empty());

    AppConfiguration later = both;
    // The version takes part in the comparison, so two configurations with the same keys can still
    // differ.
    later.version = "1.0.5";
    EXPECT_NE(later, both);
}

TEST(AppConfigurationInfo, TextValuesOnly) {
    // A value that is not text counts as absent: the key given as 5 is not turned into a string,
    // and the version given as 2 falls back to the default "1".
    AppConfiguration fromNumbers = AppConfiguration::fromInfo(
        {{"AMShelfLibraryPublicKey", 5}, {"AMShelfCommunityPublicKey", "abc"}, {"CFBundleShortVersionString", 2}});
    EXPECT_EQ(fromNumbers.shelfLibraryPublicKey, std::nullopt);
    EXPECT_EQ(fromNumbers.shelfCommunityPublicKey, "abc");
    EXPECT_EQ(fromNumbers.version, "1");
    EXPECT_EQ(AppConfiguration::fromInfo({{"CFBundleShortVersionString", "1.0.5"}}).version, "1.0.5");
    // A top level that is no object gives the default configuration, just as a missing file does
    // at the end of this test.
    EXPECT_EQ(AppConfiguration::fromInfo(nlohmann::json::array()), AppConfiguration{});

    TemporaryFolder folder;
    test::writeWhole(folder.path() / "info.json", R"({"AMShelfLibraryPublicKey": "k", "CFBundleShortVersionString": "2.1"})");
    AppConfiguration read = AppConfiguration::readInfo(folder.path() / "info.json");
    EXPECT_EQ(read.shelfLibraryPublicKey, "k");
    EXPECT_EQ(read.version, "2.1");
    EXPECT_EQ(AppConfiguration::readInfo(folder.path() / "missing.json"), AppConfiguration{});
}

// A build's own library: only an https address replaces the shipped one.
TEST(AppConfigurationInfo, TheLibraryAddressIsHttpsOnly) {
    // The second value is the base expected, with std::nullopt for an address that is not taken. A
    // missing slash at the end is added. The scheme is compared with case, so capitals are
    // refused, and so are an address without a host and one with a query.
    const std::pair<const char*, std::optional<std::string>> cases[] = {
        {"https://mirror.example/library", "https://mirror.example/library/"},
        {"https://127.0.0.1:8443/", "https://127.0.0.1:8443/"},
        {"http://mirror.example/", std::nullopt},
        {"HTTPS://mirror.example/", std::nullopt},
        {"https://", std::nullopt},
        {"https://mirror.example/?next=1", std::nullopt},
        {"ftp://mirror.example/", std::nullopt},
    };
    for (const auto& [address, base] : cases) {
        AppConfiguration configuration = AppConfiguration::fromInfo({{"AMLibraryAddress", address}, {"AMLibraryAuthority", "PEM"}});
        EXPECT_EQ(configuration.libraryBase(), base) << address;
        // The authority is kept whatever becomes of the address, so having one does not mean that
        // the address was accepted.
        EXPECT_EQ(configuration.libraryAuthority, "PEM");
    }
    // A number for the address and no address at all both mean that the shipped library stays in
    // use.
    EXPECT_EQ(AppConfiguration::fromInfo({{"AMLibraryAddress", 7}}).libraryBase(), std::nullopt);
    EXPECT_EQ(AppConfiguration{}.libraryBase(), std::nullopt);
}

}  // namespace
}  // namespace moxel

/*
 * Checks how a list of models is read, validated, encoded again and opened from a signed envelope.
 * The helpers build one small valid document, and most tests spoil a fresh copy of it in one
 * place, turn it into text and compare the exact wording of the refusal. Three entries into
 * ModelList are exercised: decode for a published list, decodeLibraryFile for the stricter
 * hand-kept form, and open, which looks at the signature before the same rules apply. The messages
 * are compared in full, so a change of wording in ModelList has to be made here too.
 */
#include <gtest/gtest.h>

#include <functional>
#include <nlohmann/json.hpp>

#include "FeedKeys.h"
#include "Library/ModelList.h"

namespace moxel {
namespace {

using nlohmann::json;

// A distinct lower-case digest for each number.
std::string buildDigest(int n) {
    // The number is written in hexadecimal twice, ending at index 63 and at index 8. The second
    // copy lies within the first 40 characters, so revisions cut from two digests differ as well.
    // For 500, which is 1f4, indexes 6 to 8 and 61 to 63 hold 1f4. An int has at most eight
    // hexadecimal digits, so the second copy never reaches index 0. Zero skips both loops and
    // still gives a digest of its own.
    std::string text(64, '0');
    static const char* hex = "0123456789abcdef";
    for (int i = 63, m = n; m > 0; --i, m /= 16) text[static_cast<size_t>(i)] = hex[m % 16];
    for (int i = 8, m = n; m > 0; --i, m /= 16) text[static_cast<size_t>(i)] = hex[m % 16];  // within the revision
    text[0] = 'e';
    return text;
}

// The members agree with one another: revision is cut from the same digest as sha256, which the
// validation demands. A case that changes one of the two must change the other, unless the
// mismatch is what it tests.
json buildJSON(int n, std::string minApp = "1.0") {
    std::string d = buildDigest(n);
    return {{"revision", d.substr(0, 40)}, {"file", "model-" + std::to_string(n) + ".gguf"},
            {"bytes", 1000 + n},           {"sha256", d},
            {"source", "gateway"},         {"minApp", minApp}};
}

// A part has the members of a build without minApp; the library file form refuses a part that
// carries it.
json partJSON(int n) {
    json part = buildJSON(n);
    part.erase("minApp");
    return part;
}

// Numbers in use are 1 for the first quenta build, 3 for the second, 4 for its draft part and 2
// for tork. Cases that add digests pick other numbers unless they want a clash. The tork entry
// leaves out withdrawn, so the valid list also shows that this member is optional.
json validList() {
    json draft = buildJSON(2);
    json withDraft = buildJSON(3);
    withDraft["parts"] = {{"draft", partJSON(4)}};
    return {{"schemaVersion", 1},
            {"source", "library"},
            {"shelf", "models"},
            {"published", "2026-10-26T12:00:00Z"},
            {"models", {{"quenta-1b-q4", {{"builds", {buildJSON(1), withDraft}}, {"withdrawn", json::array()}}},
                        {"tork", {{"builds", {draft}}}}}}};
}

// Gives the text of the refusal, or nothing when the list is accepted. Only ModelListError is
// caught; another kind of exception escapes and fails the test instead of passing for a refusal.
std::optional<std::string> refusal(const std::string& payload) {
    try {
        ModelList::decode(payload);
        return std::nullopt;
    } catch (const ModelListError& error) {
        return error.text();
    }
}

// One row of a table test: change edits a fresh document in place, and message is the whole text
// expected afterwards.
struct Case {
    const char* name;
    std::function<void(json&)> change;
    std::optional<std::string> message;  // nothing: accepted
};

// Returns a reference into the document, so that assignments in a case alter the list itself. The
// non-const operator[] would create a missing member, so a misspelt key adds something new rather
// than failing.
json& model(json& list) { return list["models"]["quenta-1b-q4"]; }
json& firstBuild(json& list) { return model(list)["builds"][0]; }

TEST(ModelListValidation, RuleByRule) {
    const std::string q = "quenta-1b-q4";
    // Two forms of message appear below. A broken rule is reported as "quenta-1b-q4 build 1: ...",
    // while a member that is missing or of the wrong type is reported by its path, with builds
    // written as #1, #2. Both count from one, so an edit to builds[1] is expected as build 2 or
    // #2. Limits are mostly tested in pairs, the last accepted value and the first refused one.
    const std::vector<Case> cases = {
        {"valid", [](json&) {}, std::nullopt},
        {"schema 2", [](json& l) { l["schemaVersion"] = 2; },
         "This version of Amber Moxel cannot read this list of models."},
        {"community source", [](json& l) { l["source"] = "community"; },
         "The library sent the list of another shelf."},
        {"other shelf", [](json& l) { l["shelf"] = "extensions"; }, "The library sent the list of another shelf."},
        {"unknown source text", [](json& l) { l["source"] = "elsewhere"; },
         "The list of models does not read as a list of models: source is not of the kind it should be."},
        {"impossible date of the right form", [](json& l) { l["published"] = "2026-13-01T99:00:00Z"; }, std::nullopt},
        {"blank instead of T", [](json& l) { l["published"] = "2026-10-26 12:00:00Z"; },
         "published is not a time such as 2026-10-26T12:00:00Z."},
        {"offset instead of Z", [](json& l) { l["published"] = "2026-10-26T12:00:00+00:00"; },
         "published is not a time such as 2026-10-26T12:00:00Z."},
        {"no models", [](json& l) { l["models"] = json::object(); }, std::nullopt},
        {"33 models",
         [](json& l) {
             // The two standard models are dropped first, so the count is exactly 33, one above
             // the limit.
             l["models"] = json::object();
             for (int i = 0; i < 33; ++i) l["models"]["m" + std::to_string(i)] = {{"builds", {buildJSON(i)}}};
         },
         "The list names 33 models; it may name 32."},
        {"id of 1 and 61 characters",
         [](json& l) {
             // Both ends of the permitted length are accepted in one list; the next case adds one
             // character and is refused.
             l["models"]["a"] = {{"builds", {buildJSON(7)}}};
             l["models"][std::string(61, 'b')] = {{"builds", {buildJSON(8)}}};
         },
         std::nullopt},
        {"id of 62 characters", [](json& l) { l["models"][std::string(62, 'b')] = {{"builds", {buildJSON(8)}}}; },
         std::string(62, 'b') + ": not the id of a model."},
        {"id with a leading full stop", [](json& l) { l["models"][".a"] = {{"builds", {buildJSON(8)}}}; },
         ".a: not the id of a model."},
        {"id with a leading hyphen", [](json& l) { l["models"]["-a"] = {{"builds", {buildJSON(8)}}}; },
         "-a: not the id of a model."},
        {"id with a capital", [](json& l) { l["models"]["Quenta"] = {{"builds", {buildJSON(8)}}}; },
         "Quenta: not the id of a model."},
        {"no builds", [](json& l) { model(l)["builds"] = json::array(); },
         q + ": it has 0 builds; it needs between 1 and 32."},
        {"33 builds",
         [](json& l) {
             // Emptied first so that the loop alone sets the count. The digests differ, which
             // leaves the number of builds as the only fault.
             model(l)["builds"] = json::array();
             for (int i = 0; i < 33; ++i) model(l)["builds"].push_back(buildJSON(100 + i));
         },
         q + ": it has 33 builds; it needs between 1 and 32."},
        {"65 withdrawn",
         [](json& l) {
             // Numbers 500 to 564 match no build or part of the fixture, so the count of 65 is the
             // only thing wrong.
             for (int i = 0; i < 65; ++i) model(l)["withdrawn"].push_back(buildDigest(500 + i));
         },
         q + ": withdrawn holds up to 64 different SHA-256 hashes, in lower case."},
        {"64 withdrawn",
         [](json& l) {
             // The last accepted count. None of these digests belongs to a quenta build or its
             // part, so the rule against withdrawing every build does not come into play.
             for (int i = 0; i < 64; ++i) model(l)["withdrawn"].push_back(buildDigest(500 + i));
         },
         std::nullopt},
        {"a withdrawn digest twice", [](json& l) { model(l)["withdrawn"] = {buildDigest(9), buildDigest(9)}; },
         q + ": withdrawn holds up to 64 different SHA-256 hashes, in lower case."},
        {"a withdrawn digest in capitals", [](json& l) { model(l)["withdrawn"] = {std::string(64, 'A')}; },
         q + ": withdrawn holds up to 64 different SHA-256 hashes, in lower case."},
        {"withdrawn digest no build uses", [](json& l) { model(l)["withdrawn"] = {buildDigest(999)}; }, std::nullopt},
        {"two full stops in the file name", [](json& l) { firstBuild(l)["file"] = "a..b.gguf"; },
         q + " build 1: file is not a plain .gguf file name."},
        {"upper-case extension", [](json& l) { firstBuild(l)["file"] = "a.GGUF"; },
         q + " build 1: file is not a plain .gguf file name."},
        {"digest in capitals",
         [](json& l) {
             // The revision is changed along with the digest and remains its first 40 characters,
             // which leaves the capitals as the only fault.
             std::string upper = std::string(64, 'E');
             firstBuild(l)["sha256"] = upper;
             firstBuild(l)["revision"] = upper.substr(0, 40);
         },
         q + " build 1: sha256 is not 64 hexadecimal digits, in lower case."},
        {"revision of 41 characters", [](json& l) { firstBuild(l)["revision"] = buildDigest(1).substr(0, 41); },
         q + " build 1: revision is the first 40 characters of sha256, as the gateway's files have it."},
        {"revision of another digest", [](json& l) { firstBuild(l)["revision"] = buildDigest(5).substr(0, 40); },
         q + " build 1: revision is the first 40 characters of sha256, as the gateway's files have it."},
        {"size 0", [](json& l) { firstBuild(l)["bytes"] = 0; }, q + " build 1: bytes is not a size a model can have."},
        {"size 40,000,000,001", [](json& l) { firstBuild(l)["bytes"] = 40'000'000'001; },
         q + " build 1: bytes is not a size a model can have."},
        {"sizes 1 and 40,000,000,000",
         [](json& l) {
             // The smallest and the largest size, one in each build. The larger does not fit in 32
             // bits, so the size has to be read into a wider type.
             firstBuild(l)["bytes"] = 1;
             model(l)["builds"][1]["bytes"] = 40'000'000'000;
         },
         std::nullopt},
        {"hub source", [](json& l) { firstBuild(l)["source"] = "huggingFace"; },
         q + " build 1: the gateway is the only source a list may name."},
        {"minApp 1.0.5", [](json& l) { firstBuild(l)["minApp"] = "1.0.5"; }, std::nullopt},
        {"minApp 1", [](json& l) { firstBuild(l)["minApp"] = "1"; },
         q + " build 1: minApp is not a version such as 1.0.5."},
        {"minApp 1.0.5.1", [](json& l) { firstBuild(l)["minApp"] = "1.0.5.1"; },
         q + " build 1: minApp is not a version such as 1.0.5."},
        {"minApp 10000.0", [](json& l) { firstBuild(l)["minApp"] = "10000.0"; },
         q + " build 1: minApp is not a version such as 1.0.5."},
        {"minApp v1.0", [](json& l) { firstBuild(l)["minApp"] = "v1.0"; },
         q + " build 1: minApp is not a version such as 1.0.5."},
        {"five parts",
         [](json& l) {
             // The first build has no parts member; operator[] turns the missing value into an
             // object on the first pass. The loop adds p0 to p4, one more than allowed.
             for (int i = 0; i < 5; ++i) firstBuild(l)["parts"]["p" + std::to_string(i)] = partJSON(40 + i);
         },
         q + " build 1: it names 5 parts; it may name 4."},
        {"part id with a capital", [](json& l) { firstBuild(l)["parts"]["Draft"] = partJSON(40); },
         q + " build 1: Draft is not the id of a part."},
        {"part with a bad digest",
         [](json& l) {
             json part = partJSON(40);
             // The revision no longer matches this digest either, yet the expected message is
             // about sha256: the form of the digest is checked before the revision is compared
             // with it.
             part["sha256"] = "abc";
             firstBuild(l)["parts"]["draft"] = part;
         },
         q + " build 1, part draft: sha256 is not 64 hexadecimal digits, in lower case."},
        {"part from the hub",
         [](json& l) {
             // Parts obey the same source rule as builds, and the message adds the id of the part
             // to its prefix.
             json part = partJSON(40);
             part["source"] = "hub";
             firstBuild(l)["parts"]["draft"] = part;
         },
         q + " build 1, part draft: the gateway is the only source a list may name."},
        {"two builds with the same files",
         [](json& l) {
             json copy = model(l)["builds"][1];
             // A new file name does not make a different build; the digests of the build and its
             // part are unchanged. The copy is appended, so it is reported as build 3.
             copy["file"] = "renamed.gguf";
             model(l)["builds"].push_back(copy);
         },
         q + " build 3: the same files as another build of " + q + "."},
        {"same digest but other parts",
         [](json& l) {
             json copy = model(l)["builds"][1];
             // Without the draft part the copy counts as different, although its own digest equals
             // that of build 2.
             copy["parts"] = json::object();
             model(l)["builds"].push_back(copy);
         },
         std::nullopt},
        {"the same build under two models", [](json& l) { l["models"]["other"] = {{"builds", {buildJSON(1)}}}; },
         std::nullopt},
        {"only build withdrawn through its part",
         [](json& l) {
             json build = buildJSON(60);
             // Only the digest of the part, 61, is withdrawn, not that of the build, 60. That is
             // enough to withdraw the build, and as solo has no other, the list is refused.
             build["parts"] = {{"draft", partJSON(61)}};
             l["models"]["solo"] = {{"builds", {build}}, {"withdrawn", {buildDigest(61)}}};
         },
         "solo: every build is withdrawn, and the app would have none to work toward."},
        {"second build without minApp", [](json& l) { model(l)["builds"][1].erase("minApp"); },
         "The list of models does not read as a list of models: models \u203A " + q +
             " \u203A builds \u203A #2 \u203A minApp is missing."},
        {"size as text", [](json& l) { firstBuild(l)["bytes"] = "1000"; },
         "The list of models does not read as a list of models: models \u203A " + q +
             " \u203A builds \u203A #1 \u203A bytes is not of the kind it should be."},
        {"no published", [](json& l) { l.erase("published"); },
         "The list of models does not read as a list of models: published is missing."},
        {"null withdrawn reads as empty", [](json& l) { model(l)["withdrawn"] = nullptr; }, std::nullopt},
        {"unknown members ignored", [](json& l) { firstBuild(l)["note"] = "x"; }, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Built anew for each row, so that no change carries over to the next; the trace names the
        // row when the comparison fails.
        json list = validList();
        c.change(list);
        EXPECT_EQ(refusal(list.dump()), c.message);
    }
}

TEST(ModelListValidation, FirstFaultInIdOrderIsReported) {
    json list = validList();
    // Both added models are faulty, zz for having no builds and aa for its minApp. The one with
    // the earlier id is reported, although it was added later.
    list["models"]["zz"] = {{"builds", json::array()}};
    list["models"]["aa"] = {{"builds", {buildJSON(70, "1")}}};
    EXPECT_EQ(refusal(list.dump()), "aa build 1: minApp is not a version such as 1.0.5.");
}

TEST(ModelListDecoding, SizeLimitAndNonJSON) {
    std::string payload = validList().dump();
    // JSON allows blanks after the document, so padding reaches the limit without altering the
    // content. The subtraction is unsigned and relies on the fixture being shorter than the limit.
    std::string exact = payload + std::string(ModelList::payloadLimit - payload.size(), ' ');
    ASSERT_EQ(exact.size(), 200'000u);
    EXPECT_EQ(refusal(exact), std::nullopt);
    EXPECT_EQ(refusal(exact + " "), "The list of models is larger than allowed.");
    // Refused for its size before any parsing.
    EXPECT_EQ(refusal(std::string(200'001, '{')), "The list of models is larger than allowed.");
    // The fault lies at the root, where the path is empty; that is why two blanks follow the
    // colon. Text that is not JSON and JSON that is not an object give the same message.
    EXPECT_EQ(refusal("not json"),
              "The list of models does not read as a list of models:  is not of the kind it should be.");
    EXPECT_EQ(refusal("[]"), "The list of models does not read as a list of models:  is not of the kind it should be.");
}

TEST(ModelListDecoding, DecodesEveryField) {
    ModelList list = ModelList::decode(validList().dump());
    EXPECT_EQ(list.published, "2026-10-26T12:00:00Z");
    ASSERT_EQ(list.models.size(), 2u);
    const ModelList::Model& quenta = list.models.at("quenta-1b-q4");
    ASSERT_EQ(quenta.builds.size(), 2u);
    // The size is 1000 plus the build number, so build 1 has 1001. The empty braces stand for no
    // parts.
    EXPECT_EQ(quenta.builds[0], ModelList::Build(buildDigest(1).substr(0, 40), "model-1.gguf", 1001, buildDigest(1), "gateway", {},
                                                 "1.0"));
    ASSERT_EQ(quenta.builds[1].parts.count("draft"), 1u);
    EXPECT_EQ(quenta.builds[1].parts.at("draft").sha256, buildDigest(4));
    // The second build counts as withdrawn through its part's digest, 4, or its own, 3. Digest 1
    // belongs to the other build and has no effect on it.
    EXPECT_TRUE(quenta.builds[1].isWithdrawn({buildDigest(4)}));
    EXPECT_TRUE(quenta.builds[1].isWithdrawn({buildDigest(3)}));
    EXPECT_FALSE(quenta.builds[1].isWithdrawn({buildDigest(1)}));
    // The encoded form writes every field and reads back the same.
    json encoded = ModelList::json(list);
    // The input gave tork neither withdrawn nor parts, yet both are written, as an empty array and
    // an empty object.
    EXPECT_TRUE(encoded["models"]["tork"]["withdrawn"].is_array());
    EXPECT_TRUE(encoded["models"]["tork"]["builds"][0]["parts"].is_object());
    EXPECT_EQ(ModelList::decode(encoded.dump()), list);
    EXPECT_EQ(ModelList::build(ModelList::json(quenta.builds[1])), quenta.builds[1]);
}

// The counterpart of refusal for the hand-kept form, which also refuses unknown fields that decode
// ignores.
std::optional<std::string> libraryRefusal(const std::string& file) {
    try {
        ModelList::decodeLibraryFile(file);
        return std::nullopt;
    } catch (const ModelListError& error) {
        return error.text();
    }
}

TEST(ModelListLibraryFile, UnknownFieldsAreRefused) {
    // Only these two members are given; decodeLibraryFile fills in published, source and shelf
    // itself, as the next checks show.
    json file = {{"schemaVersion", 1}, {"models", validList()["models"]}};
    ModelList read = ModelList::decodeLibraryFile(file.dump());
    EXPECT_EQ(read.published, "2026-01-01T00:00:00Z");
    EXPECT_EQ(read.source, ExtensionRegistry::Source::library);
    EXPECT_EQ(read.shelf, "models");
    EXPECT_EQ(read.models.size(), 2u);

    const std::string holds =
        "The list of models holds schemaVersion and models, and nothing else (the publish workflow adds the rest).";
    const std::vector<Case> cases = {
        {"published given", [](json& f) { f["published"] = "2026-10-26T12:00:00Z"; }, holds},
        {"models missing", [](json& f) { f.erase("models"); }, holds},
        {"extra build member",
         [](json& f) { f["models"]["quenta-1b-q4"]["builds"][0]["sha"] = "x"; },
         "quenta-1b-q4 build 1: sha is not a field of a build."},
        {"first unknown in text order",
         [](json& f) {
             // Added with zeta first, but alpha is the one reported: the order of the text
             // decides, not the order of insertion.
             f["models"]["quenta-1b-q4"]["builds"][1]["zeta"] = 1;
             f["models"]["quenta-1b-q4"]["builds"][1]["alpha"] = 1;
         },
         "quenta-1b-q4 build 2: alpha is not a field of a build."},
        {"model as an array", [](json& f) { f["models"]["tork"] = json::array(); },
         "tork: a model holds builds and withdrawn, and nothing else."},
        {"extra model member", [](json& f) { f["models"]["tork"]["notes"] = "x"; },
         "tork: a model holds builds and withdrawn, and nothing else."},
        {"extra part member",
         [](json& f) { f["models"]["quenta-1b-q4"]["builds"][1]["parts"]["draft"]["minApp"] = "1.0"; },
         "quenta-1b-q4 build 2, part draft: minApp is not a field of a part."},
        {"rules still apply", [](json& f) { f["models"]["tork"]["builds"][0]["bytes"] = 0; },
         "tork build 1: bytes is not a size a model can have."},
        {"empty model object reaches the decoder", [](json& f) { f["models"]["tork"] = json::object(); },
         "The list of models does not read as a list of models: models \u203A tork \u203A builds is missing."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        json changed = file;
        c.change(changed);
        EXPECT_EQ(libraryRefusal(changed.dump()), c.message);
    }
    // Valid JSON of another type and text that is no JSON share one message here, and it differs
    // from the one decode gives.
    EXPECT_EQ(libraryRefusal("[1]"), "The list of models is not a JSON object.");
    EXPECT_EQ(libraryRefusal("nothing"), "The list of models is not a JSON object.");
}

TEST(ModelListOpening, SignedListsOnlyWithTheLibraryKey) {
    test::TemporaryFolder folder;
    test::FeedKey key = test::FeedKey::make(folder.path(), "library");
    test::FeedKey other = test::FeedKey::make(folder.path(), "other");
    std::string payload = validList().dump();
    std::string envelope = SignedFile::seal(payload, "models", key.key);

    EXPECT_EQ(ModelList::open(envelope, key.publicKey), ModelList::decode(payload));
    // Gives "opened" on success, so an envelope accepted by mistake shows up as a readable
    // mismatch.
    auto refusedWith = [&](const std::string& data, const std::optional<P256PublicKey>& with) {
        try {
            ModelList::open(data, with);
            return std::string("opened");
        } catch (const ModelListError& error) {
            return error.text();
        }
    };
    EXPECT_EQ(refusedWith(envelope, std::nullopt), "This version of Amber Moxel has no key for the library.");
    // A seal made with another key and a bare payload without an envelope are refused in the same
    // words; only a missing key has a message of its own.
    EXPECT_EQ(refusedWith(envelope, other.publicKey), "The list of models is not signed by Amber Moxel's key.");
    EXPECT_EQ(refusedWith(payload, key.publicKey), "The list of models is not signed by Amber Moxel's key.");
    // A signed payload is still validated.
    json bad = validList();
    // Sealed with the right key, so the refusal comes from the schema rule and not from the
    // signature.
    bad["schemaVersion"] = 2;
    EXPECT_EQ(refusedWith(SignedFile::seal(bad.dump(), "models", key.key), key.publicKey),
              "This version of Amber Moxel cannot read this list of models.");
}

}  // namespace
}  // namespace moxel

// The settings the services keep themselves, read and written through the tables (the app's and
// the core's): a settings file as the program has always written it reads back the same, good
// values and bad ones alike, and what is written keeps the file's form. What only the
// administrator sets reads only as forced.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>

#include <nlohmann/json.hpp>

#include "Platform/FilePreferences.h"
#include "Platform/MemoryPreferences.h"
#include "Settings/AppSettings.h"
#include "Settings/CoreSettings.h"

using namespace moxel;

namespace {

// The quotes tell a stored text from no text at all: an entry holding the empty text comes out as
// two quote marks, while a refused or absent one comes out as the bare word none. Nothing inside
// is escaped, so an expected value is the text as it stands between quotes. The accessor's return
// type picks which of these overloads runs, so the expected column also pins the type each
// accessor gives.
std::string quoted(const std::optional<std::string>& value) { return value ? "\"" + *value + "\"" : "none"; }
// A list that is stored but empty comes out as [] and a refused or absent one as none. The rows
// for cloudApps and screenReadApps rely on that difference.
std::string quoted(const std::optional<std::vector<std::string>>& value) {
    return value ? describe(PreferenceValue(*value)) : "none";
}
// Keys come out in name order, not in the file's order: fillRecents stored as Name then Age is
// expected as {"Age": 3, "Name": "Ada"}. Write a new row's expected text in that order.
std::string quoted(const std::optional<PreferenceTable>& value) { return value ? describe(PreferenceValue(*value)) : "none"; }
// The word date in front keeps a date apart from a real of the same size, which prints as a bare
// number.
std::string quoted(const std::optional<PreferenceDate>& value) {
    if (!value) return "none";
    // Counts whole seconds from the clock's own epoch, while the file counts from another moment:
    // the entry {"date": 0} is expected as 978307200 and {"date": -60} as 978307140. The cast cuts
    // off any fraction of a second, so a difference smaller than that would not show in these
    // rows.
    return "date " + std::to_string(std::chrono::duration_cast<std::chrono::seconds>(value->time_since_epoch()).count());
}
// Items keep their kinds in the text, so a number and a text of the same digits stay apart: the
// list of the real 40.5 and the text 50 is expected as [40.5, "50"]. That shows the accessor hands
// the items over without converting or dropping them.
std::string quoted(const std::optional<PreferenceList>& value) { return value ? describe(PreferenceValue(*value)) : "none"; }
std::string quoted(const std::optional<PreferenceBytes>& value) {
    // The bytes are put out as characters, so a row can show the JSON they hold instead of the
    // file's base64 form. The word in front keeps them apart from a text, and would keep an empty
    // run of bytes apart from none.
    return value ? "bytes " + std::string(value->begin(), value->end()) : "none";
}
// For an accessor that hands over the value as stored. Its kind shows in the text: for
// templateCountsAllowed a Boolean comes out as false and the text No comes out in quotes.
std::string quoted(const std::optional<PreferenceValue>& value) { return value ? describe(*value) : "none"; }
// This overload also takes any pointer: a const char* given to quoted would turn into a Boolean by
// a built-in conversion, ahead of the conversion to an optional text, and print as true. An
// accessor's text must therefore arrive as an optional std::string.
std::string quoted(bool value) { return value ? "true" : "false"; }
// Goes through describe, not std::to_string, so that a whole real keeps its .0 (an integer 7 read
// as a real is expected as 7.0) and a fraction such as 1700000000.25 shows without padding zeros.
std::string quoted(double value) { return describe(PreferenceValue(value)); }

// The store a settings file gives: one entry, in the file's tagged form.
std::shared_ptr<MemoryPreferences> fileWith(const std::string& key, const std::string& entry) {
    // The empty entry stands for a file without the key, so the accessor's fall-back is what gets
    // read. It must be caught here, since joining it below would give {"key": }, which is no JSON.
    if (entry.empty()) return std::make_shared<MemoryPreferences>();
    // Joins the key and the entry as they are: model and {"text": "llama3"} give {"model":
    // {"text": "llama3"}}. Nothing is escaped, so a key with a quote or a backslash in it would
    // break the JSON, and the entry must already be valid JSON in the tagged form.
    auto contents = FilePreferences::decode("{\"" + key + "\": " + entry + "}");
    // Guards the rows that expect none: if a mistyped entry were merely left out of the decoded
    // values, the store would be empty and such a row would pass for the wrong reason. It is an
    // EXPECT because an ASSERT cannot be used in a function that returns a value, so the row still
    // goes on to its read after a failure here.
    EXPECT_EQ(contents.state, FilePreferences::Contents::State::complete) << key << ": " << entry;
    // A new store for each call, so no row sees another row's entry or forced keys.
    return std::make_shared<MemoryPreferences>(contents.values);
}

// One row of the reading tests: the key and the entry make a store, read runs one accessor on it,
// and the result is compared as text. Turning every result into text is what lets accessors of
// different types share one table. Rows are filled by position, so a change in the order of the
// fields changes what every row means.
struct OldFile {
    const char* key;       // as users' files hold it
    const char* entry;     // the entry as the file holds it; "" for none
    // Takes the store as const, so a read that tried to write, for instance to repair a bad entry,
    // would not compile here.
    std::function<std::string(const Preferences&)> read;
    const char* expected;  // what the service read from it before the table held the key
};

// The key stands in the row and the accessor is named apart from it, so a row ties the two
// together, also where their names differ (model and ollamaModel, menuBarIcon and
// statusIconClick). An accessor that read some other key would find nothing and give its
// fall-back, so a new key needs at least one row whose expected value differs from that fall-back.
#define READ(name) [](const Preferences& s) { return quoted(AppSettings::name(s)); }
#define READ_MEMBER(name, member) [](const Preferences& s) { return quoted(AppSettings::name(s, member)); }

// What each service read from an entry with the store's own typed reads: texts lenient (a number
// or a Boolean as its text), lists of texts only, tables, lists, bytes and dates only, strict and
// lenient Booleans, lenient reals. A stored value the reading refused gives the service's
// fall-back. A list, table or bytes is read as stored: its owner reads the items with its rules.
TEST(StoredSettings, TodaysFilesReadBackTheSame) {
    // The rows of one key belong together: a good value, then kinds the read must convert or
    // refuse. A strict Boolean ignores anything but a Boolean, so modelUpdatesAutomatic with the
    // integer 0 gives its fall-back, true, while the lenient reduceTransparency takes the integer
    // -1 as true. A lenient real reads the leading number of a text, so 12abc gives 12.0 and soon
    // gives 0.0. A list of texts with one item of another kind is refused whole: Name and the
    // integer 1 give none, not a list of Name alone.
    const std::vector<OldFile> cases = {
        {"inferenceSource", R"({"text": "ollama"})", READ(inferenceSource), "\"ollama\""},
        {"inferenceSource", R"({"integer": 3})", READ(inferenceSource), "\"3\""},
        {"inferenceSource", R"({"bool": true})", READ(inferenceSource), "\"1\""},
        {"inferenceSource", R"({"list": [{"text": "ollama"}]})", READ(inferenceSource), "none"},
        {"inferenceSource", "", READ(inferenceSource), "none"},
        {"builtInModel", R"({"text": "writer-small"})", READ(builtInModel), "\"writer-small\""},
        {"builtInModel", R"({"real": 2.5})", READ(builtInModel), "\"2.5\""},
        {"builtInModel", R"({"table": {}})", READ(builtInModel), "none"},
        {"toolModel", R"({"text": "tool-1"})", READ(toolModel), "\"tool-1\""},
        {"toolModel", R"({"data": "AAE="})", READ(toolModel), "none"},
        {"modelDownloading", R"({"text": "writer-small"})", READ(modelDownloading), "\"writer-small\""},
        {"modelDownloading", R"({"date": 0})", READ(modelDownloading), "none"},
        {"model", R"({"text": "llama3"})", READ(ollamaModel), "\"llama3\""},
        {"model", R"({"text": ""})", READ(ollamaModel), "\"\""},
        {"ollamaAddress", R"({"text": "http://127.0.0.1:11434"})", READ(ollamaAddress), "\"http://127.0.0.1:11434\""},
        {"ollamaAddress", R"({"integer": 11434})", READ(ollamaAddress), "\"11434\""},
        {"cloudProvider", R"({"text": "anthropic"})", READ(cloudProvider), "\"anthropic\""},
        {"cloudProvider", R"({"list": []})", READ(cloudProvider), "none"},
        {"appIcon", R"({"text": "membership-gold"})", READ(appIcon), "\"membership-gold\""},
        {"appIcon", R"({"bool": false})", READ(appIcon), "\"0\""},
        {"appIconTile", R"({"text": "#3366FF"})", READ(appIconTile), "\"#3366FF\""},
        {"appIconTile", R"({"table": {"hex": {"text": "#3366FF"}}})", READ(appIconTile), "none"},
        {"modelBuildsRefused", R"({"table": {"writer@2": {"text": "1.4"}}})", READ(modelBuildsRefused),
         R"({"writer@2": "1.4"})"},
        {"modelBuildsRefused", R"({"text": "writer@2"})", READ(modelBuildsRefused), "none"},
        {"modelUpdatesAutomatic", R"({"bool": false})", READ(modelUpdatesAutomatic), "false"},
        {"modelUpdatesAutomatic", R"({"integer": 0})", READ(modelUpdatesAutomatic), "true"},
        {"modelUpdatesAutomatic", R"({"text": "NO"})", READ(modelUpdatesAutomatic), "true"},
        {"modelUpdatesAutomatic", "", READ(modelUpdatesAutomatic), "true"},
        {"modelUpdated", R"({"table": {"writer": {"real": 1700000000.5}}})", READ(modelUpdated),
         R"({"writer": 1700000000.5})"},
        {"modelUpdated", R"({"list": [{"real": 1}]})", READ(modelUpdated), "none"},
        {"cloudModelsRead", R"({"real": 1700000000.25})", READ(cloudModelsRead), "1700000000.25"},
        {"cloudModelsRead", R"({"integer": 7})", READ(cloudModelsRead), "7.0"},
        {"cloudModelsRead", R"({"text": "12abc"})", READ(cloudModelsRead), "12.0"},
        {"cloudModelsRead", R"({"bool": true})", READ(cloudModelsRead), "1.0"},
        {"cloudModelsRead", R"({"list": []})", READ(cloudModelsRead), "0.0"},
        {"fillRecents", R"({"table": {"Name": {"text": "Ada"}, "Age": {"integer": 3}}})", READ(fillRecents),
         R"({"Age": 3, "Name": "Ada"})"},
        {"fillRecents", R"({"text": "Ada"})", READ(fillRecents), "none"},
        {"fillRecentOrder", R"({"list": [{"text": "Name"}, {"text": "Age"}]})", READ(fillRecentOrder),
         R"(["Name", "Age"])"},
        {"fillRecentOrder", R"({"list": [{"text": "Name"}, {"integer": 1}]})", READ(fillRecentOrder), "none"},
        {"setupFinishedAt", R"({"real": 1700000000.5})", READ(setupFinishedAt), "1700000000.5"},
        {"setupFinishedAt", R"({"text": "soon"})", READ(setupFinishedAt), "0.0"},
        {"libraryPackCheck", R"({"date": 0})", READ(libraryPackCheck), "date 978307200"},
        {"libraryPackCheck", R"({"real": 0})", READ(libraryPackCheck), "none"},
        {"cloudModel.openai", R"({"text": "gpt-4o-mini"})", READ_MEMBER(cloudModel, "openai"), "\"gpt-4o-mini\""},
        {"cloudModel.openai", R"({"text": "gpt-4o-mini"})", READ_MEMBER(cloudModel, "anthropic"), "none"},
        {"cloudAddress.openai", R"({"text": "https://api.example.test/v1"})", READ_MEMBER(cloudAddress, "openai"),
         "\"https://api.example.test/v1\""},
        {"cloudConsent.openai", R"({"text": "YES"})", READ_MEMBER(cloudConsent, "openai"), "true"},
        {"cloudConsent.openai", R"({"integer": 0})", READ_MEMBER(cloudConsent, "openai"), "false"},
        {"cloudKeySaved.anthropic", R"({"real": 1})", READ_MEMBER(cloudKeySaved, "anthropic"), "true"},
        {"cloudKeySaved.anthropic", R"({"list": [{"bool": true}]})", READ_MEMBER(cloudKeySaved, "anthropic"), "false"},
        {"ollamaCloudConsent.http://127.0.0.1:11434", R"({"bool": true})",
         READ_MEMBER(ollamaCloudConsent, "http://127.0.0.1:11434"), "true"},
        {"ollamaCloudConsent.http://127.0.0.1:11434", R"({"bool": true})",
         READ_MEMBER(ollamaCloudConsent, "http://localhost:11434"), "false"},
        // The permission asks: lenient Booleans.
        {"permissionRequested", R"({"bool": true})", READ(accessibilityRequested), "true"},
        {"permissionRequested", R"({"text": "Yes"})", READ(accessibilityRequested), "true"},
        {"permissionRequested", R"({"text": "no"})", READ(accessibilityRequested), "false"},
        {"permissionRequested", "", READ(accessibilityRequested), "false"},
        {"accessibilityFirstAsk", R"({"integer": 2})", READ(accessibilityFirstAsk), "true"},
        {"accessibilityFirstAsk", R"({"list": [{"bool": true}]})", READ(accessibilityFirstAsk), "false"},
        {"screenRecordingRequested", R"({"real": 0.5})", READ(screenRecordingRequested), "true"},
        {"screenRecordingRequested", R"({"integer": 0})", READ(screenRecordingRequested), "false"},
        {"screenRecordingFirstAsk", R"({"text": "1"})", READ(screenRecordingFirstAsk), "true"},
        {"screenRecordingFirstAsk", R"({"date": 0})", READ(screenRecordingFirstAsk), "false"},
        {"keyboardRelaunchAt", R"({"date": 60})", READ(keyboardRelaunchAt), "date 978307260"},
        {"keyboardRelaunchAt", R"({"real": 1700000000})", READ(keyboardRelaunchAt), "none"},
        // The window's frame and the status icon's click, as stored lists (their owners check
        // the count and the numbers).
        {"mainWindowFrame", R"({"list": [{"integer": 40}, {"integer": 50}, {"integer": 1200}, {"integer": 780}]})",
         READ(mainWindowFrame), "[40, 50, 1200, 780]"},
        {"mainWindowFrame", R"({"list": [{"real": 40.5}, {"text": "50"}]})", READ(mainWindowFrame), R"([40.5, "50"])"},
        {"mainWindowFrame", R"({"text": "40 50 1200 780"})", READ(mainWindowFrame), "none"},
        {"lastLaunchBoot", R"({"date": -60})", READ(lastLaunchBoot), "date 978307140"},
        {"lastLaunchBoot", R"({"integer": 5})", READ(lastLaunchBoot), "none"},
        {"menuBarIcon", R"({"list": [{"real": 1880.5}, {"integer": 1920}]})", READ(statusIconClick), "[1880.5, 1920]"},
        {"menuBarIcon", R"({"table": {"x": {"real": 1880.5}}})", READ(statusIconClick), "none"},
        // The guess tip's first week (lenient) and its state (lenient text).
        {"+inFirstWeek", R"({"bool": true})", READ(guessTipInFirstWeek), "true"},
        {"+inFirstWeek", R"({"text": "TRUE"})", READ(guessTipInFirstWeek), "true"},
        {"+inFirstWeek", R"({"text": "on"})", READ(guessTipInFirstWeek), "false"},
        {"GuessTip.status", R"({"text": "closed"})", READ(guessTipStatus), "\"closed\""},
        {"GuessTip.status", R"({"text": ""})", READ(guessTipStatus), "\"\""},
        {"GuessTip.status", R"({"integer": 0})", READ(guessTipStatus), "\"0\""},
        {"GuessTip.status", R"({"list": [{"text": "done"}]})", READ(guessTipStatus), "none"},
        {"reduceTransparency", R"({"bool": true})", READ(reduceTransparency), "true"},
        {"reduceTransparency", R"({"integer": -1})", READ(reduceTransparency), "true"},
        {"reduceTransparency", R"({"text": "off"})", READ(reduceTransparency), "false"},
        {"showKeyTold", R"({"list": [{"text": "org.example.mail"}]})", READ(showKeyTold), R"(["org.example.mail"])"},
        {"showKeyTold", R"({"list": [{"text": "org.example.mail"}, {"bool": true}]})", READ(showKeyTold), "none"},
        {"showKeyTold", R"({"text": "org.example.mail"})", READ(showKeyTold), "none"},
        // The font and face tallies: a table of dates, JSON bytes.
        {"WebFonts.missing", R"({"table": {"Inter": {"real": 1700000000.5}}})", READ(webFontsMissing),
         R"({"Inter": 1700000000.5})"},
        {"WebFonts.missing", R"({"list": [{"text": "Inter"}]})", READ(webFontsMissing), "none"},
        {"AppFaces.tally", R"({"data": "eyJhIjp7IkludGVyIjoyfX0="})", READ(appFacesTally), R"(bytes {"a":{"Inter":2}})"},
        {"AppFaces.tally", R"({"text": "{\"a\":{\"Inter\":2}}"})", READ(appFacesTally), "none"},
        {"FaceMemory.votes.3", R"({"data": "e30="})", READ(faceMemoryVotes), "bytes {}"},
        {"FaceMemory.votes.3", R"({"table": {}})", READ(faceMemoryVotes), "none"},
        // The updater's switches: strict Booleans, checks on and downloads off unless stored as
        // a Boolean; the last check a lenient real (none while not above 0).
        {"SUEnableAutomaticChecks", R"({"bool": false})", READ(automaticUpdateChecks), "false"},
        {"SUEnableAutomaticChecks", R"({"integer": 0})", READ(automaticUpdateChecks), "true"},
        {"SUEnableAutomaticChecks", R"({"text": "NO"})", READ(automaticUpdateChecks), "true"},
        {"SUEnableAutomaticChecks", "", READ(automaticUpdateChecks), "true"},
        {"SUAutomaticallyUpdate", R"({"bool": true})", READ(automaticUpdateDownloads), "true"},
        {"SUAutomaticallyUpdate", R"({"integer": 1})", READ(automaticUpdateDownloads), "false"},
        {"SUAutomaticallyUpdate", R"({"text": "YES"})", READ(automaticUpdateDownloads), "false"},
        {"SUAutomaticallyUpdate", "", READ(automaticUpdateDownloads), "false"},
        {"SULastCheckTime", R"({"real": 1700000000.5})", READ(lastUpdateCheck), "1700000000.5"},
        {"SULastCheckTime", R"({"integer": 86400})", READ(lastUpdateCheck), "86400.0"},
        {"SULastCheckTime", R"({"text": "12 days"})", READ(lastUpdateCheck), "12.0"},
        {"SULastCheckTime", R"({"date": 0})", READ(lastUpdateCheck), "0.0"},
        // The apps allowed to send text through a source: lists of texts only, per provider or
        // address.
        {"cloudApps.openai", R"({"list": [{"text": "org.example.mail"}, {"text": "org.example.notes"}]})",
         READ_MEMBER(cloudApps, "openai"), R"(["org.example.mail", "org.example.notes"])"},
        {"cloudApps.openai", R"({"list": []})", READ_MEMBER(cloudApps, "openai"), "[]"},
        {"cloudApps.openai", R"({"text": "org.example.mail"})", READ_MEMBER(cloudApps, "openai"), "none"},
        {"cloudApps.openai", R"({"list": [{"text": "org.example.mail"}]})", READ_MEMBER(cloudApps, "anthropic"), "none"},
        {"ollamaCloudApps.http://127.0.0.1:11434", R"({"list": [{"text": "org.example.chat"}, {"integer": 1}]})",
         READ_MEMBER(ollamaCloudApps, "http://127.0.0.1:11434"), "none"},
        {"ollamaCloudApps.http://127.0.0.1:11434", R"({"list": [{"text": "org.example.chat"}]})",
         READ_MEMBER(ollamaCloudApps, "http://127.0.0.1:11434"), R"(["org.example.chat"])"},
    };
    // Each row is checked with an EXPECT, so one run reports every row that differs and does not
    // stop at the first.
    for (const auto& c : cases) {
        // All rows share the one check below, so without this trace a failure would not say which
        // entry it came from. The test on the first character finds the empty entry, which is
        // shown as (none). The trace ends with the row.
        SCOPED_TRACE(std::string(c.key) + " = " + (*c.entry ? c.entry : "(none)"));
        // The store is a temporary that lives until the end of the whole statement, long enough
        // for the read. The left side is a std::string, so this compares the characters with the
        // expected text and not two pointers.
        EXPECT_EQ(c.read(*fileWith(c.key, c.entry)), c.expected);
    }
}

// The same as READ for the core's accessors. It needs its own macro because the class is part of
// the call.
#define READ_CORE(name) [](const Preferences& s) { return quoted(CoreSettings::name(s)); }

// The core's services read their keys the same way: each reader took the store's typed read of
// its key (a lenient text or Boolean, a strict Boolean, a lenient real, a list of texts only, a
// table, bytes, or the value as stored) and then its own rules. A value the read refuses gives
// the reader's fall-back: none, an empty set, false, 0, or this computer counting (true).
TEST(StoredSettings, TheCoresFilesReadBackTheSame) {
    // Several keys differ from their accessors' names here, and the key is what users' files hold:
    // countThisMac is read by countThisComputer, templatesInICloud by templatesInCloud, timeBack
    // by timeBackMonths. Renaming an accessor is harmless, but changing the key would lose the
    // stored value. A table is taken whatever its items are, so deletedTemplates with a text and
    // an integer comes back whole, unlike a list of texts, where one wrong item gives none.
    const std::vector<OldFile> cases = {
        {"noticeChannel", R"({"text": "apple"})", READ_CORE(noticeChannel), "\"apple\""},
        {"noticeChannel", R"({"integer": 1})", READ_CORE(noticeChannel), "\"1\""},
        {"noticeChannel", R"({"list": [{"text": "apple"}]})", READ_CORE(noticeChannel), "none"},
        {"contactCardFile", R"({"text": "/home/ada/me.vcf"})", READ_CORE(contactCardFile), "\"/home/ada/me.vcf\""},
        {"contactCardFile", R"({"table": {}})", READ_CORE(contactCardFile), "none"},
        {"deletedTemplates", R"({"table": {"T1": {"text": "2026-01-02T03:04:05Z"}, "T2": {"integer": 1}}})",
         READ_CORE(deletedTemplates), R"({"T1": "2026-01-02T03:04:05Z", "T2": 1})"},
        {"deletedTemplates", R"({"list": [{"text": "T1"}]})", READ_CORE(deletedTemplates), "none"},
        {"shippedTemplatePacks", R"({"list": [{"text": "starter"}, {"text": "replies"}]})",
         READ_CORE(shippedTemplatePacks), R"(["starter", "replies"])"},
        {"shippedTemplatePacks", R"({"list": [{"text": "starter"}, {"integer": 2}]})", READ_CORE(shippedTemplatePacks),
         "none"},
        {"teamTemplateAdmins", R"({"list": [{"text": "ada@example.test"}]})", READ_CORE(teamTemplateAdmins),
         R"(["ada@example.test"])"},
        {"teamTemplateAdmins", R"({"text": "ada@example.test"})", READ_CORE(teamTemplateAdmins), "none"},
        {"teamTemplatesETag", R"({"text": "W/7"})", READ_CORE(teamTemplatesETag), "\"W/7\""},
        {"teamTemplatesETag", R"({"integer": 7})", READ_CORE(teamTemplatesETag), "\"7\""},
        {"teamTemplatesETag", R"({"data": "AAE="})", READ_CORE(teamTemplatesETag), "none"},
        {"teamTemplateVersions", R"({"table": {"L1/sales": {"integer": 4}}})", READ_CORE(teamTemplateVersions),
         R"({"L1/sales": 4})"},
        {"teamTemplateVersions", R"({"list": [{"integer": 4}]})", READ_CORE(teamTemplateVersions), "none"},
        {"companyDetailsVersions", R"({"table": {"L1": {"integer": 2}}})", READ_CORE(companyDetailsVersions),
         R"({"L1": 2})"},
        {"companyDetailsVersions", R"({"integer": 2})", READ_CORE(companyDetailsVersions), "none"},
        {"templatePackSources", R"({"table": {"starter": {"text": "library"}}})", READ_CORE(templatePackSources),
         R"({"starter": "library"})"},
        {"templatePackSources", R"({"text": "library"})", READ_CORE(templatePackSources), "none"},
        {"templatePackSwitchesRetired", R"({"bool": true})", READ_CORE(templatePackSwitchesRetired), "true"},
        {"templatePackSwitchesRetired", R"({"text": "YES"})", READ_CORE(templatePackSwitchesRetired), "true"},
        {"templatePackSwitchesRetired", R"({"text": "later"})", READ_CORE(templatePackSwitchesRetired), "false"},
        {"templatePackSwitchesRetired", "", READ_CORE(templatePackSwitchesRetired), "false"},
        {"templatePacksFromLibrary", R"({"list": [{"text": "starter"}]})", READ_CORE(templatePacksFromLibrary),
         R"(["starter"])"},
        {"templatePacksFromLibrary", R"({"list": [{"bool": true}]})", READ_CORE(templatePacksFromLibrary), "none"},
        {"templatePacksOff", R"({"list": [{"text": "replies"}]})", READ_CORE(templatePacksOff), R"(["replies"])"},
        {"templatePacksOff", R"({"table": {"replies": {"bool": true}}})", READ_CORE(templatePacksOff), "none"},
        {"templatePacksPartial", R"({"table": {"starter": {"integer": 3}, "replies": {"text": "3"}}})",
         READ_CORE(templatePacksPartial), R"({"replies": "3", "starter": 3})"},
        {"templatePacksPartial", R"({"integer": 3})", READ_CORE(templatePacksPartial), "none"},
        {"templatePicks", R"({"table": {"Greeting": {"text": "Hello"}}})", READ_CORE(templatePicks),
         R"({"Greeting": "Hello"})"},
        {"templatePicks", R"({"list": []})", READ_CORE(templatePicks), "none"},
        {"templateUsage", R"({"data": "e30="})", READ_CORE(templateUsage), "bytes {}"},
        {"templateUsage", R"({"text": "{}"})", READ_CORE(templateUsage), "none"},
        {"templatesCloudFolder", R"({"text": "/home/ada/Sync/Templates"})", READ_CORE(templatesCloudFolder),
         "\"/home/ada/Sync/Templates\""},
        {"templatesCloudFolder", R"({"bool": true})", READ_CORE(templatesCloudFolder), "\"1\""},
        {"templatesCloudFolder", R"({"list": []})", READ_CORE(templatesCloudFolder), "none"},
        {"templatesInICloud", R"({"bool": true})", READ_CORE(templatesInCloud), "true"},
        {"templatesInICloud", R"({"integer": 0})", READ_CORE(templatesInCloud), "false"},
        {"templatesInICloud", R"({"text": "no"})", READ_CORE(templatesInCloud), "false"},
        {"shelfETags", R"({"table": {"library/templates.json": {"text": "W/e1"}}})", READ_CORE(shelfETags),
         R"({"library/templates.json": "W/e1"})"},
        {"shelfETags", R"({"text": "e1"})", READ_CORE(shelfETags), "none"},
        {"teamTemplateCounts", R"({"data": "e30="})", READ_CORE(teamTemplateCounts), "bytes {}"},
        {"teamTemplateCounts", R"({"table": {}})", READ_CORE(teamTemplateCounts), "none"},
        // This computer counts unless a Boolean says otherwise.
        {"countThisMac", R"({"bool": false})", READ_CORE(countThisComputer), "false"},
        {"countThisMac", R"({"integer": 0})", READ_CORE(countThisComputer), "true"},
        {"countThisMac", R"({"text": "NO"})", READ_CORE(countThisComputer), "true"},
        {"countThisMac", "", READ_CORE(countThisComputer), "true"},
        // The company's block, as stored: TeamCounts reads a Boolean or a word.
        {"TemplateCounts", R"({"bool": false})", READ_CORE(templateCountsAllowed), "false"},
        {"TemplateCounts", R"({"text": "No"})", READ_CORE(templateCountsAllowed), "\"No\""},
        {"TemplateCounts", "", READ_CORE(templateCountsAllowed), "none"},
        {"timeBack", R"({"table": {"2025-10": {"table": {"typed": {"integer": 3}}}}})", READ_CORE(timeBackMonths),
         R"({"2025-10": {"typed": 3}})"},
        {"timeBack", R"({"list": []})", READ_CORE(timeBackMonths), "none"},
        {"timeBackTyping", R"({"table": {"keys": {"integer": 1200}, "seconds": {"real": 300.5}}})",
         READ_CORE(timeBackTyping), R"({"keys": 1200, "seconds": 300.5})"},
        {"timeBackTyping", R"({"text": "fast"})", READ_CORE(timeBackTyping), "none"},
        // The applications' records and the extension store's sets: lists of texts only.
        {"excludedApps", R"({"list": [{"text": "org.example.bank"}]})", READ_CORE(excludedApps),
         R"(["org.example.bank"])"},
        {"excludedApps", R"({"list": [{"text": "org.example.bank"}, {"integer": 1}]})", READ_CORE(excludedApps),
         "none"},
        {"workingApps", R"({"list": [{"text": "org.example.mail"}]})", READ_CORE(workingApps),
         R"(["org.example.mail"])"},
        {"workingApps", R"({"text": "org.example.mail"})", READ_CORE(workingApps), "none"},
        {"screenReadApps", R"({"list": []})", READ_CORE(screenReadApps), "[]"},
        {"screenReadApps", R"({"table": {}})", READ_CORE(screenReadApps), "none"},
        {"unreadableApps", R"({"list": [{"text": "org.example.game"}]})", READ_CORE(unreadableApps),
         R"(["org.example.game"])"},
        {"unreadableApps", R"({"list": [{"real": 1.5}]})", READ_CORE(unreadableApps), "none"},
        {"ownSpellingApps", R"({"list": [{"text": "org.example.writer"}]})", READ_CORE(ownSpellingApps),
         R"(["org.example.writer"])"},
        {"ownSpellingApps", R"({"bool": true})", READ_CORE(ownSpellingApps), "none"},
        {"moxelSpellingApps", R"({"list": [{"text": "org.example.notes"}]})", READ_CORE(moxelSpellingApps),
         R"(["org.example.notes"])"},
        {"moxelSpellingApps", R"({"data": "AAE="})", READ_CORE(moxelSpellingApps), "none"},
        {"richSignatureApps", R"({"list": [{"text": "org.example.mail"}]})", READ_CORE(richSignatureApps),
         R"(["org.example.mail"])"},
        {"richSignatureApps", R"({"list": [{"list": []}]})", READ_CORE(richSignatureApps), "none"},
        {"disabledExtensions", R"({"list": [{"text": "community.timer"}]})", READ_CORE(disabledExtensions),
         R"(["community.timer"])"},
        {"disabledExtensions", R"({"text": "community.timer"})", READ_CORE(disabledExtensions), "none"},
        {"networkGrants", R"({"list": [{"text": "me.weather"}]})", READ_CORE(networkGrants), R"(["me.weather"])"},
        {"networkGrants", R"({"list": [{"bool": true}]})", READ_CORE(networkGrants), "none"},
        {"networkGrantBindings", R"({"table": {"me.weather": {"text": "api.example.test"}}})",
         READ_CORE(networkGrantBindings), R"({"me.weather": "api.example.test"})"},
        {"networkGrantBindings", R"({"list": []})", READ_CORE(networkGrantBindings), "none"},
        {"allowThirdPartyExtensions", R"({"bool": true})", READ_CORE(allowThirdPartyExtensions), "true"},
        {"allowThirdPartyExtensions", R"({"text": "YES"})", READ_CORE(allowThirdPartyExtensions), "true"},
        {"allowThirdPartyExtensions", R"({"integer": 0})", READ_CORE(allowThirdPartyExtensions), "false"},
        {"allowThirdPartyExtensions", "", READ_CORE(allowThirdPartyExtensions), "false"},
        {"libraryPackages", R"({"list": [{"text": "library.dates"}]})", READ_CORE(libraryPackages),
         R"(["library.dates"])"},
        {"libraryPackages", R"({"table": {}})", READ_CORE(libraryPackages), "none"},
        {"communityPackages", R"({"list": [{"text": "community.timer"}]})", READ_CORE(communityPackages),
         R"(["community.timer"])"},
        {"communityPackages", R"({"list": [{"text": "community.timer"}, {"date": 0}]})", READ_CORE(communityPackages),
         "none"},
        {"extensionValues", R"({"data": "e30="})", READ_CORE(extensionValues), "bytes {}"},
        {"extensionValues", R"({"text": "{}"})", READ_CORE(extensionValues), "none"},
        // The model list's held builds (JSON bytes), its last read (a lenient real) and the
        // publication record.
        {"modelBuildsHeld", R"({"data": "e30="})", READ_CORE(modelBuildsHeld), "bytes {}"},
        {"modelBuildsHeld", R"({"list": []})", READ_CORE(modelBuildsHeld), "none"},
        {"modelListRead", R"({"real": 1700000000.5})", READ_CORE(modelListRead), "1700000000.5"},
        {"modelListRead", R"({"text": "12abc"})", READ_CORE(modelListRead), "12.0"},
        {"modelListRead", R"({"date": 0})", READ_CORE(modelListRead), "0.0"},
        {"shelfPublished", R"({"table": {"library/templates.json": {"text": "2026-10-26"}}})",
         READ_CORE(shelfPublished), R"({"library/templates.json": "2026-10-26"})"},
        {"shelfPublished", R"({"text": "2026-10-26"})", READ_CORE(shelfPublished), "none"},
        {"modelGatewayAddress", R"({"text": "https://mirror.example.test/"})", READ_CORE(modelGatewayAddress),
         "\"https://mirror.example.test/\""},
        {"modelGatewayAddress", R"({"list": []})", READ_CORE(modelGatewayAddress), "none"},
    };
    // The same walk as over the app's rows: a new store for each row, and a failing row does not
    // keep the later ones from running.
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.key) + " = " + (*c.entry ? c.entry : "(none)"));
        EXPECT_EQ(c.read(*fileWith(c.key, c.entry)), c.expected);
    }
}

#undef READ_CORE

// Like OldFile, with the one thing more that decides these reads: whether the administrator forces
// the key. It carries no column for what an absent entry gives, since every row here has an entry.
struct ForcedFile {
    const char* key;
    const char* entry;  // the entry, in the user's file or the managed one
    // Passed on to setForced for the row's key. The value in the store is the same either way, so
    // two rows that differ only in this field show the effect of forcing alone.
    bool forced;        // the managed file holds it
    std::function<std::string(const Preferences&)> read;
    const char* expected;
};

// The update feed, its release key and the company membership count only as the administrator's
// managed file forces them: the same entry in the user's own file reads as none.
TEST(StoredSettings, AdministratorsEntriesReadOnlyWhenForced) {
    // Forcing does not lift the rules about kinds: a forced feed stored as the integer 3 still
    // reads as the text 3, and a forced list as none. So a none in a forced row comes from the
    // entry's kind, and a none in an unforced row from who set it. The rows for updatePublicKey
    // spell out their lambda because READ calls AppSettings, and READ_CORE is already undefined at
    // this point.
    const std::vector<ForcedFile> cases = {
        {"SUFeedURL", R"({"text": "https://updates.example.test/feed.xml"})", true, READ(updateFeed),
         "\"https://updates.example.test/feed.xml\""},
        {"SUFeedURL", R"({"text": "https://updates.example.test/feed.xml"})", false, READ(updateFeed), "none"},
        {"SUFeedURL", R"({"integer": 3})", true, READ(updateFeed), "\"3\""},
        {"SUFeedURL", R"({"list": []})", true, READ(updateFeed), "none"},
        {"SUPublicEDKey", R"({"text": "c2lnbmVk"})", true, [](const Preferences& s) { return quoted(CoreSettings::updatePublicKey(s)); }, "\"c2lnbmVk\""},
        {"SUPublicEDKey", R"({"text": "c2lnbmVk"})", false, [](const Preferences& s) { return quoted(CoreSettings::updatePublicKey(s)); }, "none"},
        {"companyMembership", R"({"table": {"lid": {"text": "L1"}}})", true, READ(companyMembership),
         R"({"lid": "L1"})"},
        {"companyMembership", R"({"table": {"lid": {"text": "L1"}}})", false, READ(companyMembership), "none"},
        {"companyMembership", R"({"text": "L1"})", true, READ(companyMembership), "none"},
    };
    for (const auto& c : cases) {
        // Says whose entry the row stands for, since rows of the same key and entry differ in
        // nothing else.
        SCOPED_TRACE(std::string(c.key) + " = " + c.entry + (c.forced ? " (forced)" : " (the user's)"));
        // Held in a variable, unlike in the tests above, because the key has to be marked as
        // forced between building the store and reading it.
        auto store = fileWith(c.key, c.entry);
        // Must come before the read. It names only the key, and the value stays the one decoded
        // from the entry.
        if (c.forced) store->setForced({c.key});
        // Uses the same accessor for forced and unforced rows, so the difference in the result
        // comes from the accessor's own check of the store.
        EXPECT_EQ(c.read(*store), c.expected);
    }
}

#undef READ
#undef READ_MEMBER

// One row of the writing tests: write runs on an empty store, and what the store then holds is
// compared with file. Since the whole contents are compared, a setter that left a second entry
// behind, or wrote under another key, fails the row even if its own value is right.
struct Written {
    // Only shown in a failure's trace. It is not a key.
    const char* name;
    // May call several setters, in order, on the same store, so a row can also show that a later
    // call removes or leaves alone what an earlier one wrote.
    std::function<void(Preferences&)> write;
    const char* file;  // the whole file afterwards, as JSON
};

// Each setter leaves the entry today's files hold: the key, the kind and the value (none removes
// the entry).
TEST(StoredSettings, WritesTheFormTodaysFilesHold) {
    // Sixty seconds after the moment the file counts its dates from, so the rows below expect
    // {"date": 60}. A setter that wrote the clock's own count would leave 978307260 there.
    const PreferenceDate lastCheck = PreferenceDate(std::chrono::seconds(978307200 + 60));
    // The expected texts carry the kind of every entry, because the reads depend on it. The strict
    // reads refuse other kinds, so a switch such as modelUpdatesAutomatic written as an integer
    // would read as its fall-back the next time the program starts.
    const std::vector<Written> cases = {
        {"a source by its raw value", [](Preferences& s) { AppSettings::setInferenceSource(s, "ollama"); },
         R"({"inferenceSource": {"text": "ollama"}})"},
        {"a finished download forgotten",
         [](Preferences& s) {
             // The value is set first so that there is something to remove. With the second call
             // alone, a setter that did nothing on none would also leave the expected empty file.
             AppSettings::setModelDownloading(s, "writer");
             AppSettings::setModelDownloading(s, std::nullopt);
         },
         "{}"},
        {"the standard icon clears the pick",
         [](Preferences& s) {
             // Only the icon is cleared: the tile's colour has its own key and must still be
             // written and kept after the icon's entry has gone.
             AppSettings::setAppIcon(s, "gold");
             AppSettings::setAppIcon(s, std::nullopt);
             AppSettings::setAppIconTile(s, "#3366FF");
         },
         R"({"appIconTile": {"text": "#3366FF"}})"},
        {"model updates switched off", [](Preferences& s) { AppSettings::setModelUpdatesAutomatic(s, false); },
         R"({"modelUpdatesAutomatic": {"bool": false}})"},
        {"the read time as seconds", [](Preferences& s) { AppSettings::setCloudModelsRead(s, 1700000000.5); },
         R"({"cloudModelsRead": {"real": 1700000000.5}})"},
        {"recents and their order",
         [](Preferences& s) {
             // The literal must be stored as a text. A const char* also converts to a Boolean, and
             // the expected {"text": "Ada"} would catch a value that took that way.
             AppSettings::setFillRecents(s, PreferenceTable{{"Name", PreferenceValue("Ada")}});
             // The order has its own entry because the table cannot carry it: a table reads back
             // by name, as the reading test above shows for Name and Age.
             AppSettings::setFillRecentOrder(s, std::vector<std::string>{"Name"});
         },
         R"({"fillRecents": {"table": {"Name": {"text": "Ada"}}},
             "fillRecentOrder": {"list": [{"text": "Name"}]}})"},
        {"the check's date", [lastCheck](Preferences& s) { AppSettings::setLibraryPackCheck(s, lastCheck); },
         R"({"libraryPackCheck": {"date": 60}})"},
        {"the permission asks as Booleans",
         [](Preferences& s) {
             AppSettings::setAccessibilityRequested(s, true);
             // False is written as an entry and does not remove one. The accessor reads false in
             // both cases, so only this comparison of the file can tell them apart.
             AppSettings::setAccessibilityFirstAsk(s, false);
             AppSettings::setScreenRecordingRequested(s, true);
             AppSettings::setScreenRecordingFirstAsk(s, true);
         },
         R"({"permissionRequested": {"bool": true}, "accessibilityFirstAsk": {"bool": false},
             "screenRecordingRequested": {"bool": true}, "screenRecordingFirstAsk": {"bool": true}})"},
        {"the relaunch and the boot as dates",
         [lastCheck](Preferences& s) {
             // Both keys must hold the date kind. The reading test shows that a real or an integer
             // under them is refused, so a time written as plain seconds would be lost at the next
             // read.
             AppSettings::setKeyboardRelaunchAt(s, lastCheck);
             AppSettings::setLastLaunchBoot(s, lastCheck);
         },
         R"({"keyboardRelaunchAt": {"date": 60}, "lastLaunchBoot": {"date": 60}})"},
        {"the frame as whole numbers, the click as reals",
         [](Preferences& s) {
             // The int64_t casts settle the kind: each number is stored under the integer tag,
             // while a double of the same size would go under the real tag and fail the
             // comparison. The negative number shows that the sign is kept, as for a window placed
             // left of or above the origin.
             AppSettings::setMainWindowFrame(s, PreferenceList{PreferenceValue(int64_t(40)), PreferenceValue(int64_t(-50)),
                                                               PreferenceValue(int64_t(1200)),
                                                               PreferenceValue(int64_t(780))});
             // These are doubles, so they are stored under the real tag, with their fractions
             // intact.
             AppSettings::setStatusIconClick(s, PreferenceList{PreferenceValue(1880.5), PreferenceValue(1920.25)});
         },
         R"({"mainWindowFrame": {"list": [{"integer": 40}, {"integer": -50}, {"integer": 1200}, {"integer": 780}]},
             "menuBarIcon": {"list": [{"real": 1880.5}, {"real": 1920.25}]}})"},
        {"the guess tip's week and state",
         [](Preferences& s) {
             // The plus sign is part of the key and has to reach the file unchanged.
             AppSettings::setGuessTipInFirstWeek(s, true);
             AppSettings::setGuessTipStatus(s, std::string("done"));
         },
         R"({"+inFirstWeek": {"bool": true}, "GuessTip.status": {"text": "done"}})"},
        {"transparency reduced and an app told of the key",
         [](Preferences& s) {
             AppSettings::setReduceTransparency(s, true);
             // The list is written in the order given. The comparison below counts a list's order,
             // though not the order of an object's keys.
             AppSettings::setShowKeyTold(s, std::vector<std::string>{"org.example.mail", "org.example.notes"});
         },
         R"({"reduceTransparency": {"bool": true},
             "showKeyTold": {"list": [{"text": "org.example.mail"}, {"text": "org.example.notes"}]}})"},
        {"the tallies: a table of seconds, JSON as bytes, and one that could not be written removed",
         [](Preferences& s) {
             // The time inside the table is a real number of seconds, not a date, as the reading
             // test's row for the same key holds it.
             AppSettings::setWebFontsMissing(s, PreferenceTable{{"Inter", PreferenceValue(1700000000.5)}});
             const std::string json = R"({"a":{"Inter":2}})";
             // The JSON is stored as bytes, which the file holds in base64. It must not go in as a
             // text: the reading test shows appFacesTally giving none for the same JSON stored as
             // a text, so the tally would be lost.
             AppSettings::setAppFacesTally(s, PreferenceBytes(json.begin(), json.end()));
             AppSettings::setFaceMemoryVotes(s, PreferenceBytes(json.begin(), json.end()));
             // Removes what the line before wrote, so the expected file has no entry for the votes
             // at all, not one with empty bytes.
             AppSettings::setFaceMemoryVotes(s, std::nullopt);
         },
         R"({"WebFonts.missing": {"table": {"Inter": {"real": 1700000000.5}}},
             "AppFaces.tally": {"data": "eyJhIjp7IkludGVyIjoyfX0="}})"},
        {"the updater's switches and its last check",
         [](Preferences& s) {
             // This value and the next are the opposites of what the accessors give for an absent
             // entry (checks on, downloads off), so what is written here also makes a difference
             // when it is read.
             AppSettings::setAutomaticUpdateChecks(s, false);
             AppSettings::setAutomaticUpdateDownloads(s, true);
             AppSettings::setLastUpdateCheck(s, 1700000000.5);
         },
         R"({"SUEnableAutomaticChecks": {"bool": false}, "SUAutomaticallyUpdate": {"bool": true},
             "SULastCheckTime": {"real": 1700000000.5}})"},
        {"a provider's settings under its raw value",
         [](Preferences& s) {
             // The setter takes the member apart from the value and builds the key as the accessor
             // does: cloudModel and openai give cloudModel.openai.
             AppSettings::setCloudModel(s, "openai", "gpt-4o-mini");
             AppSettings::setCloudConsent(s, "openai", true);
             // A refused consent is kept as false under the full address and is not removed,
             // though an absent entry reads as false too.
             AppSettings::setOllamaCloudConsent(s, "http://127.0.0.1:11434", false);
         },
         R"({"cloudModel.openai": {"text": "gpt-4o-mini"}, "cloudConsent.openai": {"bool": true},
             "ollamaCloudConsent.http://127.0.0.1:11434": {"bool": false}})"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new, empty store for each row. The expected file lists everything in the store, so
        // entries left over from an earlier row would fail this one.
        MemoryPreferences store;
        c.write(store);
        // Both sides are parsed so that spacing and the order of keys do not count, only keys,
        // tags, values and the order of lists. The JSON library takes 60 and 60.0 as equal, so it
        // is the tag (integer, real, date) that pins a number's kind. An expected text that is not
        // valid JSON throws here, which ends the test without trying the remaining rows.
        EXPECT_EQ(nlohmann::json::parse(FilePreferences::encode(store.dictionaryRepresentation())),
                  nlohmann::json::parse(c.file));
    }
}

// The core's setters leave the entries its services wrote with the store's own calls: texts,
// Booleans, reals, lists of texts, tables and bytes; none removes the entry.
TEST(StoredSettings, TheCoresWritesKeepTheFormTodaysFilesHold) {
    const std::string json = R"({"a":1})";
    // The same bytes serve every row that stores JSON. The lambdas capture them by value, and the
    // file shows them as eyJhIjoxfQ== each time.
    const PreferenceBytes bytes(json.begin(), json.end());
    const std::vector<Written> cases = {
        {"the notices' channel and the card file as texts",
         [](Preferences& s) {
             CoreSettings::setNoticeChannel(s, std::string("apple"));
             CoreSettings::setContactCardFile(s, std::string("/home/ada/me.vcf"));
         },
         R"({"noticeChannel": {"text": "apple"}, "contactCardFile": {"text": "/home/ada/me.vcf"}})"},
        {"the team's tag forgotten, the synced folder kept",
         [](Preferences& s) {
             CoreSettings::setTeamTemplatesETag(s, std::string("W/7"));
             // None must remove the tag that was just set: the expected file lists the folder and
             // the switch only. An empty text left under the key would still read as a tag, not as
             // none.
             CoreSettings::setTeamTemplatesETag(s, std::nullopt);
             CoreSettings::setTemplatesCloudFolder(s, std::string("/home/ada/Sync"));
             CoreSettings::setTemplatesInCloud(s, true);
         },
         R"({"templatesCloudFolder": {"text": "/home/ada/Sync"}, "templatesInICloud": {"bool": true}})"},
        {"the pack switches retired",
         [](Preferences& s) {
             CoreSettings::setTemplatePacksOff(s, std::vector<std::string>{"replies"});
             // The list of packs switched off is removed, not emptied. To a reader the two differ:
             // an absent list gives none, an empty one gives [].
             CoreSettings::setTemplatePacksOff(s, std::nullopt);
             CoreSettings::setTemplatePackSwitchesRetired(s, true);
             // The names are stored in the order given, and the list's order counts in the
             // comparison.
             CoreSettings::setShippedTemplatePacks(s, std::vector<std::string>{"replies", "starter"});
         },
         R"({"templatePackSwitchesRetired": {"bool": true},
             "shippedTemplatePacks": {"list": [{"text": "replies"}, {"text": "starter"}]}})"},
        {"the template store's tables and usage bytes",
         [bytes](Preferences& s) {
             CoreSettings::setTemplatePicks(s, PreferenceTable{{"Greeting", PreferenceValue("Hello")}});
             // A plain int is stored under the integer tag, as the int64_t values of the window's
             // frame are.
             CoreSettings::setTemplatePacksPartial(s, PreferenceTable{{"starter", PreferenceValue(3)}});
             CoreSettings::setTeamTemplateVersions(s, PreferenceTable{{"L1/sales", PreferenceValue(4)}});
             CoreSettings::setTemplateUsage(s, bytes);
         },
         R"({"templatePicks": {"table": {"Greeting": {"text": "Hello"}}},
             "templatePacksPartial": {"table": {"starter": {"integer": 3}}},
             "teamTemplateVersions": {"table": {"L1/sales": {"integer": 4}}},
             "templateUsage": {"data": "eyJhIjoxfQ=="}})"},
        {"the counts as bytes and this computer's switch as a Boolean",
         [bytes](Preferences& s) {
             CoreSettings::setTeamTemplateCounts(s, bytes);
             // Has to be a Boolean, because the read is strict and falls back to true: an integer
             // 0 under countThisMac reads as true, so this computer would go on being counted.
             CoreSettings::setCountThisComputer(s, false);
         },
         R"({"teamTemplateCounts": {"data": "eyJhIjoxfQ=="}, "countThisMac": {"bool": false}})"},
        {"the time saved as tables",
         [](Preferences& s) {
             // An empty table inside a table is kept as {"table": {}}, so a month with nothing in
             // it yet still has its entry.
             CoreSettings::setTimeBackMonths(s, PreferenceTable{{"2025-10", PreferenceValue(PreferenceTable{})}});
             // Each value in the table keeps its own kind, here a whole number beside a real.
             CoreSettings::setTimeBackTyping(s, PreferenceTable{{"keys", PreferenceValue(1200)},
                                                               {"seconds", PreferenceValue(300.5)}});
         },
         R"({"timeBack": {"table": {"2025-10": {"table": {}}}},
             "timeBackTyping": {"table": {"keys": {"integer": 1200}, "seconds": {"real": 300.5}}}})"},
        {"an application's record and the extension store's sets as lists of texts",
         [bytes](Preferences& s) {
             CoreSettings::setExcludedApps(s, std::vector<std::string>{"org.example.bank"});
             // An empty list is a value and stays in the file as {"list": []}. Only none removes
             // an entry, as in the row for the packs switched off.
             CoreSettings::setDisabledExtensions(s, std::vector<std::string>{});
             CoreSettings::setAllowThirdPartyExtensions(s, true);
             CoreSettings::setExtensionValues(s, bytes);
         },
         R"({"excludedApps": {"list": [{"text": "org.example.bank"}]}, "disabledExtensions": {"list": []},
             "allowThirdPartyExtensions": {"bool": true}, "extensionValues": {"data": "eyJhIjoxfQ=="}})"},
        {"the model list's read time as seconds and the feeds' tags and publications as tables of texts",
         [](Preferences& s) {
             CoreSettings::setModelListRead(s, 1700000000.5);
             // The name of a feed is a key inside the table, so its dot has no meaning to the
             // store and the whole name comes back as written.
             CoreSettings::setShelfETags(s, PreferenceTable{{"models.json", PreferenceValue("e1")}});
             CoreSettings::setShelfPublished(s, PreferenceTable{{"models.json", PreferenceValue("2026-10-26")}});
         },
         R"({"modelListRead": {"real": 1700000000.5}, "shelfETags": {"table": {"models.json": {"text": "e1"}}},
             "shelfPublished": {"table": {"models.json": {"text": "2026-10-26"}}}})"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MemoryPreferences store;
        c.write(store);
        // Compares the whole store by parsed JSON, as the app's writing test does, so an entry too
        // many fails as surely as a wrong one.
        EXPECT_EQ(nlohmann::json::parse(FilePreferences::encode(store.dictionaryRepresentation())),
                  nlohmann::json::parse(c.file));
    }
}

// The services never asked whether their keys were forced: a forced entry still reads as the
// administrator's value (the store's rule), and a service's write goes to the store as before.
TEST(StoredSettings, ServicesWriteThroughAForcedEntryAsBefore) {
    // Both keys start with a value that differs from the one written below, so the checks at the
    // end can tell a write that took effect from one that was dropped.
    MemoryPreferences store(PreferenceTable{{"inferenceSource", PreferenceValue("builtIn")},
                                            {"cloudConsent.openai", PreferenceValue(false)}});
    // Marks the keys before the setters run. A setter that asked whether its key is forced and
    // then held back would be caught by the checks that follow.
    store.setForced({"inferenceSource", "cloudConsent.openai"});
    // The setter has to report success on a forced key as well, because a caller that looks at the
    // result would otherwise take the write as failed.
    EXPECT_TRUE(AppSettings::setInferenceSource(store, "ollama"));
    // The same for a family: the key marked as forced is the full one, with its member, and that
    // is the key the setter writes.
    EXPECT_TRUE(AppSettings::setCloudConsent(store, "openai", true));
    // Reads the entry straight from the store and not through the accessor, so a fall-back or a
    // conversion in the accessor cannot hide a write that did not arrive.
    EXPECT_EQ(store.object("inferenceSource"), PreferenceValue("ollama"));
    // Compared as a value with its kind, so an integer 1 here would not pass for true.
    EXPECT_EQ(store.object("cloudConsent.openai"), PreferenceValue(true));
}

}  // namespace

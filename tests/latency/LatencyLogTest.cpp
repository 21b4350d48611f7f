/*
 * Checks that latency records survive the trip to a file of JSON lines and back, with times held
 * in milliseconds in memory and in seconds on disk. Records go out through line, append or the
 * recorder's sink, and come back through parse, parseText or read, which also tell how many lines
 * were unusable and whether the last one was cut off. The fixture gives each test a folder of its
 * own, and the tests share one list of sample records and one comparison helper. The last tests
 * cover files that can't be opened and the environment variable that names the log.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>

#include "Latency/LatencyLog.h"
#include "Platform/Log.h"

using namespace moxel;
using Kind = LatencyRecord::Kind;
using Stage = LatencyStage;
namespace fs = std::filesystem;

namespace {

class LatencyLogTest : public ::testing::Test {
protected:
    fs::path folder;

    // The process id and test name keep test processes running at the same time out of each
    // other's files. A process id can come round again, so a folder left by a run that died is
    // removed before use.
    void SetUp() override {
        auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        folder = fs::temp_directory_path() /
                 ("moxel-latency-" + std::to_string(::getpid()) + "-" + info->name());
        fs::remove_all(folder);
        fs::create_directories(folder);
    }
    void TearDown() override { fs::remove_all(folder); }

    // Binary mode keeps line breaks exactly as given. The stream closes when the function returns,
    // so the text has been flushed before a test reads it.
    void writeFile(const fs::path& path, const std::string& text) {
        std::ofstream out(path, std::ios::binary);
        out << text;
    }
    std::string readFile(const fs::path& path) {
        std::ifstream in(path, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
};

// Stage times pass through seconds on the way: equal to within rounding.
void expectSameRecord(const LatencyRecord& got, const LatencyRecord& want) {
    EXPECT_EQ(got.kind, want.kind);
    EXPECT_EQ(got.outcome, want.outcome);
    EXPECT_EQ(got.app, want.app);
    EXPECT_EQ(got.cause, want.cause);
    // Equal sizes plus the lookup of every wanted stage below prove that both hold the same
    // stages. A failed ASSERT only leaves this helper; the calling test goes on.
    ASSERT_EQ(got.stages.size(), want.stages.size());
    for (const auto& [stage, ms] : want.stages) {
        ASSERT_TRUE(got.stages.contains(stage)) << latencyStageName(stage);
        EXPECT_NEAR(got.stages.at(stage), ms, 1e-9);
    }
}

// Tests pick these records by index, so add new ones at the end: [0] is a full request, [2] a kept
// record and [4] a gap. Between them they cover empty stages, an unknown app, a time with no exact
// binary form, and quotes, a backslash and a non-ASCII letter that need care in JSON.
const std::vector<LatencyRecord>& sampleRecords() {
    static const std::vector<LatencyRecord> records = {
        {Kind::asked, "shown", "org.example.Editor", "typed",
         {{Stage::handled, 0.0}, {Stage::read, 12.5}, {Stage::ask, 13.75}, {Stage::token, 180.3}, {Stage::drawn, 211.0}}},
        {Kind::asked, "superseded", "?", "after-accept", {}},
        {Kind::kept, "replaced", "scratchpad", "typed", {{Stage::handled, 0.0}, {Stage::moved, 4.1}, {Stage::confirmed, 90.0}}},
        {Kind::took, "unconfirmed", "app \"quoted\" \\ é", "typed", {{Stage::posted, 33.333333}}},
        {Kind::gap, "shown", "org.example.Editor", "typed", {{Stage::drawn, 2999.0}}},
    };
    return records;
}

TEST_F(LatencyLogTest, LineHoldsStagesInPipelineOrderInSecondsFromTheKeyPress) {
    // The stages are given out of order on purpose: drawn comes first here but last in the line.
    // 62.5 ms becomes 0.0625 s and 250 ms becomes 0.25 s, both exact in binary, so the whole text
    // can be compared.
    LatencyRecord record{Kind::asked, "shown", "org.example.Editor", "menu",
                         {{Stage::drawn, 250.0}, {Stage::handled, 0.0}, {Stage::read, 62.5}}};
    EXPECT_EQ(LatencyLog::line(record),
              R"({"kind":"asked","cause":"menu","outcome":"shown","app":"org.example.Editor",)"
              R"("stages":{"handled":0.0,"read":0.0625,"drawn":0.25}})");
}

TEST_F(LatencyLogTest, AppendedRecordsReadBackInOrder) {
    fs::path path = folder / "latency.jsonl";
    {
        // The inner scope closes this log before the second one opens the same path, so the second
        // meets a file that already has five lines.
        LatencyLog log(path);
        for (const auto& r : sampleRecords()) EXPECT_TRUE(log.append(r));
    }
    {
        LatencyLog again(path);  // reopening appends, never truncates
        EXPECT_TRUE(again.append(sampleRecords()[0]));
    }
    auto reading = LatencyLog::read(path);
    EXPECT_EQ(reading.skipped, 0u);
    EXPECT_FALSE(reading.torn);
    // Five samples plus the one appended after reopening make six. Fewer would mean that reopening
    // had wiped the file.
    ASSERT_EQ(reading.records.size(), sampleRecords().size() + 1);
    for (std::size_t i = 0; i < sampleRecords().size(); ++i) {
        SCOPED_TRACE(i);
        expectSameRecord(reading.records[i], sampleRecords()[i]);
    }
    expectSameRecord(reading.records.back(), sampleRecords()[0]);
}

TEST_F(LatencyLogTest, SinkWritesOneLinePerFinishedRecord) {
    fs::path path = folder / "sink.jsonl";
    double now = 10.0;
    // The lambda holds now by reference, so assigning to now moves the recorder's clock.
    LatencyRecorder recorder([&] { return now; });
    recorder.setSink(LatencyLog::sink(std::make_shared<LatencyLog>(path)));
    recorder.begin(1, "typed", 10.0);
    recorder.mark(Stage::handled, 1);
    now = 10.5;
    recorder.mark(Stage::first, 1);
    // The first mark at 10.5 is 500 ms after the begin at 10.0. Because first words were shown,
    // the recorder turns "superseded" into "shown", and the file must hold that changed outcome.
    recorder.end(1, "superseded");
    // The request is no longer open, so this call must not write a second line.
    recorder.end(1, "superseded");
    int keep = recorder.keep(Kind::kept, "typed", 10.5);
    recorder.endKept(keep, "kept");

    // The recorder still holds the sink here, so each line must have reached the file when its
    // record ended, not when the log closes.
    std::string text = readFile(path);
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 2);
    auto reading = LatencyLog::parseText(text);
    ASSERT_EQ(reading.records.size(), 2u);
    expectSameRecord(reading.records[0], recorder.finished()[0]);
    EXPECT_EQ(reading.records[0].outcome, "shown");
    expectSameRecord(reading.records[1], recorder.finished()[1]);
}

TEST_F(LatencyLogTest, ReaderSkipsTornLastLineAndBadLines) {
    std::string good = LatencyLog::line(sampleRecords()[0]);
    std::string gap = LatencyLog::line(sampleRecords()[4]);
    // An unusable line that ends in a line break counts as skipped. An unusable last line without
    // one sets torn instead and isn't counted. Blank lines count as neither.
    struct Case {
        const char* name;
        std::string text;
        std::size_t records;
        std::size_t skipped;
        bool torn;
    };
    // A missing final line break alone isn't a tear: if the last line parses, it's a record. In
    // "bad lines between", the broken object, the bare number and the array give three skipped
    // lines, since valid JSON that isn't an object is no record either.
    const std::vector<Case> cases = {
        {"empty file", "", 0, 0, false},
        {"whole lines", good + "\n" + gap + "\n", 2, 0, false},
        {"last line without a break", good + "\n" + gap, 2, 0, false},
        {"torn last line", good + "\n" + gap + "\n" + gap.substr(0, 30), 2, 0, true},
        {"torn inside a string", good + "\n" + R"({"kind":"asked","cause":"ty)", 1, 0, true},
        {"blank and CRLF lines", "\n" + good + "\r\n\n  \n" + gap + "\r\n", 2, 0, false},
        {"bad lines between", good + "\n{not json\n42\n[]\n" + gap + "\n", 2, 3, false},
        {"unknown or missing kind", R"({"kind":"typed","stages":{}})" "\n" R"({"cause":"typed"})" "\n", 0, 2, false},
        {"torn line followed by more", good.substr(0, 20) + "\n" + gap + "\n", 1, 1, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto reading = LatencyLog::parseText(c.text);
        EXPECT_EQ(reading.records.size(), c.records);
        EXPECT_EQ(reading.skipped, c.skipped);
        EXPECT_EQ(reading.torn, c.torn);
    }

    fs::path path = folder / "torn.jsonl";
    // Repeats the torn case through a real file, so that read is shown to report the same as
    // parseText.
    writeFile(path, good + "\n" + gap.substr(0, 25));
    auto reading = LatencyLog::read(path);
    ASSERT_EQ(reading.records.size(), 1u);
    expectSameRecord(reading.records[0], sampleRecords()[0]);
    EXPECT_TRUE(reading.torn);
}

TEST_F(LatencyLogTest, AppendingAfterATornLineKeepsTheNewRecordWhole) {
    fs::path path = folder / "resumed.jsonl";
    std::string good = LatencyLog::line(sampleRecords()[0]);
    // The file ends in a 40-character fragment with no line break. Without a break put in before
    // the next record, fragment and record would share one line and both would be lost.
    writeFile(path, good + "\n" + good.substr(0, 40));
    {
        LatencyLog log(path);
        log.append(sampleRecords()[2]);
    }
    auto reading = LatencyLog::read(path);
    EXPECT_FALSE(reading.torn);
    EXPECT_EQ(reading.skipped, 1u);  // the torn line is now a bad line of its own
    ASSERT_EQ(reading.records.size(), 2u);
    expectSameRecord(reading.records[1], sampleRecords()[2]);
}

TEST_F(LatencyLogTest, ParsingIsLenientAboutFieldsButNotAboutKind) {
    auto record = LatencyLog::parse(
        R"({"kind":"took","outcome":7,"stages":{"posted":0.5,"later":1.0,"read":"x","ask":null,"held":-0.25}})");
    ASSERT_TRUE(record);
    EXPECT_EQ(record->kind, Kind::took);
    // A value of the wrong type counts as absent: the number 7 gives an empty outcome. An absent
    // app becomes "?", as in a record whose app was never set.
    EXPECT_EQ(record->outcome, "");
    EXPECT_EQ(record->cause, "");
    EXPECT_EQ(record->app, "?");
    // The unknown name "later", the text and the null are dropped one by one without losing the
    // rest. 0.5 s becomes 500 ms, and a negative time is kept, so -0.25 s becomes -250 ms.
    EXPECT_EQ(record->stages, (std::map<Stage, double>{{Stage::posted, 500.0}, {Stage::held, -250.0}}));

    EXPECT_FALSE(LatencyLog::parse(R"({"kind":3})"));
    EXPECT_FALSE(LatencyLog::parse(R"("asked")"));
    EXPECT_FALSE(LatencyLog::parse(""));
    // Stages of the wrong shape don't cost the record; only a bad kind does.
    ASSERT_TRUE(LatencyLog::parse(R"({"kind":"gap","stages":[1,2]})"));
}

TEST_F(LatencyLogTest, TimeThatIsNotANumberIsDroppedNotWrittenAsText) {
    // JSON has no way to write NaN, so that stage is left out of the line, while the drawn time
    // beside it must stay.
    LatencyRecord record{Kind::asked, "shown", "?", "typed",
                         {{Stage::read, std::numeric_limits<double>::quiet_NaN()}, {Stage::drawn, 5.0}}};
    auto back = LatencyLog::parse(LatencyLog::line(record));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->stages, (std::map<Stage, double>{{Stage::drawn, 5.0}}));
}

TEST_F(LatencyLogTest, UnopenableFilesAreClearErrors) {
    fs::path missingFolder = folder / "no-such-folder" / "latency.jsonl";
    try {
        LatencyLog log(missingFolder);
        // FAIL returns from the test rather than throwing, so the catch below doesn't hide it.
        FAIL() << "opened a file in a missing folder";
    } catch (const LatencyLogError& error) {
        EXPECT_NE(std::string(error.what()).find("couldn't be opened"), std::string::npos) << error.what();
        EXPECT_NE(std::string(error.what()).find(missingFolder.string()), std::string::npos) << error.what();
    }
    // A file that isn't there is an error, unlike an empty one, which gives a reading with no
    // records.
    EXPECT_THROW(LatencyLog::read(folder / "missing.jsonl"), LatencyLogError);
    // The failed open must not have created the folder or the file.
    EXPECT_FALSE(fs::exists(missingFolder));
}

TEST_F(LatencyLogTest, EnvironmentNamesTheLogFile) {
    const char* name = LatencyLog::environmentVariable;
    ::unsetenv(name);
    // Unset and empty both mean that no log is wanted: the result is null and nothing is thrown.
    EXPECT_EQ(LatencyLog::fromEnvironment(), nullptr);
    ::setenv(name, "", 1);
    EXPECT_EQ(LatencyLog::fromEnvironment(), nullptr);
    // A file that can't be opened is told in the log, not thrown at the shell.
    std::vector<std::string> warnings;
    // Other areas may log too, so only LATENCY warnings are counted.
    Log::setSink([&](Log::Level level, std::string_view area, std::string_view message) {
        if (level == Log::Level::warning && area == "LATENCY") warnings.emplace_back(message);
    });
    ::setenv(name, (folder / "missing" / "x.jsonl").c_str(), 1);
    EXPECT_EQ(LatencyLog::fromEnvironment(), nullptr);
    // The sink refers to the local warnings, so it has to go before the test returns. Doing it
    // ahead of the ASSERT covers an early return as well.
    Log::setSink({});
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_NE(warnings[0].find("x.jsonl"), std::string::npos) << warnings[0];

    fs::path path = folder / "env.jsonl";
    ::setenv(name, path.c_str(), 1);
    auto log = LatencyLog::fromEnvironment();
    ::unsetenv(name);
    ASSERT_NE(log, nullptr);
    EXPECT_EQ(log->path(), path);
    // Nothing has been appended yet: opening alone creates the file.
    EXPECT_TRUE(fs::exists(path));
}

}  // namespace

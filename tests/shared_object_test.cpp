/*
 * Checks a store of named values that lives in memory and reaches disk as a JSON file when it is
 * flushed. Most tests set values, flush, then open a second store on the same folder, so that what
 * they read back comes from the file and not from memory. Others plant a file first and look at
 * what is loaded, reported and left in the folder. The last tests need no file: they check how a
 * stored or missing value turns into a truth value, a number or a 32-bit integer.
 */
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "test_files.h"

#include "storage/file_shared_objects.h"

namespace su {
namespace {

using test::entriesOf;
using test::fileBytes;
using test::putFile;

namespace fs = std::filesystem;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// gtest builds a new fixture for each test, so no test sees another's files. The order of the
// members matters: dir_ is taken from scratch_ and file_ from dir_, and members are initialised in
// the order declared. file_ is where the store keeps the values of the name "game".
class SharedObjectTest : public ::testing::Test {
protected:
    test::TempDir scratch_;
    fs::path dir_ = scratch_.path();
    fs::path file_ = dir_ / "game.store.json";
};

TEST_F(SharedObjectTest, SameNameGivesTheSameStore)
{
    FileSharedObjectStore store(dir_);
    SharedObject& a = store.getLocal("game");
    a.set("k", true);
    // Addresses are compared, since two separate objects with equal contents would not do: a value
    // set through one reference has to be seen through the other.
    EXPECT_EQ(&store.getLocal("game"), &a);
    EXPECT_NE(&store.getLocal("other"), &a);
    EXPECT_FALSE(store.getLocal("other").get("k").has_value());
}

TEST_F(SharedObjectTest, FlushedValuesSurviveAReopen)
{
    // 3.0 goes to the file as the integer 3 and must still come back as a number equal to 3.0. The
    // quote, backslash and newline need escaping in JSON.
    const std::map<std::string, StoreValue> values{
        {"flag", true},     {"off", false},      {"count", 3.0},
        {"negative", -7.0}, {"fraction", 0.125}, {"big", 1e300},
        {"name", "Ñandú"},  {"empty", ""},       {"quote", "a\"b\\c\n"},
    };
    {
        FileSharedObjectStore store(dir_);
        SharedObject& so = store.getLocal("game");
        for (const auto& [k, v] : values) {
            so.set(k, v);
        }
        // Setting changes only the values in memory; flushedValues stays as it was until a flush
        // succeeds.
        EXPECT_TRUE(so.flushedValues().empty());
        ASSERT_TRUE(so.flush());
        EXPECT_EQ(so.flushedValues(), values);
    }
    FileSharedObjectStore reopened(dir_);
    SharedObject& so = reopened.getLocal("game");
    EXPECT_EQ(so.values(), values);
    EXPECT_EQ(so.flushedValues(), values);
    // One file and nothing else: a flush leaves no temporary file behind.
    EXPECT_EQ(entriesOf(dir_), (std::set<std::string>{"game.store.json"}));
}

TEST_F(SharedObjectTest, UnflushedValuesAreLostOnReopen)
{
    {
        FileSharedObjectStore store(dir_);
        SharedObject& so = store.getLocal("game");
        so.set("kept", 1.0);
        ASSERT_TRUE(so.flush());
        so.set("lost", 2.0);
        so.set("kept", 5.0);
        // Between flushes the two views differ: flushedValues has what the last flush wrote,
        // values has what was set since.
        EXPECT_EQ(so.flushedValues().at("kept"), StoreValue{1.0});
        EXPECT_EQ(so.values().at("kept"), StoreValue{5.0});
    }
    FileSharedObjectStore reopened(dir_);
    SharedObject& so = reopened.getLocal("game");
    EXPECT_EQ(so.values(), (std::map<std::string, StoreValue>{{"kept", 1.0}}));
}

TEST_F(SharedObjectTest, WholeNumbersAreWrittenAsIntegers)
{
    // JSON has no NaN or infinity, so both are written as null. A null is skipped when a file is
    // read, so such a key is gone after a reopen.
    const std::string text =
        encodeStoreValues({{"a", 3.0}, {"b", -12.0}, {"c", 0.5}, {"d", kNaN}, {"e", kInf}});
    EXPECT_EQ(text, "{\n  \"a\": 3,\n  \"b\": -12,\n  \"c\": 0.5,\n  \"d\": null,\n"
                    "  \"e\": null\n}\n");
    EXPECT_EQ(encodeStoreValues({}), "{}\n");
}

TEST_F(SharedObjectTest, ValuesAStoreCannotHoldAreSkipped)
{
    // Key e is there twice and the later false wins. The number at h is too big for a 64-bit
    // integer and is read as the nearest double. Null, arrays and objects are left out at any
    // depth, without costing the other keys.
    putFile(file_, R"({"a": null, "b": [1, 2], "c": {"d": 1}, "e": true, "f": "x", "g": 1.5,
                      "h": 123456789012345678901234567890, "i": [[[[{"j": 1}]]]], "e": false})");
    FileSharedObjectStore store(dir_);
    const std::map<std::string, StoreValue> expected{
        {"e", false}, {"f", "x"}, {"g", 1.5}, {"h", 1.2345678901234568e29}};
    EXPECT_EQ(store.getLocal("game").values(), expected);
    // Skipped values do not make the file damaged, so it stays under its own name.
    EXPECT_TRUE(fs::exists(file_));
}

TEST_F(SharedObjectTest, DamagedFilesAreSetAsideAndTheStoreStartsEmpty)
{
    // Nested deeply enough to exhaust the stack of a parser that calls itself once for each level.
    const std::string deep = std::string(40000, '[') + std::string(40000, ']');
    // Some of these are valid JSON and are refused for another reason: the top level is not an
    // object, or, in the last case, the file is over the size limit although it ends in a good {}.
    // The string with a zero byte is given its length, as it would otherwise end at that byte.
    const std::string cases[] = {
        "{not json",
        "{\"a\": 1",
        "{\"a\": 1} trailing",
        "[1, 2]",
        "\"text\"",
        "42",
        "",
        std::string("\x00\x01\xff\xfe\x80", 5),
        deep,
        "{\"a\": " + deep + ", \"b\": ",
        std::string(kMaxStoreFileBytes + 1, ' ') + "{}",
    };
    // Counted up before the name is built, so the first case expects .broken-1. The files set
    // aside stay in the folder, and each later case must get the next free number, up to
    // .broken-11.
    int n = 0;
    for (const auto& bytes : cases) {
        SCOPED_TRACE(n);
        putFile(file_, bytes);
        ::testing::internal::CaptureStderr();
        // A new store for every case, because one that had already opened "game" would hand back
        // the same object without reading the new file.
        FileSharedObjectStore store(dir_);
        SharedObject& so = store.getLocal("game");
        const std::string err = ::testing::internal::GetCapturedStderr();
        ++n;
        const fs::path aside = file_.string() + ".broken-" + std::to_string(n);

        EXPECT_TRUE(so.values().empty());
        EXPECT_TRUE(so.flushedValues().empty());
        EXPECT_FALSE(fs::exists(file_));
        // The bytes are kept exactly as they were, so the user's data can still be looked at.
        EXPECT_EQ(fileBytes(aside), bytes);
        EXPECT_NE(err.find(file_.string()), std::string::npos) << err;
        EXPECT_NE(err.find(aside.string()), std::string::npos) << err;
        // One line for each damaged file, naming both the file and where it went.
        EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    }
}

TEST_F(SharedObjectTest, StoreStartedAfterADamagedFileSavesAfresh)
{
    putFile(file_, "garbage");
    ::testing::internal::CaptureStderr();
    {
        FileSharedObjectStore store(dir_);
        SharedObject& so = store.getLocal("game");
        so.set("a", 1.0);
        ASSERT_TRUE(so.flush());
    }
    ::testing::internal::GetCapturedStderr();
    FileSharedObjectStore reopened(dir_);
    // The new file takes the usual name, and the damaged one beside it is not touched by the
    // flush.
    EXPECT_EQ(reopened.getLocal("game").values(), (std::map<std::string, StoreValue>{{"a", 1.0}}));
    EXPECT_EQ(fileBytes(file_.string() + ".broken-1"), "garbage");
}

TEST_F(SharedObjectTest, FailedFlushKeepsTheValuesInMemory)
{
    // A plain file stands where the folder should be, so nothing can be created under it and every
    // flush fails.
    const fs::path notADir = dir_ / "plain";
    putFile(notADir, "x");
    FileSharedObjectStore store(notADir);
    SharedObject& so = store.getLocal("game");
    so.set("a", 1.0);
    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(so.flush());
    EXPECT_FALSE(so.flush());
    const std::string err = ::testing::internal::GetCapturedStderr();
    // Two failed flushes give one line: the failure is not reported again each time the app tries
    // to save.
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    EXPECT_EQ(so.get("a"), std::optional<StoreValue>(1.0));
    EXPECT_TRUE(so.flushedValues().empty());
}

TEST_F(SharedObjectTest, StoreTooLargeToReadBackIsNotWritten)
{
    FileSharedObjectStore store(dir_);
    SharedObject& so = store.getLocal("game");
    so.set("a", 1.0);
    ASSERT_TRUE(so.flush());
    // The text alone is as long as the limit, so with its key and quotes the file must exceed it.
    // Written out, it would be set aside as damaged at the next start and the older values would
    // be lost with it.
    so.set("big", std::string(kMaxStoreFileBytes, 'x'));
    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(so.flush());
    ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(so.flushedValues(), (std::map<std::string, StoreValue>{{"a", 1.0}}));
    EXPECT_EQ(fileBytes(file_), "{\n  \"a\": 1\n}\n");
}

TEST_F(SharedObjectTest, InvalidTextIsStoredWithReplacementCharacters)
{
    FileSharedObjectStore store(dir_);
    SharedObject& so = store.getLocal("game");
    // The byte 0xff never occurs in UTF-8. It is replaced by U+FFFD, the bytes EF BF BD, so that
    // the file stays valid and the rest of the text is kept.
    so.set("bad", std::string("a\xff", 2));
    ASSERT_TRUE(so.flush());
    FileSharedObjectStore reopened(dir_);
    EXPECT_EQ(reopened.getLocal("game").get("bad"), std::optional<StoreValue>("a\xef\xbf\xbd"));
}

// ---------------------------------------------------------------------------------
// How the app reads what it stored, as the phone's runtime converted it.

TEST(StoreValueConversion, Truthiness)
{
    struct Case {
        std::optional<StoreValue> value;
        bool truthy;
    };
    // No value stands for a key that was never set. Of the texts only the empty one is false: "0",
    // "false" and a single space are true, whatever number they would give.
    const Case cases[] = {
        {std::nullopt, false}, {true, true},    {false, false}, {0.0, false}, {-0.0, false},
        {kNaN, false},         {1.0, true},     {-0.5, true},   {kInf, true}, {"", false},
        {"0", true},           {"false", true}, {" ", true},
    };
    int i = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(i++);
        EXPECT_EQ(storeTruthy(c.value), c.truthy);
    }
}

TEST(StoreValueConversion, ToNumber)
{
    struct Case {
        StoreValue value;
        double number; // NaN means not a number is expected
    };
    // Space around the number is ignored and blank text is 0. Too large a number becomes infinity
    // and too small a one 0. Text left over after the number makes it all not a number, as do
    // forms that C's strtod would take: "0x10", "nan" and "inf".
    const Case cases[] = {
        {true, 1},         {false, 0},      {2.5, 2.5},         {"", 0},
        {"  \t\n", 0},     {" 42 ", 42},    {"-1.5e2", -150},   {".5", 0.5},
        {"5.", 5},         {"+3", 3},       {"007", 7},         {"1e999", kInf},
        {"-1e999", -kInf}, {"1e-999", 0},   {"Infinity", kInf}, {"-Infinity", -kInf},
        {"abc", kNaN},     {"12abc", kNaN}, {"0x10", kNaN},     {"1e", kNaN},
        {".", kNaN},       {"-", kNaN},     {"1 2", kNaN},      {"1,5", kNaN},
        {"nan", kNaN},     {"inf", kNaN},   {"\t7\r\n", 7},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::holds_alternative<std::string>(c.value) ? std::get<std::string>(c.value)
                                                                  : "non-text");
        const double got = storeToNumber(c.value);
        // NaN is not equal even to itself, so EXPECT_EQ could not check these cases.
        if (std::isnan(c.number)) {
            EXPECT_TRUE(std::isnan(got)) << got;
        } else {
            EXPECT_EQ(got, c.number);
        }
    }
}

TEST(StoreValueConversion, ToIntTruncatesAndWrapsLikeTheRuntime)
{
    struct Case {
        std::optional<StoreValue> value;
        std::int32_t result;
    };
    // The fraction is dropped towards zero, then the result wraps modulo 2^32 into the signed
    // range: 4294967297 leaves 1, and -2147483649 plus 2^32 gives 2147483647. NaN and the
    // infinities give 0. Text is turned into a number first, so "-7.9" gives -7 and "abc" gives 0.
    const Case cases[] = {
        {std::nullopt, 0},
        {true, 1},
        {false, 0},
        {3.9, 3},
        {-3.9, -3},
        {kNaN, 0},
        {kInf, 0},
        {-kInf, 0},
        {2147483647.0, 2147483647},
        {2147483648.0, -2147483647 - 1},
        {4294967296.0, 0},
        {4294967297.0, 1},
        {-2147483649.0, 2147483647},
        {1e20, 1661992960},
        {-1e20, -1661992960},
        {" 12 ", 12},
        {"-7.9", -7},
        {"abc", 0},
        {"", 0},
    };
    int i = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(i++);
        EXPECT_EQ(storeToInt(c.value), c.result);
    }
}

} // namespace
} // namespace su

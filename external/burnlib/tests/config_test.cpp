/*
 * Exercises the parsing of recorder settings and of saved medium state purely on strings. Settings
 * text goes through the local helper, which stands in for the environment with a map, and the
 * tests then look at the resulting RecorderConfig and its list of problems. The last test formats
 * a MediumState and parses it back, then feeds the parser text it must refuse.
 */
#include <gtest/gtest.h>

#include <map>

#include "external/burnlib/RecorderConfig.h"

using namespace burnlib;

namespace {
RecorderConfig parse(const std::string& text, std::map<std::string, std::string> env = {})
{
    // A name absent from env answers false, so a call without a map parses the text with no
    // overrides.
    return parseRecorderConfig(text, [&](const std::string& k, std::string& v) {
        auto it = env.find(k);
        if (it == env.end())
            return false;
        v = it->second;
        return true;
    });
}
}  // namespace

TEST(RecorderConfig, ReadsTheMediumAndLetsTheEnvironmentOverride)
{
    // FAILCALL replaces the text's Prepare, while FailCode has no override and stays 0x1234.
    // HOLDATPERCENT shows that the environment can also set a key the text lacks.
    RecorderConfig c = parse(
        "[Medium]\nMedium = DVD-R\nStatus=1\nCapacityBytes=1000000\nUsedBytes=4096\nSpeedsKB=22160, 3324,5540\n"
        "[Test]\nFailCall=Prepare\nFailCode=0x1234\n",
        {{"FAILCALL", "Burn"}, {"HOLDATPERCENT", "30"}});
    EXPECT_TRUE(c.problems.empty());
    EXPECT_EQ(1, c.medium.type);
    EXPECT_EQ(1, c.medium.status);
    EXPECT_EQ(1000000u, c.medium.capacity);
    EXPECT_EQ(4096u, c.medium.used);
    EXPECT_EQ((std::vector<int32_t>{3324, 5540, 22160}), c.medium.speedsKB);  // ascending
    EXPECT_EQ("Burn", c.failCall);
    EXPECT_EQ(0x1234, c.failCode);
    EXPECT_EQ(30, c.holdAtPercent);
}

TEST(RecorderConfig, BadValuesAreReportedAndKeepTheDefault)
{
    struct Case {
        const char* text;
        const char* problem;
    } cases[] = {
        {"Medium=floppy", "MEDIUM"},          {"Status=3", "STATUS"},
        {"UsedBytes=-5", "USEDBYTES"},        {"SpeedsKB=fast", "SPEEDSKB"},
        {"DriveLetter=12", "DRIVELETTER"},    {"Colour=blue", "unknown key COLOUR"},
        {"Vendor=MUCHTOOLONGNAME", "VENDOR"}, {"just text", "no '='"},
    };
    RecorderConfig defaults = parse("");
    for (const Case& k : cases) {
        RecorderConfig c = parse(k.text);
        // One bad line must give exactly one problem, and the signature check below shows that the
        // medium still equals the one from empty text.
        ASSERT_EQ(1u, c.problems.size()) << k.text;
        EXPECT_NE(std::string::npos, c.problems[0].find(k.problem)) << c.problems[0];
        EXPECT_EQ(defaults.medium.signature(), c.medium.signature()) << k.text;
    }
}

TEST(RecorderConfig, MediumKindsAndNoMedium)
{
    EXPECT_FALSE(parse("Medium=none").medium.present);
    RecorderConfig dl = parse("Medium=DVD+R DL");
    EXPECT_EQ(17, dl.medium.type);
    // No CapacityBytes is given, so the capacity follows from the kind of medium.
    EXPECT_EQ(8547991552ull, dl.medium.capacity);
    RecorderConfig caps = parse("Capabilities=DVD-R, DVD+R DL");
    EXPECT_EQ(0x200000u, caps.capsLow);
    EXPECT_EQ(0x2000u, caps.capsHigh);
    EXPECT_NE(parse("Medium=DVD-R").medium.signature(), parse("Medium=DVD+R").medium.signature());
}

TEST(MediumState, RoundTripsAndRejectsBrokenFiles)
{
    MediumState s;
    s.signature = "1/1/0/4700372992/0";
    s.type = 1;
    s.status = 2;
    s.capacity = 4700372992ull;
    s.used = 123456;
    s.label = "MY DISC";
    MediumState back;
    ASSERT_TRUE(parseMediumState(formatMediumState(s), back));
    EXPECT_EQ(s.signature, back.signature);
    EXPECT_EQ(2, back.status);
    EXPECT_EQ(123456u, back.used);
    EXPECT_EQ("MY DISC", back.label);
    // Used may not exceed Capacity (11 against 10), and the signature is required.
    EXPECT_FALSE(parseMediumState("Signature=x\nType=1\nStatus=0\nCapacity=10\nUsed=11\n", back));
    EXPECT_FALSE(parseMediumState("Type=1\nStatus=0\nCapacity=10\nUsed=1\n", back));
    EXPECT_FALSE(parseMediumState("", back));
}

// The encoder's reasons come from its table of forms, which the program
// translates: FFmpeg's own error texts, which reasons carry as parts, are
// forms too, so that none reaches a user untranslated.
#include <gtest/gtest.h>

extern "C" {
#include <libavutil/error.h>
}

#include <set>
#include <string>

#include "external/encoderproxy/Text.h"
#include "external/encoderproxy/tests/FfmpegErrors.h"

namespace {

// The parts of a text that `form` makes, or false where it makes no such text.
bool Matches(const std::string& text, const char* form)
{
    const std::string f = form;
    const size_t part = f.find('%');
    if (part == std::string::npos)
        return text == f;
    // The forms of FFmpeg's texts hold at most one part, at their end or
    // between two literals.
    const std::string before = f.substr(0, part), after = f.substr(part + 2);
    return text.size() > before.size() + after.size() && text.compare(0, before.size(), before) == 0 &&
           text.compare(text.size() - after.size(), after.size(), after) == 0;
}

TEST(ReasonTable, EveryErrorTextOfFfmpegIsAForm)
{
    std::string missing;
    for (int code : EveryFfmpegError()) {
        const std::string text = AvError(code);
        bool found = false;
        for (const EncoderReasonForm& form : kEncoderReasonForms)
            found = found || Matches(text, form.english);
        if (!found)
            missing += "\n" + std::to_string(code) + ": " + text;
    }
    EXPECT_EQ("", missing) << "FFmpeg's texts that are no form of the table";
}

TEST(ReasonTable, FormsHaveKeysOfTheirOwnAndTheirPartsInOrder)
{
    std::set<int> keys;
    for (const EncoderReasonForm& form : kEncoderReasonForms) {
        SCOPED_TRACE(form.english);
        EXPECT_TRUE(keys.insert(form.key).second) << "key " << form.key << " twice";
        const std::string text = form.english;
        int next = 1;
        for (size_t i = 0; i + 1 < text.size(); ++i) {
            if (text[i] == '%' && text[i + 1] >= '1' && text[i + 1] <= '9') {
                EXPECT_EQ(next++, text[i + 1] - '0');
            }
        }
    }
}

TEST(ReasonTable, AReasonPutsItsPartsInWhereItsFormNamesThem)
{
    EXPECT_EQ("the trim 5.000 to 9.000 s lies outside the 2.000 s of a b.mp4",
              Reason(kReasonTrimOutside, {"5.000", "9.000", "2.000", "a b.mp4"}));
    // A part that holds a percent sign or another reason is put in as it is.
    EXPECT_EQ("source 100%1.mp4: cannot open: Invalid data found when processing input",
              Reason(kReasonSourceSays, {"100%1.mp4", Reason(kReasonCannotOpen, {AvError(AVERROR_INVALIDDATA)})}));
    EXPECT_EQ("out of memory", Reason(kReasonOutOfMemory));
}

}  // namespace

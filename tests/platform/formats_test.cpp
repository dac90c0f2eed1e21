// The calendar and JSON writers: the parts a real parser is strict about.
#include "platform/Calendar.h"
#include "platform/Json.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

namespace {

TEST(Calendar, FoldsLongLinesWithoutSplittingCharactersAndEscapesText)
{
    platform::CalendarEvent e;
    e.uid = "sun-20260921T025930Z@tiaoqiong";
    e.start = "20260921T025930Z";
    e.end = "20260921T025931Z";
    e.summary = "中国空间站 凌日 43° 0.53秒";
    e.description = std::string(40, 'x') + "凌日,仰角;43\\度\n第二行";
    // Sixty three-byte characters push the description well past 75 octets, so it has to fold.
    for (int i = 0; i < 60; ++i) e.description += "中";
    const std::string text = platform::CalendarText({e}, "20260920T000000Z");

    std::istringstream in(text);
    std::string line, unfolded;
    // Unfolds as a calendar reader would: a line starting with a space continues the previous one,
    // and that space is dropped.
    while (std::getline(in, line)) {
        ASSERT_FALSE(line.empty());
        ASSERT_EQ(line.back(), '\r') << "every line ends in CR LF";
        line.pop_back();
        EXPECT_LE(line.size(), 75u);
        // A continuation never starts inside a UTF-8 character.
        if (line[0] == ' ') {
            // Bytes of the form 10xxxxxx continue a UTF-8 character, so the byte after the fold
            // space must not be one.
            EXPECT_NE(static_cast<unsigned char>(line[1]) & 0xC0, 0x80);
            unfolded += line.substr(1);
        } else {
            unfolded += "\n" + line;
        }
    }
    EXPECT_NE(
        unfolded.find("\nDESCRIPTION:" + std::string(40, 'x') + "凌日\\,仰角\\;43\\\\度\\n第二行"),
        std::string::npos);
    EXPECT_NE(unfolded.find("\nDTSTART:20260921T025930Z"), std::string::npos);
    EXPECT_NE(unfolded.find("\nEND:VCALENDAR"), std::string::npos);
}

TEST(Json, NestsEscapesAndRefusesWhatIsNoNumber)
{
    platform::JsonWriter w;
    w.BeginObject().Key("a").String("x\"\\\n\x01y").Key("n").BeginArray();
    // Texts that are JSON numbers are written verbatim ("1.50" keeps its zero). Empty text, "nan"
    // and "+1" become null.
    for (const char* t : {"1.50", "-0.25", "", "nan", "+1", "1e3"}) w.Number(t);
    // Doubles are written with enough digits to read back exactly, hence 0.30000000000000004.
    w.Number(36.63887).Number(0.1 + 0.2);
    w.EndArray().Key("b").Bool(true).Key("o").BeginObject().EndObject().EndObject();
    EXPECT_EQ(w.Text(),
              R"({"a":"x\"\\\n\u0001y","n":[1.50,-0.25,null,null,null,1e3,36.63887,0.30000000000000004],"b":true,"o":{}})");
}

} // namespace

// Counts the readers refuse, read from a settings file's object block: the
// report names the file, the object and the reader, and gives the count as
// the unsigned number the file holds.
#include "Library/GameElements/ElementSpline.h"
#include "Library/GameElements/GameElementPointer.h"
#include "Library/GameElements/ScriptParameter.h"
#include "Library/Graphics/Camera/CameraManager.h"
#include "Library/Main/AsciiSerializer.h"
#include "Library/Main/Cast.h"
#include "tests/Library/Main/SerializationFixtures.h"
#include "tests/Support/ReportCapture.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>

using SerializationTest::StringFile;

namespace
{

// An object whose block holds one reader's keys.
class Holder : public Object
{
public:
    explicit Holder(std::function<void(Serializer*)> read_) : read(std::move(read_)) {}
    const char* GetClassName() const override { return "Holder"; }
    // Wraps the reader's keys in the object's own section, so the reader runs between the block's
    // opening and its end, as it would inside a real object.
    void Serialize(Serializer* serializer, const char* name) override
    {
        serializer->Section("Holder", name);
        read(serializer);
        serializer->SectionEnd();
    }

private:
    std::function<void(Serializer*)> read;
};

struct CountCase
{
    const char* reader;
    std::function<void(Serializer*)> read;
    std::string keys;   // the block's lines, the count given as COUNT
    // Also a printf format: its single %s takes the count as it should be printed.
    const char* report; // after the file and object
};

// Works on its own copy of the keys, so a case keeps its placeholder for the next count. The
// search is case-sensitive and thus passes over "GameElementsCount". The placeholder must be
// present, or replace throws.
std::string WithCount(std::string keys, const char* count)
{
    keys.replace(keys.find("COUNT"), 5, count);
    return keys;
}

// Runs each of the four readers with both counts, eight parses in all, every one on a fresh
// holder, cast and file. Some readers also check inside their callback that the refused count left
// nothing behind.
TEST(CountReport, NamesTheFileTheObjectAndTheReaderAndPrintsTheCountUnsigned)
{
    const CountCase cases[] = {
        {"ScriptParameter",
         [](Serializer* s)
         {
             ScriptParameter parameter;
             parameter.Serialize(s, "Targets");
         },
         "[ScriptParameter] \"Targets\"\n{\n\"Type\" 7\n\"Value\" 0\n\"String\" \"\"\n\"GameElementsCount\" "
         "COUNT\n}\n",
         "ScriptParameter 'Targets' gives %s as its \"GameElementsCount\", not a valid count; it names no "
         "element"},
        {"GameElementPointer",
         [](Serializer* s)
         {
             GameElementPointer pointer;
             s->Update("Doors", pointer);
             // A refused count must not leave a list of names waiting to be resolved.
             EXPECT_EQ(pointer.GetUnresolvedNames(), nullptr);
         },
         "[GameElementPointer] \"Doors\"\n{\n\"GameElementsCount\" COUNT\n}\n",
         "GameElementPointer 'Doors' gives %s as its \"GameElementsCount\", not a valid count; it names no "
         "element"},
        {"ElementSpline",
         [](Serializer* s)
         {
             ElementSpline spline(nullptr, false, Vector3::ZERO, Vector3(0.0f, 0.0f, 1.0f));
             spline.splineName = "rail";
             spline.Serialize(s, "rail");
             // The key before the count is valid, but the refusal must still leave the spline
             // without points.
             EXPECT_EQ(spline.GetPointCount(), 0u);
         },
         "\"Force Linear\" false\n\"Spline Point Count\" COUNT\n",
         "Spline 'rail' gives %s as its \"Spline Point Count\", not a valid count; it keeps no points"},
        {"CameraManager", [](Serializer* s) { CameraManager::Instance().SerializeSaveData(s, "Cameras"); },
         "[CameraManager] \"Cameras\"\n{\n\"Num Cameras\" COUNT\n}\n",
         "the camera manager gives %s as its \"Num Cameras\", not a valid count; no saved camera is put "
         "back"},
    };
    // A negative count is what a damaged unsigned count reads as; one above
    // the reader's bound is refused alike.
    const struct
    {
        const char* text;
        // The count as the report shows it: -1 read as an unsigned 32-bit number is 2^32 - 1, or
        // 4294967295, while 100000000 stays the same.
        const char* printed;
    } counts[] = {{"-1", "4294967295"}, {"100000000", "100000000"}};
    for (const CountCase& c : cases)
        for (const auto& count : counts)
        {
            SCOPED_TRACE(std::string(c.reader) + " " + count.text);
            Holder holder(c.read);
            Cast cast(String("Test"), String(""), Cast::GROUP_PERSISTENT);
            // The name matches the section in the text below, and the class type there matches
            // GetClassName; the report is expected to name the object by it.
            cast.AddMember(&holder, "Gate", false, false);
            // The keys of each case end with a line break, so the closing brace of the holder's
            // block stands on its own line.
            StringFile file("OBJECT START\nclass type: \"Holder\"\n[Holder] \"Gate\"\n{\n" +
                            WithCount(c.keys, count.text) + "}\n");
            ScopedReportCapture reports;
            AsciiSerializer::ParseOpenFile(&file, "levels/damaged.txt", &cast, nullptr, nullptr);
            char expected[256];
            // Fills in the printed form and not the text from the file, so a report showing "-1"
            // would fail.
            std::snprintf(expected, sizeof expected, c.report, count.printed);
            EXPECT_TRUE(reports.Contains(ReportLevel::Error,
                                         "levels/damaged.txt, object 'Gate': " + std::string(expected)));
            cast.Clear(false);
        }
}

TEST(CountReport, AReaderOutsideAFileSaysItsSourceIsUnknown)
{
    ScopedReportCapture reports;
    // The block stands alone, without an object header, and is read directly instead of through
    // ParseOpenFile. The reader thus has neither a file name nor an object to report, and the
    // message must say so.
    StringFile file("[GameElementPointer] \"Doors\"\n{\n\"GameElementsCount\" -1\n}\n");
    AsciiSerializer reader(&file, false);
    GameElementPointer pointer;
    reader.Update("Doors", pointer);
    EXPECT_TRUE(reports.Contains(ReportLevel::Error,
                                 "an unnamed source: GameElementPointer 'Doors' gives 4294967295"));
}

} // namespace

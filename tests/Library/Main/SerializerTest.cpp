/*
 * Puts the text, binary, XML and binary XML serializers through the same calls, to show that they
 * answer alike whatever their format. A second test reads data that lack keys and checks that the
 * fields keep their defaults.
 */
#include "Library/Main/Serializer.h"

#include "Library/Main/AsciiSerializer.h"
#include "Library/Main/BinarySerializer.h"
#include "Library/Main/BinaryXmlSerializer.h"
#include "Library/Main/XmlSerializer.h"
#include "tests/Library/Main/SerializationFixtures.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using namespace SerializationTest;

namespace
{

bool Press(Object*, int)
{
    return true;
}

TEST(Serializer, EveryFormAnswersTheSharedQuestionsAlike)
{
    StringFile textFile("[T] \"n\"\n{\n}\n");
    StringFile outFile;
    std::vector<std::unique_ptr<Serializer>> serializers;
    serializers.emplace_back(new AsciiSerializer(&textFile, false));
    serializers.emplace_back(new AsciiSerializer(&outFile, true));
    serializers.emplace_back(new BinarySerializer(nullptr, true));
    serializers.emplace_back(new BinarySerializer(nullptr, 0));
    serializers.emplace_back(new XmlSerializer(true));
    serializers.emplace_back(new XmlSerializer(false));
    serializers.emplace_back(new BinaryXmlSerializer(false));
    for (const auto& s : serializers)
    {
        // A serializer either reads or writes: exactly one of the two may be true.
        EXPECT_NE(s->IsReading(), s->IsWriting());
        EXPECT_FALSE(s->IsUpdating());
        EXPECT_TRUE(s->IsSerializingToDisk());
        // Editor hints and buttons change nothing and never fail.
        s->Hint("key", "combobox [loop][pingpong]");
        Pair target;
        s->Update("button", &Press, &target, 3);
        EXPECT_EQ(target.a, 0);
    }
    EXPECT_TRUE(outFile.text.empty()); // the writing text form wrote no line for them
    // Indexes 2, 4 and 6 are the first binary, the first XML and the binary XML serializer; they
    // give an empty section type.
    EXPECT_STREQ(serializers[2]->GetSectionType("n").c_str(), "");
    EXPECT_STREQ(serializers[4]->GetSectionType("n").c_str(), "");
    EXPECT_STREQ(serializers[6]->GetSectionType("n").c_str(), "");
}

TEST(Serializer, AKeyTheDataLackKeepsTheConstructorsValue)
{
    TestSettings settings;
    // The text holds "count" alone, so count goes from 7 to 3 while speed and title stay as
    // constructed.
    StringFile file("[TestSettings] \"S\"\n{\n\"count\" 3\n}\n");
    AsciiSerializer reader(&file, false);
    settings.Serialize(&reader, "S");
    EXPECT_EQ(settings.count, 3);
    EXPECT_EQ(settings.speed, 1.5f);
    EXPECT_STREQ(settings.title.c_str(), "default");

    TestSettings fromXml;
    // This reader is never given a document, so Serialize runs through all its Update calls with
    // nothing to find.
    XmlSerializer xmlReader(false);
    fromXml.Serialize(&xmlReader, "S"); // no element at all: nothing changes
    EXPECT_EQ(fromXml.count, 7);
}

} // namespace

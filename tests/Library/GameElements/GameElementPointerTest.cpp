/*
 * Checks the text and binary forms of GameElementPointer and the handling of its pending names,
 * with no elements created here. Names that are read or assigned can be seen through
 * GetUnresolvedNames until resolving or writing uses them up. A refused count leaves nothing
 * pending and is reported as an error, while a name that cannot be found is only reported as a
 * message.
 */
#include "Library/GameElements/GameElementPointer.h"

#include "Library/Main/AsciiSerializer.h"
#include "Library/Main/BinarySerializer.h"
#include "tests/Library/Main/SerializationFixtures.h"
#include "tests/Support/ReportCapture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using SerializationTest::StringFile;

namespace
{

// GetUnresolvedNames gives null when nothing is pending, which becomes an empty vector here. Cases
// that care about the null itself ask the pointer directly.
std::vector<std::string> Names(const GameElementPointer& pointer)
{
    std::vector<std::string> names;
    if (const std::vector<String>* pending = pointer.GetUnresolvedNames())
        for (const String& name : *pending)
            names.push_back(name.c_str());
    return names;
}

GameElementPointer ReadText(const std::string& block)
{
    StringFile file(block);
    AsciiSerializer reader(&file, false);
    GameElementPointer pointer;
    // Gives the read something to replace: the cases with a zero or refused count would otherwise
    // pass even if old names survived.
    pointer = String("stale");
    reader.Update("link", pointer);
    return pointer;
}

TEST(GameElementPointer, ReadingKeepsTheNamesInOrderWithoutLookingThemUp)
{
    // Element1 is left out on purpose. The count alone fixes three slots, so "Lamp" stays at index
    // 2 instead of moving up.
    GameElementPointer pointer = ReadText("[GameElementPointer] \"link\"\n{\n\"GameElementsCount\" 3\n"
                                          "\"Element0\" \"Door\"\n\"Element2\" \"Lamp\"\n}\n");
    EXPECT_EQ(Names(pointer), (std::vector<std::string>{"Door", "", "Lamp"})); // a missing key: empty
    EXPECT_EQ(pointer.GetCount(), 0);
}

TEST(GameElementPointer, CountZeroLeavesNoNamesAndResolvingChangesNothing)
{
    GameElementPointer pointer = ReadText("[GameElementPointer] \"link\"\n{\n\"GameElementsCount\" 0\n}\n");
    EXPECT_EQ(pointer.GetUnresolvedNames(), nullptr);
    pointer.ResolveGameElements();
    EXPECT_EQ(pointer.GetCount(), 0);
}

TEST(GameElementPointer, AnImplausibleCountIsRefused)
{
    ScopedReportCapture reports;
    GameElementPointer pointer =
        ReadText("[GameElementPointer] \"link\"\n{\n\"GameElementsCount\" 2000000000\n}\n");
    EXPECT_EQ(pointer.GetUnresolvedNames(), nullptr);
    EXPECT_TRUE(reports.Contains(ReportLevel::Error, "not a valid count"));
}

TEST(GameElementPointer, ANegativeCountIsRefusedNamingThePointerAndTheKey)
{
    ScopedReportCapture reports;
    GameElementPointer pointer = ReadText("[GameElementPointer] \"link\"\n{\n\"GameElementsCount\" -3\n"
                                          "\"Element0\" \"Door\"\n}\n");
    EXPECT_EQ(pointer.GetUnresolvedNames(), nullptr);
    EXPECT_EQ(pointer.GetCount(), 0);
    // The count is reported as an unsigned 32-bit value: -3 becomes 4294967296 - 3 = 4294967293.
    EXPECT_TRUE(reports.Contains(ReportLevel::Error,
                                 "GameElementPointer 'link' gives 4294967293 as its \"GameElementsCount\""));
}

TEST(GameElementPointer, WritingResolvesFirstAndSkipsUnknownNames)
{
    ScopedReportCapture reports;
    GameElementPointer pointer;
    // The case never calls ResolveGameElements, so the message and the cleared names below can
    // only come from the write.
    pointer = String("Nowhere");
    StringFile file;
    {
        AsciiSerializer writer(&file, true);
        writer.Update("link", pointer);
    }
    // The count is taken after resolving: one name was pending, none was found, so 0 is written
    // and the name is lost.
    EXPECT_EQ(file.text, "[GameElementPointer] \"link\"\n{\n\"GameElementsCount\" 0\n}\n\n");
    EXPECT_TRUE(reports.Contains(ReportLevel::Message, "Failed to resolve game element 'Nowhere'"));
    EXPECT_EQ(pointer.GetUnresolvedNames(), nullptr);
}

TEST(GameElementPointer, BinaryFormStoresTheCountAndTheNames)
{
    // Values as the binary form stores them: the count, then each name.
    const std::vector<unsigned char> values = {0, 0, 0, 2, 255, 'A', 0, 255, 'B', 0};
    BinarySerializer reader(values.data(), static_cast<int>(values.size()));
    GameElementPointer pointer;
    reader.Update("link", pointer);
    EXPECT_EQ(Names(pointer), (std::vector<std::string>{"A", "B"}));
    EXPECT_FALSE(reader.HasFailed());
}

TEST(GameElementPointer, CopiesAndAssignmentsCopyThePendingNames)
{
    GameElementPointer first;
    first = String("One");
    // Both copies are made before first gets its new name. If they shared its list, "Two" would
    // show up in them.
    GameElementPointer copy(first);
    GameElementPointer assigned;
    assigned = first;
    first = String("Two"); // a new name drops the old one
    EXPECT_EQ(Names(first), (std::vector<std::string>{"Two"}));
    EXPECT_EQ(Names(copy), (std::vector<std::string>{"One"}));
    EXPECT_EQ(Names(assigned), (std::vector<std::string>{"One"}));
    // Through the reference both sides are the same object. An assignment that cleared its names
    // before copying would end up with none.
    GameElementPointer& self = assigned;
    assigned = self; // assigning to itself changes nothing
    EXPECT_EQ(Names(assigned), (std::vector<std::string>{"One"}));
}

} // namespace

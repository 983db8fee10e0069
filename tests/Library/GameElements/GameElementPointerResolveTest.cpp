/*
 * Checks how a GameElementPointer turns names, read from text or assigned as a String, into
 * pointers to elements. Names stay pending until ResolveGameElements looks them up among the
 * elements alive at that moment, so the order of creating elements, resolving and deleting them
 * decides the outcome in these cases. Once resolved, an entry follows its element: deleting the
 * element turns the entry into null.
 */
#include "Library/GameElements/GameElementPointer.h"

#include "Library/Main/AsciiSerializer.h"
#include "tests/Library/GameElements/RecordingElement.h"
#include "tests/Library/Main/SerializationFixtures.h"
#include "tests/Support/ReportCapture.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

using ElementTest::RecordingElement;
using SerializationTest::StringFile;

namespace
{

// The pointer comes back with its names still pending, because reading does not look them up.
// Callers have to call ResolveGameElements before they ask for entries.
GameElementPointer ReadPointer(const std::string& block)
{
    StringFile file(block);
    AsciiSerializer reader(&file, false);
    GameElementPointer pointer;
    reader.Update("link", pointer);
    return pointer;
}

// Laid out just as the writer puts it out, so the same string serves as input here and as expected
// output in the writing case, which only appends a newline.
const char* const TWO_NAMES =
    "[GameElementPointer] \"link\"\n{\n\"GameElementsCount\" 2\n\"Element0\" \"ResolveA\"\n\"Element1\" "
    "\"ResolveB\"\n}\n";

TEST(GameElementPointerResolution, NamesWithoutAnElementAreSkippedWithAReport)
{
    // Only the second name has an element, so ResolveB moves from name index 1 to entry 0.
    RecordingElement b("ResolveB");
    GameElementPointer pointer = ReadPointer(TWO_NAMES);
    ScopedReportCapture reports;
    pointer.ResolveGameElements();
    ASSERT_EQ(pointer.GetCount(), 1);
    EXPECT_EQ(pointer.GetGameElement(0), &b);
    EXPECT_EQ(pointer.GetUnresolvedNames(), nullptr);
    EXPECT_TRUE(reports.Contains(ReportLevel::Message, "Failed to resolve game element 'ResolveA'"));
}

TEST(GameElementPointerResolution, ASecondResolveKeepsTheFirstResult)
{
    auto b = std::make_unique<RecordingElement>("ResolveB");
    GameElementPointer pointer = ReadPointer(TWO_NAMES);
    pointer.ResolveGameElements();
    RecordingElement a("ResolveA"); // created after the first resolution
    // The first call used up the pending names, so ResolveA is not looked up again although it now
    // exists.
    pointer.ResolveGameElements();
    ASSERT_EQ(pointer.GetCount(), 1);
    EXPECT_EQ(pointer.GetGameElement(0), b.get());
}

TEST(GameElementPointerResolution, AssigningANameNamesExactlyThatElement)
{
    RecordingElement door("Door");
    RecordingElement gate("Gate");
    GameElementPointer pointer;
    pointer = String("Door");
    pointer.ResolveGameElements();
    ASSERT_EQ(pointer.GetCount(), 1);
    EXPECT_EQ(pointer.GetGameElement(0), &door);
    pointer = String("Gate");
    EXPECT_EQ(pointer.GetCount(), 0); // the old element is dropped at once
    pointer.ResolveGameElements();
    ASSERT_EQ(pointer.GetCount(), 1);
    EXPECT_EQ(pointer.GetGameElement(0), &gate);
}

TEST(GameElementPointerResolution, AssigningAResolvedPointerDropsTheNamesThatWerePending)
{
    RecordingElement door("Door");
    RecordingElement gate("Gate");
    GameElementPointer toGate(&gate);
    GameElementPointer pointer;
    pointer = String("Door");
    // Were "Door" to stay pending, the resolve below would find the live door element.
    pointer = toGate;
    EXPECT_EQ(pointer.GetUnresolvedNames(), nullptr);
    pointer.ResolveGameElements();
    ASSERT_EQ(pointer.GetCount(), 1);
    EXPECT_EQ(pointer.GetGameElement(0), &gate);
}

TEST(GameElementPointerResolution, WritingAResolvedPointerWritesTheCountAndTheNames)
{
    RecordingElement a("ResolveA");
    RecordingElement b("ResolveB");
    GameElementPointer pointer = ReadPointer(TWO_NAMES);
    pointer.ResolveGameElements();
    StringFile file;
    {
        // The inner scope ends the writer before file.text is compared.
        AsciiSerializer writer(&file, true);
        writer.Update("link", pointer);
    }
    EXPECT_EQ(file.text, std::string(TWO_NAMES) + "\n");
}

TEST(GameElementPointerResolution, ADeletedElementLeavesANullEntryAndTheOthersKeepTheirIndices)
{
    auto a = std::make_unique<RecordingElement>("ResolveA");
    RecordingElement b("ResolveB");
    GameElementPointer pointer = ReadPointer(TWO_NAMES);
    pointer.ResolveGameElements();
    // Copied after resolving, so the copy holds its own entries and must notice the deletion too.
    GameElementPointer assigned;
    assigned = pointer;
    a.reset();
    ASSERT_EQ(pointer.GetCount(), 2);
    EXPECT_EQ(pointer.GetGameElement(0), nullptr);
    EXPECT_EQ(pointer.GetGameElement(1), &b);
    EXPECT_EQ(assigned.GetGameElement(0), nullptr);
    StringFile file;
    {
        AsciiSerializer writer(&file, true);
        writer.Update("link", pointer);
    }
    // The count stays 2 while the null entry gets no line, which keeps ResolveB at index 1 when
    // the block is read back.
    EXPECT_EQ(file.text,
              "[GameElementPointer] \"link\"\n{\n\"GameElementsCount\" 2\n\"Element1\" \"ResolveB\"\n}\n\n");
}

TEST(GameElementPointerResolution, APointerMadeFromOneElementHoldsItUntilItIsDeleted)
{
    auto element = std::make_unique<RecordingElement>("Held");
    GameElementPointer pointer(element.get());
    EXPECT_EQ(pointer.GetUnresolvedNames(), nullptr);
    ASSERT_EQ(pointer.GetCount(), 1);
    EXPECT_EQ(pointer.GetGameElement(0), element.get());
    element.reset();
    EXPECT_EQ(pointer.GetGameElement(0), nullptr);
    // A null element gives no entry at all, unlike a deleted one, which leaves a null entry
    // behind.
    EXPECT_EQ(GameElementPointer(nullptr).GetCount(), 0);
}

} // namespace

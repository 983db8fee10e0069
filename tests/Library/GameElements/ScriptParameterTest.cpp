/*
 * Checks the script parameter, a typed value that holds a number, a text or a choice of game
 * elements. Names and Block compose the section text and Read turns it into a parameter, which is
 * then asked for its value, for the elements it selects, or whether it matches one element.
 * Parameters that list names start unresolved and look the names up once, on the first query or an
 * explicit call, so the order in which a test creates its elements and asks for them matters. The
 * elements are locals with names of their own for nearly every test, because the lookup is given
 * no container to search.
 */
#include "Library/GameElements/ScriptParameter.h"

#include "Game/Player/Player.h"
#include "Library/Main/AsciiSerializer.h"
#include "Library/Main/Cast.h"
#include "Library/Main/CastManager.h"
#include "Library/Main/FactoryRegister.h"
#include "tests/Library/GameElements/RecordingElement.h"
#include "tests/Library/Main/SerializationFixtures.h"
#include "tests/Support/ReportCapture.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using ElementTest::RecordingElement;
using SerializationTest::StringFile;
using Elements = std::vector<GameElement*>;

namespace
{

// Element classes for the class selection: a torch, and a kind of torch.
class TestTorch : public RecordingElement
{
public:
    TestTorch() : RecordingElement("") {}
    explicit TestTorch(const char* name) : RecordingElement(name) {}
    const char* GetClassName() const override { return "ParameterTestTorch"; }
};

// Exists to show that selecting the base class finds derived elements too. Its class name differs
// from the torch's, so comparing names alone would miss it.
class TestBigTorch : public TestTorch
{
public:
    TestBigTorch() = default;
    explicit TestBigTorch(const char* name) : TestTorch(name) {}
    const char* GetClassName() const override { return "ParameterTestBigTorch"; }
};

// These register at program start, under the same text that GetClassName returns; the class test
// selects by that text.
FactoryRegister<GameElement, TestTorch> registerTorch("ParameterTestTorch");
FactoryRegister<GameElement, TestBigTorch> registerBigTorch("ParameterTestBigTorch");

// The value is passed as text so that a case such as -1 goes in exactly as a file would have it.
// The names come last before the closing brace, which is the layout the writing test compares with
// character by character.
std::string Block(int type, const std::string& value, const std::string& text, const std::string& names = "")
{
    return "[ScriptParameter] \"P\"\n{\n\"Type\" " + std::to_string(type) + "\n\"Value\" " + value +
           "\n\"String\" \"" + text + "\"\n" + names + "}\n";
}

// The count comes first and the keys are numbered from zero: two names A and B give
// "GameElementsCount" 2, "Element0" "A" and "Element1" "B".
std::string Names(const std::vector<std::string>& names)
{
    std::string text = "\"GameElementsCount\" " + std::to_string(names.size()) + "\n";
    for (size_t i = 0; i < names.size(); ++i)
        text += "\"Element" + std::to_string(i) + "\" \"" + names[i] + "\"\n";
    return text;
}

// The name P must be the one Block puts into the heading. The result is handed back by value,
// after the serializer and its file are gone, so the parameter cannot depend on either.
ScriptParameter Read(const std::string& block)
{
    StringFile file(block);
    AsciiSerializer reader(&file, false);
    ScriptParameter parameter;
    parameter.Serialize(&reader, "P");
    return parameter;
}

struct BoolCase
{
    const char* value;
    bool expected;
};

TEST(ScriptParameter, TheLowestByteOfABoolValueDecides)
{
    // 256 is 0x100 with a low byte of 0, so it reads as false although it is not zero. 513 is
    // 0x201 with a low byte of 1, and -1 has 0xFF there, so both are true.
    const BoolCase cases[] = {{"256", false}, {"1", true}, {"-1", true}, {"0", false}, {"513", true}};
    for (const BoolCase& c : cases)
    {
        const ScriptParameter parameter = Read(Block(ScriptParameter::TYPE_BOOL, c.value, ""));
        EXPECT_EQ(parameter.GetType(), ScriptParameter::TYPE_BOOL);
        EXPECT_EQ(parameter.GetBool(), c.expected) << c.value;
        // As an integer, true is -1 and not the number from the file: 513 comes back as -1.
        EXPECT_EQ(parameter.GetInt(), c.expected ? -1 : 0) << c.value;
    }
}

TEST(ScriptParameter, AFloatIsStoredAsItsBitPattern)
{
    // 1065353216 is 0x3F800000, the IEEE single precision pattern of 1.0: sign 0, exponent 127,
    // fraction 0. A numeric conversion would give about a thousand million instead.
    const ScriptParameter parameter = Read(Block(ScriptParameter::TYPE_FLOAT, "1065353216", ""));
    EXPECT_EQ(parameter.GetType(), ScriptParameter::TYPE_FLOAT);
    EXPECT_EQ(parameter.GetFloat(), 1.0f);
}

TEST(ScriptParameter, StringTypesKeepTheTextAndOthersIgnoreIt)
{
    const ScriptParameter group = Read(Block(ScriptParameter::TYPE_GROUP, "0", "Level|Torch"));
    EXPECT_STREQ(group.GetString(), "Level|Torch");
    const ScriptParameter number = Read(Block(ScriptParameter::TYPE_ENUMERATION, "3", "ignored"));
    EXPECT_EQ(number.GetInt(), 3);
    EXPECT_STREQ(number.GetString(), "");
}

TEST(ScriptParameter, ASingleElementUsesOnlyTheFirstName)
{
    RecordingElement first("ParamFirst");
    RecordingElement second("ParamSecond");
    // The second element exists as well, so its absence from the result comes from the single type
    // and not from a failed lookup.
    const ScriptParameter parameter =
        Read(Block(ScriptParameter::TYPE_GAMEELEMENT, "0", "", Names({"ParamFirst", "ParamSecond"})));
    EXPECT_EQ(parameter.GetType(), ScriptParameter::TYPE_UNRESOLVED_GAMEELEMENT);
    // Asking for the elements resolves the names, even on a const parameter, and moves the type
    // from unresolved to resolved.
    EXPECT_EQ(parameter.GetAllGameElements(), (Elements{&first}));
    EXPECT_EQ(parameter.GetType(), ScriptParameter::TYPE_GAMEELEMENT);
}

TEST(ScriptParameter, MissingNamesAreDroppedFromAListInOrder)
{
    RecordingElement a("ParamA");
    RecordingElement c("ParamC");
    // ParamB is never created. The gap closes, and the others keep their order.
    const ScriptParameter parameter = Read(
        Block(ScriptParameter::TYPE_MULTIPLEGAMEELEMENTS, "0", "", Names({"ParamA", "ParamB", "ParamC"})));
    EXPECT_EQ(parameter.GetAllGameElements(), (Elements{&a, &c}));
    EXPECT_TRUE(parameter.DoesMatchGameElement(&c, nullptr));
    EXPECT_FALSE(parameter.DoesMatchGameElement(nullptr, nullptr));
}

TEST(ScriptParameter, ResolvingTwiceKeepsTheFirstResult)
{
    const ScriptParameter parameter =
        Read(Block(ScriptParameter::TYPE_GAMEELEMENT, "0", "", Names({"ParamLate"})));
    // Nothing has that name yet, and the empty result is final: the second call must not search
    // again.
    parameter.ResolveGameElements();
    RecordingElement late("ParamLate"); // created after the resolution
    parameter.ResolveGameElements();
    EXPECT_TRUE(parameter.GetAllGameElements().empty());
    EXPECT_EQ(parameter.GetGameElement(), nullptr);
}

TEST(ScriptParameter, AGroupSelectsByCastNameAndNamePrefix)
{
    CastManager& casts = CastManager::Instance();
    Cast* level = casts.CreateCast(String("Level"), String(""), Cast::GROUP_GAMESTATE);
    Cast* other = casts.CreateCast(String("Other"), String(""), Cast::GROUP_GAMESTATE);
    ASSERT_NE(level, nullptr);
    ASSERT_NE(other, nullptr);
    RecordingElement torch("Torch01");
    RecordingElement big("TorchBig");
    RecordingElement lamp("Lamp");
    // Shares its name with a selected element but sits in the other cast, so it shows that the
    // cast part counts. TorchLoose has the right prefix and no cast at all.
    RecordingElement foreign("Torch01");
    RecordingElement loose("TorchLoose");
    level->AddMember(&torch, "Torch01", false, false);
    level->AddMember(&big, "TorchBig", false, false);
    level->AddMember(&lamp, "Lamp", false, false);
    other->AddMember(&foreign, "Torch01", false, false);

    ScriptParameter group;
    // The part before the bar names the cast and the part after it a name prefix: Torch01 and
    // TorchBig fit, Lamp does not.
    group.SetString("Level|Torch", ScriptParameter::TYPE_GROUP);
    const Elements selected = group.GetAllGameElements();
    EXPECT_EQ(selected.size(), 2u);
    // The order within a group is left open, so membership is checked and not the whole list.
    EXPECT_NE(std::find(selected.begin(), selected.end(), &torch), selected.end());
    EXPECT_NE(std::find(selected.begin(), selected.end(), &big), selected.end());
    EXPECT_TRUE(group.DoesMatchGameElement(&big, nullptr));
    EXPECT_FALSE(group.DoesMatchGameElement(&foreign, nullptr));
    EXPECT_FALSE(group.DoesMatchGameElement(&loose, nullptr));

    // The casts belong to a singleton and refer to locals of this test, so they go before the
    // elements do.
    casts.DestroyCast(String("Level"));
    casts.DestroyCast(String("Other"));
}

TEST(ScriptParameter, AClassSelectsItsElementsAndThoseOfDerivedClasses)
{
    TestTorch torch("ClassTorch");
    TestBigTorch big("ClassBigTorch");
    RecordingElement lamp("ClassLamp");
    ScriptParameter byClass;
    byClass.SetString("ParameterTestTorch", ScriptParameter::TYPE_GAMEELEMENTCLASS);
    const Elements selected = byClass.GetAllGameElements();
    EXPECT_EQ(selected.size(), 2u);
    EXPECT_TRUE(byClass.DoesMatchGameElement(&big, nullptr));
    EXPECT_FALSE(byClass.DoesMatchGameElement(&lamp, nullptr));
    ScriptParameter unknown;
    // A class name that nobody registered selects nothing.
    unknown.SetString("NoSuchClass", ScriptParameter::TYPE_GAMEELEMENTCLASS);
    EXPECT_TRUE(unknown.GetAllGameElements().empty());
}

TEST(ScriptParameter, ThePlayerAndTheExecutingElement)
{
    ScriptParameter player;
    player.SetType(ScriptParameter::TYPE_PLAYERGAMEELEMENT);
    EXPECT_TRUE(player.GetAllGameElements().empty());
    {
        std::unique_ptr<Player> hero(Player::CreatePlayer());
        // The same parameter gave an empty list a moment ago: the player is looked up at each
        // query and not remembered from the first.
        EXPECT_EQ(player.GetAllGameElements(), (Elements{hero.get()}));
        EXPECT_TRUE(player.DoesMatchGameElement(hero.get(), nullptr));
    }
    // The player is gone again, and null compared with no player must not count as a match.
    EXPECT_FALSE(player.DoesMatchGameElement(nullptr, nullptr));

    RecordingElement me("Me");
    ScriptParameter self;
    self.SetType(ScriptParameter::TYPE_THISGAMEELEMENT);
    EXPECT_TRUE(self.GetAllGameElements().empty()); // no script runs
    // The second argument is the element whose script runs; the parameter matches when both are
    // the same.
    EXPECT_TRUE(self.DoesMatchGameElement(&me, &me));
    EXPECT_FALSE(self.DoesMatchGameElement(&me, nullptr));
}

TEST(ScriptParameter, OtherTypesSelectAndMatchNothing)
{
    RecordingElement element("Anything");
    ScriptParameter number;
    number.SetInt(4);
    EXPECT_TRUE(number.GetAllGameElements().empty());
    // Element and executing element are the same here, which would satisfy the "this element"
    // type; a number still matches nothing.
    EXPECT_FALSE(number.DoesMatchGameElement(&element, &element));
}

TEST(ScriptParameter, CopiesOwnTheirValues)
{
    ScriptParameter original;
    original.SetString("Hello");
    ScriptParameter copy(original);
    original.SetString("Changed");
    EXPECT_STREQ(copy.GetString(), "Hello");
    ScriptParameter names;
    // The second argument asks for a list, as the type of the assigned copy confirms below.
    names.SetUnresolvedNames({String("X"), String("Y")}, true);
    ScriptParameter assigned;
    assigned = names;
    // Changing the source's type after the assignment shows that the two share no state.
    names.SwitchStringToInt();
    EXPECT_EQ(names.GetType(), ScriptParameter::TYPE_INT);
    EXPECT_EQ(assigned.GetType(), ScriptParameter::TYPE_UNRESOLVED_MULTIPLEGAMEELEMENTS);
}

TEST(ScriptParameter, ADeletedElementIsDroppedFromResolvedParametersAndTheirCopies)
{
    // Held by pointer so that it can be deleted in the middle of the test, while DropB lives on.
    auto a = std::make_unique<RecordingElement>("DropA");
    RecordingElement b("DropB");
    ScriptParameter single;
    single.SetGameElement(a.get());
    ScriptParameter list =
        Read(Block(ScriptParameter::TYPE_MULTIPLEGAMEELEMENTS, "0", "", Names({"DropA", "DropB"})));
    list.ResolveGameElements();
    // Copied after resolving, so the copy holds element pointers and has to hear of the deletion
    // by itself.
    ScriptParameter copy(list);
    EXPECT_TRUE(single.IsListening());
    EXPECT_TRUE(list.IsListening());

    a.reset();

    EXPECT_EQ(single.GetGameElement(), nullptr);
    // With its one element gone there is nothing left to watch, so the parameter stops listening.
    EXPECT_FALSE(single.IsListening());
    EXPECT_EQ(list.GetAllGameElements(), (Elements{&b}));
    EXPECT_EQ(copy.GetAllGameElements(), (Elements{&b}));
}

TEST(ScriptParameter, WritingProducesTheKeysThatReadBack)
{
    RecordingElement a("WriteA");
    RecordingElement b("WriteB");
    ScriptParameter list;
    list.SetGameElements({&a, &b});
    StringFile file;
    {
        AsciiSerializer writer(&file, true);
        list.Serialize(&writer, "P");
    }
    // The whole text is compared, which fixes key order, count and numbering. The extra newline is
    // the one the writer puts after the section.
    EXPECT_EQ(file.text,
              Block(ScriptParameter::TYPE_MULTIPLEGAMEELEMENTS, "0", "", Names({"WriteA", "WriteB"})) + "\n");
    const ScriptParameter read = Read(file.text);
    EXPECT_EQ(read.GetAllGameElements(), (Elements{&a, &b}));

    ScriptParameter real;
    // 0.5 is exact in binary, and its bits are what the file carries, so equality needs no
    // tolerance.
    real.SetFloat(0.5f);
    StringFile floatFile;
    {
        AsciiSerializer writer(&floatFile, true);
        real.Serialize(&writer, "P");
    }
    EXPECT_EQ(Read(floatFile.text).GetFloat(), 0.5f);

    // Read but not yet resolved: the names go out as they came in.
    ScriptParameter unresolved =
        Read(Block(ScriptParameter::TYPE_MULTIPLEGAMEELEMENTS, "0", "", Names({"LaterA", "LaterB"})));
    // Neither element exists, so resolving during the write would drop both names; they must pass
    // through untouched.
    StringFile namesFile;
    {
        AsciiSerializer writer(&namesFile, true);
        unresolved.Serialize(&writer, "P");
    }
    EXPECT_NE(namesFile.text.find(Names({"LaterA", "LaterB"})), std::string::npos) << namesFile.text;
}

TEST(ScriptParameter, TypesFromTheFileAreChecked)
{
    RecordingElement target("CheckedTarget");
    // An unresolved type in the file reads as its element type, with names.
    const ScriptParameter unresolved =
        Read(Block(ScriptParameter::TYPE_UNRESOLVED_GAMEELEMENT, "12345", "", Names({"CheckedTarget"})));
    EXPECT_EQ(unresolved.GetGameElement(), &target);

    ScopedReportCapture reports;
    // An unknown type is reported and becomes "not used", so the parameter is still usable
    // afterwards.
    const ScriptParameter unknown = Read(Block(99, "7", "text"));
    EXPECT_EQ(unknown.GetType(), ScriptParameter::TYPE_NOTUSED);
    EXPECT_TRUE(reports.Contains(ReportLevel::Warning, "unknown type 99"));

    // A huge count with no names behind it must be refused with an error and leave an empty list.
    const ScriptParameter tooMany =
        Read(Block(ScriptParameter::TYPE_MULTIPLEGAMEELEMENTS, "0", "", "\"GameElementsCount\" 100000000\n"));
    EXPECT_TRUE(tooMany.GetAllGameElements().empty());
    EXPECT_TRUE(reports.Contains(ReportLevel::Error, "not a valid count"));
}

} // namespace

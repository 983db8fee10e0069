/*
 * Tests the compact binary form of XML: compiling it from text, walking it, and recognising
 * damage. An element is a 12-byte header of 16-bit big-endian fields, followed by its attribute
 * entries and then its children; the texts are reached through offsets counted from the element.
 * ReadFromMemory accepts damaged bytes as long as there are some, and reads outside them come back
 * as missing. Check searches the tree for faults and names the place, and BinaryXmlSerializer
 * refuses a faulty document before creating anything from it. Several tests therefore build or
 * alter the bytes by hand.
 */
#include "Library/Xml/BinaryXml.h"

#include "Library/Main/BinaryXmlSerializer.h"
#include "Library/Main/Cast.h"
#include "tests/Support/ReportCapture.h"
#include "tools/Builders/BinXmlCompiler.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace
{

using Bytes = std::vector<unsigned char>;

Bytes Compile(const std::string& xml)
{
    Bytes bytes;
    std::string error;
    EXPECT_TRUE(BinXmlCompiler::CompileText(xml, bytes, &error)) << error;
    return bytes;
}

TEST(BinaryXml, CompiledTreeWalksInPlace)
{
    const Bytes bytes =
        Compile("<root a='1' b='two'><First x='1.5'/><Second><Inner/></Second><Third/></root>");
    BinaryXml document;
    ASSERT_TRUE(document.ReadFromMemory(bytes.data(), static_cast<uint32_t>(bytes.size())));
    const BinaryXmlNode root = document.GetRoot();
    ASSERT_TRUE(root.IsValid());
    EXPECT_STREQ(root.GetNodeName(), "root");
    EXPECT_EQ(root.GetNumAttributes(), 2);
    EXPECT_STREQ(root.GetAttributeName(1), "b");
    EXPECT_STREQ(root.GetAttributeValue("b", ""), "two");
    EXPECT_EQ(root.GetAttributeValueInt("a", 0), 1);
    ASSERT_EQ(root.GetNumChildren(), 3);
    EXPECT_STREQ(root.GetChild(0).GetNodeName(), "First");
    EXPECT_FLOAT_EQ(root.GetChild(0).GetAttributeValueFloat("x", 0.0f), 1.5f);
    EXPECT_STREQ(root.GetChild(1).GetNodeName(), "Second");
    EXPECT_STREQ(root.GetChild(1).GetChild(0).GetNodeName(), "Inner");
    // Inner is stored between Second and Third, so reaching Third means following Second's sibling
    // offset and not stepping to the next header.
    EXPECT_STREQ(root.GetChild(2).GetNodeName(), "Third");
    EXPECT_FALSE(root.GetChild(3).IsValid());
}

TEST(BinaryXml, AttributeLookupsAreExactAndDefaultWhenMissing)
{
    const Bytes bytes = Compile("<E name='n' names='m' t='trueish' f='True' x='abc'/>");
    BinaryXml document;
    ASSERT_TRUE(document.ReadFromMemory(bytes.data(), static_cast<uint32_t>(bytes.size())));
    const BinaryXmlNode e = document.GetRoot();
    EXPECT_STREQ(e.GetAttributeValue("name", ""), "n");
    // Attribute names must match in full and in case: neither the shorter "nam" nor "Name" finds
    // 'name'.
    EXPECT_STREQ(e.GetAttributeValue("nam", "none"), "none");
    EXPECT_FALSE(e.HasAttribute("Name"));
    EXPECT_TRUE(e.GetAttributeValueBool("t", false));
    // The attribute exists, so its text decides and not the default of true: 'True' reads as
    // false, while 'trueish' above reads as true.
    EXPECT_FALSE(e.GetAttributeValueBool("f", true));
    EXPECT_FLOAT_EQ(e.GetAttributeValueFloat("x", 2.5f), 2.5f); // not a number: the default
    EXPECT_EQ(e.GetAttributeValueInt("missing", 7), 7);
}

TEST(BinaryXml, NodesAndTextsOutsideTheBufferReadAsMissing)
{
    const Bytes full = Compile("<root><Child name='c'/></root>");
    const struct
    {
        const char* name;
        // Number of leading bytes kept. 8 cuts into the 12-byte root header, 12 ends right behind
        // it, and 24 + 4 holds both headers and the child's one attribute entry but none of the
        // texts.
        size_t keep;
    } cases[] = {
        {"only part of the root header", 8},
        {"the root without its child", 12},
        {"the child without its texts", 24 + 4},
    };
    for (const auto& c : cases)
    {
        BinaryXml document;
        ASSERT_TRUE(document.ReadFromMemory(full.data(), static_cast<uint32_t>(c.keep))) << c.name;
        const BinaryXmlNode root = document.GetRoot();
        // Whatever is missing reads as missing; nothing is read past the bytes.
        EXPECT_STREQ(root.GetNodeName(), "") << c.name;
        // Asking a missing node for a child or a value is allowed and gives a missing node or the
        // default.
        const BinaryXmlNode child = root.GetChild(0);
        EXPECT_STREQ(child.GetAttributeValue("name", "gone"), "gone") << c.name;
    }
}

TEST(BinaryXml, NoBytesAreNoDocument)
{
    const Bytes bytes = Compile("<E/>");
    BinaryXml document;
    ASSERT_TRUE(document.ReadFromMemory(bytes.data(), static_cast<uint32_t>(bytes.size())));
    // A failed read also drops the document loaded before it.
    EXPECT_FALSE(document.ReadFromMemory(bytes.data(), 0));
    EXPECT_FALSE(document.GetRoot().IsValid()); // the earlier tree is gone too
    EXPECT_FALSE(document.ReadFromMemory(nullptr, 12));
    EXPECT_FALSE(document.Read(nullptr));
    EXPECT_FALSE(document.GetRoot().IsValid());
}

TEST(BinaryXml, OverlappingNodesAreReadWithinABoundedWalk)
{
    // Every node claims two children: the next node and the one after it. A
    // walk that trusted the tree would visit them about 1.6^100 times.
    const int count = 100;
    // One hundred headers of 12 bytes, then the shared name "A" with its terminator as the last
    // two bytes.
    Bytes bytes(static_cast<size_t>(count) * 12 + 2, 0);
    for (int i = 0; i < count; ++i)
    {
        unsigned char* node = &bytes[static_cast<size_t>(i) * 12];
        // Distance from this header to the name: 1200 for node 0, and 12 less for each node after
        // it.
        const unsigned nameOffset = static_cast<unsigned>(bytes.size() - 2 - static_cast<size_t>(i) * 12);
        node[0] = static_cast<unsigned char>(nameOffset >> 8);
        node[1] = static_cast<unsigned char>(nameOffset);
        // The last two nodes get no children, since two more headers would not fit behind them.
        node[5] = i + 2 < count ? 2 : 0; // children
        node[9] = 12;                    // next sibling
    }
    bytes[bytes.size() - 2] = 'A';
    BinaryXml document;
    ASSERT_TRUE(document.ReadFromMemory(bytes.data(), static_cast<uint32_t>(bytes.size())));
    ScopedReportCapture reports;
    Cast cast(String("C"), String(""), Cast::GROUP_PERSISTENT);
    BinaryXmlSerializer::ParseDocument(document, "loop.binxml", &cast, nullptr);
    EXPECT_TRUE(reports.Contains(ReportLevel::Error, "'loop.binxml' is corrupt"));
    EXPECT_TRUE(reports.Contains(ReportLevel::Error, "is reached twice (the elements overlap)"));
}

unsigned Field(const Bytes& bytes, size_t at)
{
    return static_cast<unsigned>(bytes[at] << 8 | bytes[at + 1]);
}

void SetField(Bytes& bytes, size_t at, unsigned value)
{
    bytes[at] = static_cast<unsigned char>(value >> 8);
    // The cast keeps the low byte, so the pair holds the value's low 16 bits, high byte first.
    bytes[at + 1] = static_cast<unsigned char>(value);
}

TEST(BinaryXml, TheCheckFindsEachKindOfDamageAndNamesWhere)
{
    // root at 0 (no attributes), First at 12 (one attribute), Second after it.
    const Bytes good = Compile("<root><First a='1'/><Second b='2'><Inner/></Second></root>");
    const size_t first = 12;
    // The offsets used below count from the element's own start: the name offset is at 0, the
    // child count at 4, the next sibling at 8, and the first attribute entry at 12. So first +
    // Field(b, first) is the first letter of First's name. '[' is tried because it lies between
    // 'Z' and 'a' in ASCII. The messages number attributes from 0 but children from 1: with a
    // count of 3, child 2 is Second, which has no sibling after it.
    const struct
    {
        const char* name;
        std::function<void(Bytes&)> damage;
        const char* fault;
    } cases[] = {
        {"cut inside the first header", [](Bytes& b) { b.resize(8); },
         "it is 8 bytes, too short for one element"},
        {"header zeroed", [](Bytes& b) { std::fill_n(b.begin(), 12, 0); },
         "the element at byte 0 has no valid name"},
        {"a name that is no XML name", [&](Bytes& b) { b[first + Field(b, first)] = '7'; },
         "the element at byte 12 has no valid name"},
        {"a name beginning between the capitals and the small letters",
         [&](Bytes& b) { b[first + Field(b, first)] = '['; }, "the element at byte 12 has no valid name"},
        {"an attribute name flipped", [&](Bytes& b) { b[first + Field(b, first + 12)] = '#'; },
         "attribute 0 of element 'First' at byte 12 has no valid name or value"},
        {"a name offset past the end", [&](Bytes& b) { SetField(b, first, 0xFFF0); },
         "the element at byte 12 has no valid name"},
        {"a child count larger than the children", [](Bytes& b) { SetField(b, 4, 3); },
         "child 2 of element 'root' at byte 0 gives no next sibling after it"},
        {"a sibling beyond the end", [&](Bytes& b) { SetField(b, first + 8, 0xFFF0); },
         "child 2 of 2 of element 'root' at byte 0 does not fit in the file"},
    };
    {
        // The unaltered bytes must pass, or the faults found below would prove nothing about the
        // damage done.
        BinaryXml document;
        ASSERT_TRUE(document.ReadFromMemory(good.data(), static_cast<uint32_t>(good.size())));
        String fault;
        EXPECT_TRUE(document.Check(fault)) << fault.c_str();
    }
    for (const auto& c : cases)
    {
        Bytes bytes = good;
        c.damage(bytes);
        BinaryXml document;
        ASSERT_TRUE(document.ReadFromMemory(bytes.data(), static_cast<uint32_t>(bytes.size()))) << c.name;
        String fault;
        EXPECT_FALSE(document.Check(fault)) << c.name;
        EXPECT_NE(std::string(fault.c_str()).find(c.fault), std::string::npos)
            << c.name << ": " << fault.c_str();
    }
}

TEST(BinaryXml, NestingDeeperThanTheBoundIsDamageAndADamagedTreeIsNotReadAtAll)
{
    // A chain of elements, each the only child of the one before, all named
    // by the text at the end (the compiler refuses to nest this deep). The
    // root is at depth 0: MAX_DEPTH + 1 elements are the deepest tree taken.
    for (const size_t count : {size_t(BinaryXml::MAX_DEPTH) + 1, size_t(BinaryXml::MAX_DEPTH) + 2})
    {
        SCOPED_TRACE(count);
        Bytes bytes(count * 12 + 2, 0);
        for (size_t i = 0; i < count; ++i)
        {
            // Both offsets lead from element i to the name behind the last header; for the first
            // of 257 elements that is 257 * 12 = 3084 bytes.
            SetField(bytes, i * 12, static_cast<unsigned>((count - i) * 12));
            SetField(bytes, i * 12 + 2, static_cast<unsigned>((count - i) * 12));
            SetField(bytes, i * 12 + 4, i + 1 < count ? 1 : 0);
        }
        bytes[count * 12] = 'A';
        BinaryXml document;
        ASSERT_TRUE(document.ReadFromMemory(bytes.data(), static_cast<uint32_t>(bytes.size())));
        String fault;
        const bool tooDeep = count > size_t(BinaryXml::MAX_DEPTH) + 1;
        EXPECT_EQ(document.Check(fault), !tooDeep) << fault.c_str();
        if (tooDeep)
        {
            // The element at byte 3084 is number 257 counted from 0, and in this chain the number
            // is also the depth, one more than the 256 allowed.
            EXPECT_NE(std::string(fault.c_str()).find("the element at byte 3084 is nested deeper than 256"),
                      std::string::npos)
                << fault.c_str();
        }
    }

    // One good object before a damaged one: neither is read.
    Bytes damaged =
        Compile("<root><Named name='kept' dynamic='true'/><Named name='two' dynamic='true'/></root>");
    // The sibling offset at 8 is relative to the first Named element at byte 12, so 12 is added to
    // get the position of the second one in the buffer.
    const size_t second = 12 + Field(damaged, 12 + 8);
    damaged[second + Field(damaged, second)] = 0;
    BinaryXml broken;
    ASSERT_TRUE(broken.ReadFromMemory(damaged.data(), static_cast<uint32_t>(damaged.size())));
    ScopedReportCapture reports;
    Cast cast(String("C"), String(""), Cast::GROUP_PERSISTENT);
    // Counts the requests to create an object. The first element is sound, so a count of 0 shows
    // that the whole tree is checked before anything is created.
    struct Counter
    {
        int created = 0;
        Object* Create(Cast*, const char*, const char*)
        {
            ++created;
            return nullptr;
        }
    } counter;
    BinaryXmlSerializer::CreateDelegate create(&counter, &Counter::Create);
    EXPECT_FALSE(BinaryXmlSerializer::ParseDocument(broken, "broken.binxml", &cast, &create));
    EXPECT_EQ(counter.created, 0);
    EXPECT_TRUE(reports.Contains(ReportLevel::Error,
                                 "BinaryXmlSerializer: 'broken.binxml' is corrupt: the element at byte"));
    EXPECT_TRUE(reports.Contains(ReportLevel::Error, "has no valid name; nothing is read"));
}

TEST(BinXmlCompiler, RefusesATreeWhoseOffsetsExceedSixteenBits)
{
    // A first child whose subtree is larger than 65535 bytes pushes the
    // parent's texts and its second child out of reach.
    std::string first = "<First>";
    // The names alone come to 700 * 100 = 70000 characters, more than a 16-bit offset can span.
    for (int i = 0; i < 700; ++i)
        first += "<Node name='" + std::string(100, 'n') + "'/>";
    first += "</First>";
    const std::string tooLarge = "<root>" + first + "<Second/></root>";
    Bytes bytes;
    std::string error;
    EXPECT_FALSE(BinXmlCompiler::CompileText(tooLarge, bytes, &error));
    EXPECT_NE(error.find("65535"), std::string::npos);
    // A refused tree leaves no partial output behind.
    EXPECT_TRUE(bytes.empty());
}

} // namespace

/*
 * Checks that XML text and its compiled binary form fill the members of a Cast, and that writing a
 * Cast builds the expected tree of nodes. A reading test adds objects to an XmlCast under full
 * names, passes a document to ReadXml or ReadBinary and then looks at the objects' fields. Where
 * the two forms must agree, one document goes through both; where they differ, as in the case of
 * "root" and "true" or in nested objects, each form has a test of its own. The writing tests
 * compare attribute texts, so they fix the number format as well.
 */
#include "Library/Main/XmlSerializer.h"

#include "Library/Main/BinaryXmlSerializer.h"
#include "Library/Main/Cast.h"
#include "Library/Main/SerializerUtil.h"
#include "Library/Xml/BinaryXml.h"
#include "Library/Xml/XmlAttribute.h"
#include "Library/Xml/XmlNode.h"
#include "tests/Library/Main/SerializationFixtures.h"
#include "tests/Support/ReportCapture.h"
#include "tools/Builders/BinXmlCompiler.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

using namespace SerializationTest;

namespace
{

// A cast with members made by the test and, optionally, a creator for
// dynamic elements.
struct XmlCast
{
    Cast cast{String("Menu"), String(""), Cast::GROUP_PERSISTENT};
    RecordingCreator creator;
    // Bound to this object's own creator, so the calls made while reading can be looked up in
    // creator.calls.
    XmlSerializer::CreateDelegate callback{&creator, &RecordingCreator::Create};

    // Add and the creator make their objects with new, so the cast is cleared with true here; the
    // tests that register local objects pass false.
    ~XmlCast() { cast.Clear(true); }

    // The name is the full one, with the parents' names in front, as in "Main|Left". The returned
    // pointer is for looking at the object; the cast keeps it until the destructor runs.
    template <class T> T* Add(const char* name)
    {
        T* object = new T();
        cast.AddMember(object, name, true, false);
        return object;
    }

    // Without the callback the reader gets a null creator, which is how the tests check that
    // dynamic elements are then left out.
    void ReadXml(const std::string& text, bool withCallback = true)
    {
        XmlSerializer::ParseText(text.data(), static_cast<int>(text.size()), "test.xml", &cast,
                                 withCallback ? &callback : nullptr);
    }

    void ReadBinary(const std::string& text, bool withCallback = true)
    {
        std::vector<unsigned char> bytes;
        std::string error;
        // A failed ASSERT leaves only this helper, not the calling test. The test goes on with
        // unread objects and fails at its own checks too.
        ASSERT_TRUE(BinXmlCompiler::CompileText(text, bytes, &error)) << error;
        BinaryXml document;
        ASSERT_TRUE(document.ReadFromMemory(bytes.data(), static_cast<uint32_t>(bytes.size())));
        BinaryXmlSerializer::ParseDocument(document, "test.binxml", &cast,
                                           withCallback ? &callback : nullptr);
    }
};

TEST(XmlSerializer, RootInAnyCaseIsTheContainerOfTheObjects)
{
    for (const char* root : {"root", "ROOT", "Root"})
    {
        XmlCast x;
        // The member has to be there before the text is read: the reader looks for an existing "P"
        // and makes no object for a plain element.
        Pair* pair = x.Add<Pair>("P");
        x.ReadXml(std::string("<") + root + "><Pair name='P' a='3'/></" + root + ">");
        EXPECT_EQ(pair->a, 3) << root;
    }
}

TEST(XmlSerializer, AttributesReadAsTheirValues)
{
    XmlCast x;
    TestSettings* s = x.Add<TestSettings>("S");
    x.ReadXml("<ROOT><TestSettings name='S' count='-4' speed='2.5' small='0.25' enabled='TRUE' "
              "title='[b]bold[/b]' path='p.txt' v2='1,2' v3='7' v4='1,2,3,4' rect='5,6,7,8' "
              "color='255,128,0,255' rotation='0,1,0,0' m3='9 8 7 6 5 4 3 2 1'/></ROOT>");
    EXPECT_EQ(s->count, -4);
    EXPECT_EQ(s->speed, 2.5f);
    EXPECT_EQ(s->small.data, half::FromFloat(0.25f).data);
    EXPECT_TRUE(s->enabled);
    // Square brackets in the attribute come out as angle brackets, so markup can stand in a title
    // without breaking the XML.
    EXPECT_STREQ(s->title.c_str(), "<b>bold</b>");
    EXPECT_STREQ(s->path.c_str(), "p.txt");
    EXPECT_EQ(s->v2.y, 2.0f);
    // v3='7' gives only the first component; y and z keep the constructor's 2 and 3.
    EXPECT_EQ(s->v3.x, 7.0f);
    EXPECT_EQ(s->v3.y, 2.0f); // not in the text: kept
    EXPECT_EQ(s->rect.height, 8.0f);
    EXPECT_EQ(s->color.red, 1.0f);
    // Colors are stored as whole numbers from 0 to 255 and divided by 255 when read, so 128 gives
    // about 0.502.
    EXPECT_FLOAT_EQ(s->color.green, 128.0f / 255.0f);
    EXPECT_EQ(s->color.blue, 0.0f);
    EXPECT_EQ(s->color.alpha, 1.0f);
    EXPECT_EQ(s->rotation.y, 1.0f);
    EXPECT_EQ(s->m3.entry[0], 9.0f);
    EXPECT_EQ(s->m3.entry[8], 1.0f);
}

TEST(XmlSerializer, OnlyTrueInAnyCaseIsTrue)
{
    const std::pair<const char*, bool> cases[] = {{"true", true}, {"TRUE", true}, {"True", true},
                                                  {"yes", false}, {"1", false},   {"trueX", false}};
    for (const auto& c : cases)
    {
        XmlCast x;
        TestSettings* s = x.Add<TestSettings>("S");
        // Starts at the opposite of the expected value. An attribute that was never read would
        // leave it there and fail, also in the cases that expect false.
        s->enabled = !c.second;
        x.ReadXml(std::string("<root><TestSettings name='S' enabled='") + c.first + "'/></root>");
        EXPECT_EQ(s->enabled, c.second) << c.first;
    }
}

TEST(XmlSerializer, ChildElementsAreMembersUnderTheParentsFullName)
{
    XmlCast x;
    Pair* main = x.Add<Pair>("Main");
    Pair* left = x.Add<Pair>("Main|Left");
    Pair* deep = x.Add<Pair>("Main|Left|Deep");
    // Elements hold short names and the reader joins them with "|" on the way down: Deep inside
    // Left inside Main is looked up as "Main|Left|Deep".
    x.ReadXml("<root><Pair name='Main' a='1'><Pair name='Left' a='2'><Pair name='Deep' "
              "a='3'/></Pair></Pair></root>");
    EXPECT_EQ(main->a, 1);
    EXPECT_EQ(left->a, 2);
    EXPECT_EQ(deep->a, 3);
}

TEST(XmlSerializer, NestedObjectIsReadFromItsChildElementAndTakenOut)
{
    XmlCast x;
    TestSettings* s = x.Add<TestSettings>("S");
    // A decoy under the full name the child element would have as a member. Serialize of the
    // parent takes the element for its "child" field first, so the later walk over child elements
    // no longer meets it and depth stays 1 here.
    TestChild* stray = x.Add<TestChild>("S|child");
    x.ReadXml("<root><TestSettings name='S' count='2'><TestChild name='child' depth='9' "
              "label='x'/></TestSettings></root>");
    EXPECT_EQ(s->child.depth, 9);
    EXPECT_STREQ(s->child.label.c_str(), "x");
    // The element went to the nested object, not to a member of that name.
    EXPECT_EQ(stray->depth, 1);
}

TEST(XmlSerializer, DynamicElementsAreCreatedOnlyWithACreator)
{
    {
        XmlCast x;
        x.ReadXml("<root><Pair name='New' dynamic='TRUE' b='5'/></root>");
        ASSERT_EQ(x.creator.calls.size(), 1u);
        // The creator gets the element's name as the class and the name attribute as the object
        // name. The new object is then filled from the same element, hence b is 5.
        EXPECT_EQ(x.creator.calls[0], "Pair/New");
        Pair* created = FindPair(x.cast, "New");
        ASSERT_NE(created, nullptr);
        EXPECT_EQ(created->b, 5);
    }
    {
        XmlCast x;
        // "New" is dynamic but has no creator; "Plain" is not dynamic and has no member. Neither
        // is added to the cast.
        x.ReadXml("<root><Pair name='New' dynamic='true' b='5'/><Pair name='Plain' b='1'/></root>", false);
        EXPECT_EQ(x.cast.GetMemberCount(), 0u);
        EXPECT_TRUE(x.creator.calls.empty());
    }
}

TEST(XmlSerializer, WritingBuildsElementsWithNameDynamicAndAttributes)
{
    Cast cast(String("Out"), String(""), Cast::GROUP_PERSISTENT);
    TestSettings settings;
    settings.count = 12;
    settings.enabled = true;
    settings.color = Color(0.999f, 0.5f, 0.0f, 1.0f);
    settings.v2 = Vector2(0.5f, -1.0f);
    // The third argument is the dynamic flag that ends up in the written attribute: false for "S"
    // here, true for "P" below.
    cast.AddMember(&settings, "S", false, false);
    Pair pair;
    cast.AddMember(&pair, "P", true, false);

    XmlSerializer writer(true);
    writer.WriteCast(&cast);
    const XmlNode* root = writer.GetRoot();
    ASSERT_EQ(root->nodes.size(), 2u);
    const XmlNode* s = root->nodes[0];
    EXPECT_TRUE(s->HasName("TestSettings"));
    EXPECT_STREQ(s->GetAttributeValue("name", ""), "S");
    EXPECT_STREQ(s->GetAttributeValue("dynamic", ""), "false");
    EXPECT_STREQ(s->GetAttributeValue("count", ""), "12");
    EXPECT_STREQ(s->GetAttributeValue("enabled", ""), "true");
    // Each channel is multiplied by 255 and the fraction dropped: 0.999 gives 254.745 and 254, 0.5
    // gives 127.5 and 127.
    EXPECT_STREQ(s->GetAttributeValue("color", ""), "254,127,0,255"); // 0.999 stores 254
    EXPECT_STREQ(s->GetAttributeValue("v2", ""), "0.500000,-1.000000");
    EXPECT_STREQ(s->GetAttributeValue("GameElementsCount", ""), "0"); // the element pointer's keys
    ASSERT_EQ(s->nodes.size(), 1u);                                   // the nested object
    EXPECT_TRUE(s->nodes[0]->HasName("TestChild"));
    EXPECT_STREQ(s->nodes[0]->GetAttributeValue("name", ""), "child");
    EXPECT_FALSE(s->nodes[0]->HasAttribute("dynamic")); // only cast members carry it
    EXPECT_STREQ(root->nodes[1]->GetAttributeValue("dynamic", ""), "true");
    // The cast was declared first and so outlives the two local objects; it has to drop its
    // pointers to them while they still exist.
    cast.Clear(false);
}

TEST(XmlSerializer, WritingStoresEveryValueTypeInItsForm)
{
    Cast cast(String("Out"), String(""), Cast::GROUP_PERSISTENT);
    TestSettings settings;
    settings.speed = 2.75f;
    settings.small = half::FromFloat(0.125f);
    settings.title = "T1";
    settings.path = "p.txt";
    settings.v3 = Vector3(5.0f, 6.0f, -7.0f);
    settings.v4 = Vector4(-8.0f, 9.0f, 10.0f, 11.0f);
    settings.rect = FRect(12.0f, 13.0f, 14.0f, 15.0f);
    settings.rotation = Quaternion(0.25f, -0.5f, 0.75f, 0.375f);
    // Falling values make each entry differ from its neighbours and from the identity matrix, so a
    // swapped or skipped entry shows in the text.
    for (int i = 0; i < 9; ++i)
        settings.m3.entry[i] = static_cast<float>(9 - i);
    for (int i = 0; i < 16; ++i)
        settings.m4.entry[i] = static_cast<float>(16 - i);
    cast.AddMember(&settings, "S", false, false);

    XmlSerializer writer(true);
    writer.WriteCast(&cast);
    ASSERT_EQ(writer.GetRoot()->nodes.size(), 1u);
    const XmlNode* s = writer.GetRoot()->nodes[0];
    // Floats are written with six decimals. Vectors, the rectangle and the rotation are joined by
    // commas, the matrices by single spaces.
    const std::pair<const char*, std::string> attributes[] = {
        {"speed", "2.750000"},
        {"small", "0.125000"},
        {"title", "T1"},
        {"path", "p.txt"},
        {"v3", "5.000000,6.000000,-7.000000"},
        {"v4", "-8.000000,9.000000,10.000000,11.000000"},
        {"rect", "12.000000,13.000000,14.000000,15.000000"},
        {"rotation", "0.250000,-0.500000,0.750000,0.375000"},
        {"m3", "9.000000 8.000000 7.000000 6.000000 5.000000 4.000000 3.000000 2.000000 1.000000"},
        {"m4", "16.000000 15.000000 14.000000 13.000000 12.000000 11.000000 10.000000 9.000000 8.000000 "
               "7.000000 6.000000 5.000000 4.000000 3.000000 2.000000 1.000000"},
    };
    // The "<missing>" default tells an absent attribute from one with an empty text.
    for (const auto& [key, text] : attributes)
        EXPECT_STREQ(s->GetAttributeValue(key, "<missing>"), text.c_str()) << key;
    cast.Clear(false);
}

TEST(XmlSerializer, SkippingEmptyAttributesDropsOnlyEmptyTexts)
{
    for (bool skip : {false, true})
    {
        SCOPED_TRACE(skip);
        Cast cast(String("Out"), String(""), Cast::GROUP_PERSISTENT);
        TestSettings settings;
        settings.title = "";
        settings.path = "x"; // one character is not empty
        cast.AddMember(&settings, "S", false, false);
        XmlSerializer writer(true);
        writer.SetSkipEmptyAttributes(skip);
        writer.WriteCast(&cast);
        const XmlNode* s = writer.GetRoot()->nodes[0];
        // With skipping off the empty title is still written as an attribute; with it on the
        // attribute is gone. The one-character path and the number are written both times.
        EXPECT_EQ(s->HasAttribute("title"), !skip);
        EXPECT_STREQ(s->GetAttributeValue("path", "<missing>"), "x");
        EXPECT_STREQ(s->GetAttributeValue("count", "<missing>"), "7");
        cast.Clear(false);
    }
}

TEST(XmlSerializer, AnswersAsAKeyedForm)
{
    XmlSerializer writer(true);
    EXPECT_FALSE(writer.IsBinary());
    EXPECT_STREQ(writer.GetSectionType("x").c_str(), "");
    EXPECT_TRUE(writer.IsWriting());
}

// The same document read in both forms.
TEST(BinaryXmlSerializer, PlainDocumentReadsTheSameAsXml)
{
    const std::string document = "<root>"
                                 "<TestSettings name='S' count='8' speed='0.5' enabled='true' title='T' "
                                 "v3='1,2,3' color='0,255,0,128' m3='1 0 0 0 1 0 0 0 2'>"
                                 "<Pair name='Sub' a='4' b='5'/>"
                                 "</TestSettings>"
                                 "<Pair name='Other' a='6'/>"
                                 "</root>";
    // Each form gets its own cast with the same members in the same order, so nothing read from
    // one can hide a failure of the other.
    XmlCast fromXml;
    XmlCast fromBinary;
    for (XmlCast* x : {&fromXml, &fromBinary})
    {
        x->Add<TestSettings>("S");
        x->Add<Pair>("S|Sub");
        x->Add<Pair>("Other");
    }
    fromXml.ReadXml(document);
    fromBinary.ReadBinary(document);
    // "S" was added first, so member 0 is the TestSettings in both casts; the unchecked cast
    // relies on that order.
    auto* a = static_cast<TestSettings*>(fromXml.cast.GetMember(0)->object);
    auto* b = static_cast<TestSettings*>(fromBinary.cast.GetMember(0)->object);
    // The XML result is held against the literal first, then the binary result against the XML
    // one. Without this line two equally wrong reads would pass.
    EXPECT_EQ(a->count, 8);
    EXPECT_EQ(b->count, a->count);
    EXPECT_EQ(b->speed, a->speed);
    EXPECT_EQ(b->enabled, a->enabled);
    EXPECT_STREQ(b->title.c_str(), a->title.c_str());
    EXPECT_EQ(b->v3.z, a->v3.z);
    EXPECT_EQ(b->color.alpha, a->color.alpha);
    EXPECT_EQ(b->m3.entry[8], 2.0f);
    EXPECT_EQ(a->m3.entry[8], 2.0f);
    for (XmlCast* x : {&fromXml, &fromBinary})
    {
        // The Pair element lies inside the TestSettings element but belongs to none of its fields,
        // so both forms treat it as the member "S|Sub".
        EXPECT_EQ(FindPair(x->cast, "S|Sub")->b, 5);
        EXPECT_EQ(FindPair(x->cast, "Other")->a, 6);
    }
}

TEST(BinaryXmlSerializer, RootIsAnyNameBeginningWithLowerCaseRoot)
{
    for (const char* root : {"root", "rootX", "roots"})
    {
        XmlCast x;
        Pair* pair = x.Add<Pair>("P");
        x.ReadBinary(std::string("<") + root + "><Pair name='P' a='3'/></" + root + ">");
        EXPECT_EQ(pair->a, 3) << root;
    }
    // "ROOT" is not the container in this form: it is an object of its own.
    XmlCast x;
    Pair* container = x.Add<Pair>("Top");
    // The full name "Top|P" shows that ROOT acted as a parent object. Had it been the container,
    // the Pair would have been looked up as plain "P".
    Pair* pair = x.Add<Pair>("Top|P");
    x.ReadBinary("<ROOT name='Top' a='1'><Pair name='P' a='3'/></ROOT>");
    EXPECT_EQ(container->a, 1);
    EXPECT_EQ(pair->a, 3);
}

TEST(BinaryXmlSerializer, BoolIsTrueWhenTheTextBeginsWithLowerCaseTrue)
{
    // The reverse of the XML form in two cases: "trueX" is true here and false there, "TRUE" is
    // false here and true there.
    const std::pair<const char*, bool> cases[] = {
        {"true", true}, {"trueX", true}, {"TRUE", false}, {"yes", false}, {"false", false}};
    for (const auto& c : cases)
    {
        XmlCast x;
        TestSettings* s = x.Add<TestSettings>("S");
        s->enabled = !c.second;
        x.ReadBinary(std::string("<root><TestSettings name='S' enabled='") + c.first + "'/></root>");
        EXPECT_EQ(s->enabled, c.second) << c.first;
    }
}

TEST(BinaryXmlSerializer, ChildElementsAreFurtherMembersNotNestedObjects)
{
    XmlCast x;
    TestSettings* s = x.Add<TestSettings>("S");
    // The same layout as in the XML test of nested objects, with the opposite outcome: this form
    // passes the element to the member "S|child" and leaves the field alone.
    TestChild* member = x.Add<TestChild>("S|child");
    x.ReadBinary("<root><TestSettings name='S'><TestChild name='child' depth='9'/></TestSettings></root>");
    EXPECT_EQ(s->child.depth, 1); // the nested object's update does nothing
    EXPECT_EQ(member->depth, 9);
}

TEST(BinaryXmlSerializer, AttributeNamesMatchExactly)
{
    XmlCast x;
    Pair* pair = x.Add<Pair>("P");
    // Neither the longer "aa" nor the upper-case "A" may stand for the key "a", so a keeps its 0
    // while the exact "b" is read.
    x.ReadBinary("<root><Pair name='P' aa='1' A='2' b='3'/></root>");
    EXPECT_EQ(pair->a, 0);
    EXPECT_EQ(pair->b, 3);
}

TEST(BinaryXmlSerializer, DynamicElementIsCreatedThroughTheCallback)
{
    XmlCast x;
    x.ReadBinary("<root><Pair name='New' dynamic='true' a='7'/></root>");
    ASSERT_NE(FindPair(x.cast, "New"), nullptr);
    EXPECT_EQ(FindPair(x.cast, "New")->a, 7);
    // The same document without a creator adds no member at all.
    XmlCast without;
    without.ReadBinary("<root><Pair name='New' dynamic='true' a='7'/></root>", false);
    EXPECT_EQ(without.cast.GetMemberCount(), 0u);
}

// Every float a TestSettings reads from attributes, in a fixed order.
std::vector<float> ReadFloats(const TestSettings& s)
{
    // The order must match the expected list in the next test: 23 single values, then 9 entries of
    // m3 and 16 of m4, 48 in all. count is not a float and is checked on its own.
    std::vector<float> out = {s.speed,      s.small.ToFloat(), s.v2.x,       s.v2.y,         s.v3.x,
                              s.v3.y,       s.v3.z,            s.v4.x,       s.v4.y,         s.v4.z,
                              s.v4.w,       s.rect.x,          s.rect.y,     s.rect.width,   s.rect.height,
                              s.color.red,  s.color.green,     s.color.blue, s.color.alpha,  s.rotation.x,
                              s.rotation.y, s.rotation.z,      s.rotation.w};
    out.insert(out.end(), s.m3.entry, s.m3.entry + 9);
    out.insert(out.end(), s.m4.entry, s.m4.entry + 16);
    return out;
}

TEST(BinaryXmlSerializer, EveryValueTypeReadsComponentByComponentAsFromXml)
{
    // Nearly all values differ from the defaults, and signs are placed inside vectors and in the
    // middle of m4, so a component that is skipped or put in the wrong place changes the result.
    const std::string document =
        "<root><TestSettings name='S' count='-4' speed='2.75' small='0.125' enabled='true' title='T1' "
        "path='p.txt' v2='3,-4' v3='5,6,-7' v4='-8,9,10,11' rect='12,13,14,15' color='51,102,204,153' "
        "rotation='0.25,-0.5,0.75,0.375' m3='9 8 7 6 5 4 3 2 1' "
        "m4='16 15 14 13 12 11 10 -9 8 7 6 5 4 3 2 1'/></root>";
    // The vectors are compared for exact equality. The plain numbers here have exact float forms,
    // and the colors are written as the division by 255 so that they round as the reader's do.
    std::vector<float> expected = {2.75f,
                                   0.125f,
                                   3.0f,
                                   -4.0f,
                                   5.0f,
                                   6.0f,
                                   -7.0f,
                                   -8.0f,
                                   9.0f,
                                   10.0f,
                                   11.0f,
                                   12.0f,
                                   13.0f,
                                   14.0f,
                                   15.0f,
                                   51.0f / 255.0f,
                                   102.0f / 255.0f,
                                   204.0f / 255.0f,
                                   153.0f / 255.0f,
                                   0.25f,
                                   -0.5f,
                                   0.75f,
                                   0.375f};
    for (float f : {9.0f, 8.0f, 7.0f, 6.0f, 5.0f, 4.0f, 3.0f, 2.0f, 1.0f})
        expected.push_back(f);
    for (float f : {16.0f, 15.0f, 14.0f, 13.0f, 12.0f, 11.0f, 10.0f, -9.0f, 8.0f, 7.0f, 6.0f, 5.0f, 4.0f, 3.0f,
                    2.0f, 1.0f})
        expected.push_back(f);
    for (bool binary : {false, true})
    {
        SCOPED_TRACE(binary ? "binary" : "xml");
        XmlCast x;
        TestSettings* s = x.Add<TestSettings>("S");
        if (binary)
            x.ReadBinary(document);
        else
            x.ReadXml(document);
        EXPECT_EQ(s->count, -4);
        EXPECT_TRUE(s->enabled);
        EXPECT_STREQ(s->title.c_str(), "T1");
        EXPECT_STREQ(s->path.c_str(), "p.txt");
        // One comparison covers every component; when it fails, the trace above names the form
        // that was being read.
        EXPECT_EQ(ReadFloats(*s), expected);
    }
}

// Remembers the name its Serialize was called with.
class NameProbe : public Object
{
public:
    const char* GetClassName() const override { return "NameProbe"; }
    void Serialize(Serializer*, const char* name) override { seenName = name != nullptr ? name : "<null>"; }
    std::string seenName = "<none>";
};

TEST(BinaryXmlSerializer, AnObjectIsSerializedUnderItsFullName)
{
    for (bool binary : {false, true})
    {
        SCOPED_TRACE(binary ? "binary" : "xml");
        XmlCast x;
        NameProbe* top = x.Add<NameProbe>("Top");
        NameProbe* inner = x.Add<NameProbe>("Top|Inner");
        const std::string document = "<root><NameProbe name='Top'><NameProbe name='Inner'/></NameProbe></root>";
        if (binary)
            x.ReadBinary(document);
        else
            x.ReadXml(document);
        EXPECT_EQ(top->seenName, "Top");
        // The element says only "Inner"; the object must still be given the name it has in the
        // cast, with its parent in front.
        EXPECT_EQ(inner->seenName, "Top|Inner");
    }
}

// One element with its attributes, laid out by hand: the compiler reads its
// text with the XML parser, which cuts long values.
std::vector<unsigned char> OneElement(const std::string& element,
                                      const std::vector<std::pair<std::string, std::string>>& attributes)
{
    // The fixed part takes 12 bytes and each attribute 4 more, all zero to begin with. The texts
    // are appended behind it, so with three attributes the first one starts at 24.
    std::vector<unsigned char> bytes(12 + 4 * attributes.size(), 0);
    // Stores 16 bits with the high byte first: 300 becomes 1 and 44. Offsets have to stay below
    // 65536, which the 16005-character title of the test below does.
    auto put16 = [&bytes](size_t at, size_t value)
    {
        bytes[at] = static_cast<unsigned char>(value >> 8);
        bytes[at + 1] = static_cast<unsigned char>(value);
    };
    // Appends the text with its closing zero and returns where it starts. It is an index and not a
    // pointer, since growing the vector may move its bytes.
    auto text = [&bytes](const std::string& t)
    {
        const size_t at = bytes.size();
        bytes.insert(bytes.end(), t.begin(), t.end());
        bytes.push_back(0);
        return at;
    };
    put16(0, text(element));
    // Points at the zero that closes the element name, which reads as an empty string. For
    // "TestSettings" with three attributes that is 24 + 13 - 1 = 36.
    put16(2, bytes.size() - 1); // the element's own text: empty
    put16(6, attributes.size());
    for (size_t i = 0; i < attributes.size(); ++i)
    {
        // Each attribute has two offsets, its name and then its value, at 12 and 14 for the first
        // and 16 and 18 for the second.
        put16(12 + 4 * i, text(attributes[i].first));
        put16(14 + 4 * i, text(attributes[i].second));
    }
    return bytes;
}

TEST(BinaryXmlSerializer, AnOverlongTextIsCutAndItsKeyNamed)
{
    XmlCast x;
    TestSettings* s = x.Add<TestSettings>("S");
    // The title is 5 characters over the limit, and "path" follows it to show that reading goes on
    // after the cut.
    const std::vector<unsigned char> bytes = OneElement(
        "TestSettings", {{"name", "S"}, {"title", std::string(MAX_SERIALIZED_STRING + 5, 't')}, {"path", "p"}});
    BinaryXml document;
    ASSERT_TRUE(document.ReadFromMemory(bytes.data(), static_cast<uint32_t>(bytes.size())));
    ScopedReportCapture reports;
    // Cutting a value is no failure: the document still counts as read and only a warning names
    // the file and the key.
    EXPECT_TRUE(BinaryXmlSerializer::ParseDocument(document, "long.binxml", &x.cast, nullptr));
    EXPECT_EQ(s->title.Length(), MAX_SERIALIZED_STRING);
    EXPECT_STREQ(s->path.c_str(), "p");
    EXPECT_TRUE(reports.Contains(
        ReportLevel::Warning, "BinaryXmlSerializer: 'long.binxml': the value of 'title' is cut to 16000 characters"));
}

} // namespace

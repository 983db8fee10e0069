#include "Library/Xml/XmlParser.h"

#include "Library/Memory/Heap.h"
#include "Library/Platform/Platform.h"
#include "Library/Util/String.h"
#include "Library/Xml/XmlAttribute.h"
#include "Library/Xml/XmlNode.h"
#include "tests/Support/ReportCapture.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace
{

std::unique_ptr<XmlNode> Parse(const std::string& text)
{
    XmlParser parser;
    return std::unique_ptr<XmlNode>(parser.ParseBuffer(text.data(), static_cast<int>(text.size())));
}

// The tokens of a text as "kind:text", reading with blanks skipped or kept.
std::vector<std::string> Tokens(const std::string& text, bool skipBlanks)
{
    XmlParser parser;
    parser.LoadBuffer(text.data(), static_cast<int>(text.size()));
    std::vector<std::string> tokens;
    char buffer[XmlParser::TOKEN_BUFFER_SIZE];
    while (!parser.IsFinished())
    {
        const int kind = parser.GetNextToken(buffer, sizeof(buffer), skipBlanks);
        if (kind == XmlParser::TOKEN_TEXT && buffer[0] == 0 && parser.IsFinished())
            break;
        tokens.push_back(std::to_string(kind) + ":" + buffer);
    }
    return tokens;
}

struct TokenCase
{
    const char* text;
    bool skipBlanks;
    std::vector<std::string> tokens;
};

TEST(XmlParser, TokenizerSplitsMarkupWordsQuotesAndBlanks)
{
    const TokenCase cases[] = {
        {"<a b=\"x y\"/>", true, {"0:", "5:a", "5:b", "4:", "5:x y", "3:"}},
        {"</a>", true, {"1:", "5:a", "2:"}},
        {"<a c='it\"s'>", true, {"0:", "5:a", "5:c", "4:", "5:it\"s", "2:"}},
        {"x  y<", false, {"5:x", "5:  ", "5:y", "0:"}},
        {"ab\"c d\"", true, {"5:abc d"}},         // a quote continues the word
        {"a<!-- <b> -->c", true, {"5:a", "5:c"}}, // comments are skipped
        {"a/b/>", true, {"5:a/b", "3:"}},         // a lone "/" is a character
        {"a /b/>", true, {"5:a", "5:/b", "3:"}},  // also at the start of a word
        {"\"open", true, {"5:open"}},             // unterminated quote ends at the end
    };
    for (const TokenCase& c : cases)
        EXPECT_EQ(Tokens(c.text, c.skipBlanks), c.tokens) << c.text;
}

TEST(XmlParser, ATokenIsCutToTheCallersBufferAndTerminated)
{
    XmlParser parser;
    const std::string text = "abcdefgh ij";
    parser.LoadBuffer(text.data(), static_cast<int>(text.size()));
    char buffer[8];
    std::fill(std::begin(buffer), std::end(buffer), 'X');
    EXPECT_EQ(parser.GetNextToken(buffer, 5, true), XmlParser::TOKEN_TEXT);
    EXPECT_STREQ(buffer, "abcd");
    EXPECT_EQ(buffer[5], 'X'); // nothing written past the length given
    EXPECT_EQ(parser.GetNextToken(buffer, 5, true), XmlParser::TOKEN_TEXT);
    EXPECT_STREQ(buffer, "ij"); // the rest of the cut token is skipped
}

TEST(XmlParser, BuildsElementsAttributesAndText)
{
    auto root = Parse("<Menu name='Main' title=\"[b]Hi[/b]\">\n"
                      "  <!-- a comment -->\n"
                      "  <Item name=\"Left\" <!-- inside a tag --> size=\"2\"/>\n"
                      "  text and more\n"
                      "  <Item name=\"Right\"></wrong>\n"
                      "</Menu>");
    ASSERT_NE(root, nullptr);
    EXPECT_TRUE(root->HasName("Menu"));
    EXPECT_STREQ(root->GetAttributeValue("title", ""), "<b>Hi</b>");
    ASSERT_EQ(root->nodes.size(), 2u);
    EXPECT_STREQ(root->nodes[0]->GetAttributeValue("name", ""), "Left");
    EXPECT_EQ(root->nodes[0]->GetAttributeValueInt("size", 0), 2);
    EXPECT_STREQ(root->nodes[1]->GetAttributeValue("name", ""), "Right"); // closing names are not compared
    EXPECT_TRUE(root->HasChild("Item"));
    // Text runs between the children, blank runs included, make the value.
    EXPECT_EQ(std::string(root->value.c_str()), "\n  \n  \n  text and more\n  \n");
}

TEST(XmlParser, AttributeReadersFollowTheirTexts)
{
    auto root = Parse("<E t='TRUE' f='yes' n='12' x='1.5' e=''/>");
    ASSERT_NE(root, nullptr);
    EXPECT_TRUE(root->GetAttributeValueBool("t", false));
    EXPECT_FALSE(root->GetAttributeValueBool("f", true));
    EXPECT_TRUE(root->GetAttributeValueBool("missing", true));
    EXPECT_EQ(root->GetAttributeValueInt("n", 0), 12);
    EXPECT_FLOAT_EQ(root->GetAttributeValueFloat("x", 0.0f), 1.5f);
    EXPECT_STREQ(root->GetAttributeValue("e", "d"), "");
    EXPECT_STREQ(root->GetAttributeValue("N", "d"), "d"); // names are case-sensitive
}

TEST(XmlParser, TheLastTopLevelElementIsTheRoot)
{
    auto root = Parse("<First/>\n<Second a='1'/>\n");
    ASSERT_NE(root, nullptr);
    EXPECT_TRUE(root->HasName("Second"));
}

TEST(XmlParser, NoElementGivesNoTree)
{
    EXPECT_EQ(Parse("just text"), nullptr);
    EXPECT_EQ(Parse(""), nullptr);
}

TEST(XmlParser, TokensLongerThan127CharactersAreCutSafely)
{
    const std::string longValue(300, 'v');
    const std::string longName(200, 'n');
    auto root = Parse("<" + longName + " a='" + longValue + "' b='2'>" + std::string(500, 't') + "</x>");
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(std::string(root->nodeName.c_str()), std::string(127, 'n'));
    EXPECT_EQ(std::string(root->GetAttributeValue("a", "")), std::string(127, 'v'));
    EXPECT_STREQ(root->GetAttributeValue("b", ""), "2"); // parsing goes on after the cut token
    EXPECT_EQ(root->value.Length(), 127);                // a long word is one token, cut too
}

TEST(XmlParser, MalformedTagsEndWhereTheyEnd)
{
    auto root = Parse("<A x><B y=/></A>");
    ASSERT_NE(root, nullptr);
    EXPECT_TRUE(root->HasAttribute("x"));
    ASSERT_EQ(root->nodes.size(), 1u);
    EXPECT_TRUE(root->nodes[0]->HasAttribute("y"));
}

TEST(XmlParser, AValueCutByTheEndOfTheTextIsEmpty)
{
    auto cut = Parse("<A x=");
    ASSERT_NE(cut, nullptr);
    EXPECT_TRUE(cut->HasAttribute("x"));
    EXPECT_STREQ(cut->GetAttributeValue("x", "none"), "");
    // Found by the animation-library fuzz target: a quote left open to the end
    // of the text where "=" should stand, then no value at all.
    const std::string found = "<A/" + std::string(39, '\xff') + "END_\" duration=\"0.25\"" + std::string(10, '\xff') + ">";
    auto open = Parse(found);
    ASSERT_NE(open, nullptr);
    ASSERT_FALSE(open->GetAttributes().empty());
    EXPECT_STREQ(open->GetAttributes().back()->value.c_str(), "");
}

TEST(XmlParser, NestingDeeperThanTheLimitStopsWithAReport)
{
    ScopedReportCapture reports;
    std::string text;
    for (int i = 0; i < XmlParser::MAX_DEPTH + 50; ++i)
        text += "<a>";
    auto root = Parse(text);
    ASSERT_NE(root, nullptr);
    EXPECT_TRUE(reports.Contains(ReportLevel::Error, "nested deeper than"));
    int depth = 0;
    for (const XmlNode* node = root.get(); !node->nodes.empty(); node = node->nodes[0])
        ++depth;
    EXPECT_EQ(depth, XmlParser::MAX_DEPTH - 1);

    // The deepest tree taken whole (its innermost element empty): no report.
    ScopedReportCapture quiet;
    std::string deepest;
    for (int i = 0; i < XmlParser::MAX_DEPTH - 1; ++i)
        deepest += "<a>";
    deepest += "<a/>";
    auto whole = Parse(deepest);
    ASSERT_NE(whole, nullptr);
    EXPECT_FALSE(quiet.Contains(ReportLevel::Error, "nested deeper than"));
    depth = 0;
    for (const XmlNode* node = whole.get(); !node->nodes.empty(); node = node->nodes[0])
        ++depth;
    EXPECT_EQ(depth, XmlParser::MAX_DEPTH - 1);
}

TEST(XmlNode, RemoveChildDetachesWithoutDeleting)
{
    auto root = Parse("<R><A/><B/></R>");
    ASSERT_NE(root, nullptr);
    XmlNode* a = root->nodes[0];
    root->RemoveChild(a);
    ASSERT_EQ(root->nodes.size(), 1u);
    EXPECT_TRUE(root->nodes[0]->HasName("B"));
    EXPECT_TRUE(a->HasName("A"));
    delete a;
}

TEST(XmlNode, AttributesAddedOneByOneKeepTheEarlierOnes)
{
    auto root = Parse("<R a='1' b='two'/>");
    ASSERT_NE(root, nullptr);
    for (int i = 0; i < 20; ++i)
        root->AddAttribute(("k" + std::to_string(i)).c_str(), std::string(i, 'v').c_str());
    root->AddAttribute(nullptr, nullptr);
    ASSERT_EQ(root->attributes.size(), 23u);
    EXPECT_STREQ(root->GetAttributeValue("a", ""), "1");
    EXPECT_STREQ(root->GetAttributeValue("b", ""), "two");
    EXPECT_EQ(std::string(root->GetAttributeValue("k19", "")), std::string(19, 'v'));
    EXPECT_STREQ(root->attributes[22]->name.c_str(), "");
}

// A parsed tree lives in its document's memory, hand-made nodes in their
// own; nodes of both kinds mix and each is freed by whoever owns it.
TEST(XmlNode, ParsedAndHandMadeNodesMixAndOutliveTheirTree)
{
    auto root = Parse("<R a='1'><A x='kept'/><B/></R>");
    ASSERT_NE(root, nullptr);
    XmlNode* a = root->nodes[0];
    root->RemoveChild(a);
    auto* made = new XmlNode("Made");
    made->AddAttribute("m", "2");
    made->AddChild(new XmlNode("Inner"));
    root->AddChild(made); // the parsed list grows into memory of its own
    root->nodes[0]->AddChild(new XmlNode("UnderB"));
    ASSERT_EQ(root->nodes.size(), 2u);
    EXPECT_TRUE(root->nodes[1]->HasName("Made"));
    EXPECT_TRUE(root->nodes[0]->HasChild("UnderB"));
    EXPECT_STREQ(made->GetAttributeValue("m", ""), "2");

    root.reset();                                    // the detached child keeps the document's memory
    EXPECT_STREQ(a->GetAttributeValue("x", ""), "kept"); // read after the root is gone
    a->AddAttribute("y", "late");
    EXPECT_STREQ(a->GetAttributeValue("y", ""), "late");
    delete a;

    XmlNode empty;
    EXPECT_STREQ(empty.nodeName.c_str(), "");
    empty.AddAttribute("k", "v");
    EXPECT_STREQ(empty.GetAttributeValue("k", ""), "v");
}

// A text longer than the blocks texts are kept in comes out whole, and the
// texts after it are not disturbed.
TEST(XmlParser, LongTextsAndManyElementsComeOutWhole)
{
    std::string words;
    for (int i = 0; words.size() < 40000; ++i)
        words += "w" + std::to_string(i) + " ";
    std::string xml = "<R>" + words + "<A n='a'/>";
    for (int i = 0; i < 2000; ++i)
        xml += "<E i='" + std::to_string(i) + "'>t" + std::to_string(i) + "</E>";
    xml += "</R>";
    auto root = Parse(xml);
    ASSERT_NE(root, nullptr);
    ASSERT_EQ(root->nodes.size(), 2001u);
    EXPECT_EQ(std::string(root->value.c_str()), words);
    EXPECT_STREQ(root->nodes[0]->GetAttributeValue("n", ""), "a");
    for (int i : {0, 777, 1999})
    {
        const XmlNode* e = root->nodes[1 + i];
        EXPECT_EQ(e->GetAttributeValueInt("i", -1), i);
        EXPECT_EQ(std::string(e->value.c_str()), "t" + std::to_string(i));
    }
}

// A flat text of a tree: names, attributes and values in document order.
void Flatten(const XmlNode* node, std::string& out)
{
    out += "<" + std::string(node->nodeName.c_str());
    for (const XmlAttribute* attribute : node->attributes)
        out += " " + std::string(attribute->name.c_str()) + "=" + attribute->value.c_str();
    out += ">" + std::string(node->value.c_str());
    for (const XmlNode* child : node->nodes)
        Flatten(child, out);
    out += "</>";
}

unsigned StringHeapEntries()
{
    unsigned blocks = 0, freeBytes = 0, largest = 0;
    String::GetHeap()->GetStatistics(blocks, freeBytes, largest);
    return blocks;
}

// During one-time initialisation every String comes from the string heap of
// 0xDC000 bytes: a document of 512 KB builds the same tree there as in general
// memory, and deleting the tree gives every block back.
TEST(XmlParser, AHalfMegabyteDocumentParsesDuringOneTimeInitialisation)
{
    std::string xml = "<root>\n";
    for (int i = 0; xml.size() < (512u << 10); ++i)
        xml += "  <Item name='Item" + std::to_string(i) + "' count='5' speed='0.5' enabled='true' title='Title " +
               std::to_string(i) + "' tint='255,128,0,255'>\n    <Child level='2' label='nested'/>\n  </Item>\n";
    xml += "</root>\n";

    std::string general;
    {
        PushHint(HEAPHINT_MEM1);
        auto root = Parse(xml);
        PopHint();
        ASSERT_NE(root, nullptr);
        Flatten(root.get(), general);
    }

    const bool wasInOTI = String::isInOTI;
    String::isInOTI = true;
    PushHint(HEAPHINT_SYSTEM);
    const unsigned before = StringHeapEntries();
    std::string oti;
    {
        auto root = Parse(xml);
        ASSERT_NE(root, nullptr);
        EXPECT_EQ(root->nodeName.GetBlockKind(), String::KIND_OTI);
        // The tree's texts share a few large blocks, not one or more per
        // element.
        EXPECT_LT(StringHeapEntries() - before, 64u);
        Flatten(root.get(), oti);
    }
    EXPECT_EQ(StringHeapEntries(), before);
    PopHint();
    String::isInOTI = wasInOTI;
    EXPECT_EQ(oti, general);
    EXPECT_NE(general.find("<Item name=Item10 count=5 speed=0.5 enabled=true title=Title 10 tint=255,128,0,255>"),
              std::string::npos);
}

} // namespace

/*
 * Fills small objects with known values and writes them as text, BNS, XML, compiled XML and key
 * files, next to a few documents written by hand. SeedCast ties the objects to a cast for the
 * writers that work on one, and the Serialize methods decide which keys appear and in what order.
 * SeedCreator serves the other direction, making objects when a file names their class.
 * MakeSettingsSeedCorpora calls the five Make functions and files each result under a folder name.
 */
#include "tools/Builders/SettingsSeeds.h"

#include "Library/File/File.h"
#include "Library/Main/AsciiSerializer.h"
#include "Library/Main/Cast.h"
#include "Library/Main/Serializer.h"
#include "Library/Main/XmlSerializer.h"
#include "tools/Builders/BinXmlCompiler.h"
#include "tools/Builders/BnsWriter.h"
#include "tools/Builders/KeyFileWriter.h"
#include "tools/Builders/ScriptSeeds.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>

namespace
{

NamedBlob Blob(const std::string& name, const std::string& text)
{
    return NamedBlob(name, std::vector<unsigned char>(text.begin(), text.end()));
}

// The seed cast: two settings objects and a child object, one of them
// dynamic.
struct SeedCast
{
    // Holds the addresses of the three objects below, so a SeedCast must not be copied: the copy's
    // cast would still point into the first one.
    Cast cast{String("Seeds"), String(""), Cast::GROUP_PERSISTENT};
    SeedSettings main;
    SeedSettings child;
    SeedChild extra;

    SeedCast()
    {
        // These values differ from the defaults in the class, for example count 11 instead of 3,
        // so a value that was really read can be told from one left alone.
        main.count = 11;
        main.title = "main title";
        child.speed = -2.5f;
        child.enabled = false;
        child.child.label = "nested label";
        extra.level = 4;
        AddSeedMembers(&cast, &main, &child, &extra);
    }
    // A destructor's body runs before the members are destroyed, so the cast lets go of the
    // objects while they still exist.
    ~SeedCast() { cast.Clear(false); }
};

// Used twice, as plain text by MakeXmlSeeds and as input to the compiler in MakeBinXmlSeeds, so an
// edit changes both seeds.
const char* const kXmlDocument =
    "<root>\n"
    "  <!-- settings of the seed objects -->\n"
    "  <SeedSettings name='Main' count='5' speed='0.5' small='0.25' enabled='TRUE'\n"
    "      title='[b]bold[/b]' shortText='x' offset='1,2' position='1,2,3'\n"
    "      area='0,0,10,20' tint='255,128,0,255' rotation='0,0,0,1'\n"
    "      basis='1 0 0 0 1 0 0 0 1' GameElementsCount='1' Element0='Door'>\n"
    "    <SeedChild name='child' level='2' label='nested'/>\n"
    "    <SeedSettings name='Child' count='6'/>\n"
    "  </SeedSettings>\n"
    "  <SeedChild name='Extra' level='9'/>\n"
    "  <SeedSettings name='Made' dynamic='true' count='7'/>\n"
    "</root>\n";

} // namespace

void SeedChild::Serialize(Serializer* s, const char* name)
{
    s->Section("SeedChild", name);
    s->Update("level", &level);
    s->Update("label", label);
    s->SectionEnd();
}

// The order of these calls is the order of the keys in the written seeds. Each Section needs its
// own SectionEnd, the inner "placement" included, or the keys after it would land in the wrong
// section.
void SeedSettings::Serialize(Serializer* s, const char* name)
{
    s->Section("SeedSettings", name);
    // Called inside the section, so whatever the base class stores falls within it and ahead of
    // the keys below.
    Object::Serialize(s, name);
    s->Update("count", &count);
    s->Update("speed", &speed);
    s->Update("small", &small);
    s->Update("enabled", &enabled);
    s->Update("title", title);
    s->Update("shortText", &shortText);
    // The hand-written "dynamic.txt" uses this section name and "Unknown" too; change them
    // together.
    s->Section("placement", "Unknown");
    s->Update("offset", &offset);
    s->Update("position", &position);
    s->Update("area", &area);
    s->SectionEnd();
    s->Update("tint", &tint);
    s->Update("rotation", &rotation);
    s->Update("basis", &basis);
    s->Update("child", &child);
    s->Update("target", target);
    s->SectionEnd();
}

// Returns null, and leaves the cast as it was, for an unknown class or once the limit is reached.
Object* SeedCreator::CreateDynamicObject(Cast* cast, const char* className, const char* objectName)
{
    // `created` counts successes, so unknown classes use up nothing: after 64 objects made, the
    // next call gives null.
    if (created >= MAX_CREATED)
        return nullptr;
    // As the game's creator does: the desktop tools' "class " prefix goes.
    if (std::strncmp(className, "class ", 6) == 0)
        className += 6;
    Object* object = nullptr;
    if (std::strcmp(className, "SeedSettings") == 0)
        object = new SeedSettings();
    else if (std::strcmp(className, "SeedChild") == 0)
        object = new SeedChild();
    if (object == nullptr)
        return nullptr;
    ++created;
    // The third argument is true for this object made with new, and false in AddSeedMembers, where
    // the objects belong to the caller.
    cast->AddMember(object, objectName, true, false);
    return object;
}

// The caller keeps the objects and must keep them alive until the cast is cleared, as SeedCast
// does. The bar in "Main|Child" puts the second under the first.
void AddSeedMembers(Cast* cast, SeedSettings* main, SeedSettings* child, SeedChild* extra)
{
    cast->AddMember(main, "Main", false, false);
    cast->AddMember(child, "Main|Child", false, false);
    cast->AddMember(extra, "Extra", false, false);
}

// The hand-written text covers shapes the writer does not produce from these objects: "title"
// ahead of "count", quotes inside a quoted value, two numbers for the three of "position", and
// many keys left out.
std::vector<NamedBlob> MakeSettingsTextSeeds()
{
    SeedCast seeds;
    TextSink sink;
    AsciiSerializer::WriteCast(&sink, &seeds.cast);
    std::vector<NamedBlob> out;
    out.push_back(Blob("cast.txt", sink.text));
    // The same with a dynamic block, keys out of order and comments.
    out.push_back(Blob("dynamic.txt", "# made by hand\n"
                                      "DYNAMIC OBJECT START\n"
                                      "class type: \"class SeedSettings\"\n"
                                      "[SeedSettings] \"Made\"\n"
                                      "{\n"
                                      "\t\"title\" \"quoted \"inner\" text\"\n"
                                      "\"count\" 9\n"
                                      "[placement] \"Unknown\"\n"
                                      "{\n"
                                      "\"position\" 4 5\n"
                                      "}\n"
                                      "}\n\n"
                                      "OBJECT START\n"
                                      "class type: \"SeedChild\"\n"
                                      "[SeedChild] \"Extra\"\n"
                                      "{\n"
                                      "\"level\" 12\n"
                                      "}\n"));
    for (NamedBlob& scripts : MakeScriptTextSeeds())
        out.push_back(std::move(scripts));
    return out;
}

// Each file gets a writer of its own, so the records of "cast.bns" do not turn up in
// "dynamic.bns".
std::vector<NamedBlob> MakeBnsSeeds()
{
    SeedCast seeds;
    std::vector<NamedBlob> out;
    {
        BnsWriter writer;
        writer.AddCast(&seeds.cast);
        out.emplace_back("cast.bns", writer.Finish());
    }
    {
        BnsWriter writer;
        SeedSettings made;
        // Longer than the default "seed title", to give the string pool more to hold.
        made.title = "a longer title for the pool";
        writer.AddRecord(&made, "SeedSettings", "Made", true);
        writer.AddRecord(&seeds.extra, "SeedChild", "Extra", false);
        out.emplace_back("dynamic.bns", writer.Finish());
    }
    for (NamedBlob& scripts : MakeScriptBnsSeeds())
        out.push_back(std::move(scripts));
    return out;
}

std::vector<NamedBlob> MakeXmlSeeds()
{
    std::vector<NamedBlob> out;
    out.push_back(Blob("document.xml", kXmlDocument));
    // What the writing serializer builds for the seed cast, as attributes.
    out.push_back(Blob("flat.xml", "<ROOT><SeedChild name=\"Extra\" level=\"3\" label=\"\"/></ROOT>"));
    return out;
}

// A document that fails to compile is left out without a message, so the result may hold fewer
// than two seeds.
std::vector<NamedBlob> MakeBinXmlSeeds()
{
    std::vector<NamedBlob> out;
    std::vector<unsigned char> bytes;
    if (BinXmlCompiler::CompileText(kXmlDocument, bytes))
        out.emplace_back("document.binxml", bytes);
    // Near misses on purpose: a root called rootX and a boolean of trueX. `bytes` can be used
    // again because the first seed took a copy.
    if (BinXmlCompiler::CompileText("<rootX><SeedSettings name='Main' enabled='trueX'/></rootX>", bytes))
        out.emplace_back("rootx.binxml", bytes);
    return out;
}

std::vector<NamedBlob> MakeKeyFileSeeds()
{
    // The calls append in order, so the keys "A" and "B" belong to "Chars" because they stand
    // between BeginSection and EndSection. The two Line calls put in odd lines: a # after leading
    // spaces and a bare word.
    KeyFileWriter writer;
    writer.Comment("font description")
        .Key("spacingX", 2)
        .Key("name", "normal")
        .BeginSection("Chars")
        .Key("A", std::vector<std::string>{"0", "0", "12", "16"})
        .Key("B", std::vector<std::string>{"12", "0", "12", "16"})
        .EndSection()
        .Line("  #not a comment 1")
        .Line("SECTION");
    std::vector<NamedBlob> out;
    out.push_back(Blob("font.txt", writer.GetText()));
    return out;
}

std::vector<SeedCorpus> MakeSettingsSeedCorpora()
{
    std::vector<SeedCorpus> corpora;
    corpora.emplace_back("settings_text", MakeSettingsTextSeeds());
    corpora.emplace_back("bns", MakeBnsSeeds());
    corpora.emplace_back("xml", MakeXmlSeeds());
    corpora.emplace_back("binxml", MakeBinXmlSeeds());
    corpora.emplace_back("keyfile", MakeKeyFileSeeds());
    return corpora;
}

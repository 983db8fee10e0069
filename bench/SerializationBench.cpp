// Settings reading: a 1 MB text settings file into a cast; the engine's XML
// parser against tinyxml2 on the same document; binary XML against XML for
// the same tree; class creation by name against an unordered_map of creators.

#include "Library/File/MemFile.h"
#include "Library/Main/AsciiSerializer.h"
#include "Library/Main/BinaryXmlSerializer.h"
#include "Library/Main/Cast.h"
#include "Library/Main/FactoryRegister.h"
#include "Library/Main/GenericFactory.h"
#include "Library/Main/XmlSerializer.h"
#include "Library/Xml/BinaryXml.h"
#include "Library/Xml/XmlNode.h"
#include "Library/Xml/XmlParser.h"
#include "bench/BenchSupport.h"
#include "tools/Builders/BinXmlCompiler.h"
#include "tools/Builders/SettingsSeeds.h"

#include <benchmark/benchmark.h>

#ifdef ZAV_HAVE_TINYXML2
#include <tinyxml2.h>
#endif

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace
{

// Creates every SeedSettings a file names, without the fuzzers' cap.
class BenchCreator : public DynamicObjectCreator
{
public:
    Object* CreateDynamicObject(Cast* cast, const char* className, const char* objectName) override
    {
        if (std::strcmp(className, "SeedSettings") != 0)
            return nullptr;
        Object* object = new SeedSettings();
        cast->AddMember(object, objectName, true, false);
        return object;
    }
    Object* Create(Cast* cast, const char* className, const char* objectName)
    {
        return CreateDynamicObject(cast, className, objectName);
    }
};

// About 1 MB of dynamic SeedSettings blocks, as the text writer writes them.
const std::string& SettingsText()
{
    static const std::string text = []
    {
        const std::vector<unsigned char> seed = MakeSettingsTextSeeds()[0].second;
        std::string block(seed.begin(), seed.end());
        // Keep the first object's block and make it dynamic under new names.
        const size_t second = block.find("# ---", 10);
        block = block.substr(0, second);
        const std::string header = "OBJECT START\n";
        block.replace(block.find(header), header.size(), "DYNAMIC OBJECT START\n");
        std::string all;
        for (int i = 0; all.size() < (1u << 20); ++i)
        {
            std::string copy = block;
            const std::string name = "\"Main\"";
            copy.replace(copy.find(name), name.size(), "\"Object" + std::to_string(i) + "\"");
            all += copy;
        }
        return all;
    }();
    return text;
}

// What a user would write instead of the settings reader: a plain line
// reader that keeps each object's name and its key/value lines as strings.
struct PlainObject
{
    std::string name;
    std::vector<std::pair<std::string, std::string>> values;
};

size_t ReadLinesPlainly(const std::string& text, std::vector<PlainObject>& objects)
{
    objects.clear();
    size_t pos = 0;
    while (pos < text.size())
    {
        size_t end = text.find('\n', pos);
        if (end == std::string::npos)
            end = text.size();
        std::string_view line(text.data() + pos, end - pos);
        pos = end + 1;
        while (!line.empty() && (line.front() == ' ' || line.front() == '\t'))
            line.remove_prefix(1);
        if (line.empty() || line.front() == '#')
            continue;
        if (line.find("OBJECT START") != std::string_view::npos)
        {
            const size_t open = line.find('"');
            const size_t close = open == std::string_view::npos ? open : line.find('"', open + 1);
            objects.emplace_back();
            if (close != std::string_view::npos)
                objects.back().name.assign(line.substr(open + 1, close - open - 1));
            continue;
        }
        const size_t space = line.find(' ');
        if (!objects.empty() && space != std::string_view::npos)
            objects.back().values.emplace_back(std::string(line.substr(0, space)),
                                               std::string(line.substr(space + 1)));
    }
    return objects.size();
}

void BM_ParseSettingsText1MB_vs_LineReader(benchmark::State& state)
{
    BenchMemory memory(BenchMemory::HOST);
    const std::string& text = SettingsText();
    std::vector<unsigned char> bytes(text.begin(), text.end());
    size_t objects = 0;
    size_t plainObjects = 0;
    std::vector<PlainObject> plain;
    RunPair(
        state,
        [&]
        {
            MemFile file;
            file.OpenMemory(bytes.data(), static_cast<int>(bytes.size()), nullptr);
            Cast cast(String("Bench"), String(""), Cast::GROUP_PERSISTENT);
            BenchCreator creator;
            AsciiSerializer::ParseOpenFile(&file, "bench.txt", &cast, &creator, nullptr);
            objects = cast.GetMemberCount();
        },
        [&]
        {
            plainObjects = ReadLinesPlainly(text, plain);
            benchmark::DoNotOptimize(plain.data());
        });
    state.counters["objects"] = static_cast<double>(objects);
    if (objects != plainObjects)
        state.SkipWithError("the two readers found different object counts");
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bytes.size()));
}
BENCHMARK_PAIR(BM_ParseSettingsText1MB_vs_LineReader)->Unit(benchmark::kMillisecond);

// A menu-like document of about `bytes` bytes: elements with a handful of
// attributes each and a nested child.
std::string XmlDocument(size_t bytes)
{
    std::string xml = "<root>\n";
    for (int i = 0; xml.size() < bytes; ++i)
    {
        xml += "  <SeedSettings name='Item" + std::to_string(i) +
               "' count='5' speed='0.5' enabled='true' title='Title " + std::to_string(i) +
               "' position='1,2,3' tint='255,128,0,255'>\n";
        xml += "    <SeedChild name='child' level='2' label='nested'/>\n";
        xml += "  </SeedSettings>\n";
    }
    xml += "</root>\n";
    return xml;
}

const std::string& XmlDocument1MB()
{
    static const std::string text = XmlDocument(1u << 20);
    return text;
}

// The largest the game's set-up holds: the tree of 1 MB does not fit the
// string heap.
const std::string& XmlDocument512KB()
{
    static const std::string text = XmlDocument(512u << 10);
    return text;
}

#ifdef ZAV_HAVE_TINYXML2
void XmlParserAgainstTinyXml2(benchmark::State& state, BenchMemory::Setup setup, const std::string& xml)
{
    BenchMemory memory(setup);
    RunPair(
        state,
        [&]
        {
            XmlParser parser;
            std::unique_ptr<XmlNode> root(parser.ParseBuffer(xml.data(), static_cast<int>(xml.size())));
            benchmark::DoNotOptimize(root.get());
        },
        [&]
        {
            tinyxml2::XMLDocument document;
            document.Parse(xml.data(), xml.size());
            benchmark::DoNotOptimize(document.RootElement());
        });
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(xml.size()));
}

void BM_XmlParser1MB_vs_TinyXml2(benchmark::State& state)
{
    XmlParserAgainstTinyXml2(state, BenchMemory::HOST, XmlDocument1MB());
}
BENCHMARK_PAIR(BM_XmlParser1MB_vs_TinyXml2)->Unit(benchmark::kMillisecond);

// During the game's one-time initialisation the tree's strings come from the
// string heap.
void BM_XmlParser512KB_GameOTI_vs_TinyXml2(benchmark::State& state)
{
    XmlParserAgainstTinyXml2(state, BenchMemory::GAME_OTI, XmlDocument512KB());
}
BENCHMARK_PAIR(BM_XmlParser512KB_GameOTI_vs_TinyXml2)->Unit(benchmark::kMillisecond);
#endif

// A tree of settings objects without nested objects, so that both forms do
// the same work per element.
const std::string& TreeDocument()
{
    static const std::string text = []
    {
        std::string xml = "<root>\n";
        for (int i = 0; i < 500; ++i)
            xml += "  <SeedSettings name='Item" + std::to_string(i) +
                   "' count='5' speed='0.5' small='0.25' enabled='true' title='Title' shortText='ab' "
                   "offset='1,2' position='1,2,3' area='0,0,4,3' tint='255,128,0,255' rotation='0,0,0,1' "
                   "basis='1 0 0 0 1 0 0 0 1'/>\n";
        xml += "</root>\n";
        return xml;
    }();
    return text;
}

// The same tree read into a cast from XML text and from binary XML.
struct TreeCast
{
    Cast cast{String("Menu"), String(""), Cast::GROUP_PERSISTENT};
    std::vector<std::unique_ptr<SeedSettings>> items;

    TreeCast()
    {
        for (int i = 0; i < 500; ++i)
        {
            items.emplace_back(new SeedSettings());
            cast.AddMember(items.back().get(), ("Item" + std::to_string(i)).c_str(), false, false);
        }
    }
    ~TreeCast() { cast.Clear(false); }
};

// The tree read from binary XML against the same tree read from XML text.
void BM_ReadTreeFromBinaryXml_vs_FromXml(benchmark::State& state)
{
    BenchMemory memory(BenchMemory::HOST);
    const std::string& xml = TreeDocument();
    std::vector<unsigned char> bytes;
    if (!BinXmlCompiler::CompileText(xml, bytes))
    {
        state.SkipWithError("the document does not compile");
        return;
    }
    TreeCast tree;
    RunPair(
        state,
        [&]
        {
            BinaryXml document;
            document.ReadFromMemory(bytes.data(), static_cast<uint32_t>(bytes.size()));
            BinaryXmlSerializer::ParseDocument(document, "bench.binxml", &tree.cast, nullptr);
        },
        [&] {
            XmlSerializer::ParseText(xml.data(), static_cast<int>(xml.size()), "bench.xml", &tree.cast,
                                     nullptr);
        });
}
BENCHMARK_PAIR(BM_ReadTreeFromBinaryXml_vs_FromXml)->Unit(benchmark::kMillisecond);

// Creation by name: the engine's factory against an unordered_map.
class Widget
{
public:
    virtual ~Widget() = default;
};

template <int N> class NumberedWidget : public Widget
{
};

template <int... N>
void RegisterWidgets(std::integer_sequence<int, N...>, std::vector<std::string>& names,
                     std::unordered_map<std::string, std::function<Widget*()>>& map)
{
    static std::vector<std::string> keys;
    (keys.push_back("Widget" + std::to_string(N)), ...);
    names = keys;
    int index = 0;
    ((GenericFactory<Widget>::Instance()->Register(
         keys[index++].c_str(), &FactoryRegister<Widget, NumberedWidget<N>>::CreateInstance,
         &FactoryRegister<Widget, NumberedWidget<N>>::TypeEquals)),
     ...);
    ((map[keys[N]] = [] { return static_cast<Widget*>(new NumberedWidget<N>()); }), ...);
}

struct Widgets
{
    std::vector<std::string> names;
    std::unordered_map<std::string, std::function<Widget*()>> map;
    Widgets() { RegisterWidgets(std::make_integer_sequence<int, 60>(), names, map); }
};

// Registered once: the factory keeps its names for the program's life.
Widgets& AllWidgets()
{
    static Widgets widgets;
    return widgets;
}

// 256 creations per timed run (one is too short to time).
void BM_FactoryCreate_vs_UnorderedMapCreate(benchmark::State& state)
{
    constexpr int kCreations = 256;
    BenchMemory memory(BenchMemory::HOST);
    Widgets& widgets = AllWidgets();
    size_t ours = 0;
    size_t plain = 0;
    RunPair(
        state,
        [&]
        {
            for (int n = 0; n < kCreations; ++n)
            {
                Widget* widget = GenericFactory<Widget>::Instance()->Create(
                    widgets.names[ours++ % widgets.names.size()].c_str(), false);
                benchmark::DoNotOptimize(widget);
                delete widget;
            }
        },
        [&]
        {
            for (int n = 0; n < kCreations; ++n)
            {
                auto found = widgets.map.find(widgets.names[plain++ % widgets.names.size()]);
                Widget* widget = found != widgets.map.end() ? found->second() : nullptr;
                benchmark::DoNotOptimize(widget);
                delete widget;
            }
        });
    state.SetItemsProcessed(state.iterations() * kCreations);
}
BENCHMARK_PAIR(BM_FactoryCreate_vs_UnorderedMapCreate);

} // namespace

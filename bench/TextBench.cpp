// The text system against what a user would pick instead: a 1 MB text table
// against std::getline into a std::multimap, a glyph lookup against a
// 256-entry array, and drawing 4 KB of marked-up text (parse, styles,
// layout, one list per word) against DrawSimple of the same words without
// markup, both on the recording pipe.
#include "BenchPipe.h"
#include "BenchSupport.h"

#include "Console/GX/GX.h"
#include "Console/OS/OS.h"
#include "Library/CommonSettings.h"
#include "Library/Graphics/2d/Render2d.h"
#include "Library/Graphics/3d/VertexUnit.h"
#include "Library/Graphics/GraphicsManager.h"
#include "Library/Text/Font.h"
#include "Library/Text/TextDisplay.h"
#include "Library/Text/TextManager.h"

#include <array>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace
{

// Appends whole rows until the size is reached, so the result is at least the requested length and
// overshoots by less than one row. Each row holds a semicolon inside its quotes, which a plain
// split at every semicolon would cut in two.
std::string MakeTable(size_t bytes)
{
    std::string table = "#id;text;comment\r\n";
    for (int id = 1; table.size() < bytes; ++id)
        table += std::to_string(id) + ";\"Text number " + std::to_string(id) +
                 "; with a quoted part\" and more words;comment\r\n";
    return table;
}

// Both sides parse the same string, built once outside the timed work. Our side empties the
// manager before each load, so one run's entries do not pile onto the next's.
void BM_TextTable(benchmark::State& state)
{
    BenchMemory memory(BenchMemory::HOST);
    const std::string table = MakeTable(1 << 20);
    TextManager& manager = TextManager::Instance();
    size_t entries = 0;
    RunPair(
        state,
        [&]
        {
            manager.Exit();
            manager.AddTextData(table.data(), static_cast<unsigned>(table.size()));
            // Taken while the table is still loaded, because the manager is emptied again before
            // the counter is written.
            entries = manager.text.size();
        },
        [&]
        {
            std::multimap<int, std::string> texts;
            std::istringstream in(table);
            std::string line;
            while (std::getline(in, line, '\r'))
            {
                // Splitting at the carriage return leaves the line feed at the head of the next
                // piece. After the last row only that line feed remains, which becomes an empty
                // line and is skipped below.
                if (!line.empty() && line[0] == '\n')
                    line.erase(0, 1);
                if (line.empty() || line[0] == '#')
                    continue;
                const size_t first = line.find(';');
                if (first == std::string::npos)
                    continue;
                // Searching from the end keeps the quoted semicolon in the text: row 1 yields
                // "Text number 1; with a quoted part" and more words, its quotes included.
                const size_t second = line.rfind(';');
                texts.emplace(std::atoi(line.c_str()), line.substr(first + 1, second - first - 1));
            }
            benchmark::DoNotOptimize(texts.size());
        });
    manager.Exit();
    state.counters["entries"] = static_cast<double>(entries);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(table.size()));
}
BENCHMARK_PAIR(BM_TextTable);

// Glyphs are 16 pixels square on a 17-pixel grid, sixteen to a row: code 65 lands at x 17, y 68.
// Codes up to 32, the space among them, get no glyph, so lookups must allow for a miss.
std::unique_ptr<Font> MakeFont()
{
    auto font = std::make_unique<Font>();
    std::vector<Font::CharDefinition> glyphs;
    for (int code = 33; code < 256; ++code)
    {
        Font::CharDefinition glyph;
        glyph.characterCode = static_cast<uint16_t>(code);
        glyph.rect = FRect(static_cast<float>(code % 16) * 17.0f, static_cast<float>(code / 16) * 17.0f, 16.0f, 16.0f);
        glyphs.push_back(glyph);
    }
    font->FillCharacterTable(glyphs, static_cast<int>(glyphs.size()));
    font->SetTextureSize(512, 512);
    font->fontHeight = 16.0f;
    return font;
}

void BM_GlyphLookup(benchmark::State& state)
{
    std::unique_ptr<Font> font = MakeFont();
    // Filled from the font's own lookup, so both sides add up the same widths. The pointers belong
    // to the font, which has to outlive the table.
    std::array<const Font::CharDefinition*, 256> table{};
    for (int code = 0; code < 256; ++code)
        table[static_cast<size_t>(code)] = font->FindCharDefinition(code);
    const std::string text = MakeTable(4096);
    RunPair(
        state,
        [&]
        {
            float sum = 0.0f;
            // Read as unsigned char so that a byte above 127 cannot become a negative index in the
            // reference's array.
            for (unsigned char c : text)
                if (const Font::CharDefinition* glyph = font->FindCharDefinition(c))
                    sum += glyph->rect.width;
            benchmark::DoNotOptimize(sum);
        },
        [&]
        {
            float sum = 0.0f;
            for (unsigned char c : text)
                if (const Font::CharDefinition* glyph = table[c])
                    sum += glyph->rect.width;
            benchmark::DoNotOptimize(sum);
        });
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}
BENCHMARK_PAIR(BM_GlyphLookup);

void BM_TextMarkupDraw(benchmark::State& state)
{
    BenchMemory memory(BenchMemory::HOST);
    RecordingOnly recording;
    // Handed to GXInit as raw memory, so it stays alive until the closing GXHostReset.
    std::vector<uint8_t> fifo(1 << 16);
    GXHostReset();
    GXInit(fifo.data(), static_cast<uint32_t>(fifo.size()));
    OSSetVirtualClock(true);
    GraphicsManager& graphics = GraphicsManager::Instance();
    graphics.Init(nullptr);
    VertexUnit::OneTimeInit();
    Render2d::Instance().Init();
    std::unique_ptr<Font> font = MakeFont();
    TextDisplay& display = TextDisplay::Instance();
    // The display gets a bare pointer while ownership stays here; the display is shut down below
    // before the font is destroyed.
    display.AddFont("default", font.get());
    display.Reset();

    std::string markup;
    std::string plain;
    for (int i = 0; markup.size() < 4096; ++i)
    {
        const std::string word = "word" + std::to_string(i);
        // Colour wins over the line break where both match: word 0 and word 35 are coloured, word
        // 7 ends in a break. The 4096 limit counts the tags too, so the plain text is shorter.
        markup += i % 5 == 0 ? "<color 255 0 0>" + word + "</color> " : i % 7 == 0 ? word + "<br>" : word + " ";
        plain += word + " ";
    }
    RunPair(
        state,
        [&]
        {
            display.Draw(markup.c_str(), FRect(0.0f, 0.0f, 600.0f, 400.0f));
            // Takes the recorded primitives away after each draw, on both sides, so the record
            // does not grow from run to run.
            GXHostTakePrimitives();
        },
        [&]
        {
            display.DrawSimple(0.0f, 0.0f, plain.c_str(), Vector2());
            GXHostTakePrimitives();
        });
    display.Exit();
    display.Reset();
    Render2d::Instance().Exit();
    GXHostReset();
    OSSetVirtualClock(false);
}
BENCHMARK_PAIR(BM_TextMarkupDraw);

} // namespace

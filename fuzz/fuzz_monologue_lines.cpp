// The inner monologue's lines file comes from the disc: any bytes, parsed and
// loaded, then every entry queued and played for a while without sound, must
// neither fault nor keep a line whose text id or time is missing.
#include "Game/Player/InnerMonologue.h"
#include "Library/Debug/Debug.h"
#include "Library/Xml/XmlNode.h"
#include "Library/Xml/XmlParser.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

namespace
{
void QuietMonologueLines(ReportLevel, const char*, void*) {}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 1 << 16)
        return 0;
    SetReportSink(&QuietMonologueLines, nullptr);
    InnerMonologue& monologue = InnerMonologue::Instance();
    monologue.Exit();
    XmlParser parser;
    std::unique_ptr<XmlNode> root(parser.ParseBuffer(reinterpret_cast<const char*>(data), static_cast<int>(size)));
    monologue.LoadEntries(root.get(), "voice_ENUK.xml");
    if (root == nullptr && !monologue.entries.empty())
        std::abort();
    for (const InnerMonologue::Entry& entry : monologue.entries)
    {
        for (const InnerMonologue::Line& line : entry.lines)
            if (line.textId == -1 || line.lifeTime == -1.0f)
                std::abort();
        monologue.PlayEntry(entry.entryId, false, 0.5f);
    }
    for (int frame = 0; frame < 40; ++frame)
        monologue.Update(0.25f);
    monologue.StopAll();
    monologue.Exit();
    SetReportSink(nullptr, nullptr);
    return 0;
}

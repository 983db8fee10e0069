/*
 * Lays out the index in one pass with zero placeholders for the offsets, then fills them in once
 * the targets are placed. A sorted table of hashes comes first, then one record per model, the
 * optional model names and last the texture names. Offsets count from the start of the output. The
 * position lists are kept by the model's place in the input, not by its place in the sorted table,
 * so the later loops can walk the models in input order.
 */
#include "tools/Builders/GimgTextureIndexWriter.h"

#include "Library/File/Filename.h"
#include "tools/Builders/BigEndianWriter.h"

#include <algorithm>
#include <cctype>
#include <map>

std::vector<uint8_t> GimgTextureIndexWriter::Write(const std::vector<GimgTextureIndexModel>& models,
                                                   bool namesOmitted)
{
    struct Entry
    {
        uint32_t hash;
        size_t model;
    };
    std::vector<Entry> entries;
    for (size_t i = 0; i < models.size(); ++i)
        entries.push_back({models[i].forcedHash ? *models[i].forcedHash : Filename::CalcHash(models[i].file.c_str()), i});
    // The stable sort keeps models with equal hashes in input order, so colliding entries come out
    // the same on each run.
    std::stable_sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.hash < b.hash; });

    BigEndianWriter w;
    w.U32(0).U32(namesOmitted ? 1 : 0).U32(static_cast<uint32_t>(entries.size()));
    const size_t table = w.Size();
    for (const Entry& e : entries)
        w.U32(e.hash).U32(0);
    // Records, then the strings (patched in).
    std::vector<size_t> recordAt(models.size());
    std::vector<size_t> nameFields(models.size());
    std::vector<std::vector<size_t>> textureFields(models.size());
    for (size_t i = 0; i < entries.size(); ++i)
    {
        const size_t m = entries[i].model;
        recordAt[m] = w.Size();
        // An entry is 8 bytes, the hash and then the offset, so the offset of entry 2 is at table
        // + 20.
        w.PatchU32(table + 8 * i + 4, static_cast<uint32_t>(w.Size()));
        if (!namesOmitted)
        {
            nameFields[m] = w.Size();
            w.U32(0);
        }
        w.U32(static_cast<uint32_t>(models[m].textures.size()));
        for (size_t t = 0; t < models[m].textures.size(); ++t)
        {
            textureFields[m].push_back(w.Size());
            w.U32(0);
        }
    }
    for (size_t m = 0; m < models.size(); ++m)
    {
        if (namesOmitted)
            continue;
        // The stored name loses its extension and is lowercased, "Hall.gimg" becoming "hall",
        // while the hash was taken from the name as given.
        std::string name = models[m].file;
        const size_t dot = name.rfind('.');
        if (dot != std::string::npos)
            name.resize(dot);
        // The parameter is unsigned because tolower is undefined for negative values other than
        // EOF.
        std::transform(name.begin(), name.end(), name.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        w.PatchU32(nameFields[m], static_cast<uint32_t>(w.Size()));
        w.CString(name);
    }
    // Remembers where a texture name was written, so a second model using it gets the same offset.
    std::map<std::string, size_t> written;
    for (size_t m = 0; m < models.size(); ++m)
    {
        for (size_t t = 0; t < models[m].textures.size(); ++t)
        {
            const std::string& texture = models[m].textures[t];
            std::map<std::string, size_t>::iterator found = written.find(texture);
            if (found == written.end())
            {
                // The strings before may end at an odd position, and the 16-bit counter needs an
                // even one.
                w.Align(2);
                w.U16(0); // the counter slot
                // The offset is taken after the counter, so it points to the name and the counter
                // is found 2 bytes before it.
                found = written.emplace(texture, w.Size()).first;
                w.CString(texture);
            }
            w.PatchU32(textureFields[m][t], static_cast<uint32_t>(found->second));
        }
    }
    return w.Take();
}

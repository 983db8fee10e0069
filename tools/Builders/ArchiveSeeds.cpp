/*
 * Assembles small archives and pack files in memory as named blobs, and writes sets of such blobs
 * to disk with one folder per corpus. The Make functions give the builders fixed content and touch
 * no host file. WriteSeedCorpora does all the writing, and takes blobs from any source that
 * follows the same name and bytes pairing.
 */
#include "tools/Builders/ArchiveSeeds.h"

#include "tools/Builders/ArchiveBuilder.h"
#include "tools/Builders/ArchiveReader.h"
#include "tools/Builders/PackFileWriter.h"

#include <filesystem>
#include <system_error>

namespace {

std::vector<unsigned char> Text(const std::string& s) { return {s.begin(), s.end()}; }

// The low byte of i * 7 alone would repeat every 256 bytes. Mixing in i >> 5, which changes every
// 32 bytes, stretches the pattern to 8192 bytes. Byte 1 is 7, and byte 32 is 224 ^ 1 = 225.
std::vector<unsigned char> Repeating(size_t n)
{
    std::vector<unsigned char> v(n);
    for (size_t i = 0; i < n; ++i)
        v[i] = static_cast<unsigned char>((i * 7) ^ (i >> 5));
    return v;
}

} // namespace

std::vector<NamedBlob> MakeArchiveSeeds()
{
    std::vector<NamedBlob> seeds;

    ArchiveBuilder empty;
    seeds.emplace_back("empty.dat", empty.Build());

    ArchiveBuilder stored;
    stored.AddText("top.txt", "at the top\r\n");
    stored.AddText("data/common/settings/misc.txt", "a\r\nb\r\n");
    stored.Add("data/levels/L01/geo.bin", Repeating(300));
    seeds.emplace_back("stored.dat", stored.Build());

    ArchiveBuilder compressed;
    compressed.AddText("data/common/text.txt", std::string(2000, 'z') + "\r\nend\r\n", true);
    compressed.Add("data/big.bin", Repeating(70000), true);
    // Zero bytes with compression requested: the edge case beside the two large entries.
    compressed.Add("data/empty.bin", {}, true);
    seeds.emplace_back("compressed.dat", compressed.Build());

    std::string a, b;
    MakeCollidingNames("data/", ".txt", a, b);
    ArchiveBuilder colliding;
    colliding.AddText(a, "first");
    colliding.AddText(b, "second");
    seeds.emplace_back("colliding.dat", colliding.Build());

    // The options go to the constructor, so they are set before the builder exists. Every offset
    // is a multiple of 1, so this alignment asks for no gaps.
    ArchiveBuilder::Options tight;
    tight.asyncPadding = false;
    tight.dataAlignment = 1;
    ArchiveBuilder unpadded(tight);
    unpadded.AddText("x/y.txt", "y");
    unpadded.AddText("x/z.txt", "zz", true);
    seeds.emplace_back("unpadded.dat", unpadded.Build());
    return seeds;
}

std::vector<NamedBlob> MakePackFileSeeds()
{
    std::vector<NamedBlob> seeds;
    seeds.emplace_back("empty.pak", BuildPackFile({}));
    seeds.emplace_back("text.pak", BuildPackFile(Text("packed text\n")));
    seeds.emplace_back("large.pak", BuildPackFile(Repeating(100000)));
    return seeds;
}

bool WriteSeedCorpora(const std::string& dir, const std::vector<SeedCorpus>& corpora, std::string& failed)
{
    for (const auto& [folderName, blobs] : corpora)
    {
        const std::filesystem::path folder = std::filesystem::path(dir) / folderName;
        // The error-code overload keeps a filesystem error from throwing; the writes below decide
        // the result.
        std::error_code ec;
        std::filesystem::create_directories(folder, ec);
        for (const NamedBlob& blob : blobs)
        {
            if (!WriteHostFile((folder / blob.first).string(), blob.second))
            {
                // Stops at the first failure. Files written before it stay on disk, and `failed`
                // is untouched on success.
                failed = (folder / blob.first).string();
                return false;
            }
        }
    }
    return true;
}

// The save banner is read back from the flash, and built from two pictures on
// the disc: any banner file must be read back through the flash layer
// without a fault and written again as the same record, and any banner
// picture must either be refused or give a banner whose texts and icon speed
// read back as written.
//
// Byte 0 even: the rest is the flash's banner file. Odd: the rest is the
// disc's banner picture (the icon picture is a sound one).
#include "Console/DVD/DVD.h"
#include "Console/NAND/NAND.h"
#include "Game/SaveGame/wii/SaveGameFileSystem.h"
#include "Library/Debug/Debug.h"
#include "Library/File/FileSystem.h"
#include "Library/File/wii/NandFile.h"
#include "Library/File/wii/NandFileSystem.h"
#include "tools/Builders/ImageWriters.h"

#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace
{

namespace fs = std::filesystem;

constexpr const char* TITLE = "Fuzz Title";
constexpr const char* COMMENT = "Fuzz comment line";

void QuietBanner(ReportLevel, const char*, void*) {}

void Put(const fs::path& file, const uint8_t* data, size_t size)
{
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary)
        .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
}

// One RGB5A3 image of `bytes` texel bytes, as the banner's pictures are.
std::vector<uint8_t> Picture(unsigned bytes, uint16_t width)
{
    TplImageDesc image;
    image.width = width;
    image.height = static_cast<uint16_t>(bytes / 2 / width);
    image.format = 5;
    image.texels.assign(bytes, 0x5A);
    return BuildTpl({image});
}

fs::path Root()
{
    static const fs::path root =
        fs::temp_directory_path() / ("zav_fuzz_banner_" + std::to_string(::getpid()));
    return root;
}

bool Start()
{
    const std::vector<uint8_t> icon = Picture(NAND_BANNER_ICON_SIZE, 48);
    Put(Root() / "disc" / "wii" / "banner" / "icon.tpl", icon.data(), icon.size());
    DVDSetRoot((Root() / "disc").string().c_str());
    FileSystem& files = FileSystem::Instance();
    files.Init();
    files.SetShortcut("<PP>", "wii");
    return true;
}

// The banner file as the flash layer reads it; false when there is none.
bool ReadBack(std::vector<unsigned char>& out)
{
    NandFileSystem& nand = NandFileSystem::Instance();
    char name[NandFileSystem::PATH_SIZE];
    if (!nand.GetBannerFileName(name))
        std::abort();
    NandFile file;
    if (!file.Open(name, "r"))
        return false;
    out.assign(file.Length(), 0);
    const unsigned got = out.empty() ? 0 : file.Read(out.data(), static_cast<unsigned>(out.size()));
    file.Close();
    if (got != out.size())
        std::abort();
    return true;
}

// The record a banner file holds: its first bytes, the rest zero.
std::unique_ptr<NANDBanner> Record(const std::vector<unsigned char>& file)
{
    auto record = std::make_unique<NANDBanner>();
    std::memset(record.get(), 0, sizeof(NANDBanner));
    std::memcpy(record.get(), file.data(), std::min(file.size(), sizeof(NANDBanner)));
    return record;
}

std::string Line(const NANDBanner& record, int line)
{
    std::string text;
    for (int i = 0; i < NAND_BANNER_COMMENT_CHARS; ++i)
    {
        // Narrowed to the 8 bits the game's texts have.
        const char c = static_cast<char>(NANDBannerGetCommentChar(&record, line, i));
        if (c == 0)
            break;
        text += c;
    }
    return text;
}

// The file's banner, read back and written again from what was read: the
// record written is the one read, for the icons the file holds.
void RewriteBanner(const std::vector<unsigned char>& file)
{
    NandFileSystem& nand = NandFileSystem::Instance();
    const std::unique_ptr<NANDBanner> read = Record(file);
    int icons = file.size() <= NANDBannerSize(0)
                    ? 0
                    : static_cast<int>((file.size() - NANDBannerSize(0)) / NAND_BANNER_ICON_SIZE);
    icons = std::min(icons, NAND_BANNER_ICON_MAX);
    for (int icon = -1; icon <= NAND_BANNER_ICON_MAX; ++icon)
        (void)NANDBannerGetIconSpeed(read.get(), icon);
    const std::string title = Line(*read, 0);
    const std::string comment = Line(*read, 1);
    // The flags the game knows; the file's other bits are not the game's to keep.
    const uint32_t flags = NANDBannerGetFlag(read.get()) &
                           (NandFileSystem::BANNER_FLAG_NOTCOPY | NandFileSystem::BANNER_FLAG_ANIM_BOUNCE);
    nand.InitBanner(static_cast<NandFileSystem::BannerFlags>(flags), title.c_str(), comment.c_str());
    nand.SetBannerTexture(read->bannerTexture);
    unsigned char* pictures[NAND_BANNER_ICON_MAX];
    NandFileSystem::BannerIconSpeed speeds[NAND_BANNER_ICON_MAX];
    for (int i = 0; i < icons; ++i)
    {
        pictures[i] = read->iconTexture[i];
        speeds[i] = static_cast<NandFileSystem::BannerIconSpeed>(NANDBannerGetIconSpeed(read.get(), i));
    }
    nand.SetBannerIcons(icons, pictures, speeds);
    if (!nand.SaveBanner())
        std::abort();
    std::vector<unsigned char> again;
    if (!ReadBack(again) || again.size() < NANDBannerSize(icons) ||
        std::memcmp(again.data(), nand.GetBanner(), NANDBannerSize(icons)) != 0)
        std::abort();
    const std::unique_ptr<NANDBanner> reread = Record(again);
    if (Line(*reread, 0) != title.substr(0, NAND_BANNER_COMMENT_CHARS) || Line(*reread, 1) != comment ||
        NANDBannerGetSignature(reread.get()) != NAND_BANNER_SIGNATURE ||
        std::memcmp(reread->bannerTexture, read->bannerTexture, NAND_BANNER_TEXTURE_SIZE) != 0)
        std::abort();
    nand.FreeBanner();
}

// A banner built from the disc's pictures: refused, or written whole.
void BuildBanner(const uint8_t* picture, size_t size)
{
    Put(Root() / "disc" / "wii" / "banner" / "banner.tpl", picture, size);
    SaveGameFileSystem saves;
    if (!saves.CreateBannerFile(TITLE, COMMENT))
    {
        if (NandFileSystem::Instance().HasBanner())
            std::abort(); // a refused picture leaves no banner behind
        return;
    }
    std::vector<unsigned char> file;
    if (!ReadBack(file) || file.size() != NANDBannerSize(1))
        std::abort();
    const std::unique_ptr<NANDBanner> record = Record(file);
    if (Line(*record, 0) != TITLE || Line(*record, 1) != COMMENT ||
        NANDBannerGetIconSpeed(record.get(), 0) != NandFileSystem::BANNER_ICON_SPEED_SLOW ||
        NANDBannerGetIconSpeed(record.get(), 1) != 0)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1 || size > (1u << 17))
        return 0;
    SetReportSink(&QuietBanner, nullptr);
    static const bool started = Start();
    (void)started;
    // A flash of its own each time: nothing from the last input is left on it.
    fs::remove_all(Root() / "flash");
    fs::create_directories(Root() / "flash");
    NANDSetRoot((Root() / "flash").string().c_str());
    NandFileSystem& nand = NandFileSystem::Instance();
    nand.Init();
    if (data[0] % 2 == 0)
    {
        char name[NandFileSystem::PATH_SIZE];
        if (!nand.GetBannerFileName(name) || !nand.CreateFile(name, NandFileSystem::PERMISSION_OWNER_RW, 0))
            std::abort();
        {
            NandFile file;
            if (!file.Open(name, "w") ||
                (size > 1 && file.Write(data + 1, static_cast<unsigned>(size - 1)) != size - 1))
                std::abort();
        }
        if (!nand.HasBanner())
            std::abort();
        std::vector<unsigned char> file;
        if (!ReadBack(file) || file.size() != size - 1)
            std::abort();
        RewriteBanner(file);
    }
    else
        BuildBanner(data + 1, size - 1);
    nand.Exit();
    return 0;
}

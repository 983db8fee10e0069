/*
 * Writes profile and settings files of fixed size, reads profiles back, and makes seed blobs of
 * both kinds and of banner data. A writer gathers text records, the profile first; Build
 * compresses them into one zlib stream behind two header words and then applies the requested
 * damage. ReadRecords undoes that layout with strict checks, and Describe prints what it got.
 * Settings files are simpler, five values behind a checksum. Many of the seeds are copies of a
 * sound file with one thing spoiled.
 */
#include "tools/Builders/SaveFileWriter.h"

#include "Console/GX/GX.h"
#include "Console/NAND/NAND.h"
#include "Library/Math/Math.h"
#include "tools/Builders/ImageWriters.h"

#include <zlib.h>

#include <cstdio>
#include <cstring>
#include <utility>

namespace {

// Big-endian at any offset: 9000 becomes 00 00 23 28. The vector must already reach to at + 4, as
// nothing here grows it.
void PutSaveFileWord(std::vector<unsigned char>& out, size_t at, uint32_t value)
{
    out[at] = static_cast<unsigned char>(value >> 24);
    out[at + 1] = static_cast<unsigned char>(value >> 16);
    out[at + 2] = static_cast<unsigned char>(value >> 8);
    out[at + 3] = static_cast<unsigned char>(value);
}

// The casts come before the shifts because a byte would otherwise be promoted to int, where a top
// byte of 0x80 or more does not fit after a shift by 24.
uint32_t SaveFileWord(const unsigned char* at)
{
    return (uint32_t(at[0]) << 24) | (uint32_t(at[1]) << 16) | (uint32_t(at[2]) << 8) | uint32_t(at[3]);
}

void PutSaveFileFloat(std::vector<unsigned char>& out, size_t at, float value)
{
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof(bits));
    PutSaveFileWord(out, at, bits);
}

std::string SaveFileFloat(float value)
{
    // %f prints six decimals, so 0.25 becomes 0.250000. The longest finite float takes 47
    // characters, which fit in 64.
    char text[64];
    std::snprintf(text, sizeof(text), "%f", static_cast<double>(value));
    return text;
}

} // namespace

std::string SaveFileWriter::ProfileText(bool used, int stamp, int level, float x, float y, float z, float angle)
{
    std::string text = "# Profile Info\n";
    text += "class type: \"ProfileInfo\"\n";
    text += "[ProfileInfo] \"Profile Info\"\n";
    text += "{\n";
    text += "\"IsUsed\" " + std::to_string(used ? 1 : 0) + "\n";
    text += "\"VirtualTimeStamp\" " + std::to_string(stamp) + "\n";
    text += "\"Level\" " + std::to_string(level) + "\n";
    text += "\"PlayerPos\" " + SaveFileFloat(x) + " " + SaveFileFloat(y) + " " + SaveFileFloat(z) + "\n";
    text += "\"PlayerAngleY\" " + SaveFileFloat(angle) + "\n";
    text += "}\n\n";
    return text;
}

std::string SaveFileWriter::ObjectText(const std::string& cast, const std::string& className, const std::string& type,
                                       const std::string& name, const std::vector<std::string>& keyLines)
{
    std::string text = "OBJECT START \"" + cast + "\"\n";
    text += "class type: \"" + className + "\"\n";
    text += "[" + type + "] \"" + name + "\"\n{\n";
    for (const std::string& line : keyLines)
        text += line + "\n";
    text += "}\n\n";
    return text;
}

SaveFileWriter& SaveFileWriter::Profile(const std::string& text)
{
    // Goes to the front whenever it is called, since the first record is the one Build leaves out
    // of the object count. Records already added move up by one.
    records.insert(records.begin(), SaveRecord{text, 0, std::nullopt});
    return *this;
}

SaveFileWriter& SaveFileWriter::Object(const std::string& text)
{
    records.push_back(SaveRecord{text, 0, std::nullopt});
    return *this;
}

SaveFileWriter& SaveFileWriter::Record(const SaveRecord& record)
{
    records.push_back(record);
    return *this;
}

std::vector<unsigned char> SaveFileWriter::Build() const
{
    std::vector<unsigned char> file(PROFILE_FILE_SIZE, 0);
    z_stream stream{};
    if (deflateInit(&stream, 1) != Z_OK)
        return {};
    stream.next_out = file.data() + 8;
    stream.avail_out = PROFILE_FILE_SIZE - 8;
    bool fits = true;
    for (const SaveRecord& record : records)
    {
        std::vector<unsigned char> piece(8 + record.text.size());
        PutSaveFileWord(piece, 0, record.check);
        // An override changes just the stated length; the text behind it stays as it is, which is
        // how a record can lie about its size.
        PutSaveFileWord(piece, 4, record.length.value_or(static_cast<uint32_t>(record.text.size())));
        std::memcpy(piece.data() + 8, record.text.data(), record.text.size());
        stream.next_in = piece.data();
        stream.avail_in = static_cast<uInt>(piece.size());
        // Input left over means the output room ran out. The sync flush ends each record's
        // compressed data on a byte boundary.
        if (deflate(&stream, Z_SYNC_FLUSH) != Z_OK || stream.avail_in != 0)
            fits = false;
    }
    // Z_FINISH writes the stream's end and checksum; anything but Z_STREAM_END means they did not
    // fit. After an earlier failure it is skipped, yet deflateEnd still runs to free the state.
    fits = fits && deflate(&stream, Z_FINISH) == Z_STREAM_END;
    deflateEnd(&stream);
    if (!fits)
        return {};
    // The profile is not counted: three records give 2. The guard keeps an empty list from
    // wrapping to 4294967295.
    const uint32_t objects = records.empty() ? 0u : static_cast<uint32_t>(records.size() - 1);
    PutSaveFileWord(file, 0, word0);
    PutSaveFileWord(file, 4, count.value_or(objects));
    // Both offsets count from the start of the file, header included. The cut comes first, so a
    // flipped byte beyond it ends up as 0xFF among the zeros.
    if (cutStreamAt && *cutStreamAt < file.size())
        std::fill(file.begin() + *cutStreamAt, file.end(), 0);
    if (flipByte && *flipByte < file.size())
        file[*flipByte] = static_cast<unsigned char>(~file[*flipByte]);
    return file;
}

std::vector<unsigned char> SaveFileWriter::Settings(float sfx, float music, float gamma, uint32_t invert,
                                                    uint32_t subtitles)
{
    std::vector<unsigned char> file(SETTINGS_FILE_SIZE, 0);
    PutSaveFileFloat(file, 4, sfx);
    PutSaveFileFloat(file, 8, music);
    PutSaveFileFloat(file, 12, gamma);
    PutSaveFileWord(file, 16, invert);
    PutSaveFileWord(file, 20, subtitles);
    // Has to come last: the checksum covers all bytes after its own word, so a value stored later
    // would not be part of it.
    PutSaveFileWord(file, 0, Math::CalculateCrc(file.data() + 4, SETTINGS_FILE_SIZE - 4));
    return file;
}

std::vector<unsigned char> SaveFileWriter::DefaultSettings(bool subtitles)
{
    // The neutral gamma stands 7th of the game's 14.
    return Settings(1.0f, 1.0f, 7.0f / 14.0f, 0, subtitles ? 1 : 0);
}

bool SaveFileWriter::ReadRecords(const std::vector<unsigned char>& file, std::vector<std::string>& texts,
                                 std::string& error)
{
    texts.clear();
    if (file.size() != PROFILE_FILE_SIZE)
    {
        error = "not a profile file: " + std::to_string(file.size()) + " bytes, not 81888";
        return false;
    }
    if (SaveFileWord(file.data()) != 0)
    {
        error = "the check word is not 0";
        return false;
    }
    const uint32_t objects = SaveFileWord(file.data() + 4);
    z_stream stream{};
    if (inflateInit(&stream) != Z_OK)
    {
        error = "zlib cannot start";
        return false;
    }
    stream.next_in = const_cast<unsigned char*>(file.data()) + 8;
    stream.avail_in = PROFILE_FILE_SIZE - 8;
    bool ended = false;
    // Fills exactly n bytes or returns false. One inflate call may deliver less, hence the loop; a
    // stream that ends on the very last byte wanted still counts as success and is remembered in
    // ended.
    auto readFully = [&](unsigned char* to, uint32_t n)
    {
        stream.next_out = to;
        stream.avail_out = n;
        while (stream.avail_out > 0 && !ended)
        {
            const int result = inflate(&stream, Z_SYNC_FLUSH);
            if (result == Z_STREAM_END)
                ended = true;
            else if (result != Z_OK)
                break;
        }
        return stream.avail_out == 0;
    };
    bool ok = true;
    std::vector<unsigned char> text(8184);
    // Runs to objects inclusive because the profile precedes the counted ones: a count of 2 reads
    // records 0, 1 and 2. The 64-bit index keeps the loop finite when the count is 0xFFFFFFFF.
    for (uint64_t i = 0; ok && i <= objects; ++i)
    {
        const std::string which = "record " + std::to_string(i) + ": ";
        unsigned char header[8];
        if (!readFully(header, 8))
        {
            error = which + "the stream ends before its header";
            ok = false;
            break;
        }
        const uint32_t length = SaveFileWord(header + 4);
        // The buffer's 8184 bytes are the longest text accepted, so a stated length of 9000 fails
        // here before anything is read into it.
        if (SaveFileWord(header) != 0 || length > text.size())
        {
            error = which + "check word " + std::to_string(SaveFileWord(header)) + ", length " + std::to_string(length);
            ok = false;
            break;
        }
        if (length > 0 && !readFully(text.data(), length))
        {
            error = which + "the stream ends inside its text";
            ok = false;
            break;
        }
        texts.emplace_back(reinterpret_cast<const char*>(text.data()), length);
    }
    if (ok && !ended)
    {
        // With room for one byte, the stream must report its end and leave that byte unwritten; a
        // written byte means data beyond the counted records.
        unsigned char extra;
        stream.next_out = &extra;
        stream.avail_out = 1;
        if (inflate(&stream, Z_SYNC_FLUSH) != Z_STREAM_END || stream.avail_out == 0)
        {
            error = "the stream does not end after the last record";
            ok = false;
        }
    }
    // total_in is what zlib consumed, so 8 more gives the first offset after the stream.
    for (size_t i = 8 + stream.total_in; ok && i < file.size(); ++i)
        if (file[i] != 0)
        {
            error = "bytes after the stream are not zero";
            ok = false;
        }
    // Failures above leave the loops instead of returning, so that this runs on every path once
    // inflate has started.
    inflateEnd(&stream);
    return ok;
}

bool SaveFileWriter::Describe(const std::vector<unsigned char>& file, std::string& out, std::string& error)
{
    if (file.size() >= 8)
        out = "check word " + std::to_string(SaveFileWord(file.data())) + ", object records " +
              std::to_string(SaveFileWord(file.data() + 4)) + "\n";
    std::vector<std::string> texts;
    // On failure texts still holds the records read before it, and they are listed all the same.
    const bool whole = ReadRecords(file, texts, error);
    for (size_t i = 0; i < texts.size(); ++i)
        out += "-- record " + std::to_string(i) + " (" + std::to_string(texts[i].size()) + " bytes)\n" + texts[i];
    return whole;
}

std::vector<NamedBlob> MakeSaveProfileSeeds()
{
    const std::string profile = SaveFileWriter::ProfileText(true, 7, 3, 1.0f, 2.0f, 3.0f, 0.5f);
    const std::string stick =
        SaveFileWriter::ObjectText("SaveGame", "TestObject", "TestObject", "Stick1", {"\"Value\" 5", "\"Ratio\" 0.250000"});
    const std::string other =
        SaveFileWriter::ObjectText("SaveGame", "TestObject", "TestObject", "Other|X", {"\"Value\" 9"});
    std::vector<NamedBlob> seeds;
    auto add = [&](const std::string& name, const SaveFileWriter& writer)
    {
        std::vector<unsigned char> bytes = writer.Build();
        // Build returns nothing when the records do not fit; such a seed is left out.
        if (!bytes.empty())
            seeds.emplace_back(name, std::move(bytes));
    };
    SaveFileWriter whole;
    whole.Profile(profile).Object(stick).Object(other);
    add("whole", whole);
    SaveFileWriter unused;
    unused.Profile(SaveFileWriter::ProfileText(false, 0, -1, 0.0f, 0.0f, 0.0f, 0.0f));
    add("unused", unused);
    SaveFileWriter skipped = whole;
    skipped.Object("OBJECT START \"SaveGame\"\nclass type: \"TestObject\"\n\"Value\" 1\n");
    add("no_section", skipped);
    SaveFileWriter word = whole;
    word.word0 = 1;
    add("word0", word);
    SaveFileWriter counted = whole;
    // The stream holds two objects, so a reader going by the 5 runs out of data at record 3.
    counted.count = 5;
    add("count", counted);
    SaveFileWriter checked = whole;
    checked.records[1].check = 1;
    add("record_check", checked);
    SaveFileWriter longer = whole;
    longer.records[1].length = 9000;
    add("length", longer);
    SaveFileWriter flipped = whole;
    flipped.flipByte = 40;
    add("flipped", flipped);
    SaveFileWriter cut = whole;
    cut.cutStreamAt = 60;
    add("cut", cut);
    return seeds;
}

std::vector<NamedBlob> MakeSaveSettingsSeeds()
{
    std::vector<NamedBlob> seeds;
    seeds.emplace_back("options", SaveFileWriter::Settings(0.25f, 0.75f, 0.5f, 1, 1));
    seeds.emplace_back("invert2", SaveFileWriter::Settings(1.0f, 1.0f, 0.5f, 2, 0));
    std::vector<unsigned char> bad = SaveFileWriter::Settings(0.25f, 0.75f, 0.5f, 1, 1);
    // Byte 9 lies in the music value; the checksum is not renewed and stays that of the unchanged
    // values.
    bad[9] ^= 0xFF;
    seeds.emplace_back("bad_checksum", bad);
    return seeds;
}

std::vector<NamedBlob> MakeSaveBannerSeeds()
{
    // Byte 0 even: the flash's banner file; odd: the disc's banner picture.
    const auto withByte = [](unsigned char first, const unsigned char* bytes, size_t size)
    {
        std::vector<unsigned char> out{first};
        out.insert(out.end(), bytes, bytes + size);
        return out;
    };
    std::vector<NamedBlob> seeds;
    NANDBanner record;
    NANDInitBanner(&record, 0, u"Zav Title", u"Slot comment");
    std::memset(record.bannerTexture, 0x5A, sizeof record.bannerTexture);
    for (int icon = 0; icon < NAND_BANNER_ICON_MAX; ++icon)
    {
        std::memset(record.iconTexture[icon], 0x10 + icon, sizeof record.iconTexture[icon]);
        NANDBannerSetIconSpeed(&record, icon, static_cast<uint32_t>(icon % 3 + 1));
    }
    const auto* bytes = reinterpret_cast<const unsigned char*>(&record);
    // As a first start writes it (one icon), all eight icons, cut inside
    // the picture, and only its header.
    seeds.emplace_back("one_icon", withByte(0, bytes, NANDBannerSize(1)));
    seeds.emplace_back("eight_icons", withByte(0, bytes, NANDBannerSize(8)));
    seeds.emplace_back("cut", withByte(0, bytes, 5000));
    seeds.emplace_back("header", withByte(0, bytes, NAND_BANNER_HEADER_SIZE));
    // The banner pictures: a sound one, one too small, one compressed.
    const auto picture = [](uint16_t width, uint16_t height, uint32_t format)
    {
        TplImageDesc image;
        image.width = width;
        image.height = height;
        image.format = format;
        // GX_TF_CMPR packs a texel into 4 bits and GX_TF_RGB5A3 into 16: 192 by 64 takes 6144 or
        // 24576 bytes.
        image.texels.assign(format == GX_TF_CMPR ? width * height / 2u : width * height * 2u, 0x5A);
        return BuildTpl({image});
    };
    for (const auto& [name, file] :
         {std::pair<const char*, std::vector<uint8_t>>{"banner", picture(192, 64, GX_TF_RGB5A3)},
          {"small", picture(48, 48, GX_TF_RGB5A3)},
          {"compressed", picture(192, 64, GX_TF_CMPR)}})
        seeds.emplace_back(name, withByte(1, file.data(), file.size()));
    return seeds;
}

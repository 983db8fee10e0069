#pragma once
// Save files as internal flash holds them, for tests and fuzz seeds:
//
// A profile file is 81888 bytes: word 0 (0 when whole), the count N of
// object records, then one zlib stream (level 1, each record one piece
// flushed on its own) of the profile record and N object records, zeros to
// the end. A record is a check word (0), the text length L and L bytes of
// text lines. Knobs spoil any of these for tests of damaged files.
//
// A settings file is 5088 bytes: the checksum of bytes 4 to the end, the
// sound-effect, music and gamma floats, the invert and subtitle words, zeros.
// All words big-endian.

#include "tools/Builders/ArchiveSeeds.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct SaveRecord
{
    std::string text;
    uint32_t check = 0;
    std::optional<uint32_t> length; // the text's length unless set
};

class SaveFileWriter
{
public:
    static constexpr unsigned PROFILE_FILE_SIZE = 81888;
    static constexpr unsigned SETTINGS_FILE_SIZE = 5088;

    // The eleven lines of a profile record.
    static std::string ProfileText(bool used, int stamp, int level, float x, float y, float z, float angle);
    // "OBJECT START", the class line and one section of key lines (each given
    // as its whole line without the line feed).
    static std::string ObjectText(const std::string& cast, const std::string& className, const std::string& type,
                                  const std::string& name, const std::vector<std::string>& keyLines);

    SaveFileWriter& Profile(const std::string& text);
    SaveFileWriter& Object(const std::string& text);
    SaveFileWriter& Record(const SaveRecord& record);

    // The whole file; empty when the stream does not fit.
    std::vector<unsigned char> Build() const;

    uint32_t word0 = 0;
    std::optional<uint32_t> count;  // N, else the object records given
    std::optional<unsigned> flipByte; // inverts this byte of the built file
    std::optional<unsigned> cutStreamAt; // zeros from this offset of the file on
    std::vector<SaveRecord> records;  // the profile record first

    static std::vector<unsigned char> Settings(float sfx, float music, float gamma, uint32_t invert,
                                               uint32_t subtitles);
    // The options as a first start writes them (full volumes, the neutral
    // gamma, not inverted), subtitles as asked.
    static std::vector<unsigned char> DefaultSettings(bool subtitles);

    // Every record's text (the profile record first) of a whole profile
    // file; false with the reason in `error` as soon as something is wrong.
    static bool ReadRecords(const std::vector<unsigned char>& file, std::vector<std::string>& texts,
                            std::string& error);
    // A profile file in words: its header, then every record's text as it
    // stands; false with the reason in `error` for a file that is not whole.
    static bool Describe(const std::vector<unsigned char>& file, std::string& out, std::string& error);
};

std::vector<NamedBlob> MakeSaveProfileSeeds();
std::vector<NamedBlob> MakeSaveSettingsSeeds();
// The save banner as the flash holds it (whole, cut) and its picture as the
// disc holds it (sound, too small, compressed), behind the byte with which
// the banner fuzz target tells them apart.
std::vector<NamedBlob> MakeSaveBannerSeeds();

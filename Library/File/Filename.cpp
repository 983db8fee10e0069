/*
 * Cuts, joins and hashes path strings without touching any file. The functions keep no state and
 * work on copies, except CheckTrailingPathDelimiter, which edits its argument. LastDelimiter
 * decides where a path splits, and its -1 for no delimiter is part of the arithmetic of its
 * callers. ConvertCommonToPlatform alone depends on outside state, the shortcuts registered with
 * FileSystem.
 */
#include "Library/File/Filename.h"

#include "Library/File/FileSystem.h"
#include "Library/Util/String.h"

#include <cstring>

namespace {

bool IsPathDelimiter(char c) { return c == '/' || c == '\\' || c == ':'; }

// Index of the last delimiter, or -1.
int LastDelimiter(const char* path)
{
    int last = -1;
    for (int i = 0; path[i]; ++i)
        if (IsPathDelimiter(path[i]))
            last = i;
    return last;
}

bool EndsWithSlash(const String& path)
{
    const int n = path.Length();
    return n > 0 && (path[n - 1] == '/' || path[n - 1] == '\\');
}

} // namespace

bool Filename::ChangeFilenameExt(const char* name, const char* ext, char* out)
{
    out[0] = 0;
    if (!name)
        return false;
    if (!ext)
        ext = "";
    const char* dot = std::strrchr(name, '.');
    const size_t keep = dot ? static_cast<size_t>(dot - name) + 1 : std::strlen(name);
    const size_t extLength = std::strlen(ext);
    // Counts the characters without the terminator, so 259 is the longest result that fits.
    // "a.tex" with "dds" keeps 2 and needs 5; "a" with "dds" keeps 1, adds the dot and also needs
    // 5.
    const size_t total = keep + (dot ? 0 : 1) + extLength;
    if (total >= CHANGE_EXT_BUFFER_SIZE)
        return false;
    std::memcpy(out, name, keep);
    size_t at = keep;
    if (!dot)
        out[at++] = '.';
    std::memcpy(out + at, ext, extLength + 1);
    return true;
}

String Filename::ChangeFilenameExt(const char* name, const char* ext)
{
    char buffer[CHANGE_EXT_BUFFER_SIZE];
    ChangeFilenameExt(name, ext, buffer);
    return String(buffer);
}

String Filename::GetFilenamePath(const char* path)
{
    if (!path)
        return String();
    const int last = LastDelimiter(path);
    String result;
    if (last >= 0)
        result.CopyFrom(path, static_cast<unsigned>(last + 1));
    return result;
}

String Filename::GetFilenameNoExt(const char* path)
{
    String result;
    if (!path)
        return result;
    if (const char* dot = std::strrchr(path, '.'))
        result.CopyFrom(path, static_cast<unsigned>(dot - path));
    return result;
}

String Filename::GetFilenameNoPath(const char* path)
{
    if (!path)
        return String();
    // Without a delimiter, -1 + 1 gives offset 0 and so the whole path.
    return String(path + LastDelimiter(path) + 1);
}

void Filename::CheckTrailingPathDelimiter(String& path)
{
    if (!path.IsEmpty() && !EndsWithSlash(path))
        path += "/";
}

String Filename::IncludeTrailingPathDelimiter(const String& path)
{
    String result(path);
    CheckTrailingPathDelimiter(result);
    return result;
}

String Filename::ConvertToPlatform(const String& path, bool)
{
    String result(path);
    result.ToLower();
    return result;
}

void Filename::ConvertCommonToPlatform(const String& common, String& decoded, String& platform)
{
    String replaced(common);
    // The keys have to be swapped before DecodePath runs, because it consumes the bracketed tokens
    // and leaves nothing to replace.
    replaced.ReplaceNoCase("<CP>", "<PP>");
    replaced.ReplaceNoCase("<LP>", "<PLP>");
    decoded = FileSystem::Instance().DecodePath(replaced.c_str());
    platform = ConvertToPlatform(decoded);
}

String Filename::OneLevelUp(const String& path)
{
    String trimmed(path);
    // Trimming comes first so that "a/b/" gives "a"; otherwise the closing slash would be the last
    // delimiter and the result "a/b". A path with no delimiter left, such as "a/", comes back as
    // "a".
    trimmed.TrimRight("\\/");
    const char* text = trimmed.c_str();
    const int last = LastDelimiter(text);
    if (last < 0)
        return trimmed;
    String result;
    result.CopyFrom(text, static_cast<unsigned>(last));
    return result;
}

unsigned Filename::CalcHash(const char* name)
{
    unsigned h = 0;
    if (!name)
        return h;
    for (const char* p = name; *p; ++p)
    {
        // The 7 bits pushed out at the top return at the bottom. For "ab", 97 becomes 12416 and
        // the xor with 98 gives 12514; "AB" gives the same. Any change to this mixing makes
        // lookups miss the hashes stored in archives.
        h = (h << 7) | (h >> 25);
        const unsigned char c = static_cast<unsigned char>(*p);
        unsigned v;
        if (c == '/' || c == '\\')
            v = ' ';
        else if (c >= 0x80)
            v = static_cast<unsigned>(static_cast<int>(static_cast<signed char>(c)));
        else if (c >= 'A' && c <= 'Z')
            v = c + ('a' - 'A');
        else
            v = c;
        h ^= v;
    }
    return h;
}

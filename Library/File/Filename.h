#pragma once
// Static helpers on path strings. A delimiter here is '/', '\' or ':' unless
// said otherwise.

class String;

class Filename
{
public:
    // name up to and including its last '.', then ext (given without the dot);
    // a name without '.' gets '.' and ext appended.
    static String ChangeFilenameExt(const char* name, const char* ext);
    // The same into `out`, which holds at least 260 bytes; false (and an empty
    // result) when the result would not fit.
    static bool ChangeFilenameExt(const char* name, const char* ext, char* out);
    // Up to and including the last delimiter; empty when there is none.
    static String GetFilenamePath(const char* path);
    // The part before the last '.'; empty when there is no '.'.
    static String GetFilenameNoExt(const char* path);
    // The part after the last delimiter; the whole path when there is none.
    static String GetFilenameNoPath(const char* path);
    // Appends "/" when the path is not empty and does not end in '\' or '/'.
    static void CheckTrailingPathDelimiter(String& path);
    static String IncludeTrailingPathDelimiter(const String& path);
    // The path in lower case.
    static String ConvertToPlatform(const String& path, bool unused = false);
    // decoded: common with <CP> replaced by <PP> and <LP> by <PLP> (without
    // regard to case), then expanded; platform: that in lower case.
    static void ConvertCommonToPlatform(const String& common, String& decoded, String& platform);
    // Trailing '\' and '/' removed, then everything before the last '\', '/' or ':'.
    static String OneLevelUp(const String& path);

    // The archive name hash: rotate left by 7, then xor in the next byte;
    // '/' and '\' count as ' ', ASCII is lower-cased, bytes of 0x80 and above
    // are taken sign-extended. Archives list their entries by this hash.
    static unsigned CalcHash(const char* name);

    static constexpr int CHANGE_EXT_BUFFER_SIZE = 260;
};

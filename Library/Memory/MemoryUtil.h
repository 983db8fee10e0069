#pragma once
// Formats block contents for heap dumps: as text, or as lines of 16 bytes in
// hexadecimal followed by their printable characters.

class MemoryUtil
{
public:
    static constexpr unsigned TEXT_BUFFER_SIZE = 4100;

    // Reports the block (at most 4099 bytes of it) as text.
    static void DumpText(const char* data, unsigned size);
    // Reports the block as hexadecimal lines.
    static void DumpBinary(const char* data, unsigned size);

    // The text of DumpText, terminated, in out (TEXT_BUFFER_SIZE bytes).
    static void FormatText(const char* data, unsigned size, char* out);
    // One line of DumpBinary for up to 16 bytes: "%02X " per byte, "   " for
    // each missing byte, " ", each byte as "%c" when printable or ".", "\n".
    // out must hold 70 bytes.
    static void FormatBinaryLine(const char* data, unsigned count, char* out);
};

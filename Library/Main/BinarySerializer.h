#pragma once
// Binary settings files ("bns"): no keys and no sections, values follow each
// other in the order of the objects' Serialize calls, so a file is only valid
// for the build whose Serialize routines wrote it. Repeated text lives once
// in a string pool. All numbers are big-endian.
//
// File: N (u32), M (u32), N u16 offsets, M bytes of pool text, then records:
// dynamic (u8), class id (u16), name (inline, NUL), values, 0xDEAD0123.
//
// The reader treats the file as outside input: every value is checked
// against the bytes left; a record that runs past the end, misses its end
// marker or names an object that can be neither found nor created stops the
// reading of the file with a report (records carry no length to skip), and
// the objects read before stay valid.

#include "Library/Main/Serializer.h"
#include "Library/Memory/StringPool.h"

#include <cstdint>

class ByteStream;
class Cast;
class DynamicObjectCreator;
class File;

class BinarySerializer : public Serializer
{
public:
    static constexpr uint32_t END_MARKER = 0xDEAD0123u;
    static constexpr int INITIAL_WRITE_BUFFER = 0x500000;

    enum StringTag : uint8_t
    {
        TAG_EMPTY = 0,
        TAG_POOL = 1,
        TAG_INLINE = 255,
    };

    // Writing: a buffer that Flush writes to the file (file may be null when
    // the caller takes the bytes itself). Reading: a memory file is read in
    // place, any other file is read whole into a buffer.
    BinarySerializer(File* file, bool isWriting);
    // Reading bytes already in memory (not copied, not owned).
    BinarySerializer(const unsigned char* data, int length);
    ~BinarySerializer() override;
    BinarySerializer(const BinarySerializer&) = delete;
    BinarySerializer& operator=(const BinarySerializer&) = delete;

    // Writes the bytes written so far to the file and starts again at the
    // buffer's start.
    void Flush();

    // Reads every record of the file into the cast. False only when the file
    // cannot be opened.
    static bool ParseFile(const char* fileName, Cast* cast, DynamicObjectCreator* creator);
    // The records of bytes already in memory; sourceName names them in
    // reports. False when the data are not a complete settings file (what
    // was read before the fault stays read).
    static bool ParseBuffer(const unsigned char* data, int length, const char* sourceName, Cast* cast,
                            DynamicObjectCreator* creator);

    bool IsWriting() override { return isWriting; }
    bool IsBinary() const override { return true; }

    void Update(const char* name, Object* object) override;
    void Update(const char* name, GameElementPointer& pointer) override;
    void Update(const char* name, int* value) override;
    void Update(const char* name, float* value) override;
    void Update(const char* name, half* value) override;
    void Update(const char* name, bool* value) override;
    void Update(const char* name, String& value) override;
    void Update(const char* name, String* value) override;
    void Update(const char* name, Vector3* value) override;
    void Update(const char* name, FRect* value) override;
    void Update(const char* name, Vector2* value) override;
    void Update(const char* name, Vector4* value) override;
    void Update(const char* name, Color* value) override;
    void Update(const char* name, Quaternion* value) override;
    void Update(const char* name, Matrix3* value) override;
    void Update(const char* name, Matrix4* value) override;
    using Serializer::Update;

    void Section(const char*, const char*) override {}
    void SectionEnd() override {}

    StringPool& GetStringPool() { return stringPool; }
    ByteStream* GetStream() const { return stream; }
    // The bytes written since the last Flush.
    const unsigned char* GetWrittenData() const { return buffer; }
    int GetWrittenLength() const;

    // Reading: true once a value ran past the end or an end marker was wrong.
    bool HasFailed() const { return failed; }
    const char* GetSourceName() const override { return sourceName; }

private:
    // The floats of a math or colour value, read or written in their stored order.
    template <class T> void UpdateTuple(const char* name, T& value);
    bool ReadRecords(Cast* cast, DynamicObjectCreator* creator, const char* sourceName);
    // Reading: true when n bytes are left; otherwise marks the failure.
    bool Have(int n);
    // Writing: makes room for n more bytes, growing the buffer.
    void Reserve(int n);
    void WriteFloats(const float* values, int count);
    // At most 16 values; the key names a value that is not a number.
    void ReadFloats(const char* name, float* values, int count);
    void ReadString(String& value);
    void WriteString(const String& value);

    File* file = nullptr;
    ByteStream* stream = nullptr;
    unsigned char* buffer = nullptr;
    int bufferLength = 0;
    bool isWriting;
    bool bigEndian = false;
    bool ownsBuffer = false;
    bool failed = false;
    const char* sourceName = nullptr; // reading: the records' file or buffer
    StringPool stringPool;
};

/*
 * Moves object values to and from a flat byte buffer through one set of Update calls whose
 * direction is fixed at construction. Writing appends to an owned buffer that Reserve enlarges and
 * Flush hands to the file. Reading starts in ReadRecords, which loads the string pool first, then
 * finds or creates the object of each record and lets its Serialize call back into Update in the
 * order the values were written. Update asks Have for the bytes before it takes a value, and the
 * failed flag that Have sets is shared by all later reads, so one bad record ends the run.
 */
#include "Library/Main/BinarySerializer.h"

#include "Library/Base/Object.h"
#include "Library/Debug/Debug.h"
#include "Library/File/File.h"
#include "Library/File/FileSystem.h"
#include "Library/File/MemFile.h"
#include "Library/GameElements/GameElementPointer.h"
#include "Library/Main/Cast.h"
#include "Library/Main/DynamicObjectCreator.h"
#include "Library/Main/SerializerUtil.h"
#include "Library/Math/Matrix3.h"
#include "Library/Math/Matrix4.h"
#include "Library/Math/Quaternion.h"
#include "Library/Math/Vector2.h"
#include "Library/Math/Vector3.h"
#include "Library/Math/Vector4.h"
#include "Library/Util/ByteStream.h"
#include "Library/Util/Color.h"
#include "Library/Util/FRect.h"
#include "Library/Util/FloatTuple.h"
#include "Library/Util/Half.h"
#include "Library/Util/StreamingUtil.h"

#include <cmath>
#include <cstring>

// Every path through here must leave a stream behind, even an empty one, because the other methods
// use it without a null test. ownsBuffer records whether the destructor has to free the bytes.
BinarySerializer::BinarySerializer(File* file_, bool isWriting_) : file(file_), isWriting(isWriting_)
{
    if (isWriting)
    {
        ScopedTempHeap temp;
        buffer = new unsigned char[INITIAL_WRITE_BUFFER];
        bufferLength = INITIAL_WRITE_BUFFER;
        ownsBuffer = true;
        stream = new ByteStream(buffer, bufferLength, bigEndian);
        return;
    }
    if (file == nullptr)
    {
        // Reading without a file gives an empty stream, so the first Have fails instead of a null
        // stream being used.
        stream = new ByteStream(nullptr, 0, bigEndian);
        return;
    }
    // The bytes stay the property of the memory file: ownsBuffer remains false, and the file must
    // stay open as long as this serializer reads.
    if (MemFile* memFile = dynamic_cast<MemFile*>(file))
    {
        // A small file is already in memory: read it in place.
        buffer = memFile->GetData();
        bufferLength = static_cast<int>(memFile->Length());
        if (buffer == nullptr)
            bufferLength = 0;
    }
    else
    {
        const unsigned length = file->Length();
        // Positions and lengths are kept as int, so a length of 0x7FFFFFFF or more is not loaded.
        // Such a file, like an empty one, leaves buffer null and bufferLength 0.
        if (length > 0 && length < 0x7FFFFFFFu)
        {
            ScopedTempHeap temp;
            buffer = new unsigned char[length];
            ownsBuffer = true;
            const unsigned got = file->Read(buffer, length);
            // A short read narrows the stream to what arrived: with 1000 bytes asked for and 600
            // delivered, bufferLength is 600 and the uninitialised tail is never read as data.
            bufferLength = static_cast<int>(got < length ? got : length);
        }
    }
    stream = new ByteStream(buffer, bufferLength, bigEndian);
}

BinarySerializer::BinarySerializer(const unsigned char* data, int length) : isWriting(false)
{
    // The reader never writes through the stream.
    buffer = const_cast<unsigned char*>(data);
    // Null data or a length of zero or less becomes an empty stream. The caller keeps ownership
    // and must keep the bytes alive while this object exists.
    bufferLength = data != nullptr && length > 0 ? length : 0;
    stream = new ByteStream(buffer, bufferLength, bigEndian);
}

BinarySerializer::~BinarySerializer()
{
    // Flush has to run first, since it still needs both the stream and the buffer. When reading it
    // does nothing.
    Flush();
    delete stream;
    if (ownsBuffer)
        delete[] buffer;
}

int BinarySerializer::GetWrittenLength() const
{
    // The stream position also advances while reading, but there it counts consumed bytes, hence
    // the fixed 0.
    return isWriting ? stream->GetPosition() : 0;
}

void BinarySerializer::Flush()
{
    // With a null file the bytes and the position stay as they are, so a caller can still fetch
    // them with GetWrittenData and GetWrittenLength; it must do so before the destructor frees the
    // buffer.
    if (!isWriting || file == nullptr || stream->GetPosition() == 0)
        return;
    file->Write(buffer, static_cast<unsigned>(stream->GetPosition()));
    // Rewinding lets the same buffer be filled again and makes a second Flush without new values
    // write nothing.
    stream->SetPosition(0);
}

// Failure is permanent. With 3 bytes left, an int asks for 4 and fails; a bool that follows is
// refused too although its 1 byte is there, because the reader no longer knows where values begin.
// Refused values keep what the object had.
bool BinarySerializer::Have(int n)
{
    if (failed)
        return false;
    if (stream->GetBytesLeft() >= n)
        return true;
    failed = true;
    return false;
}

// Must come before each write, with the full size of that write. Pointers from GetWrittenData
// become stale when the buffer grows.
void BinarySerializer::Reserve(int n)
{
    const int position = stream->GetPosition();
    if (n <= bufferLength - position)
        return;
    // The buffer grows instead of overrunning; the data move along.
    long wanted = static_cast<long>(position) + n;
    // Doubling keeps the number of copies low over many small writes. With 5242880 bytes, position
    // 5242878 and n = 4, only 2 bytes are free; wanted is 5242882, doubling gives 10485760, and
    // the larger one is taken.
    long grown = 2L * bufferLength;
    if (grown < wanted)
        grown = wanted;
    if (grown > 0x7FFFFFFFL)
        grown = 0x7FFFFFFFL;
    unsigned char* bigger = new unsigned char[static_cast<size_t>(grown)];
    std::memcpy(bigger, buffer, static_cast<size_t>(position));
    if (ownsBuffer)
        delete[] buffer;
    buffer = bigger;
    bufferLength = static_cast<int>(grown);
    ownsBuffer = true;
    // Without this the stream would go on using the array just freed.
    stream->Rebind(buffer, bufferLength);
}

void BinarySerializer::WriteFloats(const float* values, int count)
{
    Reserve(4 * count);
    for (int i = 0; i < count; ++i)
        StreamingUtil::WriteFloat(stream, values[i], !bigEndian);
}

void BinarySerializer::ReadFloats(const char* name, float* values, int count)
{
    // The bytes of the whole group are checked at once, so a group cut off by the end of the data
    // is not read in part: three floats need 12 bytes, and with 8 left none is taken.
    if (!Have(4 * count))
        return;
    // The values are collected here first so that one bad float rejects the group as a whole. The
    // loop does not stop at it, which leaves the stream at the start of the next value.
    float read[16];
    bool finite = true;
    for (int i = 0; i < count; ++i)
    {
        read[i] = stream->ReadFloat();
        finite = finite && std::isfinite(read[i]);
    }
    // A value that is not a number keeps what the object had; the data after it still read.
    if (!finite)
    {
        Warning("BinarySerializer: \"%s\" is not a number; the value stays\n", name ? name : "");
        return;
    }
    for (int i = 0; i < count; ++i)
        values[i] = read[i];
}

template <class T> void BinarySerializer::UpdateTuple(const char* name, T& value)
{
    float values[FloatTuple::MAX_COUNT];
    // Pack runs when reading too: it supplies the count and fills values with the object's present
    // numbers. If ReadFloats gives up, Unpack then puts those same numbers back.
    const int count = FloatTuple::Pack(value, values);
    if (isWriting)
        return WriteFloats(values, count);
    ReadFloats(name, values, count);
    FloatTuple::Unpack(value, values);
}

void BinarySerializer::Update(const char* name, Object* object)
{
    if (object == nullptr)
        return;
    if (isWriting)
    {
        // The marker follows the object's values directly, so an object serialized inside another
        // gets its own marker within the outer one's data.
        object->Serialize(this, name);
        Reserve(4);
        StreamingUtil::WriteU32(stream, END_MARKER, !bigEndian);
        return;
    }
    if (failed)
        return;
    object->Serialize(this, name);
    // Every object ends with the marker; a different value means the data do
    // not match this build's Serialize order and the rest would be misread.
    if (Have(4) && stream->ReadU32() != END_MARKER)
        failed = true;
}

void BinarySerializer::Update(const char* name, GameElementPointer& pointer)
{
    // Unlike an Object, the pointer is stored as a plain value: no end marker is written or
    // expected here.
    pointer.Serialize(this, name);
}

void BinarySerializer::Update(const char*, int* value)
{
    if (isWriting)
    {
        Reserve(4);
        StreamingUtil::WriteS32(stream, *value, !bigEndian);
    }
    else if (Have(4))
    {
        *value = stream->ReadInt();
    }
}

void BinarySerializer::Update(const char* name, float* value)
{
    if (isWriting)
        WriteFloats(value, 1);
    else
        ReadFloats(name, value, 1);
}

void BinarySerializer::Update(const char*, half* value)
{
    if (isWriting)
    {
        Reserve(2);
        StreamingUtil::WriteU16(stream, value->data, !bigEndian);
    }
    else if (Have(2))
    {
        // The 16 stored bits are copied as they are, without the finiteness test that float values
        // go through.
        value->data = stream->ReadU16();
    }
}

void BinarySerializer::Update(const char*, bool* value)
{
    if (isWriting)
    {
        Reserve(1);
        StreamingUtil::WriteU8(stream, *value ? 1 : 0);
    }
    else if (Have(1))
    {
        *value = stream->ReadBool();
    }
}

void BinarySerializer::WriteString(const String& value)
{
    const char* text = value.c_str();
    const int length = static_cast<int>(std::strlen(text));
    if (length == 0)
    {
        Reserve(1);
        StreamingUtil::WriteU8(stream, TAG_EMPTY);
        return;
    }
    // Texts of 1 to 3 characters gain little from the pool. "abc" takes 5 bytes inline (tag, text,
    // NUL) against 3 for a reference plus its pool entry, while each use of a longer text such as
    // "Player" shrinks from 8 bytes to 3.
    const short id = length < 4 ? -1 : stringPool.Add(text);
    if (id < 0)
    {
        // Short texts, and any text when the pool is full, go inline.
        Reserve(length + 2);
        StreamingUtil::WriteU8(stream, TAG_INLINE);
        StreamingUtil::WriteStr(stream, text);
        return;
    }
    Reserve(3);
    StreamingUtil::WriteU8(stream, TAG_POOL);
    StreamingUtil::WriteU16(stream, static_cast<uint16_t>(id), !bigEndian);
}

// On any failure value keeps its old text, because it is assigned only once the whole string has
// been accepted.
void BinarySerializer::ReadString(String& value)
{
    if (!Have(1))
        return;
    const uint8_t tag = stream->ReadU8();
    if (tag == TAG_EMPTY)
    {
        value = "";
        return;
    }
    // Must be tested before the pool case below, which would take 255 as a count of ids.
    if (tag == TAG_INLINE)
    {
        const char* start = reinterpret_cast<const char*>(stream->GetCurrentData());
        const int left = stream->GetBytesLeft();
        // The search is limited to the bytes left, so a text without a NUL is reported as a
        // failure instead of running past the buffer.
        const void* nul = std::memchr(start, 0, static_cast<size_t>(left));
        if (nul == nullptr)
        {
            failed = true;
            return;
        }
        const int length = static_cast<int>(static_cast<const char*>(nul) - start);
        if (length > MAX_SERIALIZED_STRING)
        {
            failed = true;
            return;
        }
        value.Assign(start, start + length);
        // The NUL is skipped as well: "abc" moves the stream by 4.
        stream->Skip(static_cast<unsigned>(length) + 1);
        return;
    }
    // tag ids from the pool, joined in order.
    if (!Have(2 * tag))
        return;
    String joined;
    for (int i = 0; i < tag; ++i)
    {
        const short id = static_cast<short>(stream->ReadU16());
        const char* part = stringPool.Find(id);
        // An id the pool does not know adds nothing to the text; its two bytes are already
        // consumed, so the reading stays in step.
        if (part == nullptr)
            continue;
        // Checked before each append, so joined never grows beyond the limit however many ids the
        // tag announces.
        if (static_cast<size_t>(joined.Length()) + std::strlen(part) >
            static_cast<size_t>(MAX_SERIALIZED_STRING))
        {
            failed = true;
            return;
        }
        joined += part;
    }
    value = joined;
}

void BinarySerializer::Update(const char*, String& value)
{
    if (isWriting)
        WriteString(value);
    else
        ReadString(value);
}

void BinarySerializer::Update(const char*, String* value)
{
    if (isWriting)
        WriteString(*value);
    else
        ReadString(*value);
}

void BinarySerializer::Update(const char* name, Vector3* value)
{
    UpdateTuple(name, *value);
}

void BinarySerializer::Update(const char* name, FRect* value)
{
    UpdateTuple(name, *value);
}

void BinarySerializer::Update(const char* name, Vector2* value)
{
    UpdateTuple(name, *value);
}

void BinarySerializer::Update(const char* name, Vector4* value)
{
    UpdateTuple(name, *value);
}

void BinarySerializer::Update(const char* name, Color* value)
{
    UpdateTuple(name, *value);
}

void BinarySerializer::Update(const char* name, Quaternion* value)
{
    UpdateTuple(name, *value);
}

void BinarySerializer::Update(const char* name, Matrix3* value)
{
    UpdateTuple(name, *value);
}

void BinarySerializer::Update(const char* name, Matrix4* value)
{
    UpdateTuple(name, *value);
}

bool BinarySerializer::ReadRecords(Cast* cast, DynamicObjectCreator* creator, const char* sourceName_)
{
    // Only the pointer is kept, so the name must outlive the reading.
    sourceName = sourceName_;
    // The pool comes first because class names and pooled texts in the records are indices into
    // it.
    if (!stringPool.Read(stream))
    {
        Error("BinarySerializer: '%s' has no valid string pool\n", sourceName);
        return false;
    }
    // At least two bytes must remain for a record; one spare byte is ignored.
    while (stream->GetPosition() < stream->GetSize() - 1)
    {
        // Needs no Have, since the loop condition guarantees this byte. In 100 bytes a record may
        // start at position 98 but not at 99.
        const int dynamic = stream->ReadU8();
        if (!Have(2))
        {
            Error("BinarySerializer: '%s' ends inside a record header\n", sourceName);
            return false;
        }
        const char* className = stringPool.Find(static_cast<short>(stream->ReadU16()));
        if (className == nullptr)
            className = "";
        // Points into the buffer and is used up to the last report below. That holds because the
        // buffer moves only in Reserve, which reading does not call.
        const char* name = reinterpret_cast<const char*>(stream->GetCurrentData());
        const void* nul = std::memchr(name, 0, static_cast<size_t>(stream->GetBytesLeft()));
        if (nul == nullptr)
        {
            Error("BinarySerializer: '%s' ends inside the name of a record of class %s\n", sourceName,
                  className);
            return false;
        }
        stream->Skip(static_cast<unsigned>(static_cast<const char*>(nul) - name) + 1);

        Object* object = nullptr;
        // A static record must match an existing cast member by name; any other flag value goes to
        // the creator. Without a creator the object stays null and reading stops.
        if (dynamic == 0)
        {
            if (CastMember* member = cast->FindMember(name, 0))
                object = member->object;
        }
        else if (creator != nullptr)
        {
            object = creator->CreateDynamicObject(cast, className, name);
        }
        if (object == nullptr)
        {
            Error("BinarySerializer::ParseFile: Object %s (%s, dynamic: %d) not found\n", name, className,
                  dynamic);
            // Records carry no length: what follows cannot be found safely.
            Error("BinarySerializer: stopped reading '%s' at object %s\n", sourceName, name);
            return false;
        }

        Update(nullptr, object);
        // Covers failures in nested objects too. The object named here may already have taken some
        // values before the fault.
        if (failed)
        {
            Error("BinarySerializer: '%s' is truncated or corrupt in object %s (%s); reading stops there\n",
                  sourceName, name, className);
            return false;
        }
    }
    return true;
}

bool BinarySerializer::ParseFile(const char* fileName, Cast* cast, DynamicObjectCreator* creator)
{
    FileSystem& fileSystem = FileSystem::Instance();
    File* file = fileSystem.OpenRead(fileName, FileSystem::OPEN_STANDARD);
    if (file == nullptr)
    {
        Error("Failed to load settings from binary file '%s'!\n", fileName);
        return false;
    }
    BinarySerializer* serializer;
    {
        ScopedTempHeap temp;
        serializer = new BinarySerializer(file, false);
    }
    // The result is dropped on purpose of the return value: true means the file was opened, and
    // faults inside it show only as reports.
    serializer->ReadRecords(cast, creator, fileName);
    // The serializer goes before the file is closed, because it may be reading the file's own
    // memory.
    delete serializer;
    fileSystem.Close(file);
    return true;
}

bool BinarySerializer::ParseBuffer(const unsigned char* data, int length, const char* sourceName, Cast* cast,
                                   DynamicObjectCreator* creator)
{
    BinarySerializer serializer(data, length);
    // Here the result is passed on, so a caller can tell complete data from data that stopped
    // early. A null name becomes "" for the reports.
    return serializer.ReadRecords(cast, creator, sourceName != nullptr ? sourceName : "");
}

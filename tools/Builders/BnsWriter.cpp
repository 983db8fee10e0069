/*
 * Collects settings records in memory and joins them into one file image. Adding an object runs it
 * through a serializer shared by the whole writer, while raw records bring their own value bytes;
 * both put the class name in the same string pool. Finish writes the pool first and then the
 * records in the order they were added. It changes nothing, so more records can be added and
 * Finish called again.
 */
#include "tools/Builders/BnsWriter.h"

#include "Library/Base/Object.h"
#include "Library/Main/BinarySerializer.h"
#include "Library/Main/Cast.h"
#include "Library/Main/SerializerUtil.h"
#include "Library/Memory/StringPool.h"
#include "Library/Util/ByteStream.h"

#include <cstdio>
#include <cstring>

namespace
{

// The shift is signed so that the loop can end below zero. 0x01020304 is written as 01 02 03 04.
void PutU32(std::vector<unsigned char>& out, uint32_t value)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<unsigned char>(value >> shift));
}

void PutU16(std::vector<unsigned char>& out, uint16_t value)
{
    out.push_back(static_cast<unsigned char>(value >> 8));
    out.push_back(static_cast<unsigned char>(value));
}

} // namespace

// The writer owns the serializer through a raw pointer and deletes it in the destructor, so a copy
// would delete it twice.
BnsWriter::BnsWriter() : serializer(new BinarySerializer(nullptr, true)) {}

BnsWriter::~BnsWriter()
{
    delete serializer;
}

int BnsWriter::AddPoolString(const char* text)
{
    return serializer->GetStringPool().Add(text);
}

void BnsWriter::AddObject(Object* object, bool dynamic)
{
    AddRecord(object, SerializedClassName(object), object->GetName(), dynamic);
}

void BnsWriter::AddRecord(Object* object, const char* className, const char* objectName, bool dynamic)
{
    // One serializer for all records, so that their strings share one pool.
    ByteStream* stream = serializer->GetStream();
    // Rewinding makes this record's values start at the beginning of the stream instead of after
    // the previous record's.
    stream->SetPosition(0);
    serializer->Update(nullptr, object);
    const unsigned char* bytes = serializer->GetWrittenData();
    Record record;
    record.dynamic = dynamic;
    record.classId = AddPoolString(className != nullptr ? className : "");
    record.name = objectName != nullptr ? objectName : "";
    // The values are copied out because the next record reuses the same stream.
    record.values.assign(bytes, bytes + serializer->GetWrittenLength());
    records.push_back(record);
    stream->SetPosition(0);
}

void BnsWriter::AddCast(Cast* cast)
{
    for (unsigned i = 0; i < cast->GetMemberCount(); ++i)
    {
        CastMember* member = cast->GetMember(i);
        AddObject(member->object, member->dynamic);
    }
}

// The serializer's stream is not used here. String ids inside `values` must come from
// AddPoolString on this same writer, or they refer to another pool.
void BnsWriter::AddRawRecord(const char* className, const char* objectName, bool dynamic,
                             const std::vector<unsigned char>& values)
{
    Record record;
    record.dynamic = dynamic;
    record.classId = AddPoolString(className != nullptr ? className : "");
    record.name = objectName != nullptr ? objectName : "";
    record.values = values;
    records.push_back(record);
}

std::vector<unsigned char> BnsWriter::Finish() const
{
    const StringPool& pool = serializer->GetStringPool();
    std::vector<unsigned char> out;
    const int count = pool.GetCount();
    // Both counts come first, so a reader knows how long the two blocks behind them are. With 3
    // strings and 10 bytes of text, the records begin at 4 + 4 + 2 * 3 + 10 = 24.
    PutU32(out, static_cast<uint32_t>(count));
    PutU32(out, pool.GetTextSize());
    if (count > 0)
        out.insert(out.end(), pool.GetOffsetBytes(), pool.GetOffsetBytes() + 2 * count);
    if (pool.GetTextSize() > 0)
        out.insert(out.end(), pool.GetText(), pool.GetText() + pool.GetTextSize());
    for (const Record& record : records)
    {
        out.push_back(record.dynamic ? 1 : 0);
        PutU16(out, static_cast<uint16_t>(record.classId));
        // The name was assigned from a C string, so it has no zero inside and the one appended
        // next marks its end.
        out.insert(out.end(), record.name.begin(), record.name.end());
        out.push_back(0);
        out.insert(out.end(), record.values.begin(), record.values.end());
    }
    return out;
}

bool BnsWriter::WriteFile(const std::string& path) const
{
    // The image is complete before the file is opened, so the host file is written in one call.
    const std::vector<unsigned char> bytes = Finish();
    FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr)
        return false;
    const size_t written = bytes.empty() ? 0 : std::fwrite(bytes.data(), 1, bytes.size(), file);
    const bool closed = std::fclose(file) == 0;
    // A short write and a failed close both count as failure, though a partial file may remain.
    return closed && written == bytes.size();
}

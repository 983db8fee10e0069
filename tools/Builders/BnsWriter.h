#pragma once
// Writes binary settings files ("bns"). Each record's values come from the
// real BinarySerializer (the object's own Serialize), so the file matches
// this build; the writer buffers the records and puts the string pool (class
// names included) and the record headers in front:
//   N, M, N offsets, pool text, then per record: dynamic byte, class id,
//   inline name, values, end marker.
// Binary settings are only valid for the build that wrote them: tests and the
// demo-disc build generate them, none is kept in the repository.

#include <cstdint>
#include <string>
#include <vector>

class BinarySerializer;
class Cast;
class Object;

class BnsWriter
{
public:
    BnsWriter();
    ~BnsWriter();
    BnsWriter(const BnsWriter&) = delete;
    BnsWriter& operator=(const BnsWriter&) = delete;

    // A record for object under its own name and class name.
    void AddObject(Object* object, bool dynamic);
    // A record with an explicit class name and object name.
    void AddRecord(Object* object, const char* className, const char* objectName, bool dynamic);
    // Every member of the cast, in member order.
    void AddCast(Cast* cast);
    // A record whose values are given as bytes (for hand-made fixtures: the
    // end marker is not added).
    void AddRawRecord(const char* className, const char* objectName, bool dynamic,
                      const std::vector<unsigned char>& values);

    // A string in the pool (for hand-made values); its id.
    int AddPoolString(const char* text);

    // The whole file.
    std::vector<unsigned char> Finish() const;
    // Writes the file on the host; false when it cannot be written.
    bool WriteFile(const std::string& path) const;

private:
    struct Record
    {
        bool dynamic;
        int classId;
        std::string name;
        std::vector<unsigned char> values;
    };

    BinarySerializer* serializer;
    std::vector<Record> records;
};

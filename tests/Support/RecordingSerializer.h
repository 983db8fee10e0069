/*
 * Each callback becomes one line of text in a single list, so the order of the list is the order
 * of the calls. The typed Update overloads all go through Key, which keeps the name and drops the
 * value, so the object's fields are neither read nor changed here. Keys filters that list
 * afterwards.
 */
#pragma once
// A writing serializer that records the calls an object's Serialize makes
// ("section <type> <name>", "key <name>", "hint <name>", "end"), for tests
// of key names and their order.

#include "Library/Main/Serializer.h"

#include <string>
#include <vector>

class RecordingSerializer : public Serializer
{
public:
    std::vector<std::string> calls;

    bool IsWriting() override { return true; }
    // The object pointer is not followed, so a nested object leaves one key and none of its own.
    void Update(const char* name, Object*) override { Key(name); }
    void Update(const char* name, GameElementPointer&) override { Key(name); }
    void Update(const char* name, int*) override { Key(name); }
    void Update(const char* name, float*) override { Key(name); }
    void Update(const char* name, half*) override { Key(name); }
    void Update(const char* name, bool*) override { Key(name); }
    void Update(const char* name, String&) override { Key(name); }
    void Update(const char* name, String*) override { Key(name); }
    void Update(const char* name, Vector3*) override { Key(name); }
    void Update(const char* name, FRect*) override { Key(name); }
    void Update(const char* name, Vector2*) override { Key(name); }
    void Update(const char* name, Vector4*) override { Key(name); }
    void Update(const char* name, Color*) override { Key(name); }
    void Update(const char* name, Quaternion*) override { Key(name); }
    void Update(const char* name, Matrix3*) override { Key(name); }
    void Update(const char* name, Matrix4*) override { Key(name); }
    void Section(const char* type, const char* name) override
    {
        // A null name is recorded as empty text, which leaves a trailing space: type "A" gives
        // "section A ". The type itself must not be null.
        calls.push_back(std::string("section ") + type + " " + (name ? name : ""));
    }
    void SectionEnd() override { calls.push_back("end"); }
    void Hint(const char* name, const char*) override { calls.push_back(std::string("hint ") + name); }

    // Only the key names, in order.
    std::vector<std::string> Keys() const
    {
        std::vector<std::string> keys;
        for (const std::string& call : calls)
            if (call.rfind("key ", 0) == 0)
                keys.push_back(call.substr(4));
        return keys;
    }

private:
    void Key(const char* name) { calls.push_back(std::string("key ") + name); }
};

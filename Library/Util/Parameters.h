#pragma once
// A fixed-size table of named, typed values that elements, techniques and
// effects expose to settings files, scripts and render attributes. Each value
// exists twice: the start value (what settings files hold) and the dynamic
// value (what the game changes while playing); isDynamicMode chooses which of
// the two all reads and writes use.

#include "Library/Util/String.h"

#include <cstdint>
#include <vector>

class Serializer;
class StringDatabase;
struct Color;
class Vector2;
class Vector3;
class Vector4;

class Parameters
{
public:
    enum DataType
    {
        TYPE_FLOAT = 0,
        TYPE_BOOL = 1,
        TYPE_INT = 2,
        TYPE_COLOR = 3,
        TYPE_VECTOR2 = 4,
        TYPE_VECTOR3 = 5,
        TYPE_VECTOR4 = 6,
        TYPE_UNKNOWN = 7,
    };

    // Which value SetParameter writes.
    enum ForceValue
    {
        FORCE_VALUE_IN_USE = -1,
        FORCE_START = 0,
        FORCE_DYNAMIC = 1,
    };

    // One used slot: the fields, then the start value and the dynamic value,
    // each of the type's size.
    struct InternalParam
    {
        const char* name; // interned; null for a slot filled by SetValue alone
        uint8_t dataType;
        uint8_t serialize;

        unsigned char* StartValue() { return reinterpret_cast<unsigned char*>(this + 1); }
        unsigned char* DynamicValue()
        {
            return StartValue() + GetDataTypeSize(static_cast<DataType>(dataType));
        }
    };

    // A parsed assignment.
    struct Parameter
    {
        unsigned char* data = nullptr; // owned
        int dataSize = 0;
        int parameter = -1; // the slot
    };

    static bool isDynamicMode;

    explicit Parameters(int size);
    virtual ~Parameters();
    Parameters(const Parameters&) = delete;
    Parameters& operator=(const Parameters&) = delete;

    virtual void Serialize(Serializer* serializer, const char* name, bool keepDynamic);

    // The slot: index when 0 or more, else the slot of that name, else the
    // first empty one. -1 (with a report) when there is none, when index is
    // outside the table, or when the slot holds another type.
    int AddParameter(const char* name, float value, int index);
    int AddParameter(const char* name, int value, int index);
    int AddParameter(const char* name, bool value, int index);
    int AddParameter(const char* name, const Color& value, int index);
    int AddParameter(const char* name, const Vector2& value, int index);

    // The same without a name; a new parameter is not serialized.
    int SetValue(int index, float value);
    int SetValue(int index, int value);
    int SetValue(int index, bool value);
    int SetValue(int index, const Color& value);

    // The value in use (the default for an empty slot or another type).
    float GetFloat(int index, float defaultValue = 0.0f) const;
    int GetInt(int index, int defaultValue = 0) const;
    bool GetBool(int index, bool defaultValue = false) const;
    Color GetColor(int index) const;
    Vector2 GetVector2(int index) const;
    // The start or dynamic value, whatever the mode.
    bool GetStartValue(int index, void* out, int outSize) const;
    bool GetDynamicValue(int index, void* out, int outSize) const;

    int FindParameterByName(const char* name) const;
    DataType GetDataType(int index) const;
    const char* GetName(int index) const;
    void SetSerializable(int index, bool serializable);
    bool IsSerializable(int index) const;
    void GetParameters(std::vector<int>& indices, bool onlySerializable) const;
    int GetNextAvailableParameterId() const;
    int GetSize() const { return size; }

    void CopyStartToDynamicValues();
    void CopyDynamicToStartValues();

    void SerializeAllParameters(Serializer* serializer, bool keepDynamic);
    void SerializeParam(Serializer* serializer, InternalParam* param, bool keepDynamic);

    void ParseParameters(const char* text, std::vector<Parameter>& out) const;
    void SetParameter(const Parameter* parameter, ForceValue force);
    static void DestroyParameters(std::vector<Parameter>& list);
    static void SetValueToMemory(const String& text, DataType type, unsigned char* memory);

    static int GetDataTypeSize(DataType type);
    static const char* CheckStringDatabase(const char* name);
    static void DestroyStringDatabase();

    void SetFollowDynamicMode(bool follow) { followDynamicMode = follow; }
    bool IsFollowingDynamicMode() const { return followDynamicMode; }

protected:
    InternalParam* GetParam(int index) const;
    // Creates the slot's parameter when empty; -1 when the slot cannot take a
    // value of that type.
    int Store(const char* name, bool named, DataType type, const void* value, int index);
    bool UsesDynamic() const { return isDynamicMode && followDynamicMode; }
    unsigned char* ValueInUse(InternalParam* param) const;
    static InternalParam* NewParam(DataType type);
    void SetSlotName(InternalParam* param, const char* name);
    void DeleteParam(int index);

    int size;
    InternalParam** values;
    bool followDynamicMode = true;

private:
    friend class PresetParameters;

    static StringDatabase* stringDatabase;
};

/*
 * Keeps a fixed table of slots, each null or one heap block that holds a typed value twice, as a
 * start value and a dynamic value. AddParameter and SetValue both end in Store, which picks the
 * slot and creates or overwrites it, while the typed getters read the copy in use. Names are
 * interned in a string database shared by all tables. Settings given as text pass through
 * ParseParameters into a list of buffers, which SetParameter applies to slots and
 * DestroyParameters frees.
 */
#include "Library/Util/Parameters.h"

#include "Library/Debug/Debug.h"
#include "Library/Main/Serializer.h"
#include "Library/Math/Vector2.h"
#include "Library/Math/Vector3.h"
#include "Library/Math/Vector4.h"
#include "Library/Platform/Platform.h"
#include "Library/Util/Color.h"
#include "Library/Util/StreamingUtil.h"
#include "Library/Util/StringDatabase.h"

#include <cstring>
#include <new>

bool Parameters::isDynamicMode = true;
// Null until the first name is interned, and again after DestroyStringDatabase.
StringDatabase* Parameters::stringDatabase = nullptr;

namespace
{

// Accounts the table's memory to the parameters.
class ParametersGroup
{
public:
    // Tying the group to a scope closes it on each way out, including an exception from the
    // allocation.
    ParametersGroup() { BeginAllocGroup(ALLOCGROUP_PARAMETERS); }
    ~ParametersGroup() { EndAllocGroup(); }
};

} // namespace

// Bytes of one stored copy. Store, the copy loops and the size checks rely on these numbers, so
// they must match the arrays that the Add, Set and Get methods pack. An unknown type gives 0,
// which turns a copy into a no-op.
int Parameters::GetDataTypeSize(DataType type)
{
    switch (type)
    {
    case TYPE_FLOAT:
        return 4;
    case TYPE_BOOL:
        return 1;
    case TYPE_INT:
        return 4;
    case TYPE_COLOR:
        return 16;
    case TYPE_VECTOR2:
        return 8;
    case TYPE_VECTOR3:
        return 12;
    case TYPE_VECTOR4:
        return 16;
    default:
        Error("unknown datatype");
        return 0;
    }
}

const char* Parameters::CheckStringDatabase(const char* name)
{
    if (stringDatabase == nullptr)
    {
        // The database outlives any single table, so it is allocated under the system group and
        // not under the parameters group. Hint and group are undone in reverse order.
        PushHint(HEAPHINT_MEM1, false);
        BeginAllocGroup(ALLOCGROUP_SYSTEM);
        // Reference-counted: tables share interned names and each slot holds
        // one reference.
        stringDatabase = new StringDatabase(512, true);
        EndAllocGroup();
        PopHint();
    }
    // Counts as a new reference to the name; SetSlotName and DeleteParam give it back through
    // Remove.
    return (*stringDatabase)[name];
}

void Parameters::DestroyStringDatabase()
{
    delete stringDatabase;
    // Null lets a later CheckStringDatabase create a new database and makes DeleteParam skip the
    // release of names.
    stringDatabase = nullptr;
}

// A negative size is treated as 0, so the loops over the slots do nothing and Store refuses each
// add.
Parameters::Parameters(int size_) : size(size_ > 0 ? size_ : 0)
{
    ParametersGroup group;
    // At least one element is allocated even for an empty table. The trailing parentheses set the
    // pointers to null, which is the mark of a free slot.
    values = new InternalParam*[static_cast<size_t>(size > 0 ? size : 1)]();
}

Parameters::~Parameters()
{
    // The slots go first, since DeleteParam reads them through the array.
    for (int i = 0; i < size; ++i)
        DeleteParam(i);
    delete[] values;
}

// The index must lie within the table; it is not checked here. An empty slot is left alone.
void Parameters::DeleteParam(int index)
{
    InternalParam* param = values[index];
    if (param == nullptr)
        return;
    if (param->name != nullptr && stringDatabase != nullptr)
        stringDatabase->Remove(param->name);
    ::operator delete(param);
    // Makes the slot free again for GetNextAvailableParameterId.
    values[index] = nullptr;
}

Parameters::InternalParam* Parameters::NewParam(DataType type)
{
    ParametersGroup group;
    // Fields and both value copies share one block: a Vector2 adds 2 * 8 = 16 bytes behind the
    // fields.
    const size_t bytes = sizeof(InternalParam) + 2u * static_cast<size_t>(GetDataTypeSize(type));
    // Raw operator new pairs with the raw operator delete in DeleteParam. No constructor runs, so
    // the fields are set by hand below.
    InternalParam* param = static_cast<InternalParam*>(::operator new(bytes));
    std::memset(static_cast<void*>(param), 0, bytes);
    param->name = nullptr;
    param->dataType = static_cast<uint8_t>(type);
    // A slot made through SetValue stays out of serialization until it is named by Store or
    // switched on with SetSerializable.
    param->serialize = 0;
    return param;
}

// Null stands for both an index outside the table and an empty slot, so callers need a single
// test.
Parameters::InternalParam* Parameters::GetParam(int index) const
{
    if (index < 0 || index >= size)
        return nullptr;
    return values[index];
}

// Picks the copy that plain reads and writes work on; the other copy is reached through the
// explicit start and dynamic methods.
unsigned char* Parameters::ValueInUse(InternalParam* param) const
{
    return UsesDynamic() ? param->DynamicValue() : param->StartValue();
}

void Parameters::SetSlotName(InternalParam* param, const char* name)
{
    // Each slot holds one reference to its interned name.
    const char* interned = CheckStringDatabase(name);
    // The new name is interned before the old one is released. When both are the same text, its
    // count never drops to zero in between.
    if (param->name != nullptr)
        stringDatabase->Remove(param->name);
    param->name = interned;
}

// Returns the slot used, or -1 after an error report. An index of 0 or more is taken as given,
// without looking for the name elsewhere; a negative one asks for a slot to be chosen.
int Parameters::Store(const char* name, bool named, DataType type, const void* value, int index)
{
    if (index >= size)
    {
        Error("Parameters: slot %d is outside the table of %d\n", index, size);
        return -1;
    }
    // Adding "speed" twice to an empty table with index -1 takes slot 0 the first time, then finds
    // it by name and overwrites it.
    if (index < 0 && named)
        index = FindParameterByName(name);
    // Reached with a new name or an unnamed value, which takes the lowest free slot.
    if (index < 0)
        index = GetNextAvailableParameterId();
    if (index < 0)
    {
        Error("Parameters: no free slot for '%s' in a table of %d\n", name != nullptr ? name : "", size);
        return -1;
    }

    const int bytes = GetDataTypeSize(type);
    InternalParam* param = values[index];
    if (param == nullptr)
    {
        // A new slot gets the value in both copies, so start and dynamic agree until one of them
        // is written.
        param = NewParam(type);
        std::memcpy(param->StartValue(), value, static_cast<size_t>(bytes));
        std::memcpy(param->DynamicValue(), value, static_cast<size_t>(bytes));
        values[index] = param;
    }
    else if (param->dataType != type)
    {
        // The slot's value has another size; writing would overrun it.
        Error("Parameters: slot %d holds another type than '%s' gives\n", index, name != nullptr ? name : "");
        return -1;
    }
    else
    {
        // An existing slot changes only in the copy in use; the other copy keeps its value.
        std::memcpy(ValueInUse(param), value, static_cast<size_t>(bytes));
    }
    // Done last, so a refused value leaves the slot's old name and serialize flag as they were.
    if (named)
    {
        SetSlotName(param, name);
        param->serialize = 1;
    }
    return index;
}

int Parameters::AddParameter(const char* name, float value, int index)
{
    return Store(name, true, TYPE_FLOAT, &value, index);
}

int Parameters::AddParameter(const char* name, int value, int index)
{
    return Store(name, true, TYPE_INT, &value, index);
}

int Parameters::AddParameter(const char* name, bool value, int index)
{
    // Stored as one byte of 0 or 1, matching the size GetDataTypeSize gives, whatever the size of
    // bool.
    const uint8_t byte = value ? 1 : 0;
    return Store(name, true, TYPE_BOOL, &byte, index);
}

int Parameters::AddParameter(const char* name, const Color& value, int index)
{
    // Packing into an array fixes the stored order as red, green, blue, alpha, which GetColor and
    // SerializeParam read back.
    const float channels[4] = {value.red, value.green, value.blue, value.alpha};
    return Store(name, true, TYPE_COLOR, channels, index);
}

int Parameters::AddParameter(const char* name, const Vector2& value, int index)
{
    const float components[2] = {value.x, value.y};
    return Store(name, true, TYPE_VECTOR2, components, index);
}

// Leaves the name and serialize flag of an existing slot alone. A negative index puts the value
// into a free slot, unnamed.
int Parameters::SetValue(int index, float value)
{
    return Store(nullptr, false, TYPE_FLOAT, &value, index);
}

int Parameters::SetValue(int index, int value)
{
    return Store(nullptr, false, TYPE_INT, &value, index);
}

int Parameters::SetValue(int index, bool value)
{
    const uint8_t byte = value ? 1 : 0;
    return Store(nullptr, false, TYPE_BOOL, &byte, index);
}

int Parameters::SetValue(int index, const Color& value)
{
    const float channels[4] = {value.red, value.green, value.blue, value.alpha};
    return Store(nullptr, false, TYPE_COLOR, channels, index);
}

// Nothing is converted: asking for a float from a slot that holds an int gives the default.
float Parameters::GetFloat(int index, float defaultValue) const
{
    InternalParam* param = GetParam(index);
    if (param == nullptr || param->dataType != TYPE_FLOAT)
        return defaultValue;
    float value;
    // Copied bytewise because the value may be unaligned within its block.
    std::memcpy(&value, ValueInUse(param), sizeof(value));
    return value;
}

int Parameters::GetInt(int index, int defaultValue) const
{
    InternalParam* param = GetParam(index);
    if (param == nullptr || param->dataType != TYPE_INT)
        return defaultValue;
    int value;
    std::memcpy(&value, ValueInUse(param), sizeof(value));
    return value;
}

bool Parameters::GetBool(int index, bool defaultValue) const
{
    InternalParam* param = GetParam(index);
    if (param == nullptr || param->dataType != TYPE_BOOL)
        return defaultValue;
    return *ValueInUse(param) != 0;
}

Color Parameters::GetColor(int index) const
{
    // Returned as constructed when the slot is empty or holds another type.
    Color color;
    InternalParam* param = GetParam(index);
    if (param == nullptr || param->dataType != TYPE_COLOR)
        return color;
    float channels[4];
    std::memcpy(channels, ValueInUse(param), sizeof(channels));
    color.red = channels[0];
    color.green = channels[1];
    color.blue = channels[2];
    color.alpha = channels[3];
    return color;
}

Vector2 Parameters::GetVector2(int index) const
{
    Vector2 vector;
    InternalParam* param = GetParam(index);
    if (param == nullptr || param->dataType != TYPE_VECTOR2)
        return vector;
    float components[2];
    std::memcpy(components, ValueInUse(param), sizeof(components));
    vector.x = components[0];
    vector.y = components[1];
    return vector;
}

// Reads the start copy whichever copy is in use. Only the size is compared, not the type, so a
// 16-byte read accepts a Color as well as a Vector4.
bool Parameters::GetStartValue(int index, void* out, int outSize) const
{
    InternalParam* param = GetParam(index);
    if (param == nullptr || GetDataTypeSize(static_cast<DataType>(param->dataType)) != outSize)
        return false;
    std::memcpy(out, param->StartValue(), static_cast<size_t>(outSize));
    return true;
}

// The counterpart of GetStartValue for the dynamic copy, with the same size-only check.
bool Parameters::GetDynamicValue(int index, void* out, int outSize) const
{
    InternalParam* param = GetParam(index);
    if (param == nullptr || GetDataTypeSize(static_cast<DataType>(param->dataType)) != outSize)
        return false;
    std::memcpy(out, param->DynamicValue(), static_cast<size_t>(outSize));
    return true;
}

// Compares text, so the name need not be interned. When two slots carry the same name, the lower
// one is found.
int Parameters::FindParameterByName(const char* name) const
{
    if (name == nullptr)
        return -1;
    for (int i = 0; i < size; ++i)
        if (values[i] != nullptr && values[i]->name != nullptr && std::strcmp(values[i]->name, name) == 0)
            return i;
    return -1;
}

Parameters::DataType Parameters::GetDataType(int index) const
{
    InternalParam* param = GetParam(index);
    return param != nullptr ? static_cast<DataType>(param->dataType) : TYPE_UNKNOWN;
}

// Null for an empty slot and also for one that was never named. The text belongs to the string
// database, so callers must not free it.
const char* Parameters::GetName(int index) const
{
    InternalParam* param = GetParam(index);
    return param != nullptr ? param->name : nullptr;
}

void Parameters::SetSerializable(int index, bool serializable)
{
    if (InternalParam* param = GetParam(index))
        param->serialize = serializable ? 1 : 0;
}

bool Parameters::IsSerializable(int index) const
{
    InternalParam* param = GetParam(index);
    return param != nullptr && param->serialize != 0;
}

// Appends to the list without clearing it, in ascending slot order.
void Parameters::GetParameters(std::vector<int>& indices, bool onlySerializable) const
{
    for (int i = 0; i < size; ++i)
        if (values[i] != nullptr && (!onlySerializable || values[i]->serialize != 0))
            indices.push_back(i);
}

int Parameters::GetNextAvailableParameterId() const
{
    for (int i = 0; i < size; ++i)
        if (values[i] == nullptr)
            return i;
    return -1;
}

// Puts the dynamic values back to their start values, in unnamed and non-serialized slots too.
void Parameters::CopyStartToDynamicValues()
{
    for (int i = 0; i < size; ++i)
        if (InternalParam* param = values[i])
            std::memcpy(param->DynamicValue(), param->StartValue(),
                        static_cast<size_t>(GetDataTypeSize(static_cast<DataType>(param->dataType))));
}

// Makes the current dynamic values the new start values, overwriting the old ones.
void Parameters::CopyDynamicToStartValues()
{
    for (int i = 0; i < size; ++i)
        if (InternalParam* param = values[i])
            std::memcpy(param->StartValue(), param->DynamicValue(),
                        static_cast<size_t>(GetDataTypeSize(static_cast<DataType>(param->dataType))));
}

void Parameters::Serialize(Serializer* serializer, const char* name, bool keepDynamic)
{
    serializer->Section("Parameters", name);
    SerializeAllParameters(serializer, keepDynamic);
    serializer->SectionEnd();
}

// Slots are visited in index order, and SerializeParam skips those without the serialize flag.
void Parameters::SerializeAllParameters(Serializer* serializer, bool keepDynamic)
{
    for (int i = 0; i < size; ++i)
        if (values[i] != nullptr)
            SerializeParam(serializer, values[i], keepDynamic);
}

// Only the start value passes through the serializer. Update may change it, so each case writes
// its copy back; the dynamic value is then refreshed or kept by the test at the end.
void Parameters::SerializeParam(Serializer* serializer, InternalParam* param, bool keepDynamic)
{
    if (param->serialize == 0)
        return;
    const DataType type = static_cast<DataType>(param->dataType);
    const int bytes = GetDataTypeSize(type);
    unsigned char* start = param->StartValue();
    // The values live unaligned behind the fields: work on a copy.
    switch (type)
    {
    case TYPE_FLOAT:
    {
        float value;
        std::memcpy(&value, start, sizeof(value));
        serializer->Update(param->name, &value);
        std::memcpy(start, &value, sizeof(value));
        break;
    }
    case TYPE_BOOL:
    {
        bool value = *start != 0;
        serializer->Update(param->name, &value);
        *start = value ? 1 : 0;
        break;
    }
    case TYPE_INT:
    {
        int value;
        std::memcpy(&value, start, sizeof(value));
        serializer->Update(param->name, &value);
        std::memcpy(start, &value, sizeof(value));
        break;
    }
    case TYPE_COLOR:
    {
        float channels[4];
        std::memcpy(channels, start, sizeof(channels));
        Color value(channels[0], channels[1], channels[2], channels[3]);
        serializer->Update(param->name, &value);
        // Unpacks into the same order as the array read above, so the stored layout stays fixed.
        const float out[4] = {value.red, value.green, value.blue, value.alpha};
        std::memcpy(start, out, sizeof(out));
        break;
    }
    case TYPE_VECTOR2:
    {
        float components[2];
        std::memcpy(components, start, sizeof(components));
        Vector2 value(components[0], components[1]);
        serializer->Update(param->name, &value);
        const float out[2] = {value.x, value.y};
        std::memcpy(start, out, sizeof(out));
        break;
    }
    case TYPE_VECTOR3:
    {
        float components[3];
        std::memcpy(components, start, sizeof(components));
        Vector3 value(components[0], components[1], components[2]);
        serializer->Update(param->name, &value);
        const float out[3] = {value.x, value.y, value.z};
        std::memcpy(start, out, sizeof(out));
        break;
    }
    case TYPE_VECTOR4:
    {
        float components[4];
        std::memcpy(components, start, sizeof(components));
        Vector4 value(components[0], components[1], components[2], components[3]);
        serializer->Update(param->name, &value);
        const float out[4] = {value.x, value.y, value.z, value.w};
        std::memcpy(start, out, sizeof(out));
        break;
    }
    default:
        // Leaves before the copy into the dynamic value.
        return;
    }
    // After a read from disk, or a read that is not an update, the dynamic value follows the new
    // start value. A read that is an update and not from disk leaves it running, and keepDynamic
    // protects it in both cases.
    if (serializer->IsReading() && (serializer->IsSerializingToDisk() || !serializer->IsUpdating()) &&
        !keepDynamic)
        std::memcpy(param->DynamicValue(), start, static_cast<size_t>(bytes));
}

// Splits the text at '=' and ';' and takes the pieces in turn as name and value. With slots of
// those names, "speed=2.5;loop=true" gives two entries. The table itself is not changed;
// SetParameter does that for each entry.
void Parameters::ParseParameters(const char* text, std::vector<Parameter>& out) const
{
    // Buffers of earlier entries are not freed here, so a reused list must go through
    // DestroyParameters first.
    out.clear();
    if (text == nullptr)
        return;
    String lastName;
    bool expectName = true;
    const char* p = text;
    for (;;)
    {
        const char* end = p;
        // Both separators end a piece in the same way; the meaning of a piece comes from its turn
        // alone.
        while (*end != 0 && *end != '=' && *end != ';')
            ++end;
        String piece;
        piece.Assign(p, end);
        piece.Trim(" \t\n");
        // An empty piece does not change the turn, so a doubled or closing ';' after a value has
        // no effect.
        if (piece.Length() > 0)
        {
            if (expectName)
            {
                lastName = piece;
            }
            else
            {
                // A name that no slot carries is dropped together with its value, without a
                // report.
                const int slot = FindParameterByName(lastName.c_str());
                if (slot >= 0)
                {
                    // The slot's type decides how the text is read: "1" becomes a float, an int or
                    // a bool accordingly.
                    const DataType type = static_cast<DataType>(values[slot]->dataType);
                    Parameter parameter;
                    parameter.dataSize = GetDataTypeSize(type);
                    {
                        ParametersGroup group;
                        // Zeroed, so a type SetValueToMemory does not handle leaves defined bytes.
                        // The list entry carries the buffer until DestroyParameters.
                        parameter.data = new unsigned char[static_cast<size_t>(parameter.dataSize)]();
                    }
                    SetValueToMemory(piece, type, parameter.data);
                    parameter.parameter = slot;
                    out.push_back(parameter);
                }
            }
            expectName = !expectName;
        }
        // Tested after the piece is handled, so the last value needs no closing ';'.
        if (*end == 0)
            break;
        p = end + 1;
    }
}

// An entry without a matching slot is ignored silently, while a value of the wrong size is
// reported.
void Parameters::SetParameter(const Parameter* parameter, ForceValue force)
{
    if (parameter == nullptr)
        return;
    InternalParam* param = GetParam(parameter->parameter);
    if (param == nullptr)
        return;
    const int bytes = GetDataTypeSize(static_cast<DataType>(param->dataType));
    // The entry may have been parsed against a table whose slot holds another type; copying by the
    // slot's size would then read past the buffer.
    if (parameter->data == nullptr || parameter->dataSize != bytes)
    {
        Error("Parameters: a value of %d bytes does not fit slot %d\n", parameter->dataSize,
              parameter->parameter);
        return;
    }
    // A force value other than the two named here writes the start copy.
    unsigned char* target = force == FORCE_VALUE_IN_USE ? ValueInUse(param)
                            : force == FORCE_DYNAMIC    ? param->DynamicValue()
                                                        : param->StartValue();
    std::memcpy(target, parameter->data, static_cast<size_t>(bytes));
}

// Frees the buffers that ParseParameters allocated with new[], then empties the list so that no
// dangling pointers stay in it.
void Parameters::DestroyParameters(std::vector<Parameter>& list)
{
    for (Parameter& parameter : list)
        delete[] parameter.data;
    list.clear();
}

// The memory must hold at least GetDataTypeSize(type) bytes. The layouts written here are those of
// Store, so SetParameter can copy the result into a slot as it is.
void Parameters::SetValueToMemory(const String& text, DataType type, unsigned char* memory)
{
    switch (type)
    {
    case TYPE_FLOAT:
    {
        const float value = text.ParseFloat();
        std::memcpy(memory, &value, sizeof(value));
        break;
    }
    case TYPE_INT:
    {
        const int value = text.ParseInt(nullptr);
        std::memcpy(memory, &value, sizeof(value));
        break;
    }
    case TYPE_BOOL:
        *memory = text.ParseBool() ? 1 : 0;
        break;
    case TYPE_COLOR:
    {
        const Color color = text.ParseColor();
        const float channels[4] = {color.red, color.green, color.blue, color.alpha};
        std::memcpy(memory, channels, sizeof(channels));
        break;
    }
    case TYPE_VECTOR2:
    {
        const Vector2 v = StreamingUtil::StringToVector2(text);
        const float components[2] = {v.x, v.y};
        std::memcpy(memory, components, sizeof(components));
        break;
    }
    case TYPE_VECTOR3:
    {
        const Vector3 v = StreamingUtil::StringToVector3(text, nullptr);
        const float components[3] = {v.x, v.y, v.z};
        std::memcpy(memory, components, sizeof(components));
        break;
    }
    case TYPE_VECTOR4:
    {
        const Vector4 v = StreamingUtil::StringToVector4(text);
        const float components[4] = {v.x, v.y, v.z, v.w};
        std::memcpy(memory, components, sizeof(components));
        break;
    }
    default:
        // The memory is left untouched for a type without a text form here.
        break;
    }
}

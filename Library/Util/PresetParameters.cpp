/*
 * Moves float, int and bool slots between a preset's own table and another parameter table, in
 * either direction, and stores the preset on disk. Construction fills the new preset from its
 * source with both values of each slot. A copy merges: slots empty in the source leave the
 * target's slots as they were.
 */
#include "Library/Util/PresetParameters.h"

#include "Library/Main/Serializer.h"

#include <cstring>

PresetParameters::PresetParameters(const String& name, Parameters& source)
    : Parameters(SLOTS), presetName(name)
{
    CopyParameters(source, true, false);
}

void PresetParameters::CopyParameters(Parameters& other, bool fromOther, bool startOnly)
{
    Parameters& from = fromOther ? static_cast<Parameters&>(other) : *this;
    Parameters& to = fromOther ? *this : static_cast<Parameters&>(other);
    for (int i = 0; i < SLOTS; ++i)
    {
        InternalParam* source = from.GetParam(i);
        if (source == nullptr)
            continue;
        const DataType type = static_cast<DataType>(source->dataType);
        if (type != TYPE_FLOAT && type != TYPE_INT && type != TYPE_BOOL)
            continue;
        // A target with fewer than 32 slots takes only the indices it has; writing past them would
        // leave its array.
        if (i >= to.size)
            break;
        const int bytes = GetDataTypeSize(type);
        InternalParam* target = to.values[i];
        if (target == nullptr)
        {
            // A new slot gets its dynamic value even with startOnly, since it has none of its own
            // to keep.
            target = NewParam(type);
            std::memcpy(target->DynamicValue(), source->DynamicValue(), static_cast<size_t>(bytes));
            if (source->name != nullptr)
                to.SetSlotName(target, source->name);
            target->serialize = source->serialize;
            to.values[i] = target;
        }
        else if (target->dataType != type)
        {
            // A slot that already holds another type stays untouched, because its storage was
            // sized for that type.
            continue;
        }
        std::memcpy(target->StartValue(), source->StartValue(), static_cast<size_t>(bytes));
        if (!startOnly)
            std::memcpy(target->DynamicValue(), source->DynamicValue(), static_cast<size_t>(bytes));
    }
}

void PresetParameters::Serialize(Serializer* serializer, const char*, bool keepDynamic)
{
    if (!serializer->IsSerializingToDisk())
        return;
    // Kept so that a name replaced by Update shows up in the case-sensitive comparison at the end.
    const String before(presetName);
    serializer->Section("Preset Parameters", "Unknown");
    serializer->Update("Preset Name", presetName);
    SerializeAllParameters(serializer, keepDynamic);
    serializer->SectionEnd();
    presetNameHasChanged = std::strcmp(before.c_str(), presetName.c_str()) != 0;
}

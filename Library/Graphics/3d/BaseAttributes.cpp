/*
 * Turns technique names and parameter texts into what drawing needs: a technique pointer, one
 * packed block of parsed parameters and a numeric sort key. Serialize and SetTechnique both look
 * up the technique, parse the text against its parameter table, pack the result and then update
 * the key. SetParameters later walks the packed block and applies it to a table. The text-to-key
 * table is shared by all objects, and OnLevelExit removes the entries made outside one-time
 * start-up.
 */
#include "Library/Graphics/3d/BaseAttributes.h"

#include "Library/Base/NeverDestroyed.h"
#include "Library/Debug/Debug.h"
#include "Library/Graphics/3d/LodName.h"
#include "Library/Graphics/Technique.h"
#include "Library/Main/Serializer.h"
#include "Library/Platform/Platform.h"
#include "Library/Util/StringHashTable.h"

#include <cstring>

namespace
{

using KeyTable = StringHashTable<BaseAttributes::TechniqueItem::HashKey>;

KeyTable& StrKeyToInt()
{
    // Created on first use with its fixed capacity, which is why UpdateHashKey has to deal with a
    // failed Add.
    static NeverDestroyed<KeyTable> table(BaseAttributes::TechniqueItem::KEY_TABLE_SIZE);
    return table.Get();
}

// Whether the one-time start-up runs (its keys survive level changes).
bool InOneTimeInit()
{
    return String::isInOTI.load();
}

constexpr size_t kAlign = alignof(Parameters::Parameter);

size_t Aligned(size_t n)
{
    // Rounds up to the next multiple of kAlign: with 8, sizes 4 and 8 both give 8, and 9 gives 16.
    return (n + kAlign - 1) / kAlign * kAlign;
}

} // namespace

// ---- Technique items ------------------------------------------------------------------------

void BaseAttributes::TechniqueItem::UpdateHashKey(const char* name, const char* text)
{
    // The hint is a stack, so each push needs its pop; it is popped before the table is touched,
    // so the table's own work does not run under the temporary hint.
    PushHint(HEAPHINT_MEM1_TEMP);
    String keyText = String::Create("%s%s", name != nullptr ? name : "", text != nullptr ? text : "");
    keyText.ToLower();
    PopHint();
    KeyTable& table = StrKeyToInt();
    if (const HashKey* found = table.Get(keyText))
    {
        hashKey = found->key;
        return;
    }
    // Numbers only count up and are not reused when a level's entries are dropped, so a text that
    // returns in a later level gets a new key and cannot collide with an old one still held.
    hashKey = newId++;
    HashKey entry;
    entry.key = hashKey;
    // Recorded at the first sight of the text; a later use of the same text does not change it.
    entry.isOTI = InOneTimeInit();
    if (table.Add(keyText, entry) == nullptr)
        Error("BaseAttributes: the table of %u technique keys is full; '%s' keeps key %u unshared\n",
              KEY_TABLE_SIZE, keyText.c_str(), hashKey);
}

unsigned BaseAttributes::TechniqueItem::GetKeyCount()
{
    unsigned count = 0;
    const KeyTable& table = StrKeyToInt();
    for (KeyTable::Iter it = table.Begin(); it != table.End(); ++it)
        ++count;
    return count;
}

void BaseAttributes::TechniqueItem::ResetForTests()
{
    StrKeyToInt().Clear();
    newId = FIRST_KEY;
}

void BaseAttributes::OnLevelExit()
{
    KeyTable& table = StrKeyToInt();
    // The keys are collected first, so the table is not changed while it is being iterated.
    std::vector<String> drop;
    for (KeyTable::Iter it = table.Begin(); it != table.End(); ++it)
    {
        if (!it.GetValue().isOTI)
            drop.push_back(it.GetKey());
    }
    for (const String& key : drop)
        table.Remove(key);
}

// ---- Attributes -----------------------------------------------------------------------------

BaseAttributes::~BaseAttributes()
{
    delete transform;
    FreeParameterArray(techniques.parameters);
}

void BaseAttributes::ReplaceParameters(unsigned char* array)
{
    // Takes ownership of the new array. Null simply drops the old one; passing the array already
    // held would leave a freed pointer behind.
    FreeParameterArray(techniques.parameters);
    techniques.parameters = array;
}

Vector3 BaseAttributes::GetScale()
{
    // Asking for the scale also allocates the transform, so a non-null transform does not prove
    // that a scale was ever set.
    if (transform == nullptr)
        transform = new TransformData();
    return transform->scale;
}

void BaseAttributes::SetScale(const Vector3& scale)
{
    if (transform == nullptr)
        transform = new TransformData();
    transform->scale = scale;
}

void BaseAttributes::Serialize(Serializer* serializer, const char*)
{
    bool shadow = GetEnableShadow();
    String technique;
    String params;
    if (serializer->IsWriting() || serializer->IsUpdating())
    {
        // The texts are not kept after loading.
        serializer->Update("Can Receive Shadows", &shadow);
        serializer->Update("1. Technique", technique);
        serializer->Update("1. Params", params);
        return;
    }
    serializer->Update("Can Receive Shadows", &shadow);
    SetEnableShadow(shadow);
    // Cleared before the early returns below, so an object read again with another technique does
    // not stay water.
    flags &= static_cast<uint8_t>(~FLAG_WATER);
    serializer->Update("1. Technique", technique);
    serializer->Update("1. Params", params);
    if (technique.IsEmpty() || technique.Compare("None") == 0)
    {
        techniques.technique = nullptr;
        return;
    }
    techniques.technique = Technique::GetTechnique(technique.c_str());
    if (techniques.technique == nullptr)
        return;
    std::vector<Parameters::Parameter> parsed;
    PushHint(HEAPHINT_MEM1_TEMP);
    techniques.technique->parameters.ParseParameters(params.c_str(), parsed);
    PopHint();
    // The packed array holds its own copies of the data, which is why the parsed list can be
    // destroyed right after it.
    ReplaceParameters(CreateParameterArray(parsed));
    Parameters::DestroyParameters(parsed);
    techniques.UpdateHashKey(technique.c_str(), params.c_str());
    if (technique.Compare("WaterShader") == 0)
        flags |= FLAG_WATER;
}

void BaseAttributes::SetTechnique(float, float, const char* techniqueName, const char* parameterText)
{
    // Looked up before anything is changed, so an unknown name leaves the old technique,
    // parameters and key together.
    Technique* technique = Technique::GetTechnique(techniqueName);
    if (technique == nullptr)
        return;
    // Parameter indices belong to the table of the old technique, so the old array goes even when
    // no new text is given.
    ReplaceParameters(nullptr);
    techniques.technique = technique;
    // Water whichever way the technique was given.
    flags &= static_cast<uint8_t>(~FLAG_WATER);
    if (std::strcmp(techniqueName, "WaterShader") == 0)
        flags |= FLAG_WATER;
    if (parameterText != nullptr && *parameterText != 0)
    {
        std::vector<Parameters::Parameter> parsed;
        technique->parameters.ParseParameters(parameterText, parsed);
        techniques.parameters = CreateParameterArray(parsed);
        Parameters::DestroyParameters(parsed);
    }
    techniques.UpdateHashKey(techniqueName, parameterText);
}

unsigned char* BaseAttributes::CreateParameterArray(const std::vector<Parameters::Parameter>& list)
{
    if (list.empty())
        return nullptr;
    // The first pass adds up the size and the second writes, and both must use the same steps.
    // With an alignment of 8 and S for the record size, data of 4 and 12 bytes needs 8 + (S + 8) +
    // (S + 16).
    size_t bytes = Aligned(sizeof(uint32_t));
    for (const Parameters::Parameter& p : list)
        bytes += sizeof(Parameters::Parameter) + Aligned(static_cast<size_t>(p.dataSize > 0 ? p.dataSize : 0));
    unsigned char* array = new unsigned char[bytes];
    const uint32_t count = static_cast<uint32_t>(list.size());
    std::memcpy(array, &count, sizeof(count));
    unsigned char* at = array + Aligned(sizeof(uint32_t));
    for (const Parameters::Parameter& p : list)
    {
        const size_t size = static_cast<size_t>(p.dataSize > 0 ? p.dataSize : 0);
        Parameters::Parameter* entry = new (at) Parameters::Parameter();
        // Points into the same block, so the array must not be copied or moved byte by byte; the
        // records would still refer to the old block.
        entry->data = at + sizeof(Parameters::Parameter);
        entry->dataSize = static_cast<int>(size);
        entry->parameter = p.parameter;
        if (size > 0 && p.data != nullptr)
            std::memcpy(entry->data, p.data, size);
        at += sizeof(Parameters::Parameter) + Aligned(size);
    }
    return array;
}

void BaseAttributes::FreeParameterArray(unsigned char* array)
{
    // One delete frees everything, since the records and their data share the allocation; null is
    // allowed.
    delete[] array;
}

namespace
{

// Calls f for every entry of a packed array.
template <class F> void ForEachEntry(const unsigned char* array, F f)
{
    if (array == nullptr)
        return;
    uint32_t count = 0;
    std::memcpy(&count, array, sizeof(count));
    const unsigned char* at = array + Aligned(sizeof(uint32_t));
    for (uint32_t i = 0; i < count; ++i)
    {
        const Parameters::Parameter* entry = reinterpret_cast<const Parameters::Parameter*>(at);
        // The callback returns false to end the walk early, as GetParameterValue does on its first
        // match.
        if (!f(entry))
            return;
        // Has to match the layout CreateParameterArray wrote; a different rounding here would read
        // the next record from the wrong place.
        at += sizeof(Parameters::Parameter) + Aligned(static_cast<size_t>(entry->dataSize));
    }
}

} // namespace

void BaseAttributes::SetParameters(Technique* technique, const unsigned char* array)
{
    if (technique != nullptr)
        SetParameters(technique->parameters, array);
}

void BaseAttributes::SetParameters(Parameters& table, const unsigned char* array)
{
    // Comes before the loop, so the entries of this array are applied on top and a null or empty
    // array still gets this step.
    table.CopyDynamicToStartValues();
    ForEachEntry(array,
                 [&](const Parameters::Parameter* entry)
                 {
                     table.SetParameter(entry, Parameters::FORCE_VALUE_IN_USE);
                     return true;
                 });
}

const unsigned char* BaseAttributes::GetParameterValue(int index, const unsigned char* array)
{
    const unsigned char* found = nullptr;
    ForEachEntry(array,
                 [&](const Parameters::Parameter* entry)
                 {
                     if (entry->parameter != index)
                         return true;
                     // Points into the packed array and is valid only until that array is freed or
                     // replaced.
                     found = entry->data;
                     return false;
                 });
    return found;
}

bool BaseAttributes::CanReceiveShadows() const
{
    return GetEnableShadow() && techniques.technique != nullptr && techniques.technique->CanReceiveShadows();
}

void BaseAttributes::ComputeLodId()
{
    // A separate flag marks the work as done because an empty id is a valid result. A name changed
    // after the first call is not looked at again.
    if (flags & LOD_COMPUTED)
        return;
    bool isLod = false;
    lodId = LodName::GetLodId(GetName(), isLod);
    flags |= LOD_COMPUTED;
    if (isLod)
        flags |= LOD_IS_NAME;
}

const String& BaseAttributes::GetLodId()
{
    ComputeLodId();
    return lodId;
}

bool BaseAttributes::IsLodIdName()
{
    ComputeLodId();
    // The flag has a meaning only after ComputeLodId has run, hence the call before it.
    return (flags & LOD_IS_NAME) != 0;
}

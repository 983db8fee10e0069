/*
 * Passes a fog profile's Wii and PC values through a serializer, turning each fog mode into a
 * small table index on the way out and back into a render-state fog type on the way in.
 */
#include "Game/Gameplay/FogProfile.h"

#include "Library/Main/Serializer.h"

namespace
{
// The position in this table is the stored value, so reordering entries or inserting one before
// the end changes the meaning of existing data.
constexpr int FOG_TYPES[] = {
    RenderStates::FOGMODE_LINEAR,    RenderStates::FOGMODE_EXP,     RenderStates::FOGMODE_EXP_SQR,
    RenderStates::FOGMODE_INV_EXP, RenderStates::FOGMODE_INV_EXP_SQR,
};
constexpr int FOG_TYPE_COUNT = static_cast<int>(sizeof(FOG_TYPES) / sizeof(FOG_TYPES[0]));
} // namespace

void FogProfile::UpdateMode(Serializer* serializer, const char* key, int& fogType)
{
    int index = ModeToIndex(fogType);
    serializer->Update(key, &index);
    // Only reading assigns the mode. Writing a type that the table lacks stores -1 and leaves the
    // member alone; that -1 reads back as linear.
    if (serializer->IsReading())
        fogType = IndexToMode(index);
}

int FogProfile::ModeToIndex(int fogType)
{
    for (int i = 0; i < FOG_TYPE_COUNT; ++i)
        if (FOG_TYPES[i] == fogType)
            return i;
    return -1;
}

int FogProfile::IndexToMode(int index)
{
    return index >= 0 && index < FOG_TYPE_COUNT ? FOG_TYPES[index] : RenderStates::FOGMODE_LINEAR;
}

void FogProfile::Serialize(Serializer* serializer, const char* name)
{
    serializer->Section("FogProfile", name);
    serializer->Section("Fog", name);
    UpdateMode(serializer, "Wii Fog Mode", fogModeWii);
    serializer->Update("Wii Fog Start", &fogStartWii);
    serializer->Update("Wii Fog End", &fogEndWii);
    serializer->Update("Wii Fog Color", &fogColorWii);
    UpdateMode(serializer, "PC Fog Mode", fogModePc);
    serializer->Update("PC Fog Start", &fogStartPc);
    serializer->Update("PC Fog End", &fogEndPc);
    serializer->Update("PC Fog Density", &fogDensityPc);
    serializer->Update("PC Fog Color", &fogColorPc);
    serializer->SectionEnd();
    serializer->SectionEnd();
}

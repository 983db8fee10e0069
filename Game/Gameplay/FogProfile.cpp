#include "Game/Gameplay/FogProfile.h"

#include "Library/Main/Serializer.h"

namespace
{
constexpr int FOG_TYPES[] = {
    FogProfile::GX_FOG_PERSP_LIN,    FogProfile::GX_FOG_PERSP_EXP,     FogProfile::GX_FOG_PERSP_EXP2,
    FogProfile::GX_FOG_PERSP_REVEXP, FogProfile::GX_FOG_PERSP_REVEXP2,
};
constexpr int FOG_TYPE_COUNT = static_cast<int>(sizeof(FOG_TYPES) / sizeof(FOG_TYPES[0]));

void UpdateMode(Serializer* serializer, const char* key, int& fogType)
{
    int index = FogProfile::ModeToIndex(fogType);
    serializer->Update(key, &index);
    if (serializer->IsReading())
        fogType = FogProfile::IndexToMode(index);
}
} // namespace

int FogProfile::ModeToIndex(int fogType)
{
    for (int i = 0; i < FOG_TYPE_COUNT; ++i)
        if (FOG_TYPES[i] == fogType)
            return i;
    return -1;
}

int FogProfile::IndexToMode(int index)
{
    return index >= 0 && index < FOG_TYPE_COUNT ? FOG_TYPES[index] : GX_FOG_PERSP_LIN;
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

#pragma once
// One numbered fog setting of a level, between which the level fades. The
// console uses the Wii values; the PC values are carried for the editor.
// The files store a mode as an index into the table of graphics-pipe fog
// types, not as the type itself.

#include "Library/Base/Object.h"
#include "Library/Util/Color.h"

class FogProfile : public Object
{
public:
    // Fog types of the graphics pipe.
    static constexpr int GX_FOG_PERSP_LIN = 2;
    static constexpr int GX_FOG_PERSP_EXP = 4;
    static constexpr int GX_FOG_PERSP_EXP2 = 5;
    static constexpr int GX_FOG_PERSP_REVEXP = 6;
    static constexpr int GX_FOG_PERSP_REVEXP2 = 7;

    const char* GetClassName() const override { return "FogProfile"; }
    void Serialize(Serializer* serializer, const char* name) override;

    // The file index of a fog type, -1 when the type is not in the table.
    static int ModeToIndex(int fogType);
    // The fog type of a file index; GX_FOG_PERSP_LIN outside 0..4.
    static int IndexToMode(int index);

    int fogModeWii = GX_FOG_PERSP_LIN;
    float fogStartWii = 50.0f;
    float fogEndWii = 30000.0f;
    Color fogColorWii = Color::WHITE;
    int fogModePc = GX_FOG_PERSP_LIN;
    float fogStartPc = 50.0f;
    float fogEndPc = 30000.0f;
    float fogDensityPc = 0.5f;
    Color fogColorPc = Color::WHITE;
};

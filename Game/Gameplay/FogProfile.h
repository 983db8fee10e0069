#pragma once
// One numbered fog setting of a level, between which the level fades. The
// console uses the Wii values; the PC values are carried for the editor.
// The files store a mode as an index into the table of graphics-pipe fog
// types (the render states' fog modes), not as the type itself.

#include "Library/Base/Object.h"
#include "Library/Graphics/RenderStates.h"
#include "Library/Util/Color.h"

class FogProfile : public Object
{
public:
    const char* GetClassName() const override { return "FogProfile"; }
    void Serialize(Serializer* serializer, const char* name) override;

    // The file index of a fog type, -1 when the type is not in the table.
    static int ModeToIndex(int fogType);
    // The fog type of a file index; linear outside 0..4.
    static int IndexToMode(int index);
    // Reads or writes a fog type as its file index.
    static void UpdateMode(Serializer* serializer, const char* key, int& fogType);

    int fogModeWii = RenderStates::FOGMODE_LINEAR;
    float fogStartWii = 50.0f;
    float fogEndWii = 30000.0f;
    Color fogColorWii = Color::WHITE;
    int fogModePc = RenderStates::FOGMODE_LINEAR;
    float fogStartPc = 50.0f;
    float fogEndPc = 30000.0f;
    float fogDensityPc = 0.5f;
    Color fogColorPc = Color::WHITE;
};

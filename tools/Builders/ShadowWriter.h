#pragma once
// Writes a level's shadow-box file ("level.shadow"): big-endian, packed. A
// u32 that is not used (0), the box count, then per box its name with a
// terminating zero and 29 floats: the matrix rows 0-3 (rows 0-2 the axes,
// row 3 the centre), the half sizes, the colour (0..1), the light direction,
// the fade border (a fraction of the size), the blur samples and the blur
// factor.
//
//   ShadowWriter shadows;
//   ShadowWriter::Box& hall = shadows.Add("Hall");
//   hall.SetCentre(0, 2, 0);
//   hall.scale = {4, 2, 4};
//   std::vector<uint8_t> bytes = shadows.Build();

#include <array>
#include <cstdint>
#include <string>
#include <vector>

class ShadowWriter
{
public:
    struct Box
    {
        std::string name;
        std::array<float, 16> matrix = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
        std::array<float, 3> scale = {1, 1, 1};
        std::array<float, 4> color = {0, 0, 0, 1};
        std::array<float, 3> direction = {0, -1, 0};
        float border = 0.2f;
        // A float in the file.
        float samples = 3.0f;
        float blurFactor = 1.0f;

        void SetCentre(float x, float y, float z);
        // Turns the axes about the vertical axis (degrees), keeping the centre.
        void SetTurn(float degrees);
    };

    Box& Add(const std::string& name);
    std::vector<uint8_t> Build() const;

    const std::vector<Box>& Boxes() const { return boxes; }

private:
    std::vector<Box> boxes;
};

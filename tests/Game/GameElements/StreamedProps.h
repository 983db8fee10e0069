#pragma once
// Streamed prop models for the model-element tests: a GIMG file of one quad
// 2 wide, drawn with one untextured material.

#include "tools/Builders/GimgWriter.h"

#include <cstdint>
#include <vector>

namespace StreamedProps
{

// The model "Statue" of the material "Stone".
inline std::vector<uint8_t> Statue()
{
    GimgFileDesc file;
    file.materials.push_back({"Stone", {}});
    GimgModelDesc model{"Statue", {GimgWriter::Quad("Block", Vector3(-1, 0, -1), 2.0f, true, false)}};
    file.models.push_back(model);
    return GimgWriter::Write(file);
}

} // namespace StreamedProps

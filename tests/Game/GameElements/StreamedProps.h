#pragma once
// Streamed prop models for the model-element tests: a GIMG file of one quad
// 2 wide, drawn with one material.

#include "tools/Builders/GimgWriter.h"

#include <cstdint>
#include <string>
#include <vector>

namespace StreamedProps
{

// The model "Statue" of the material "Stone", untextured or with the texture
// file named.
inline std::vector<uint8_t> Statue(const std::string& texture = "")
{
    GimgFileDesc file;
    file.materials.push_back({"Stone", texture.empty() ? std::vector<std::string>{} : std::vector<std::string>{texture}});
    GimgModelDesc model{"Statue", {GimgWriter::Quad("Block", Vector3(-1, 0, -1), 2.0f, true, false)}};
    file.models.push_back(model);
    return GimgWriter::Write(file);
}

} // namespace StreamedProps

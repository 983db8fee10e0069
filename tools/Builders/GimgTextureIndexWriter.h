#pragma once
// Writes a level's texture index "gimgtimg.str": per GIMG file the textures
// it uses. Entries are sorted by the hash of the model's file name (with
// extension); each texture name is written once, after its 16-bit counter
// slot, so that models share its counter. With namesOmitted the records
// carry no model name. A model may be given the hash of another (collisions).

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct GimgTextureIndexModel
{
    std::string file; // "Hall.gimg": the name without folder, with extension
    std::vector<std::string> textures;
    std::optional<uint32_t> forcedHash;
};

class GimgTextureIndexWriter
{
public:
    static std::vector<uint8_t> Write(const std::vector<GimgTextureIndexModel>& models, bool namesOmitted);
};

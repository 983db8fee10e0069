#pragma once
// The material attributes of the level by name (4096 entries; a full
// registry refuses, reported).

#include "Library/Base/Singleton.h"
#include "Library/Util/StringHashTable.h"

#include <vector>

class BaseMaterial;
class MaterialAttributes;
class Mesh;

class MaterialAttributesManager : public Singleton<MaterialAttributesManager>
{
public:
    static constexpr unsigned CAPACITY = 4096;

    MaterialAttributesManager();
    ~MaterialAttributesManager() override;

    MaterialAttributes* GetAttributes(const char* name) const;
    // The registered attributes of the name get the material and mesh;
    // otherwise new ones (added to the cast under the name when asked; kept
    // by the manager when there is no such cast).
    MaterialAttributes* CreateMaterialAttributes(const char* name, BaseMaterial* material, Mesh* mesh,
                                                 bool addToCast, const char* castName);
    // Enters the attributes under their name unless the name is taken.
    bool RegisterAttributes(MaterialAttributes* attributes);
    void UnregisterAttributes(MaterialAttributes* attributes);
    // The entry of the attributes is entered again under their current
    // name when its key differs from the id.
    void ChangeMaterialID(MaterialAttributes* attributes, const char* id);
    bool IsRegistered(const MaterialAttributes* attributes) const;
    void Reset();

private:
    StringHashTable<MaterialAttributes*> attributes;
    // Attributes made without a cast to hold them.
    std::vector<MaterialAttributes*> owned;
};

#pragma once
// The render attributes of every material, found by name. Least form until
// the rendering core is built; the game creates it during start-up.
// Attributes register themselves while they live.

#include "Library/Base/Singleton.h"
#include "Library/Debug/CallTrace.h"

#include <vector>

class BaseMaterial;
class MaterialAttributes;
class Mesh;

class MaterialAttributesManager : public Singleton<MaterialAttributesManager>
{
public:
    ~MaterialAttributesManager() override;

    void Reset() { CallTrace::Record("MaterialAttributesManager::Reset"); }

    // The registered attribute of that name bound to the material and mesh,
    // or a new one (added to the cast castName when addCastMember).
    MaterialAttributes* CreateMaterialAttributes(const char* name, BaseMaterial* material, Mesh* mesh,
                                                 bool addCastMember, const char* castName);
    // Renames the attribute.
    void ChangeMaterialID(MaterialAttributes* attributes, const char* newName);
    bool IsRegistered(const MaterialAttributes* attributes) const;

    void Register(MaterialAttributes* attributes);
    void Unregister(MaterialAttributes* attributes);

private:
    std::vector<MaterialAttributes*> registered;
    // Attributes made without a cast to hold them.
    std::vector<MaterialAttributes*> owned;
};

// The least forms of the mesh and material attributes and their managers.

#include "Library/Base/Object.h"
#include "Library/Graphics/3d/MaterialAttributes.h"
#include "Library/Graphics/3d/MaterialAttributesManager.h"
#include "Library/Graphics/3d/MeshAttributes.h"
#include "Library/Graphics/3d/MeshAttributesManager.h"
#include "Library/Graphics/BaseMaterial.h"
#include "Library/Main/Cast.h"
#include "Library/Main/CastManager.h"
#include "Library/Util/String.h"

#include <algorithm>
#include <cstring>

namespace
{

template <class T> T* FindByName(const std::vector<T*>& list, const char* name)
{
    for (T* item : list)
        if (item->HasName(name))
            return item;
    return nullptr;
}

// False when there is no such cast (the caller then keeps the attribute).
bool AddToCast(Object* attributes, const char* name, const char* castName)
{
    Cast* cast = CastManager::Instance().GetCast(String(castName != nullptr ? castName : ""));
    if (cast == nullptr)
        return false;
    cast->AddMember(attributes, name, true, false);
    return true;
}

} // namespace

MeshAttributes::MeshAttributes()
{
    MeshAttributesManager::Instance().Register(this);
}

MeshAttributes::~MeshAttributes()
{
    MeshAttributesManager::Instance().Unregister(this);
}

MaterialAttributes::MaterialAttributes()
{
    MaterialAttributesManager::Instance().Register(this);
}

MaterialAttributes::~MaterialAttributes()
{
    MaterialAttributesManager::Instance().Unregister(this);
}

void MaterialAttributes::GetTextures(std::set<Texture*>& textures) const
{
    if (material == nullptr)
        return;
    for (Texture* texture : material->textures)
        if (texture != nullptr)
            textures.insert(texture);
}

MeshAttributes* MeshAttributesManager::CreateMeshAttributes(const char* meshID, Mesh* mesh,
                                                            bool addCastMember, const char* castName)
{
    MeshAttributes* attributes = FindByName(registered, meshID);
    if (attributes == nullptr)
    {
        attributes = new MeshAttributes();
        const char* attributeName = meshID;
        if (!addCastMember || !AddToCast(attributes, attributeName, castName))
        {
            attributes->SetName(attributeName);
            owned.push_back(attributes);
        }
    }
    attributes->SetMesh(mesh);
    return attributes;
}

MeshAttributes* MeshAttributesManager::GetAttributes(Mesh* mesh) const
{
    for (MeshAttributes* attributes : registered)
        if (attributes->GetMesh() == mesh)
            return attributes;
    return nullptr;
}

void MeshAttributesManager::OnMeshDeleted(const Mesh* mesh)
{
    for (MeshAttributes* attributes : registered)
        if (attributes->GetMesh() == mesh)
            attributes->SetMesh(nullptr);
}

bool MeshAttributesManager::IsRegistered(const MeshAttributes* attributes) const
{
    return std::find(registered.begin(), registered.end(), attributes) != registered.end();
}

MeshAttributesManager::~MeshAttributesManager()
{
    for (MeshAttributes* attributes : owned)
        delete attributes;
}

void MeshAttributesManager::Register(MeshAttributes* attributes)
{
    registered.push_back(attributes);
}

void MeshAttributesManager::Unregister(MeshAttributes* attributes)
{
    std::vector<MeshAttributes*>::iterator it = std::find(registered.begin(), registered.end(), attributes);
    if (it != registered.end())
        registered.erase(it);
}

MaterialAttributes* MaterialAttributesManager::CreateMaterialAttributes(const char* name,
                                                                        BaseMaterial* material, Mesh* mesh,
                                                                        bool addCastMember,
                                                                        const char* castName)
{
    MaterialAttributes* attributes = FindByName(registered, name);
    if (attributes == nullptr)
    {
        attributes = new MaterialAttributes();
        const char* attributeName = name;
        if (!addCastMember || !AddToCast(attributes, attributeName, castName))
        {
            attributes->SetName(attributeName);
            owned.push_back(attributes);
        }
    }
    attributes->SetMaterial(material);
    attributes->SetMesh(mesh);
    return attributes;
}

void MaterialAttributesManager::ChangeMaterialID(MaterialAttributes* attributes, const char* newName)
{
    if (attributes != nullptr)
        attributes->SetName(newName);
}

bool MaterialAttributesManager::IsRegistered(const MaterialAttributes* attributes) const
{
    return std::find(registered.begin(), registered.end(), attributes) != registered.end();
}

MaterialAttributesManager::~MaterialAttributesManager()
{
    for (MaterialAttributes* attributes : owned)
        delete attributes;
}

void MaterialAttributesManager::Register(MaterialAttributes* attributes)
{
    registered.push_back(attributes);
}

void MaterialAttributesManager::Unregister(MaterialAttributes* attributes)
{
    std::vector<MaterialAttributes*>::iterator it =
        std::find(registered.begin(), registered.end(), attributes);
    if (it != registered.end())
        registered.erase(it);
}

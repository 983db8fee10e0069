#include "Library/Graphics/Technique.h"

#include "Library/Main/GenericFactory.h"

#include "Library/Util/String.h"

#include <utility>
#include <vector>

namespace
{

// Each created technique with the name it was created under.
std::vector<std::pair<String, Technique*>>& Created()
{
    static std::vector<std::pair<String, Technique*>> created;
    return created;
}

} // namespace

Technique* Technique::GetTechnique(const char* name)
{
    if (!name)
        return nullptr;
    for (const std::pair<String, Technique*>& entry : Created())
        if (entry.first == name)
            return entry.second;
    Technique* technique = GenericFactory<Technique>::Instance()->Create(name, true);
    if (technique)
        Created().emplace_back(String(name), technique);
    return technique;
}

void Technique::DestroyAllTechniques()
{
    for (const std::pair<String, Technique*>& entry : Created())
        delete entry.second;
    Created().clear();
}

unsigned Technique::GetCreatedCount()
{
    return static_cast<unsigned>(Created().size());
}

#include "Library/Graphics/Technique.h"

#include "Library/Main/GenericFactory.h"
#include "Library/Util/String.h"

#include <map>

namespace
{

struct StringLess
{
    bool operator()(const String& a, const String& b) const { return a.Compare(b.c_str()) < 0; }
};

// Every technique ever requested by name, null for names the factory did not know.
std::map<String, Technique*, StringLess>& CreatedTechniques()
{
    static std::map<String, Technique*, StringLess> created;
    return created;
}

} // namespace

Technique::Technique() : parameters(PARAMETER_COUNT) {}

Technique::~Technique() = default;

Technique* Technique::GetTechnique(const char* name)
{
    if (!name)
        return nullptr;
    auto& created = CreatedTechniques();
    const auto found = created.find(String(name));
    if (found != created.end())
        return found->second;
    Technique* technique = GenericFactory<Technique>::Instance()->Create(name, true);
    created.emplace(String(name), technique);
    return technique;
}

void Technique::DestroyAllTechniques()
{
    auto& created = CreatedTechniques();
    for (auto& entry : created)
        delete entry.second;
    created.clear();
}

unsigned Technique::GetCreatedCount() { return static_cast<unsigned>(CreatedTechniques().size()); }

const char* Technique::GetName(const Technique* technique)
{
    if (technique == nullptr)
        return nullptr;
    for (const auto& entry : CreatedTechniques())
        if (entry.second == technique)
            return entry.first.c_str();
    return nullptr;
}

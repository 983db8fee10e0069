#include "Library/Graphics/Technique.h"

#include "Library/Main/GenericFactory.h"
#include "Library/Util/String.h"

#include <map>
#include <memory>

namespace
{

struct StringLess
{
    bool operator()(const String& a, const String& b) const { return a.Compare(b.c_str()) < 0; }
};

// Every technique ever requested by name, null for names the factory did not
// know. The registry owns them, so that a program ending without
// DestroyAllTechniques (a tool, a fuzzer) frees them with it.
std::map<String, std::unique_ptr<Technique>, StringLess>& CreatedTechniques()
{
    static std::map<String, std::unique_ptr<Technique>, StringLess> created;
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
        return found->second.get();
    Technique* technique = GenericFactory<Technique>::Instance()->Create(name, true);
    created.emplace(String(name), std::unique_ptr<Technique>(technique));
    return technique;
}

void Technique::DestroyAllTechniques()
{
    CreatedTechniques().clear();
}

unsigned Technique::GetCreatedCount() { return static_cast<unsigned>(CreatedTechniques().size()); }

const char* Technique::GetName(const Technique* technique)
{
    if (technique == nullptr)
        return nullptr;
    for (const auto& entry : CreatedTechniques())
        if (entry.second.get() == technique)
            return entry.first.c_str();
    return nullptr;
}

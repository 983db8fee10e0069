#pragma once
// A named copy of a parameter table, stored and applied as a preset. Only
// float, int and bool parameters take part.

#include "Library/Util/Parameters.h"
#include "Library/Util/String.h"

class PresetParameters : public Parameters
{
public:
    static constexpr int SLOTS = 32;

    PresetParameters(const String& name, Parameters& source);

    // fromOther: from other into the preset, else from the preset into
    // other. Missing target slots are created with the source's type, name
    // and serialize flag; startOnly leaves the target's dynamic values alone.
    void CopyParameters(Parameters& other, bool fromOther, bool startOnly);

    void Serialize(Serializer* serializer, const char* name, bool keepDynamic) override;

    const String& GetPresetName() const { return presetName; }
    bool HasPresetNameChanged() const { return presetNameHasChanged; }
    bool IsModified() const { return isModified; }
    void SetModified(bool modified) { isModified = modified; }

private:
    String presetName;
    bool isModified = false;
    bool presetNameHasChanged = false;
};

/*
 * Builds six fuzz seeds, each a selector byte followed by one camera command as script text. Small
 * helpers turn plain values into typed ScriptParameters, SeedScriptItem gathers them under the
 * command's keys, and ScriptItemSeed joins file name, selector byte and item into a blob. Selector
 * and class name are given separately, so a moved or new command needs both changed together.
 */
#include "tools/Builders/CameraCommandSeeds.h"

#include "Library/GameElements/ScriptParameter.h"
#include "tools/Builders/ScriptSeeds.h"

#include <string>

namespace
{

ScriptParameter CameraSeedNumber(float value)
{
    ScriptParameter parameter;
    parameter.SetFloat(value);
    return parameter;
}

// The type goes in with the number, which keeps a choice apart from a whole number:
// CameraSeedChoice(2) holds 2 marked as an enumeration.
ScriptParameter CameraSeedChoice(int value)
{
    ScriptParameter parameter;
    parameter.SetInt(value, ScriptParameter::TYPE_ENUMERATION);
    return parameter;
}

// The element is held by name, as a list of one. Nothing is looked up here, so the name has to be
// one the fuzz target gives to an element, such as "Scene" or "Dolly".
ScriptParameter CameraSeedElement(const char* name)
{
    ScriptParameter parameter;
    parameter.SetUnresolvedNames({String(name)}, false);
    return parameter;
}

} // namespace

std::vector<NamedBlob> MakeCameraCommandSeeds()
{
    // Carries a type and no value: it stands for the script's own element, so there is no name to
    // fill in.
    ScriptParameter owner;
    owner.SetType(ScriptParameter::TYPE_THISGAMEELEMENT);
    // A profile is picked by name from a list, hence a string with the dynamic enumeration type;
    // CameraSeedElement would mark it as an element instead.
    ScriptParameter profile;
    profile.SetString("Close", ScriptParameter::TYPE_DYNAMICENUMERATION);
    std::vector<NamedBlob> seeds;
    seeds.push_back(ScriptItemSeed("effect.txt", {0}, "Command",
                                   SeedScriptItem("CommandCameraEffect", true)
                                       .Value("AddOrRemove", CameraSeedChoice(0))
                                       .Value("CameraForEffect", owner)
                                       .Value("Effect", CameraSeedElement("Shake"))
                                       .Value("SpecialCamera", CameraSeedChoice(1))));
    seeds.push_back(ScriptItemSeed("change.txt", {1}, "Command",
                                   SeedScriptItem("CommandChangeCamera", true)
                                       .Value("PushOrPop", CameraSeedChoice(2))
                                       .Value("Camera", CameraSeedElement("Scene"))
                                       .Value("InterpolateTime", CameraSeedNumber(2.0f))
                                       .Value("ThresholdAngle", CameraSeedNumber(30.0f))
                                       .Value("EaseIn", CameraSeedNumber(0.5f))
                                       .Value("EaseOut", CameraSeedNumber(0.5f))));
    // Key spelling differs between commands, "fadetime" here and "fadeTime" in the next one, and
    // should not be evened out.
    seeds.push_back(ScriptItemSeed("control.txt", {2}, "Command",
                                   SeedScriptItem("CommandControlCamera", true)
                                       .Value("camera", CameraSeedElement("Scene"))
                                       .Value("type", CameraSeedChoice(0))
                                       .Value("value", CameraSeedNumber(0.5f))
                                       .Value("fadetime", CameraSeedNumber(2.0f))));
    seeds.push_back(ScriptItemSeed("manipulate.txt", {3}, "Command",
                                   SeedScriptItem("CommandManipulatePlayerCam", true)
                                       .Value("action", CameraSeedChoice(0))
                                       .Value("value", CameraSeedNumber(2.5f))
                                       .Value("fadeTime", CameraSeedNumber(1.0f))));
    seeds.push_back(ScriptItemSeed("profile.txt", {4}, "Command",
                                   SeedScriptItem("CommandSetCameraProfile", true)
                                       .Value("action", CameraSeedChoice(0))
                                       .Value("profileName", profile)
                                       .Value("animationTime", CameraSeedNumber(0.0f))));
    seeds.push_back(ScriptItemSeed("lookat.txt", {5}, "Command",
                                   SeedScriptItem("CommandControlLookat", true)
                                       .Value("Action", CameraSeedChoice(0))
                                       .Value("Dolly", CameraSeedElement("Dolly"))
                                       .Value("Value", CameraSeedElement("Scene"))));
    return seeds;
}

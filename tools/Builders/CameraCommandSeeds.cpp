#include "tools/Builders/CameraCommandSeeds.h"

#include "Library/GameElements/ScriptParameter.h"
#include "Library/Main/AsciiSerializer.h"
#include "tools/Builders/ScriptSeeds.h"
#include "tools/Builders/SettingsSeeds.h"

#include <string>

namespace
{

ScriptParameter CameraSeedNumber(float value)
{
    ScriptParameter parameter;
    parameter.SetFloat(value);
    return parameter;
}

ScriptParameter CameraSeedChoice(int value)
{
    ScriptParameter parameter;
    parameter.SetInt(value, ScriptParameter::TYPE_ENUMERATION);
    return parameter;
}

ScriptParameter CameraSeedElement(const char* name)
{
    ScriptParameter parameter;
    parameter.SetUnresolvedNames({String(name)}, false);
    return parameter;
}

NamedBlob CameraSeed(const char* file, unsigned char which, SeedScriptItem command)
{
    TextSink sink;
    {
        AsciiSerializer writer(&sink, true);
        writer.Update("Command", &command);
    }
    std::vector<unsigned char> bytes{which};
    bytes.insert(bytes.end(), sink.text.begin(), sink.text.end());
    return NamedBlob(file, bytes);
}

} // namespace

std::vector<NamedBlob> MakeCameraCommandSeeds()
{
    ScriptParameter owner;
    owner.SetType(ScriptParameter::TYPE_THISGAMEELEMENT);
    ScriptParameter profile;
    profile.SetString("Close", ScriptParameter::TYPE_DYNAMICENUMERATION);
    std::vector<NamedBlob> seeds;
    seeds.push_back(CameraSeed("effect.txt", 0,
                               SeedScriptItem("CommandCameraEffect", true)
                                   .Value("AddOrRemove", CameraSeedChoice(0))
                                   .Value("CameraForEffect", owner)
                                   .Value("Effect", CameraSeedElement("Shake"))
                                   .Value("SpecialCamera", CameraSeedChoice(1))));
    seeds.push_back(CameraSeed("change.txt", 1,
                               SeedScriptItem("CommandChangeCamera", true)
                                   .Value("PushOrPop", CameraSeedChoice(2))
                                   .Value("Camera", CameraSeedElement("Scene"))
                                   .Value("InterpolateTime", CameraSeedNumber(2.0f))
                                   .Value("ThresholdAngle", CameraSeedNumber(30.0f))
                                   .Value("EaseIn", CameraSeedNumber(0.5f))
                                   .Value("EaseOut", CameraSeedNumber(0.5f))));
    seeds.push_back(CameraSeed("control.txt", 2,
                               SeedScriptItem("CommandControlCamera", true)
                                   .Value("camera", CameraSeedElement("Scene"))
                                   .Value("type", CameraSeedChoice(0))
                                   .Value("value", CameraSeedNumber(0.5f))
                                   .Value("fadetime", CameraSeedNumber(2.0f))));
    seeds.push_back(CameraSeed("manipulate.txt", 3,
                               SeedScriptItem("CommandManipulatePlayerCam", true)
                                   .Value("action", CameraSeedChoice(0))
                                   .Value("value", CameraSeedNumber(2.5f))
                                   .Value("fadeTime", CameraSeedNumber(1.0f))));
    seeds.push_back(CameraSeed("profile.txt", 4,
                               SeedScriptItem("CommandSetCameraProfile", true)
                                   .Value("action", CameraSeedChoice(0))
                                   .Value("profileName", profile)
                                   .Value("animationTime", CameraSeedNumber(0.0f))));
    seeds.push_back(CameraSeed("lookat.txt", 5,
                               SeedScriptItem("CommandControlLookat", true)
                                   .Value("Action", CameraSeedChoice(0))
                                   .Value("Dolly", CameraSeedElement("Dolly"))
                                   .Value("Value", CameraSeedElement("Scene"))));
    return seeds;
}

#pragma once
// What the sound commands share: the sound-event log of commands read while
// the engine setting asks for it, and the editor's lists of event names.

#include "Library/Util/String.h"

#include <initializer_list>
#include <vector>

class Serializer;

namespace SoundCommandSupport
{
// Whether a command just read reports its event: reading, the engine setting
// on and the command active.
bool ShouldLog(Serializer* serializer, bool active);
// ">>>>> Creating <command>: <event>  (<element whose script is read>)<ending>"
// to the sound log file, and the event to the engine's list of events to play.
void Log(const char* command, const char* eventName, const char* ending = "\n");
// Every event name of the loaded project that contains one of the parts.
void CollectEventNames(std::vector<String>& out, std::initializer_list<const char*> parts);
} // namespace SoundCommandSupport

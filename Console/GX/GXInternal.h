#pragma once
// Shared by the pipe's source files: the state, the logs and the decoder.

#include "Console/GX/GX.h"

#include <cstddef>
#include <cstdint>

namespace gx
{

GXState& State();
// Texture memory (GX_TMEM_SIZE bytes).
uint8_t* Tmem();

// Reports a fault in what the engine sent and counts it.
void Fault(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Advances the FIFO write position by a command of that many bytes (and
// runs a breakpoint the position passes).
void Issue(uint32_t bytes);

// Decodes one stream of commands (a display list, or one immediate
// primitive) into out. Returns false when decoding stopped at a fault.
bool Decode(const uint8_t* data, size_t size, bool immediate, std::vector<GXPrimitiveRecord>& out);

// Adds decoded primitives to the log.
void Log(std::vector<GXPrimitiveRecord>& primitives);

// Vertex bytes of one vertex in the format slot under the current
// description; 0 when the description is empty.
size_t VertexSize(uint8_t format);

} // namespace gx

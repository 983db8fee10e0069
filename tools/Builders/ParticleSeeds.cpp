/*
 * Sets up a particle system element in code and serializes it as text and as binary, once as a
 * preset and once as a user of a preset. Configure fills the element, then both serializers take
 * the same element under the same name, so a pair of seeds describes the same values. The result
 * is four blobs: preset.txt, preset.bns, user.txt and user.bns.
 */
#include "tools/Builders/ParticleSeeds.h"

#include "Library/GameElements/GeParticleSystem.h"
#include "Library/Main/AsciiSerializer.h"
#include "Library/Main/BinarySerializer.h"
#include "Library/ParticleSystem/Emitter/FloatEmitterFactory.h"
#include "Library/ParticleSystem/Emitter/VectorEmitterFactory.h"
#include "Library/ParticleSystem/FastParticleSystem.h"
#include "tools/Builders/SettingsSeeds.h"

#include <string>

namespace
{


// A fountain-like system: every emitter kind the settings name, wind drift.
void Configure(GeParticleSystem& element, bool preset)
{
    element.isPreset = preset;
    // An element that is itself a preset names none; the other one refers to its preset by name.
    element.usedPreset = preset ? "" : "Fountain Spray";
    FastParticleSystem* s = element.GetParticleSystem();
    s->numParticles = 32;
    s->emitterSpeed = 12.0f;
    s->SetFlag(FastParticleSystem::FLAG_WIND_SPEED | FastParticleSystem::FLAG_WIND_DIRECTION_ONLY, true);
    // Cast back to the concrete type to reach filled and height. The cast is unchecked and relies
    // on the factory call making a CircleEmitter.
    auto* circle = static_cast<CircleEmitter*>(VectorEmitterFactory::CreateCircleEmitter(Vector3::ZERO, 0.5f));
    circle->filled = true;
    circle->height = 0.2f;
    s->positionEmitter.Set(circle);
    s->velocityEmitter.Set(VectorEmitterFactory::CreateBoxEmitter(Vector3(0.0f, 3.0f, 0.0f), Vector3(0.4f, 0.4f, 0.4f)));
    s->angleEmitter.Set(FloatEmitterFactory::CreateLinearEmitter(0.0f, 3.0f));
    s->sizeEmitter.Set(FloatEmitterFactory::CreateLinearEmitter(0.1f, 0.02f));
    s->lifeTimeEmitter.Set(FloatEmitterFactory::CreateLinearEmitter(1.2f, 0.3f));
}

} // namespace

std::vector<NamedBlob> MakeParticleSystemSeeds()
{
    std::vector<NamedBlob> out;
    for (bool preset : {true, false})
    {
        // A fresh element per pass, so nothing set for the preset carries over to the user seed.
        GeParticleSystem element;
        Configure(element, preset);
        TextSink sink;
        {
            // The inner scope destroys the writer before sink.text is read, so anything it might
            // still write at its end would be included.
            AsciiSerializer writer(&sink, true);
            writer.Update("Fountain", &element);
        }
        const std::string name = preset ? "preset" : "user";
        out.emplace_back(name + ".txt", std::vector<unsigned char>(sink.text.begin(), sink.text.end()));
        BinarySerializer values(nullptr, true);
        values.Update("Fountain", &element);
        // Copies the bytes while values is still alive, since GetWrittenData gives just a pointer
        // and the length comes separately.
        out.emplace_back(name + ".bns",
                         std::vector<unsigned char>(values.GetWrittenData(),
                                                    values.GetWrittenData() + values.GetWrittenLength()));
    }
    return out;
}

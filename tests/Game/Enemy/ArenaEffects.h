#pragma once
// The shared effects for the arena: the cast "Effects" (made when missing)
// and the effects started on it. The arena has no effects file, so a system
// a test watches gets a pool and a look of the test's own: long-lived, still
// particles of one colour and size on a white texture.

#include "Game/VisualFx/MultiParticleSystemEffects.h"
#include "Library/GameElements/GeParticleSystem.h"
#include "Library/Graphics/Texture.h"
#include "Library/Graphics/wii/TextureHandle.h"
#include "Library/Main/CastManager.h"
#include "Library/ParticleSystem/Emitter/FloatEmitterFactory.h"
#include "Library/ParticleSystem/FastParticleSystem.h"

#include <gtest/gtest.h>

#include <vector>

namespace Arena
{

class Effects
{
public:
    Effects()
    {
        if (CastManager::Instance().GetCast(String("Effects")) == nullptr)
        {
            CastManager::Instance().CreateCast(String("Effects"), String("effects.txt"), Cast::GROUP_PERSISTENT);
            ownCast = true;
        }
        MultiParticleSystemEffects::Instance().Init();
        std::vector<uint8_t> white(8 * 8 * 4, 255);
        EXPECT_TRUE(GXHostEncodeTexture(white.data(), 8, 8, GX_TF_RGBA8, handle.buffer, handle.CalcTotalBytes()));
        texture.handle = &handle;
    }
    ~Effects()
    {
        for (GeParticleSystem* system : prepared)
            system->GetParticleSystem()->Destroy();
        for (FastParticleSystem* system : given)
            system->Destroy();
        texture.handle = nullptr; // the handle is ours
        MultiParticleSystemEffects::Instance().Exit();
        if (ownCast)
            CastManager::Instance().DestroyCast(String("Effects"));
    }
    Effects(const Effects&) = delete;
    Effects& operator=(const Effects&) = delete;

    // The effect's system with a pool of 256 particles emitted at 30 a second.
    GeParticleSystem* Prepare(MultiParticleSystemEffects::Effects effect, unsigned index, const Color& colour,
                              float size)
    {
        GeParticleSystem* element = MultiParticleSystemEffects::Instance().GetParticleSystem(effect, index);
        EXPECT_NE(element, nullptr) << "effect " << effect << " system " << index;
        if (element == nullptr)
            return nullptr;
        Look(*element->GetParticleSystem(), colour, size, 256);
        prepared.push_back(element);
        return element;
    }
    // A system of a test's own gets the same look, with a pool of n; it is
    // given back (its pool and texture) when the effects go.
    void Give(FastParticleSystem& s, const Color& colour, float size, unsigned n)
    {
        Look(s, colour, size, n);
        given.push_back(&s);
    }

private:
    void Look(FastParticleSystem& s, const Color& colour, float size, unsigned n)
    {
        s.numParticles = n;
        s.emitterSpeed = 30.0f;
        s.gravity = Vector3::ZERO;
        s.lifeTimeEmitter.Set(FloatEmitterFactory::CreateConstantEmitter(10.0f));
        s.sizeEmitter.Set(FloatEmitterFactory::CreateConstantEmitter(size));
        Color colors[4] = {colour, colour, colour, colour};
        s.Create(String(), colors, 0.1f, 0.1f);
        texture.AddReference(); // the system's
        s.texture = &texture;
    }

    bool ownCast = false;
    TextureHandle handle{8, 8, FORMAT_A8R8G8B8, 1, true};
    Texture texture{"arena effect", 8, 8};
    std::vector<GeParticleSystem*> prepared;
    std::vector<FastParticleSystem*> given;
};

} // namespace Arena

/*
 * Turns cached render states into calls on the graphics pipe, in two steps. ApplySingleState takes
 * one changed value and either sends it at once or marks the group it belongs to.
 * ApplyGroupedState later rereads the group's states from the cache and sends them together, or
 * hands stage work to the render device. Marking must therefore come before group application, and
 * the cache must already hold the new values by then. The depth compare position is remembered
 * between calls, so that it is sent on a change only.
 */
#include "Console/GX/GX.h"
#include "Library/Graphics/GraphicsManager.h"
#include "Library/Graphics/RenderDevice.h"
#include "Library/Graphics/wii/Convert.h"
#include "Library/Graphics/wii/RenderStatesSetter.h"
#include "Library/Math/Frustum.h"
#include "Library/Math/Plane.h"

// True is also what GXInit sets, so nothing is sent until the alpha test is first switched on.
bool RenderStatesSetter::zCompLoc = true;

namespace
{

// States that don't belong to a texture stage are read with stage 0.
RsValue SetterStateOf(RenderStates::State state, unsigned stage = 0)
{
    return RenderStatesCache::Get(state, static_cast<unsigned char>(stage));
}

void Mark(int group)
{
    RenderStatesCache::MarkGroupDirty(group);
}

RenderDevice* Device()
{
    return GraphicsManager::Instance().renderDevice;
}

// The distance of a clipping plane, normalised.
float PlaneDistance(const Plane& plane)
{
    // A plane with a normal of length 2 and distance 10 lies 5 units from the origin. A zero
    // normal can't be divided by, so its distance is returned as it is.
    const float length = plane.GetNormal().Length();
    return length > 0.0f ? plane.GetDistance() / length : plane.GetDistance();
}

} // namespace

void RenderStatesSetter::ApplySingleState(int state, RsValue value, unsigned char stage)
{
    using R = RenderStates;
    const int s = stage;
    switch (state)
    {
    case R::CULLING:
        // The mask keeps the value within the four cull modes, 0 to 3.
        GXSetCullMode(static_cast<GXCullMode>(value & 3));
        break;
    case R::DEPTHBIAS:
        // Float states are cached as their raw bits, so they are reinterpreted here and not
        // converted from an integer.
        GXSetZScaleOffset(1.0f, R::BitsToFloat(value));
        break;
    case R::DITHERING:
        GXSetDither(static_cast<uint8_t>(value));
        break;
    // A size of 1.5 is sent as 9. Anything below a sixth is cut off, and the byte limits the size
    // to 42.5 pixels.
    case R::POINT_SIZE:
        // Sixths of a pixel; texture coordinates span one unit across the point.
        GXSetPointSize(static_cast<uint8_t>(static_cast<int>(R::BitsToFloat(value) * 6.0f)), 5);
        break;
    case R::COLOR_WRITE:
        GXSetColorUpdate(static_cast<uint8_t>(value));
        break;
    case R::ALPHA_WRITE:
        GXSetAlphaUpdate(static_cast<uint8_t>(value));
        break;
    case R::TEXTURE:
        GraphicsManager::Instance().SetActiveTexture(stage, R::ValueToTexture(value));
        // Filter and wrap modes are kept in the texture object, so a newly set texture needs this
        // stage's sampler states applied to it.
        Mark(SamplerGroup(s));
        break;
    case R::COMBINER_CONSTANT:
        if (stage < 4) // only stages 0-3 have constant registers
            GXSetTevKColor(stage, Convert::ConvertColor(static_cast<uint32_t>(value)));
        break;
    case R::ZTEST:
    case R::ZWRITE:
    case R::ZCOMPARE:
        Mark(GROUP_DEPTH);
        break;
    case R::ALPHA_TEST:
    case R::ALPHA_COMPARE:
    case R::ALPHA_REFERENCE:
        Mark(GROUP_ALPHA_COMPARE);
        break;
    case R::ALPHA_BLENDING:
    case R::SOURCE_BLEND:
    case R::DESTINATION_BLEND:
        Mark(GROUP_BLEND);
        break;
    case R::FOG:
    case R::FOG_MODE:
    case R::FOG_COLOR:
    case R::FOG_START:
    case R::FOG_END:
        Mark(GROUP_FOG);
        break;
    case R::LIGHTING:
    case R::AMBIENT:
        Mark(GROUP_TEV_ORDER);
        break;
    case R::COMBINER_COLOROP:
    case R::COMBINER_COLORARG1:
    case R::COMBINER_COLORARG2:
        // Combiner changes touch two groups, the setup shared by the stages and the combiner of
        // this one stage.
        Mark(GROUP_TEV_ORDER);
        Mark(ColorCombinerGroup(s));
        break;
    case R::COMBINER_ALPHAOP:
    case R::COMBINER_ALPHAARG1:
    case R::COMBINER_ALPHAARG2:
        Mark(GROUP_TEV_ORDER);
        Mark(AlphaCombinerGroup(s));
        break;
    case R::COMBINER_TEXCOORDSOURCE:
    case R::COMBINER_TRANSFORM:
        Mark(GROUP_TEV_ORDER);
        Mark(TextureSourceGroup(s));
        break;
    case R::SAMPLER_MINFILTER:
    case R::SAMPLER_MAGFILTER:
    case R::SAMPLER_MIPFILTER:
    case R::SAMPLER_MAXANISOTROPY:
    case R::SAMPLER_ADDRESSU:
    case R::SAMPLER_ADDRESSV:
        Mark(SamplerGroup(s));
        break;
    default:
        break; // ids above 37: nothing
    }
}

void RenderStatesSetter::ApplyGroupedState(int group)
{
    using R = RenderStates;
    switch (group)
    {
    case GROUP_DEPTH:
        // One call carries test, compare and write together, so a change to one of them resends
        // all three.
        GXSetZMode(static_cast<uint8_t>(SetterStateOf(R::ZTEST)),
                   static_cast<GXCompare>(SetterStateOf(R::ZCOMPARE) & 7),
                   static_cast<uint8_t>(SetterStateOf(R::ZWRITE)));
        return;
    case GROUP_ALPHA_COMPARE:
    {
        // Just the value 1 turns the test on. When off, both compares are GX_ALWAYS and joined by
        // AND, so every pixel passes whatever the reference is.
        const bool on = SetterStateOf(R::ALPHA_TEST) == 1;
        GXSetAlphaCompare(on ? static_cast<GXCompare>(SetterStateOf(R::ALPHA_COMPARE) & 7) : GX_ALWAYS,
                          static_cast<uint8_t>(SetterStateOf(R::ALPHA_REFERENCE)), GX_AOP_AND, GX_ALWAYS, 0);
        // With the alpha test, depth is compared after texturing.
        const bool before = !on;
        // An early depth compare would write depth even for pixels the alpha test then discards.
        // The comparison with zCompLoc works only while other code leaves this pipe setting alone.
        if (before != zCompLoc)
        {
            GXSetZCompLoc(before);
            zCompLoc = before;
        }
        return;
    }
    case GROUP_BLEND:
        // The logic operation counts only when the masked mode is GX_BM_LOGIC; the other modes
        // ignore it.
        GXSetBlendMode(static_cast<GXBlendMode>(SetterStateOf(R::ALPHA_BLENDING) & 3),
                       static_cast<uint8_t>(SetterStateOf(R::SOURCE_BLEND)),
                       static_cast<uint8_t>(SetterStateOf(R::DESTINATION_BLEND)), GX_LO_CLEAR);
        return;
    case GROUP_FOG:
    {
        if (SetterStateOf(R::FOG) != 1)
        {
            // With fog off, the range and colour are just filler for the call.
            GXSetFog(GX_FOG_NONE, 0.0f, 100.0f, 0.0f, 1.0f, GXColor{0, 0, 0, 0});
            return;
        }
        const RenderDevice* device = Device();
        const Matrix4 projection = device ? device->projectionMatrix : Matrix4();
        Plane nearPlane, farPlane;
        // The fog call needs the near and far distances, which are recovered from the current
        // projection. A projection change alone doesn't mark this group here.
        Frustum::CalcNearClippingPlane(projection, nearPlane);
        Frustum::CalcFarClippingPlane(projection, farPlane);
        // The near distance is negated and the far one is not: plane distances of -1 and 100 give
        // a range of 1 to 100.
        GXSetFog(static_cast<GXFogType>(SetterStateOf(R::FOG_MODE)),
                 R::BitsToFloat(SetterStateOf(R::FOG_START)), R::BitsToFloat(SetterStateOf(R::FOG_END)),
                 -PlaneDistance(nearPlane), PlaneDistance(farPlane),
                 Convert::ConvertColor(static_cast<uint32_t>(SetterStateOf(R::FOG_COLOR))));
        return;
    }
    default:
        break;
    }
    RenderDevice* device = Device();
    // Groups 0 to 3 have returned by now, so only 4 to 36 go on, and they need a device.
    if (!device || group < GROUP_TEV_ORDER || group >= GROUP_COUNT)
        return;
    // This group lies just below the stage base, so it must be handled before the stage
    // arithmetic, which would go negative.
    if (group == GROUP_TEV_ORDER)
    {
        device->UpdateTevOrder();
        return;
    }
    // Each stage owns four consecutive groups. Group 14 is 9 past the base: 9 / 4 gives stage 2
    // and 9 % 4 gives 1, its alpha combiner. The last group, 36, is the sampler of stage 7.
    const unsigned stage = static_cast<unsigned>(group - GROUP_STAGE_BASE) / 4;
    switch ((group - GROUP_STAGE_BASE) % 4)
    {
    case 0:
        device->SetColorCombiner(stage);
        break;
    case 1:
        device->SetAlphaCombiner(stage);
        break;
    case 2:
        device->UpdateTextureSource(stage);
        break;
    default:
        device->UpdateSampler(stage);
        break;
    }
}

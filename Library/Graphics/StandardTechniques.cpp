/*
 * Turns the techniques' settings into render states: stage 0 mixes colour and texture, and later
 * stages add a second colour, a light map, a shadow or a fade. Begin writes a technique's starting
 * states; the two PreRender methods here then lower the alpha by blendWeight for a cross-fade.
 * LitVertexColorsTechnique's PreRender counts on the combiner its Begin set up, while
 * AlphaFadeTechnique reads the states cache to find a free stage. ShadowProjectTechnique also sets
 * a texture matrix outside the buffer, so its End has to put identity back.
 */
#include "Library/Graphics/StandardTechniques.h"

#include "Library/Graphics/GraphicsManager.h"
#include "Library/Main/FactoryRegister.h"

namespace
{

using R = RenderStates;

// Tolerance for full alpha or weight: from 1 minus this upwards a value counts as 1 and asks for
// no blending.
constexpr float ALPHA_EPSILON = 1.1920929e-7f; // 2^-23
// Coarser limit used by ApplyStates and BlendTechnique: a weight of 0.9995 counts as unfaded
// there, while the PreRender methods still blend it.
constexpr float FADED_BELOW = 0.999f;

FactoryRegister<Technique, ColorTechnique> registerColorTechnique("ColorTechnique");
FactoryRegister<Technique, LitVertexColorsTechnique> registerLitVertexColorsTechnique("LitVertexColorsTechnique");

void BlendingOn(RenderStatesBuffer* buffer)
{
    buffer->Set(R::ALPHA_BLENDING, 1);
    buffer->Set(R::SOURCE_BLEND, static_cast<int>(R::BLEND_SOURCEALPHA));
    buffer->Set(R::DESTINATION_BLEND, static_cast<int>(R::BLEND_INVSOURCEALPHA));
}

void Combiner(RenderStatesBuffer* buffer, R::State op, int operation, unsigned char stage)
{
    buffer->Set(op, operation, stage);
}

void LinearFilters(RenderStatesBuffer* buffer, unsigned char stage)
{
    buffer->Set(R::SAMPLER_MINFILTER, static_cast<int>(R::FILTER_LINEAR), stage);
    buffer->Set(R::SAMPLER_MAGFILTER, static_cast<int>(R::FILTER_LINEAR), stage);
    buffer->Set(R::SAMPLER_MIPFILTER, static_cast<int>(R::FILTER_LINEAR), stage);
}

// Marks the end of the stages in use. AlphaFadeTechnique takes the first disabled colour operation
// as its free stage, so a setup that ends early has to say so.
void DisableStage(RenderStatesBuffer* buffer, unsigned char stage)
{
    Combiner(buffer, R::COMBINER_COLOROP, R::COMBINEROP_DISABLE, stage);
    Combiner(buffer, R::COMBINER_ALPHAOP, R::COMBINEROP_DISABLE, stage);
}

} // namespace

float (*LitVertexColorsTechnique::sensingFadeAmount)() = nullptr;

// Writes only the stage it finds, the one after it and the blend states. The batch's own states
// must already be in the cache, or the search sees the wrong stages.
void AlphaFadeTechnique::PreRender(RenderStatesBuffer* buffer)
{
    if (blendWeight >= 1.0f - ALPHA_EPSILON)
        return;
    // Stage 0 always draws; the fade takes the first stage after the batch's.
    unsigned char stage = 1;
    // The bound keeps one more stage free behind the fade, to end the chain. With stages 0 and 1
    // in use and 2 disabled, the loop stops at 2 and stage 3 is disabled below.
    while (stage + 1 < R::STAGE_COUNT &&
           RenderStatesCache::Get(R::COMBINER_COLOROP, stage) != static_cast<RsValue>(R::COMBINEROP_DISABLE))
        ++stage;
    if (stage + 1 >= R::STAGE_COUNT)
        return; // every stage taken: drawn as it is
    Combiner(buffer, R::COMBINER_COLOROP, R::COMBINEROP_SELECTARG1, stage);
    buffer->Set(R::COMBINER_COLORARG1, static_cast<int>(R::COMBINERARG_CURRENT), stage);
    Combiner(buffer, R::COMBINER_ALPHAOP, R::COMBINEROP_MODULATE, stage);
    buffer->Set(R::COMBINER_ALPHAARG1, static_cast<int>(R::COMBINERARG_CURRENT), stage);
    buffer->Set(R::COMBINER_ALPHAARG2, static_cast<int>(R::COMBINERARG_CONSTANT), stage);
    // Only this constant's alpha is read, since the colour operation passes the current colour on.
    // Weight 0.25 turns a batch alpha of 0.8 into 0.2; a negative weight is held at 0.
    buffer->Set(R::COMBINER_CONSTANT, Color(1.0f, 1.0f, 1.0f, blendWeight > 0.0f ? blendWeight : 0.0f), stage);
    DisableStage(buffer, static_cast<unsigned char>(stage + 1));
    BlendingOn(buffer);
}

// Writes all six states whatever the flags say, so the compare, reference and blend factors change
// even with testing and blending off.
bool AlphaTechnique::Begin(RenderStatesBuffer* buffer)
{
    buffer->Set(R::ALPHA_TEST, alphaTest ? 1 : 0);
    buffer->Set(R::ALPHA_COMPARE, static_cast<int>(compare));
    buffer->Set(R::ALPHA_REFERENCE, reference);
    buffer->Set(R::ALPHA_BLENDING, alphaBlending ? 1 : 0);
    buffer->Set(R::SOURCE_BLEND, static_cast<int>(sourceBlend));
    buffer->Set(R::DESTINATION_BLEND, static_cast<int>(destinationBlend));
    return true;
}

bool ZTechnique::Begin(RenderStatesBuffer* buffer)
{
    buffer->Set(R::ZTEST, zBuffering ? 1 : 0);
    buffer->Set(R::ZWRITE, zWrite ? 1 : 0);
    return true;
}

// The last argument is the index Begin reads by, so the two must stay in step.
ColorTechnique::ColorTechnique(const Color& color, bool useTexture, bool setBlending)
{
    parameters.AddParameter("Color", color, 0);
    parameters.AddParameter("UseTexture", useTexture, 1);
    parameters.AddParameter("SetBlending", setBlending, 2);
    parameters.AddParameter("SetOverbright", false, 3);
}

bool ColorTechnique::Begin(RenderStatesBuffer* buffer)
{
    ApplyStates(buffer, parameters.GetColor(0), parameters.GetBool(1), parameters.GetBool(2), parameters.GetBool(3), 1.0f);
    return true;
}

// Works from its arguments alone and needs no instance. Begin passes a weight of 1, so it never
// reaches the faded branch.
void ColorTechnique::ApplyStates(RenderStatesBuffer* buffer, const Color& color, bool useTexture, bool setBlending,
                                 bool overbright, float weight)
{
    // Without a texture the constant is taken alone and overbright has no effect. With one, alpha
    // gets the same operation as colour: overbright turns 0.5 times a texture alpha of 0.25 into
    // 0.5.
    const int operation = !useTexture ? R::COMBINEROP_SELECTARG1 : overbright ? R::COMBINEROP_MODULATE_4X : R::COMBINEROP_MODULATE;
    Combiner(buffer, R::COMBINER_COLOROP, operation, 0);
    Combiner(buffer, R::COMBINER_ALPHAOP, operation, 0);
    buffer->Set(R::COMBINER_COLORARG1, static_cast<int>(R::COMBINERARG_CONSTANT), 0);
    buffer->Set(R::COMBINER_ALPHAARG1, static_cast<int>(R::COMBINERARG_CONSTANT), 0);
    if (useTexture)
    {
        buffer->Set(R::COMBINER_COLORARG2, static_cast<int>(R::COMBINERARG_TEXTURE), 0);
        buffer->Set(R::COMBINER_ALPHAARG2, static_cast<int>(R::COMBINERARG_TEXTURE), 0);
    }
    DisableStage(buffer, 1);
    // A fade forces blending on and ignores setBlending: alpha 0.8 at weight 0.5 is drawn at 0.4.
    if (weight < FADED_BELOW)
    {
        Color faded = color;
        faded.alpha *= weight;
        buffer->Set(R::COMBINER_CONSTANT, faded, 0);
        BlendingOn(buffer);
        return;
    }
    buffer->Set(R::COMBINER_CONSTANT, color, 0);
    // When setBlending is false the blend states are not written, so those already in force stay.
    if (setBlending)
    {
        if (color.alpha < 1.0f - ALPHA_EPSILON)
            BlendingOn(buffer);
        else
            buffer->Set(R::ALPHA_BLENDING, 0);
    }
}

// The enum values are the indices, so an enumerator inserted in the middle shifts those after it.
// The colour is also copied once into vertexColor, which Begin and PreRender do not read.
LitVertexColorsTechnique::LitVertexColorsTechnique(const Color& color, bool setBlending) : vertexColor(color)
{
    parameters.AddParameter("Color", color, COLOR);
    parameters.AddParameter("SetBlending", setBlending, SET_BLENDING);
    parameters.AddParameter("SetOverbright", false, SET_OVERBRIGHT);
    parameters.AddParameter("BlendAlways", false, BLEND_ALWAYS);
    parameters.AddParameter("AlphaTest", false, ALPHA_TEST);
    parameters.AddParameter("HasSecondColor", false, HAS_SECOND_COLOR);
    parameters.AddParameter("SecondColor", Color::WHITE, SECOND_COLOR);
    parameters.AddParameter("Clamp", false, CLAMP);
    parameters.AddParameter("VertexColors", false, VERTEX_COLORS);
    parameters.AddParameter("UseSensingAlpha", false, USE_SENSING_ALPHA);
}

// Settles the stages first, then the constant's alpha, then alpha test and blending. That order
// matters because the final alpha decides both the test reference and whether blending is needed.
bool LitVertexColorsTechnique::Begin(RenderStatesBuffer* buffer)
{
    buffer->Set(R::LIGHTING, 1);
    // Doubling makes a vertex colour of 0.5 show the texture unchanged; with overbright 0.25 is
    // enough.
    Combiner(buffer, R::COMBINER_COLOROP,
             parameters.GetBool(SET_OVERBRIGHT) ? R::COMBINEROP_MODULATE_4X : R::COMBINEROP_MODULATE_2X, 0);
    buffer->Set(R::COMBINER_COLORARG1, static_cast<int>(R::COMBINERARG_COLOR), 0);
    buffer->Set(R::COMBINER_COLORARG2, static_cast<int>(R::COMBINERARG_TEXTURE), 0);
    // Alpha is the constant times the texture and leaves the vertex alpha out, which lets
    // PreRender fade by rewriting the constant alone.
    Combiner(buffer, R::COMBINER_ALPHAOP, R::COMBINEROP_MODULATE, 0);
    buffer->Set(R::COMBINER_ALPHAARG1, static_cast<int>(R::COMBINERARG_CONSTANT), 0);
    buffer->Set(R::COMBINER_ALPHAARG2, static_cast<int>(R::COMBINERARG_TEXTURE), 0);

    // Both options need stage 1, so the second colour wins when both flags are set.
    if (parameters.GetBool(HAS_SECOND_COLOR))
    {
        Combiner(buffer, R::COMBINER_COLOROP, R::COMBINEROP_MODULATE, 1);
        buffer->Set(R::COMBINER_COLORARG1, static_cast<int>(R::COMBINERARG_CURRENT), 1);
        buffer->Set(R::COMBINER_COLORARG2, static_cast<int>(R::COMBINERARG_CONSTANT), 1);
        buffer->Set(R::COMBINER_CONSTANT, parameters.GetColor(SECOND_COLOR), 1);
        Combiner(buffer, R::COMBINER_COLOROP, R::COMBINEROP_DISABLE, 2);
    }
    else if (parameters.GetBool(VERTEX_COLORS))
    {
        Combiner(buffer, R::COMBINER_COLOROP, R::COMBINEROP_MODULATE, 1);
        buffer->Set(R::COMBINER_COLORARG1, static_cast<int>(R::COMBINERARG_CURRENT), 1);
        buffer->Set(R::COMBINER_COLORARG2, static_cast<int>(R::COMBINERARG_COLOR), 1);
        Combiner(buffer, R::COMBINER_COLOROP, R::COMBINEROP_DISABLE, 2);
    }
    else
        Combiner(buffer, R::COMBINER_COLOROP, R::COMBINEROP_DISABLE, 1);
    Combiner(buffer, R::COMBINER_ALPHAOP, R::COMBINEROP_DISABLE, 1);

    LinearFilters(buffer, 0);
    if (parameters.GetBool(CLAMP))
    {
        buffer->Set(R::SAMPLER_ADDRESSU, static_cast<int>(R::ADDRESS_CLAMP), 0);
        buffer->Set(R::SAMPLER_ADDRESSV, static_cast<int>(R::ADDRESS_CLAMP), 0);
    }

    Color color = parameters.GetColor(COLOR);
    // The sensing amount replaces the colour's own alpha; the two are not multiplied.
    if (parameters.GetBool(USE_SENSING_ALPHA))
        color.alpha = sensingFadeAmount ? sensingFadeAmount() : 0.0f;
    buffer->Set(R::COMBINER_CONSTANT, color, 0);

    if (parameters.GetBool(ALPHA_TEST))
    {
        buffer->Set(R::ALPHA_TEST, 1);
        // Lowers the reference to just under the highest alpha this draw can give, so a faint
        // object is not rejected whole. Alpha 0.3 gives 76.5, cut to 76, less 1 is 75; alpha 0.002
        // would give -1 and is held at 0. From about 0.55 up the reference in force stays.
        if (color.alpha < 0.55f - ALPHA_EPSILON)
        {
            const int reference = static_cast<int>(255.0f * color.alpha) - 1;
            buffer->Set(R::ALPHA_REFERENCE, reference > 0 ? reference : 0);
        }
    }
    else
        buffer->Set(R::ALPHA_TEST, 0);

    // BlendAlways blends even at full alpha, so the texture's alpha still counts. SetBlending
    // looks at the constant's alpha only, and with neither flag the blend states are left alone.
    if (parameters.GetBool(BLEND_ALWAYS))
        BlendingOn(buffer);
    else if (parameters.GetBool(SET_BLENDING))
    {
        if (color.alpha < 1.0f - ALPHA_EPSILON)
            BlendingOn(buffer);
        else
            buffer->Set(R::ALPHA_BLENDING, 0);
    }
    return true;
}

void LitVertexColorsTechnique::PreRender(RenderStatesBuffer* buffer)
{
    if (blendWeight >= 1.0f - ALPHA_EPSILON)
        return;
    Color color = parameters.GetColor(COLOR);
    color.alpha *= blendWeight;
    buffer->Set(R::COMBINER_CONSTANT, color, 0);
    BlendingOn(buffer);
}

// Picks stage 0 by useTexture and useColor, then stage 1 by useLightMap. With the first two both
// off, stage 0 keeps the states it had.
bool BlendTechnique::Begin(RenderStatesBuffer* buffer)
{
    const bool faded = blendWeight < FADED_BELOW;
    const Color fade(1.0f, 1.0f, 1.0f, blendWeight);
    // Fills only the second alpha argument; each branch names its own alpha source as the first.
    const auto alphaFaded = [&]
    {
        Combiner(buffer, R::COMBINER_ALPHAOP, R::COMBINEROP_MODULATE, 0);
        buffer->Set(R::COMBINER_ALPHAARG2, static_cast<int>(R::COMBINERARG_CONSTANT), 0);
        buffer->Set(R::COMBINER_CONSTANT, fade, 0);
        BlendingOn(buffer);
    };
    // Turns blending off as well. The branch with texture and colour does not use this and,
    // unfaded, leaves the blending state as it was.
    const auto alphaPlain = [&]
    {
        Combiner(buffer, R::COMBINER_ALPHAOP, R::COMBINEROP_SELECTARG1, 0);
        buffer->Set(R::ALPHA_BLENDING, 0);
    };
    if (useTexture && useColor)
    {
        Combiner(buffer, R::COMBINER_COLOROP, R::COMBINEROP_MODULATE, 0);
        buffer->Set(R::COMBINER_COLORARG1, static_cast<int>(R::COMBINERARG_COLOR), 0);
        buffer->Set(R::COMBINER_COLORARG2, static_cast<int>(R::COMBINERARG_TEXTURE), 0);
        Combiner(buffer, R::COMBINER_ALPHAOP, R::COMBINEROP_MODULATE, 0);
        buffer->Set(R::COMBINER_ALPHAARG1, static_cast<int>(R::COMBINERARG_COLOR), 0);
        // The weight takes the second argument from the texture, so the texture's alpha drops out
        // of a fade: vertex alpha 0.5 at weight 0.5 gives 0.25.
        if (faded)
            alphaFaded();
        else
            buffer->Set(R::COMBINER_ALPHAARG2, static_cast<int>(R::COMBINERARG_TEXTURE), 0);
        DisableStage(buffer, 1);
    }
    else if (useTexture)
    {
        Combiner(buffer, R::COMBINER_COLOROP, R::COMBINEROP_SELECTARG1, 0);
        buffer->Set(R::COMBINER_COLORARG1, static_cast<int>(R::COMBINERARG_TEXTURE), 0);
        buffer->Set(R::COMBINER_ALPHAARG1, static_cast<int>(R::COMBINERARG_TEXTURE), 0);
        if (faded)
            alphaFaded();
        else
            alphaPlain();
        LinearFilters(buffer, 0);
        DisableStage(buffer, 1);
    }
    else if (useColor)
    {
        Combiner(buffer, R::COMBINER_COLOROP, R::COMBINEROP_SELECTARG1, 0);
        buffer->Set(R::COMBINER_COLORARG1, static_cast<int>(R::COMBINERARG_COLOR), 0);
        buffer->Set(R::COMBINER_ALPHAARG1, static_cast<int>(R::COMBINERARG_COLOR), 0);
        buffer->Set(R::TEXTURE, static_cast<Texture*>(nullptr), 0);
        if (faded)
            alphaFaded();
        else
            alphaPlain();
    }
    // Has to follow the branches above, since two of them disable stage 1 and would switch the
    // light map off again. A light map value of 0.5 leaves the colour unchanged.
    if (useLightMap)
    {
        LinearFilters(buffer, 1);
        Combiner(buffer, R::COMBINER_COLOROP, R::COMBINEROP_MODULATE_2X, 1);
        buffer->Set(R::COMBINER_COLORARG1, static_cast<int>(R::COMBINERARG_CURRENT), 1);
        buffer->Set(R::COMBINER_COLORARG2, static_cast<int>(R::COMBINERARG_TEXTURE), 1);
        Combiner(buffer, R::COMBINER_COLOROP, R::COMBINEROP_DISABLE, 2);
    }
    else
        DisableStage(buffer, 1);
    buffer->Set(R::ALPHA_TEST, 0);
    return true;
}

void ShadowProjectTechnique::Init(int stage_, Texture* texture_, const Matrix4& viewProjection)
{
    SetTextureStage(stage_, texture_, true);
    SetViewProjection(viewProjection);
}

void ShadowProjectTechnique::SetTextureStage(int stage_, Texture* texture_, bool reset)
{
    // Read before stage is overwritten: going from stage 1 to 2 without a reset stores 1.
    oldStage = reset ? -1 : stage;
    stage = stage_;
    texture = texture_;
}

void ShadowProjectTechnique::SetViewProjection(const Matrix4& viewProjection)
{
    // Maps projected positions from -1..1 to texture coordinates 0..1 with y flipped: x -1 becomes
    // 0, y 1 becomes 0 and y -1 becomes 1. The zero scale drops depth. As the right-hand factor,
    // the bias acts after the projection.
    Matrix4 bias = Matrix4::CreateScale(0.5f, -0.5f, 0.0f);
    bias.SetTranslation(0.5f, 0.5f, 0.0f);
    projectorMatrix = viewProjection * bias;
}

// Stage 0 sets up a separate darkening pass, while a higher stage multiplies the shadow texture
// into the colour of the stages before it. A stage out of range returns false before a state is
// written.
bool ShadowProjectTechnique::Begin(RenderStatesBuffer* buffer)
{
    if (stage < 0 || stage >= RenderStates::STAGE_COUNT)
        return false;
    const unsigned char s = static_cast<unsigned char>(stage);
    if (stage > 0)
    {
        Combiner(buffer, R::COMBINER_COLOROP, R::COMBINEROP_MODULATE, s);
        buffer->Set(R::COMBINER_COLORARG1, static_cast<int>(R::COMBINERARG_TEXTURE), s);
        buffer->Set(R::COMBINER_COLORARG2, static_cast<int>(R::COMBINERARG_CURRENT), s);
    }
    else
    {
        buffer->Set(R::DEPTHBIAS, -0.000001f);
        buffer->Set(R::ALPHA_BLENDING, 1);
        // The result is the destination times one minus the shadow's alpha, so alpha 0.4 keeps 60
        // percent of what is there and the texture's colour adds nothing.
        buffer->Set(R::SOURCE_BLEND, static_cast<int>(R::BLEND_ZERO));
        buffer->Set(R::DESTINATION_BLEND, static_cast<int>(R::BLEND_INVSOURCEALPHA));
        Combiner(buffer, R::COMBINER_COLOROP, R::COMBINEROP_SELECTARG1, 0);
        buffer->Set(R::COMBINER_COLORARG1, static_cast<int>(R::COMBINERARG_TEXTURE), 0);
        Combiner(buffer, R::COMBINER_ALPHAOP, R::COMBINEROP_SELECTARG1, 0);
        buffer->Set(R::COMBINER_ALPHAARG1, static_cast<int>(R::COMBINERARG_TEXTURE), 0);
    }
    // Without clamping the shadow would repeat outside the projected square; clamped, points out
    // there take the edge texels.
    buffer->Set(R::SAMPLER_ADDRESSU, static_cast<int>(R::ADDRESS_CLAMP), s);
    buffer->Set(R::SAMPLER_ADDRESSV, static_cast<int>(R::ADDRESS_CLAMP), s);
    buffer->Set(R::COMBINER_TEXCOORDSOURCE, 8, s); // the vertex position
    buffer->Set(R::COMBINER_TRANSFORM, 2, s);      // projective
    buffer->Set(R::SAMPLER_MAGFILTER, static_cast<int>(R::FILTER_LINEAR), s);
    buffer->Set(R::SAMPLER_MINFILTER, static_cast<int>(R::FILTER_LINEAR), s);
    buffer->Set(R::ZWRITE, 0);
    buffer->Set(R::TEXTURE, texture, s);
    // Goes straight to the manager, so resetting the buffer does not undo it; End does.
    GraphicsManager::Instance().SetTextureMatrix(projectorMatrix, stage);
    return true;
}

// Clears the matrix of the current stage, so changing the stage between Begin and End would leave
// the projector matrix on the earlier one.
void ShadowProjectTechnique::End()
{
    if (stage >= 0 && stage < RenderStates::STAGE_COUNT)
        GraphicsManager::Instance().SetTextureMatrix(Matrix4::IDENTITY, stage);
}

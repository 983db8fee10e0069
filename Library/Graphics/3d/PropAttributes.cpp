/*
 * Draws a model with a technique taken from its attributes, and serializes those attributes with
 * their distance range. A caller first gets a technique from PrepareTechnique, which writes
 * parameters, colour and light into it, then hands it to RenderModel or brackets its own drawing
 * with BeginRender and EndRender. The technique's light is lent to slot 0 of the GraphicsManager
 * while drawing. State changes collect in a RenderStatesBuffer that EndRender resets.
 */
#include "Library/Graphics/3d/PropAttributes.h"

#include "Library/GameElements/GameElement.h"
#include "Library/Graphics/3d/Model.h"
#include "Library/Graphics/GraphicsManager.h"
#include "Library/Graphics/Lighting/Light.h"
#include "Library/Graphics/RenderQueue.h"
#include "Library/Graphics/Technique.h"
#include "Library/Main/FactoryRegister.h"
#include "Library/Main/Serializer.h"
#include "Library/Math/Matrix4.h"
#include "Library/Util/Color.h"

namespace
{
FactoryRegister<Object, PropAttributes> registerPropAttributes("PropAttributes");
} // namespace

void PropAttributes::SerializeWithDefault(Serializer* serializer, bool& useDefault, PropAttributes* attributes)
{
    // The old value is kept so that the change hint is given only when this very call altered the
    // flag.
    const bool wasDefault = useDefault;
    serializer->Update("DefaultPropAttributes", &useDefault);
    if (wasDefault != useDefault)
        serializer->Hint("DefaultPropAttributes", "changed");
    if (useDefault)
        serializer->Hint("DefaultPropAttributes", "hide");
    serializer->Hint("PropAttributes", "popup");
    serializer->Update("PropAttributes", attributes);
}

void PropAttributes::Serialize(Serializer* serializer, const char* name)
{
    serializer->Section("PropAttributes", name);
    serializer->Section("Visibility", "Unknown");
    serializer->Update("Min Dist", &lodMinDist);
    serializer->Update("Max Dist", &lodMaxDist);
    serializer->SectionEnd();
    BaseAttributes::Serialize(serializer, name);
    serializer->SectionEnd();
}

float PropAttributes::GetDistanceToPointSqr(const Vector3& point) const
{
    if (gameElement == nullptr)
        return 0.0f;
    // The sphere's centre is moved by the element's matrix before the difference is taken. The
    // result is squared: a placed centre at (3, 4, 0) seen from the origin gives 25.
    const Vector3 centre = gameElement->GetMatrix() * gameElement->GetBoundingSphere().position;
    return (centre - point).SquaredLength();
}

void PropAttributes::ConfigureLitProps(PropAttributes& attributes, bool alphaTest)
{
    attributes.SetTechnique(0.0f, -1.0f, "LitVertexColorsTechnique",
                            alphaTest ? "UseTexture=true;SetBlending=true;AlphaTest=true"
                                      : "UseTexture=true;SetBlending=true");
}

Technique* PropAttributes::PrepareTechnique(const Color* color, const Color* ambient)
{
    Technique* technique = GetTechnique();
    if (technique == nullptr)
        return nullptr;
    // The attributes' own parameters go in first, so a given colour replaces a "Color" among them.
    // Without a colour the light stays untouched and ambient is ignored.
    SetParametersToTechnique(technique);
    if (color == nullptr)
        return technique;
    const int colour = technique->parameters.FindParameterByName("Color");
    if (colour >= 0)
        technique->parameters.SetValue(colour, *color);
    Light* light = technique->GetLight();
    if (light == nullptr)
        return technique;
    if (RenderQueue::configureLight != nullptr)
        RenderQueue::configureLight(*light, *color, ambient);
    else
    {
        // Without the game's irradiance set-up: a plain light of the colour.
        light->Enable(true);
        light->SetType(Light::LIGHTTYPE_DIRECTIONAL);
        light->SetDiffuse(*color);
        light->SetAmbient(ambient != nullptr ? *ambient : *color);
    }
    return technique;
}

bool PropAttributes::BeginRender(Technique* technique, RenderStatesBuffer& buffer)
{
    if (technique == nullptr)
        return false;
    if (Light* light = technique->GetLight())
        GraphicsManager::Instance().SetActiveLight(0, light);
    return technique->Begin(&buffer);
}

void PropAttributes::EndRender(Technique* technique, RenderStatesBuffer& buffer)
{
    if (technique == nullptr)
        return;
    technique->End();
    buffer.Reset();
    // Only a technique with a light filled slot 0 in BeginRender, so only then is it emptied. A
    // light that was active there before is not brought back.
    if (technique->GetLight() != nullptr)
        GraphicsManager::Instance().SetActiveLight(0, nullptr);
}

void PropAttributes::RenderModel(Model* model, Technique* technique, bool twoPasses)
{
    if (technique == nullptr || model == nullptr)
        return;
    RenderStatesBuffer buffer;
    // A technique that cannot begin draws nothing.
    if (BeginRender(technique, buffer))
    {
        if (twoPasses)
        {
            GraphicsManager& graphics = GraphicsManager::Instance();
            // The mask belongs to the shared GraphicsManager, so the caller's value is put back
            // after both passes. Opaque parts go first so that the blended ones mix with what is
            // already drawn.
            const RenderMask saved = graphics.renderMask;
            graphics.renderMask = RENDERMASK_OPAQUE_ONLY;
            model->Render(technique);
            graphics.renderMask = RENDERMASK_ALPHA_ONLY;
            model->Render(technique);
            graphics.renderMask = saved;
        }
        else
            model->Render(technique);
    }
    EndRender(technique, buffer);
}

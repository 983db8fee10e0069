/*
 * Builds a jagged, forking bolt between two points by splitting segments again and again, and
 * draws it as ribbons turned to the camera. Generate works in a flat frame with the first end at
 * the origin and the second at x = L, and stores each vertex relative to the bolt: how far along,
 * how far out and at what angle round the axis. UpdateRealPositions turns that into world
 * positions, so the ends can move without a new shape. Render only queues the bolt; FlushQueue
 * draws the queue, and for that the world positions must be up to date.
 */
#include "Game/VisualFx/Lightning.h"

#include "Game/VisualFx/TexturedVertices.h"
#include "Library/Debug/Debug.h"
#include "Library/Graphics/GraphicsManager.h"
#include "Library/Graphics/RenderStates.h"
#include "Library/Graphics/Texture.h"
#include "Library/Graphics/TextureManager.h"
#include "Library/Main/FactoryRegister.h"
#include "Library/Main/SerializeFinite.h"
#include "Library/Main/Serializer.h"
#include "Library/Math/Math.h"
#include "Library/Math/Matrix3.h"
#include "Library/Math/Matrix4.h"
#include "Library/Math/Quaternion.h"
#include "Library/Math/Random.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

// Plain pointers to the bolts waiting for the next FlushQueue; the queue doesn't own them.
std::vector<Lightning*> Lightning::queue;
// Counts the main segments of the last flush; end pieces and billboards are left out.
unsigned Lightning::segmentsDrawn = 0;

namespace
{
FactoryRegister<GameElement, Lightning> registerLightning("Lightning");

constexpr unsigned LIGHTNING_STATUS = GameElement::STATUS_TRANSPARENT | GameElement::STATUS_FLAG_40 |
                                      GameElement::STATUS_FLAG_100 | GameElement::STATUS_ACTIVE;
// Ends that moved less than this (squared) keep the world positions.
constexpr float MOVE_TRIGGER_SQR = 0.02f;

// Stretches 0 to 1 onto -1 to 1: 0.25 becomes -0.5.
float SignedRandom()
{
    return 2.0f * Random::Unit() - 1.0f;
}

// A vector too short to divide by gives zero, and callers rely on that when two points meet.
Vector3 UnitOrZero(const Vector3& v)
{
    const float length = v.Length();
    return length > FLT_MIN ? v * (1.0f / length) : Vector3::ZERO;
}

Texture* LoadLightningTexture(const String& name)
{
    if (name.IsEmpty())
        return nullptr;
    return TextureManager::Instance().Load(name.c_str(), 1, false, true, true, REQUEST_PRIORITY_HIGH, HEAPHINT_MEM2,
                                           -1, 7);
}

} // namespace

Lightning::Lightning()
{
    SetStatus(LIGHTNING_STATUS, true);
}

Lightning::~Lightning()
{
    // A bolt deleted between Render and FlushQueue would otherwise leave a dangling pointer in the
    // queue.
    queue.erase(std::remove(queue.begin(), queue.end(), this), queue.end());
    ReleaseTextures();
}

void Lightning::ReleaseTextures()
{
    // Goes through the addresses of the members, so the members themselves end up null and a
    // second call does nothing.
    for (Texture** texture : {&gradientTex, &gradientEndTex})
    {
        if (*texture != nullptr)
            (*texture)->RemoveReference();
        *texture = nullptr;
    }
}

// ---- Positions ----------------------------------------------------------------------------

void Lightning::SetPosition(const Vector3& position)
{
    GameElement::SetPosition(position);
    // Makes the next UpdateRealPositions recompute the vertices however small the move.
    isDirty = true;
}

// The two end points alone give the bolt its direction, so there is no rotation to report.
Quaternion Lightning::GetRotation() const
{
    return Quaternion::IDENTITY;
}

void Lightning::SetSubPosition(const Vector3& position, unsigned index)
{
    // Index 0 is the element's own position; any other index means the second end.
    if (index == 0)
        SetPosition(position);
    else
        secondPosition = position;
    isDirty = true;
}

Vector3 Lightning::GetSubPosition(unsigned index) const
{
    return index == 0 ? GetPosition() : secondPosition;
}

// ---- Generation ---------------------------------------------------------------------------

bool Lightning::HasRoomFor(size_t count)
{
    // Segments refer to vertices by 16-bit indices, so the vertex count has to stay bounded.
    if (vertices.size() + count <= MAX_VERTICES)
        return true;
    // The flag limits the warning to one for each generation and also stops the loops in Generate,
    // which clears it at the start.
    if (!generationFull)
        Warning("Lightning \"%s\": the bolt would pass %u vertices; its generation stops there\n",
                GetName() != nullptr ? GetName() : "", static_cast<unsigned>(MAX_VERTICES));
    generationFull = true;
    return false;
}

void Lightning::SetParameters(const Parameters& source)
{
    // Serialize passes the bolt's own parameters, which need no copy.
    if (&source != &parameters)
        parameters = source;
    ReleaseTextures();
    Generate();
    gradientTex = LoadLightningTexture(parameters.texName);
    gradientEndTex = LoadLightningTexture(parameters.endTexName);
}

void Lightning::Generate()
{
    // A negative count leaves the present bolt as it is.
    if (parameters.numIterations < 0)
        return;
    vertices.clear();
    segments.clear();
    endSegments.clear();
    generationFull = false;
    startPosition = GetPosition();
    globalDiff = secondPosition - startPosition;
    globalDiffLength = globalDiff.Length();
    // Ends that meet give no direction; the tiny difference is kept rather than divided by zero.
    globalDiffNorm = globalDiffLength > FLT_MIN ? globalDiff * (1.0f / globalDiffLength) : globalDiff;
    globalDenom = globalDiffLength * globalDiffLength;
    const float L = globalDiffLength;
    const auto add = [this](float length, float angle, float x)
    {
        Vertex v;
        v.length = length;
        v.angle = angle;
        v.realPosition = Vector3(x, 0.0f, 0.0f);
        vertices.push_back(v);
    };
    // Vertices 0 and 1 are the two ends. Vertices 2 and 3 lie outside the bolt, at relative
    // lengths -1 and 2, and only give the end pieces their direction.
    add(0.0f, 0.0f, 0.0f);
    // The angles run from 0 to a full turn, so vertices made in between are spread round the axis.
    add(1.0f, 2.0f * Math::PI, L);
    add(-1.0f, 0.0f, -1.0f);
    add(2.0f, 2.0f * Math::PI, 2.0f * L);
    segments.push_back({0, 1, 0});
    endSegments.push_back({0, 2, 0});
    endSegments.push_back({1, 3, 0});
    maxForkIndex = 0;
    for (int i = 0; i < parameters.numIterations && !generationFull; ++i)
    {
        // The count is taken before the pass, so segments added during it wait for the next one.
        // Each split or fork adds one segment: 1, 2, 4, 8 after three passes, unless some are
        // degenerate or the vertices run out.
        const size_t n = segments.size();
        const size_t before = vertices.size();
        for (size_t s = 0; s < n && !generationFull; ++s)
            MutateSegment(static_cast<unsigned>(s), static_cast<unsigned>(i));
        // Nothing split: every segment is degenerate, and stays so.
        if (vertices.size() == before)
            break;
    }
    // The vertices still hold flat coordinates, so world positions have to be worked out before
    // drawing.
    isDirty = true;
    nextAutoGenTime = 0.0f;
}

void Lightning::MutateSegment(unsigned segmentIndex, unsigned iteration)
{
    if (segmentIndex >= segments.size())
        return;
    // Copies, because the push_backs below can move the contents of both vectors.
    const Segment segment = segments[segmentIndex];
    if (segment.index0 >= vertices.size() || segment.index1 >= vertices.size())
        return;
    const Vertex a = vertices[segment.index0];
    const Vertex b = vertices[segment.index1];
    const float L = globalDiffLength;
    const float dx = b.realPosition.x - a.realPosition.x;
    const float dy = b.realPosition.y - a.realPosition.y;
    const float l = std::sqrt(dx * dx + dy * dy);
    // Ends that meet have no direction to split along: such a segment stays
    // as it is, and the bolt is whole again when they part.
    if (L <= FLT_MIN || l <= FLT_MIN)
        return;
    // The unit vector at right angles to the segment: for dx = 3 and dy = 4 it is (0.8, -0.6).
    const float px = dy / l;
    const float py = -dx / l;

    // The new vertex takes an angle somewhere between those of the two ends.
    const float t = Random::Unit();
    const float angle = a.angle * t + b.angle * (1.0f - t);
    const float q = SignedRandom();

    bool forkFromA = false;
    bool fork = false;
    // A vertex can be the origin of one fork only; when both ends are used up, the segment is just
    // split.
    if (!(a.isForkOrigin && b.isForkOrigin))
    {
        // Forks are likeliest near the middle of the bolt: the weight is 1 at length 0.5 and 0.75
        // at either end.
        const float wA = a.isForkOrigin ? 0.0f : 1.0f - (a.length - 0.5f) * (a.length - 0.5f);
        const float wB = b.isForkOrigin ? 0.0f : 1.0f - (b.length - 0.5f) * (b.length - 0.5f);
        // The chance grows with each pass. With a fork probability of 0.5 and 4 iterations it is 0
        // in the first pass and 0.25 in the third, so the coarse main line is laid down before it
        // branches.
        const float k = parameters.numIterations > 0 ? parameters.forkProbability * static_cast<float>(iteration) /
                                                           static_cast<float>(parameters.numIterations)
                                                     : 0.0f;
        if (wA > wB)
        {
            forkFromA = true;
            fork = Random::Unit() < wA * k;
        }
        else
            fork = Random::Unit() < wB * k;
    }

    const float spread = parameters.maxDisplacement - parameters.minDisplacement;
    if (fork)
    {
        // A fork needs four vertices: a copy of the origin, the tip, and two outer points for the
        // end pieces.
        if (!HasRoomFor(4))
            return;
        const unsigned originIndex = forkFromA ? segment.index0 : segment.index1;
        // Marked before the copy is taken, so the branch's own root can't fork again either.
        vertices[originIndex].isForkOrigin = true;
        Vertex origin = vertices[originIndex];
        const float h = l * 2.0f * (parameters.minDisplacement + q * spread);
        const float e = SignedRandom();
        // Keeps the tip at least a quarter of the segment's length away along it: 0.5 gives 0.5,
        // and -0.5 gives -0.5.
        float g = e > 0.0f ? 0.5f * e + 0.25f : 0.5f * e - 0.25f;
        // Makes a positive g point from the origin into the segment, whichever end the origin is.
        const float sign = forkFromA ? 1.0f : -1.0f;
        Vector3 tip(origin.realPosition.x + sign * dx * g + px * h, origin.realPosition.y + sign * dy * g + py * h,
                    0.0f);
        // A tip that would pass either end of the bolt is turned back along the segment, once and
        // without a second test.
        if (tip.x / L < 0.0f || tip.x / L > 1.0f)
        {
            g = -g;
            tip.x = origin.realPosition.x + sign * dx * g + px * h;
        }
        // Stores the position relative to the bolt's length; L can't be zero here because of the
        // early return above.
        const auto place = [L](Vertex& v, const Vector3& at, float vertexAngle)
        {
            v.realPosition = at;
            v.length = at.x / L;
            v.radius = at.y / L;
            v.angle = vertexAngle;
            v.isForkOrigin = false;
        };
        // Read before anything is added: m is the origin's copy, m + 1 the tip, m + 2 the point
        // beyond it and m + 3 the point behind the root. The pushes at the end must keep this
        // order.
        const size_t m = vertices.size();
        // One deeper than the parent, which makes the branch thinner in TransformSegments.
        const uint16_t f = static_cast<uint16_t>(segment.forkIndex + 1);
        const auto index = [m](size_t offset) { return static_cast<uint16_t>(m + offset); };
        segments.push_back({index(0), index(1), f});
        maxForkIndex = std::max<unsigned>(maxForkIndex, f);
        endSegments.push_back({index(1), index(2), f});
        endSegments.push_back({index(0), index(3), f});
        const Vector3 away = tip - origin.realPosition;
        // The branch starts from its own copy, so its ribbon width at the root isn't averaged with
        // that of the main line.
        Vertex copy = origin;
        Vertex p, beyond, behind;
        place(p, tip, angle);
        place(beyond, tip + away, angle);
        place(behind, origin.realPosition - away, origin.angle);
        vertices.push_back(copy);
        vertices.push_back(p);
        vertices.push_back(beyond);
        vertices.push_back(behind);
        return;
    }

    if (!HasRoomFor(1))
        return;
    // The sideways shift is a share of the segment's own length, so later passes add ever finer
    // detail.
    const float h = l * (parameters.minDisplacement + q * spread);
    // The cut lies round the middle: with a displacementRange of 0.4 it falls between 0.3 and 0.7,
    // and with 0 exactly at 0.5.
    const float s = 0.5f * (1.0f - parameters.displacementRange) + parameters.displacementRange * Random::Unit();
    Vertex middle;
    middle.realPosition = Vector3(a.realPosition.x + dx * s + px * h, a.realPosition.y + dy * s + py * h, 0.0f);
    middle.length = middle.realPosition.x / L;
    middle.radius = middle.realPosition.y / L;
    middle.angle = angle;
    const uint16_t m = static_cast<uint16_t>(vertices.size());
    // The new segment takes the second half and the old one is shortened to the first, so the line
    // stays joined. Both keep the same fork depth.
    segments.push_back({m, segment.index1, segment.forkIndex});
    segments[segmentIndex].index1 = m;
    vertices.push_back(middle);
}

void Lightning::UpdateRealPositions()
{
    const Vector3 start = GetPosition();
    const Vector3 end = secondPosition;
    // The triggers hold the ends the vertices were last computed for.
    const Vector3 movedStart = start - realPositionTrigger[0];
    const Vector3 movedEnd = end - realPositionTrigger[1];
    if (!isDirty && movedStart.SquaredLength() < MOVE_TRIGGER_SQR && movedEnd.SquaredLength() < MOVE_TRIGGER_SQR)
        return;
    const Vector3 d = end - start;
    const float l = d.Length();
    const Vector3 axis = UnitOrZero(d);
    // The cross product with an axis almost parallel to the bolt would be close to zero, so a
    // nearly vertical bolt uses X instead of Y.
    const Vector3 side = std::fabs(axis.y) < 0.95f ? UnitOrZero(axis.CrossProduct(Vector3::Y_AXIS))
                                                   : UnitOrZero(axis.CrossProduct(Vector3::X_AXIS));
    for (Vertex& v : vertices)
    {
        Vector3 offset = Vector3::ZERO;
        // With the ends together there is no axis to turn about, and the vertices gather at the
        // start.
        if (l > FLT_MIN)
        {
            Matrix3 rotation;
            rotation.FromAxisAngle(axis, v.angle);
            // The radius scales with the bolt: a relative radius of 0.1, a length of 10 and a
            // maxRadius of 0.5 give an offset of 0.5.
            offset = (rotation * side) * (v.radius * l * parameters.maxRadius);
        }
        // A length of 0.5 is halfway; the outer points at -1 and 2 land beyond the ends.
        v.realPosition = start + d * v.length + offset;
    }
    realPositionTrigger[0] = start;
    realPositionTrigger[1] = end;
    isDirty = false;
    // The centre is given as an offset from the first end.
    SetBoundingSphere(Sphere(d * 0.5f, l * 0.5f));
}

// ---- Frame --------------------------------------------------------------------------------

void Lightning::Update(float seconds)
{
    if (!IsActive())
        return;
    if (parameters.autoGenerate)
    {
        nextAutoGenTime += seconds;
        // Generate sets the clock back to 0, so the overshoot is dropped and one update makes at
        // most one new shape.
        if (nextAutoGenTime > parameters.autoGenInterval)
            Generate();
    }
    // Comes after Generate, which leaves flat coordinates in the vertices.
    UpdateRealPositions();
}

void Lightning::Render()
{
    if (IsActive())
        queue.push_back(this);
}

void Lightning::FlushQueue()
{
    segmentsDrawn = 0;
    for (Lightning* bolt : queue)
        bolt->DoRender();
    // The bolts have to queue themselves again for the next flush.
    queue.clear();
}

void Lightning::OnLevelExit()
{
    queue.clear();
    // Asks for the memory back too, which clear alone would keep.
    queue.shrink_to_fit();
}

void Lightning::DoRender()
{
    using R = RenderStates;
    GraphicsManager& graphics = GraphicsManager::Instance();
    RenderStatesBuffer buffer;
    // Nearer geometry hides the bolt, but the bolt itself leaves no depth and so hides nothing
    // drawn later.
    buffer.Set(R::ZWRITE, 0);
    buffer.Set(R::ZTEST, 1);
    // A ribbon may show either side, and its two triangles wind in opposite directions.
    buffer.Set(R::CULLING, 0);
    SetConstantTimesTextureStates(buffer, parameters.renderAdditive, parameters.color);
    buffer.Set(R::SAMPLER_ADDRESSU, static_cast<int>(R::ADDRESS_CLAMP), 0);
    buffer.Set(R::SAMPLER_ADDRESSV, static_cast<int>(R::ADDRESS_CLAMP), 0);
    graphics.PushMatrix(MATRIXSTACK_WORLD);
    // The vertices are already in world space.
    graphics.SetMatrix(Matrix4::IDENTITY, MATRIXSTACK_WORLD);
    graphics.ApplyMatrices();
    // Ends that meet give the ribbons no direction, so a single quad is drawn instead.
    if ((secondPosition - GetPosition()).SquaredLength() < FLT_EPSILON)
        RenderBillboard();
    else
    {
        // Fills the buffer that both RenderSegments calls read.
        TransformVertices();
        RenderSegments(segments, gradientTex);
        RenderSegments(endSegments, gradientEndTex);
        segmentsDrawn += static_cast<unsigned>(segments.size());
    }
    graphics.PopMatrix(MATRIXSTACK_WORLD);
    // The restored matrix has to be applied again, or later drawing would keep the identity.
    graphics.ApplyMatrices();
    buffer.Reset();
}

void Lightning::TransformVertices()
{
    // Resets numDelta as well, so that each vertex starts this frame without a width.
    transformedBuffer.assign(vertices.size(), Transformed());
    const Matrix4& view = GraphicsManager::Instance().GetMatrix(MATRIXSTACK_VIEW);
    Matrix4 inverse;
    if (!view.TryInverse(inverse))
        inverse = Matrix4::IDENTITY;
    TransformSegments(segments, view.GetRotation(), inverse.GetRotation(), false);
    TransformSegments(endSegments, view.GetRotation(), inverse.GetRotation(), true);
}

Vector3 Lightning::ViewDirection(const Vector3& p0, const Vector3& p1) const
{
    const Matrix4& view = GraphicsManager::Instance().GetMatrix(MATRIXSTACK_VIEW);
    // Taking the difference after the transform cancels the view's translation and leaves only its
    // rotation.
    return UnitOrZero(view * p1 - view * p0);
}

void Lightning::TransformSegments(const std::vector<Segment>& list, const Matrix3&, const Matrix3& inverseView,
                                  bool ends)
{
    for (const Segment& segment : list)
    {
        if (segment.index0 >= vertices.size() || segment.index1 >= vertices.size())
            continue;
        // The width factor falls from 1 on the main line to 0.5 on the deepest forks: depth 1 of 4
        // gives 0.5 * 3 / 4 + 0.5 = 0.875. A bolt without forks avoids the division by zero.
        const float c = maxForkIndex == 0 ? 1.0f
                                          : 0.5f * static_cast<float>(maxForkIndex - segment.forkIndex) /
                                                    static_cast<float>(maxForkIndex) +
                                                0.5f;
        const Vector3 p0 = vertices[segment.index0].realPosition;
        Vector3 p1 = vertices[segment.index1].realPosition;
        // The outer vertex gives only the direction; an end piece is half a unit long, times the
        // width factor.
        if (ends)
            p1 = p0 + UnitOrZero(p1 - p0) * (c * 0.5f);
        const Vector3 e = ViewDirection(p0, p1);
        Vector3 w;
        // A segment seen nearly end on is almost parallel to the view's Z axis, and crossing with
        // Z would give next to nothing. Crossing with Y still gives a length of at least 0.9.
        if (std::fabs(e.z) > 0.9f)
        {
            w = e.CrossProduct(Vector3::Y_AXIS);
            if (e.y > 0.0f)
                w = -w;
        }
        else
        {
            // Lies in the screen plane and at right angles to the segment, which turns the ribbon
            // to the camera.
            w = e.CrossProduct(Vector3::Z_AXIS);
            if (e.z <= 0.0f)
                w = -w;
            w = UnitOrZero(w);
        }
        // The ribbon reaches this far to both sides of the line, so it is about twice renderSize
        // wide.
        w = w * (parameters.renderSize * c);
        const Vector3 worldW = inverseView * w;
        const Vector3 positions[2] = {p0, p1};
        const uint16_t indices[2] = {segment.index0, segment.index1};
        for (int k = 0; k < 2; ++k)
        {
            Transformed& t = transformedBuffer[indices[k]];
            Vector3 viewW = w;
            Vector3 world = worldW;
            // Neighbouring segments share a vertex: the first one sets its width, and later ones
            // are averaged in so that the ribbons join without a gap.
            if (t.numDelta == 0)
            {
                t.delta = world;
                t.viewDelta = viewW;
                t.numDelta = 1;
            }
            else
            {
                // Widths pointing opposite ways would cancel out in the average and pinch the
                // ribbon, so the new one is flipped first.
                if (t.viewDelta.DotProduct(viewW) < 0.0f)
                {
                    viewW = -viewW;
                    world = -world;
                }
                t.delta = (t.delta + world) * 0.5f;
                t.viewDelta = t.viewDelta + viewW;
                t.numDelta = 2;
            }
            t.deltaLength = t.delta.Length();
            // For an end piece this puts the outer vertex at the shortened position.
            t.pos = positions[k];
        }
    }
}

void Lightning::RenderSegments(const std::vector<Segment>& list, Texture* texture)
{
    if (list.empty())
        return;
    GraphicsManager& graphics = GraphicsManager::Instance();
    graphics.SetActiveTexture(0, texture);
    graphics.FlushRenderStates();
    // One primitive holds at most 65535 vertices: whole segments of six.
    constexpr size_t PER_DRAW = 65535 / 6;
    std::vector<TexturedVertex> triangles;
    triangles.reserve(std::min(list.size(), PER_DRAW) * 6);
    // With 10922 segments to a draw, a full batch has 65532 vertices.
    for (size_t first = 0; first < list.size(); first += PER_DRAW)
    {
        triangles.clear();
        const size_t last = std::min(list.size(), first + PER_DRAW);
        for (size_t i = first; i < last; ++i)
        {
            const Segment& segment = list[i];
            if (segment.index0 >= transformedBuffer.size() || segment.index1 >= transformedBuffer.size())
                continue;
            const Transformed& t0 = transformedBuffer[segment.index0];
            const Transformed& t1 = transformedBuffer[segment.index1];
            // U runs from 0 to 1 along each segment and V across it, so the texture repeats from
            // one segment to the next.
            TexturedVertex a{t0.pos + t0.delta, 0.0f, 0.0f};
            TexturedVertex b{t0.pos - t0.delta, 0.0f, 1.0f};
            TexturedVertex c{t1.pos + t1.delta, 1.0f, 0.0f};
            TexturedVertex e{t1.pos - t1.delta, 1.0f, 1.0f};
            // Opposite offsets at the two ends would twist the ribbon.
            if (t0.viewDelta.DotProduct(t1.viewDelta) < 0.0f)
                std::swap(c, e);
            // Two triangles that share the edge from b to c.
            triangles.insert(triangles.end(), {a, b, c, b, c, e});
        }
        SubmitTexturedVertices(PRIMITIVETYPE_TRIANGLELIST, triangles);
    }
}

void Lightning::RenderBillboard()
{
    using R = RenderStates;
    RenderStatesBuffer buffer;
    // U runs from 1 to 3 below, so mirroring shows the texture twice, reflected about the middle.
    buffer.Set(R::SAMPLER_ADDRESSU, static_cast<int>(R::ADDRESS_MIRROR), 0);
    buffer.Set(R::SAMPLER_ADDRESSV, static_cast<int>(R::ADDRESS_CLAMP), 0);
    GraphicsManager& graphics = GraphicsManager::Instance();
    graphics.SetActiveTexture(0, gradientEndTex);
    graphics.FlushRenderStates();
    Matrix4 inverse;
    if (!graphics.GetMatrix(MATRIXSTACK_VIEW).TryInverse(inverse))
        inverse = Matrix4::IDENTITY;
    // The camera's right and up axes in world space, which keep the quad facing the viewer.
    const Vector3 r = inverse.GetRight() * parameters.billboardSize;
    const Vector3 u = inverse.GetUp() * parameters.billboardSize;
    const Vector3 p = secondPosition;
    // The corners lie right, up, left and down of the point, so the quad stands on one corner.
    SubmitTexturedVertices(PRIMITIVETYPE_TRIANGLELIST, {{p + r, 1.0f, 0.0f},
                                                        {p + u, 3.0f, 0.0f},
                                                        {p - r, 3.0f, 1.0f},
                                                        {p + r, 1.0f, 0.0f},
                                                        {p - r, 3.0f, 1.0f},
                                                        {p - u, 1.0f, 1.0f}});
    buffer.Reset();
}

// ---- Settings and save data ---------------------------------------------------------------

void Lightning::Serialize(Serializer* serializer, const char* name)
{
    serializer->Section("Lightning", name);
    SerializeFlag(STATUS_ENABLED, serializer, "Enabled");
    SerializeFlag(STATUS_VISIBLE, serializer, "Visible");
    SerializeFlag(STATUS_ACTIVE, serializer, "Active");
    Parameters& p = parameters;
    serializer->Update("Num Iterations", &p.numIterations);
    serializer->Update("AutoGenerate", &p.autoGenerate);
    SerializeFinite(serializer, "AutoGenerate Interval", p.autoGenInterval);
    SerializeFinite(serializer, "Fork Probability", p.forkProbability);
    SerializeFinite(serializer, "Max Radius (0-1)", p.maxRadius);
    SerializeFinite(serializer, "Min Displacement (0-1)", p.minDisplacement);
    SerializeFinite(serializer, "Max Displacement (0-1)", p.maxDisplacement);
    SerializeFinite(serializer, "CutRange", p.displacementRange);
    SerializeFinite(serializer, "Render Size", p.renderSize);
    serializer->Update("Additive Blending", &p.renderAdditive);
    serializer->Update("Color", &p.color);
    SerializeFinite(serializer, "Billboard Size", p.billboardSize);
    serializer->Hint("Texture", "filename");
    serializer->Update("Texture", p.texName);
    serializer->Hint("Ending Texture", "filename");
    serializer->Update("Ending Texture", p.endTexName);
    // A copy is serialized, so that a value read in goes through SetPosition and marks the bolt
    // dirty.
    Vector3 position = GetPosition();
    serializer->Hint("Pos1", "hide");
    serializer->Update("Pos1", &position);
    serializer->Hint("Pos2", "hide");
    serializer->Update("Pos2", &secondPosition);
    serializer->SectionEnd();
    if (!serializer->IsReading())
        return;
    const auto finite = [](const Vector3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); };
    // Taken from the position the element has now, before Pos1 is applied below.
    if (!finite(secondPosition))
        secondPosition = GetPosition();
    if (finite(position))
        SetPosition(position);
    if (serializer->IsSerializingToDisk())
        Reset();
    // Comes last because Generate measures the distance between the two ends. It also reloads the
    // textures by the names just read.
    SetParameters(p);
}

void Lightning::SerializeSaveData(Serializer* serializer, const char* name)
{
    serializer->Section("Lightning", name);
    // Only the status flags are saved; they pass through an int and are written back only when
    // reading.
    int flags = static_cast<int>(statusFlags);
    serializer->Update("statusFlags", &flags);
    serializer->SectionEnd();
    if (serializer->IsReading())
        statusFlags = static_cast<unsigned>(flags);
}

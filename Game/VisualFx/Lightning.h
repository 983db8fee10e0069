#pragma once
// An electric bolt between the element's position (the start) and a second
// position (the end): a straight segment split again and again at random
// with side displacements and forks that grow likelier with each step and
// near the middle, drawn as camera-facing ribbons with a gradient texture
// and short end caps with a second one; a camera-facing diamond when the two
// points meet. It can regenerate itself at an interval, which makes it
// flicker. Queued in the 3D pass, drawn after the image-space effects.

#include "Library/GameElements/GameElement.h"
#include "Library/Math/Vector3.h"
#include "Library/Util/Color.h"
#include "Library/Util/String.h"

#include <cstdint>
#include <vector>

class Matrix3;
class Texture;

class Lightning : public GameElement
{
public:
    // Vertex indices are 16 bits.
    static constexpr size_t MAX_VERTICES = 65535;

    struct Vertex
    {
        // Along the bolt as a fraction of its length: 0 at the start, 1 at the end.
        float length = 0.0f;
        // Rotation of the side offset around the bolt's axis.
        float angle = 0.0f;
        // Side offset as a fraction of the bolt's length.
        float radius = 0.0f;
        // While generating: x along the bolt, y sideways, in units of the
        // bolt's length; after UpdateRealPositions the world position.
        Vector3 realPosition = Vector3::ZERO;
        bool isForkOrigin = false;
    };

    struct Segment
    {
        uint16_t index0 = 0;
        uint16_t index1 = 0;
        // 0 for the main bolt, n + 1 for a fork from a segment of depth n.
        uint16_t forkIndex = 0;
    };

    struct Transformed
    {
        Vector3 pos = Vector3::ZERO;
        Vector3 delta = Vector3::ZERO;
        Vector3 viewDelta = Vector3::ZERO;
        float deltaLength = 0.0f;
        int numDelta = 0;
    };

    struct Parameters
    {
        int numIterations = 5;
        bool autoGenerate = true;
        float autoGenInterval = 0.1f;
        float forkProbability = 1.0f;
        float maxRadius = 1.0f;
        float minDisplacement = 0.06f;
        float maxDisplacement = 0.061f;
        float displacementRange = 0.3f;
        String texName;
        String endTexName;
        float renderSize = 0.1f;
        bool renderAdditive = true;
        Color color = Color(130.0f / 255.0f, 176.0f / 255.0f, 1.0f, 1.0f);
        float billboardSize = 0.1f;
    };

    Lightning();
    ~Lightning() override;

    const char* GetClassName() const override { return "Lightning"; }
    void Serialize(Serializer* serializer, const char* name) override;
    void SerializeSaveData(Serializer* serializer, const char* name) override;
    bool IsUsingSaveData() const override { return true; }
    void Update(float seconds) override;
    void Render() override;

    void SetPosition(const Vector3& position) override;
    // The rotation is always the identity.
    void SetRotation(const Quaternion&) override {}
    Quaternion GetRotation() const override;
    unsigned GetNumPositionableSubObjects() const override { return 2; }
    void SetSubPosition(const Vector3& position, unsigned index) override;
    Vector3 GetSubPosition(unsigned index) const override;

    // Draws every queued bolt in queue order and empties the queue.
    static void FlushQueue();
    static void OnLevelExit();
    // Bolt segments (not caps) drawn by the last FlushQueue.
    static unsigned GetSegmentsDrawn() { return segmentsDrawn; }

    // Another bolt's look: its parameters, the bolt generated anew, its textures.
    void SetParameters(const Parameters& source);
    void Generate();
    void MutateSegment(unsigned segment, unsigned iteration);
    void UpdateRealPositions();
    void DoRender();
    void TransformVertices();
    void TransformSegments(const std::vector<Segment>& list, const Matrix3& view, const Matrix3& inverseView,
                           bool ends);
    void RenderSegments(const std::vector<Segment>& list, Texture* texture);
    void RenderBillboard();

    Vector3 secondPosition = Vector3::ZERO;
    Vector3 startPosition = Vector3::ZERO;
    Vector3 globalDiff = Vector3::ZERO;
    Vector3 globalDiffNorm = Vector3::ZERO;
    float globalDiffLength = 0.0f;
    float globalDenom = 0.0f;
    std::vector<Vertex> vertices;
    std::vector<Segment> segments;
    std::vector<Segment> endSegments;
    std::vector<Transformed> transformedBuffer;
    Vector3 realPositionTrigger[2] = {Vector3::ZERO, Vector3::ZERO};
    bool isDirty = true;
    Parameters parameters;
    float nextAutoGenTime = 0.0f;
    unsigned maxForkIndex = 0;
    Texture* gradientTex = nullptr;
    Texture* gradientEndTex = nullptr;

    static std::vector<Lightning*> queue;

private:
    void ReleaseTextures();
    // The vertex list may grow by count more; else the generation stops, reported once.
    bool HasRoomFor(size_t count);
    Vector3 ViewDirection(const Vector3& p0, const Vector3& p1) const;

    bool generationFull = false;
    static unsigned segmentsDrawn;
};

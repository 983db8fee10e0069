#pragma once
// A drawable model. Only posing is here so far: Update poses the model for
// the given time step (the meshes come with the rendering subsystem).

class Model
{
public:
    virtual ~Model() = default;
    virtual void Update(float deltaTime);
};

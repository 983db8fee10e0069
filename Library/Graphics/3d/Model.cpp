#include "Library/Graphics/3d/Model.h"

void Model::Update(float) {}

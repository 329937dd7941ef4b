// Stub: the compositor is being written.
#include "scene.h"

#include "device.h"

#include <algorithm>

void TSXScene::Clear(uint32_t color)
{
    uint32_t* p = device_.BackBuffer();
    std::fill(p, p + size_t(device_.Width()) * device_.Height(), color);
}
void TSXScene::AddQuad(float x, float y, const SpriteVertex (&v)[4], const TDGTexture* tex, TSXBlend, TSXFilter, bool, float)
{
    quads_.push_back(Quad{x, y, {v[0], v[1], v[2], v[3]}, tex});
}
void TSXScene::Render() { quads_.clear(); }

#include "Scripts/Eraser/EraserShader.h"

#include "engine/gfx/Material.h"

namespace studio {

namespace {

// Fragment stage only: the engine's prelude declares vUv, vColor, _MainTex, _MainTex_TexelSize
// and fragColor. Texels and the tint are premultiplied, so scaling the colour scales alpha with it.
constexpr const char* kEraserFragment = R"(
uniform float _BrushSize;
uniform vec4 _BrushPos;

void main()
{
    vec4 colour = texture(_MainTex, vUv) * vColor;
    vec2 texels = _MainTex_TexelSize.zw;
    float radius = _BrushSize * min(texels.x, texels.y);
    float distanceInTexels = length((vUv - _BrushPos.xy) * texels);
    // 0 inside the disc, 1 outside, a one-texel ramp across its edge.
    float keep = _BrushSize > 0.0 ? clamp(distanceInTexels - radius + 0.5, 0.0, 1.0) : 1.0;
    fragColor = colour * keep;
}
)";

} // namespace

std::shared_ptr<Shader> MakeEraserShader() { return std::make_shared<Shader>("Eraser", kEraserFragment); }

} // namespace studio

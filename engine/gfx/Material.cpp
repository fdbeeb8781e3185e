/*
 * Holds a shader's sources, releases its GPU program on destruction, and supplies the GLSL put
 * around a material's own code.
 */
#include "engine/gfx/Material.h"

#include "engine/gfx/GraphicsDevice.h"

namespace studio {

Shader::Shader(std::string shaderName, std::string fragmentSource, std::string vertexSource)
    : name(std::move(shaderName)), fragment(std::move(fragmentSource)), vertex(std::move(vertexSource))
{
}

Shader::~Shader()
{
    // A shader that was never compiled has no program, and without a device there is nobody to
    // release it.
    if (gpuProgram)
        if (GraphicsDevice* d = GraphicsDevice::Current())
            d->Release(*this);
}

const char* Shader::FragmentPrelude()
{
    return "#version 300 es\n"
           "precision highp float;\n"
           "in vec2 vUv;\n"
           "in vec4 vColor;\n"
           "uniform sampler2D _MainTex;\n"
           "uniform vec4 _MainTex_TexelSize;\n"
           "out vec4 fragColor;\n";
}

const char* Shader::DefaultVertexSource()
{
    // Positions in target pixels become clip space: on a target 200 wide, x = 0 gives -1, 100
    // gives 0 and 200 gives 1.
    return "#version 300 es\n"
           "precision highp float;\n"
           "in vec2 aPosition;\n"
           "in vec2 aUv;\n"
           "in vec4 aColor;\n"
           "uniform vec2 _TargetSize;\n"
           "out vec2 vUv;\n"
           "out vec4 vColor;\n"
           "void main()\n"
           "{\n"
           "    vUv = aUv;\n"
           "    vColor = aColor;\n"
           "    gl_Position = vec4(aPosition / _TargetSize * 2.0 - 1.0, 0.0, 1.0);\n"
           "}\n";
}

} // namespace studio

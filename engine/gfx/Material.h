// A shader program in GLSL ES 3.00 and the named float, vector and texture properties it reads.
//
// Fragment sources without a `#version` line get the engine's prelude put in front:
//   #version 300 es / precision highp float; / in vec2 vUv; / in vec4 vColor;
//   uniform sampler2D _MainTex; / uniform vec4 _MainTex_TexelSize; / out vec4 fragColor;
// so a material's fragment stage can be just `void main() { fragColor = texture(_MainTex, vUv) * vColor; }`.
// Colours are premultiplied: _MainTex holds premultiplied texels, vColor is the premultiplied tint,
// and fragColor is written premultiplied. _MainTex_TexelSize is (1/width, 1/height, width, height).
// A full source (with `#version 300 es`) is used as written and declares what it uses.
// Compile errors are logged with the shader's name; a shader that failed draws as the plain one.
#pragma once

#include "engine/gfx/Texture.h"
#include "engine/math/Math.h"

#include <map>
#include <memory>
#include <string>

namespace studio {

class Shader {
public:
    // The vertex stage may be empty: the engine's quad vertex shader is used, which provides
    // `in vec2 vUv; in vec4 vColor;` to the fragment stage and `uniform sampler2D _MainTex;`.
    Shader(std::string name, std::string fragmentSource, std::string vertexSource = {});
    ~Shader();
    const std::string& Name() const { return name; }
    const std::string& FragmentSource() const { return fragment; }
    const std::string& VertexSource() const { return vertex; }
    // GPU program, 0 until the device compiles it (or if compiling failed).
    uint32_t GpuProgram() const { return gpuProgram; }
    // Compiling or linking failed on the current device (the log says why).
    bool CompileFailed() const { return compileFailed; }

    // The prelude above, for a fragment source without a `#version` line.
    static const char* FragmentPrelude();
    // The engine's quad vertex stage: attributes aPosition (target pixels), aUv, aColor.
    static const char* DefaultVertexSource();

private:
    friend class GraphicsDevice;
    std::string name;
    std::string fragment;
    std::string vertex;
    uint32_t gpuProgram = 0;
    uint32_t gpuEpoch = 0;
    bool compileFailed = false;
};

class Material {
public:
    explicit Material(std::shared_ptr<Shader> shader) : shader(std::move(shader)) {}
    Material(const Material&) = default;
    Material& operator=(const Material&) = default;

    const std::shared_ptr<Shader>& GetShader() const { return shader; }
    void SetFloat(const std::string& property, float value) { floats[property] = value; }
    float GetFloat(const std::string& property) const
    {
        auto it = floats.find(property);
        return it == floats.end() ? 0.0f : it->second;
    }
    void SetVector(const std::string& property, Vector4 value) { vectors[property] = value; }
    Vector4 GetVector(const std::string& property) const
    {
        auto it = vectors.find(property);
        return it == vectors.end() ? Vector4(0) : it->second;
    }
    void SetTexture(const std::string& property, std::shared_ptr<Texture> texture) { textures[property] = std::move(texture); }
    std::shared_ptr<Texture> GetTexture(const std::string& property) const
    {
        auto it = textures.find(property);
        return it == textures.end() ? nullptr : it->second;
    }
    const std::map<std::string, float>& Floats() const { return floats; }
    const std::map<std::string, Vector4>& Vectors() const { return vectors; }
    const std::map<std::string, std::shared_ptr<Texture>>& Textures() const { return textures; }

private:
    std::shared_ptr<Shader> shader;
    std::map<std::string, float> floats;
    std::map<std::string, Vector4> vectors;
    std::map<std::string, std::shared_ptr<Texture>> textures;
};

} // namespace studio

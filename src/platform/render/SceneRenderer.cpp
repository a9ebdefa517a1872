/*
 * Draws the scene once per camera: it prepares the camera's pixel rectangle as its clear mode
 * asks, then draws ground, instanced trees and meshes through one lit program. Scene data becomes
 * GPU buffers on first use. Primitive meshes are cached by name until the renderer goes, while
 * terrain buffers are rebuilt when the source, its versions, or the renderer's ground colours or
 * tree sizes change. The buffers are plain handles freed by explicit Release calls, which need the
 * OpenGL context current.
 */
#include "platform/render/SceneRenderer.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/anim/AnimationController.h"
#include "platform/anim/ProceduralPose.h"
#include "platform/core/Log.h"
#include "platform/core/Text.h"
#include "platform/render/Camera.h"
#include "platform/render/Light.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/PrimitiveMesh.h"
#include "platform/render/RenderSettings.h"
#include "platform/render/RenderSystem.h"
#include "platform/render/TerrainRenderer.h"
#include "platform/render/TerrainSource.h"
#include "platform/scene/SceneObject.h"

namespace platform {
namespace {

// Locations 3 and 4 carry one offset and scale per tree; for a single mesh Draw feeds the
// constants 0 and 1, so both kinds share this shader. The width scale serves x and z. Dividing the
// normal by the scale keeps it perpendicular to the stretched surface: under scale (2, 1) a normal
// (1, 1) becomes (0.5, 1). The fragment stage restores its length.
constexpr const char* kLitVertex = R"(#version 330 core
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec4 aColor;
layout(location = 3) in vec3 aOffset;
layout(location = 4) in vec2 aScale;
uniform mat4 uModel;
uniform mat3 uNormalMatrix;
uniform mat4 uViewProjection;
out vec3 vNormal;
out vec4 vColor;
out vec3 vWorld;
void main() {
  vec3 scale = vec3(aScale.x, aScale.y, aScale.x);
  vec4 world = uModel * vec4(aPosition * scale + aOffset, 1.0);
  vWorld = world.xyz;
  vNormal = uNormalMatrix * (aNormal / scale);
  vColor = aColor;
  gl_Position = uViewProjection * world;
}
)";

// uLightDirection is the way the light travels, hence the minus in the dot product. Fog grows with
// the square of density times distance: density 0.01 at 100 units gives 1 - exp(-1), about 0.63 of
// the fog colour, and density 0 gives none. Fog leaves alpha alone.
constexpr const char* kLitFragment = R"(#version 330 core
in vec3 vNormal;
in vec4 vColor;
in vec3 vWorld;
uniform vec4 uColor;
uniform vec3 uLightDirection;
uniform vec3 uLightColor;
uniform vec3 uAmbient;
uniform vec3 uCamera;
uniform vec3 uFogColor;
uniform float uFogDensity;
out vec4 fragColor;
void main() {
  vec3 n = normalize(vNormal);
  float diffuse = max(dot(n, -uLightDirection), 0.0);
  vec4 base = uColor * vColor;
  vec3 lit = base.rgb * (uAmbient + uLightColor * diffuse);
  float fog = 1.0 - exp(-pow(uFogDensity * length(vWorld - uCamera), 2.0));
  fragColor = vec4(mix(lit, uFogColor, clamp(fog, 0.0, 1.0)), base.a);
}
)";

// One oversized triangle covers the whole clip square without a vertex buffer. The corners come
// from gl_VertexID, so the draw call must ask for exactly 3 vertices.
constexpr const char* kSkyVertex = R"(#version 330 core
out vec2 vNdc;
void main() {
  vec2 corners[3] = vec2[3](vec2(-1.0, -1.0), vec2(3.0, -1.0), vec2(-1.0, 3.0));
  vNdc = corners[gl_VertexID];
  gl_Position = vec4(vNdc, 0.0, 1.0);
}
)";

// Unprojects the pixel on the far plane and takes the ray from the camera to it. Only the ray's
// height matters: y at or below 0 is pure horizon, 0.075 an even mix, and 0.15 or more pure tint.
constexpr const char* kSkyFragment = R"(#version 330 core
in vec2 vNdc;
uniform mat4 uInverseViewProjection;
uniform vec3 uCamera;
uniform vec3 uTint;
uniform vec3 uHorizon;
out vec4 fragColor;
void main() {
  vec4 far = uInverseViewProjection * vec4(vNdc, 1.0, 1.0);
  vec3 direction = normalize(far.xyz / far.w - uCamera);
  fragColor = vec4(mix(uHorizon, uTint, smoothstep(0.0, 0.15, direction.y)), 1.0);
}
)";

// A failed compile is logged and the handle returned all the same; Link then fails on it and logs
// its own message.
GLuint Compile(GLenum kind, const char* source) {
  const GLuint shader = glCreateShader(kind);
  glShaderSource(shader, 1, &source, nullptr);
  glCompileShader(shader);
  GLint ok = 0;
  glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
  if (!ok) {
    char log[1024];
    glGetShaderInfoLog(shader, sizeof log, nullptr, log);
    Log::Error(Cat("Shader does not compile: ", log));
  }
  return shader;
}

GLuint Link(const char* vertex, const char* fragment) {
  const GLuint program = glCreateProgram();
  const GLuint vs = Compile(GL_VERTEX_SHADER, vertex), fs = Compile(GL_FRAGMENT_SHADER, fragment);
  glAttachShader(program, vs);
  glAttachShader(program, fs);
  glLinkProgram(program);
  glDeleteShader(vs);
  glDeleteShader(fs);
  GLint ok = 0;
  glGetProgramiv(program, GL_LINK_STATUS, &ok);
  if (!ok) {
    char log[1024];
    glGetProgramInfoLog(program, sizeof log, nullptr, log);
    Log::Error(Cat("Shader program does not link: ", log));
  }
  return program;
}

// A vertex array with the buffers it reads. It is a plain set of handles without a destructor:
// copying one does not copy the buffers, and whoever drops it must call Release first.
struct GpuMesh {
  GLuint vao = 0, vertices = 0, colors = 0, indices = 0;
  GLsizei count = 0;
  bool hasColors = false;

  void Upload(const MeshData& mesh) {
    // Makes a repeated upload replace the old buffers. The vertex array is new as well, so
    // instance attributes set by UseInstances are lost and must be bound again.
    Release();
    std::vector<float> interleaved;
    interleaved.reserve(mesh.positions.size() * 6);
    for (size_t i = 0; i < mesh.positions.size(); ++i) {
      const Vector3& p = mesh.positions[i];
      const Vector3& n = mesh.normals[i];
      interleaved.insert(interleaved.end(), {p.x, p.y, p.z, n.x, n.y, n.z});
    }
    glGenVertexArrays(1, &vao);
    glBindVertexArray(vao);
    glGenBuffers(1, &vertices);
    glBindBuffer(GL_ARRAY_BUFFER, vertices);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(interleaved.size() * sizeof(float)),
                 interleaved.data(), GL_STATIC_DRAW);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 6 * sizeof(float), nullptr);
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, 6 * sizeof(float),
                          reinterpret_cast<void*>(3 * sizeof(float)));
    hasColors = !mesh.colors.empty();
    if (hasColors) {
      glGenBuffers(1, &colors);
      glBindBuffer(GL_ARRAY_BUFFER, colors);
      glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(mesh.colors.size() * sizeof(Color)),
                   mesh.colors.data(), GL_STATIC_DRAW);
      glEnableVertexAttribArray(2);
      glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, sizeof(Color), nullptr);
    }
    glGenBuffers(1, &indices);
    // The index buffer binding is recorded in the bound vertex array, so this has to happen before
    // the array is unbound.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, indices);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(mesh.indices.size() * sizeof(uint32_t)),
                 mesh.indices.data(), GL_STATIC_DRAW);
    count = static_cast<GLsizei>(mesh.indices.size());
    glBindVertexArray(0);
  }

  // Per-instance offsets (location 3) and scales (location 4) from one buffer of 5 floats each.
  void UseInstances(GLuint buffer) const {
    glBindVertexArray(vao);
    glBindBuffer(GL_ARRAY_BUFFER, buffer);
    glEnableVertexAttribArray(3);
    glVertexAttribPointer(3, 3, GL_FLOAT, GL_FALSE, 5 * sizeof(float), nullptr);
    glVertexAttribDivisor(3, 1);
    glEnableVertexAttribArray(4);
    glVertexAttribPointer(4, 2, GL_FLOAT, GL_FALSE, 5 * sizeof(float),
                          reinterpret_cast<void*>(3 * sizeof(float)));
    glVertexAttribDivisor(4, 1);
    glBindVertexArray(0);
  }

  void Release() {
    if (vao) glDeleteVertexArrays(1, &vao);
    for (GLuint* buffer : {&vertices, &colors, &indices})
      if (*buffer) glDeleteBuffers(1, buffer);
    vao = vertices = colors = indices = 0;
    count = 0;
  }
};

// GPU copy of one terrain plus the values it was built from, which SyncTerrain compares with the
// current ones. The null source makes a fresh entry count as changed. The trunk and crown arrays
// both read the one instance buffer, which this struct owns.
struct TerrainGpu {
  GpuMesh ground, trunk, crown;
  GLuint instances = 0;
  GLsizei treeCount = 0;
  const TerrainSource* source = nullptr;
  uint64_t heightsVersion = 0, treesVersion = 0;
  float treeHeight = 0, treeRadius = 0;
  Color grass, rock;

  void Release() {
    ground.Release();
    trunk.Release();
    crown.Release();
    if (instances) glDeleteBuffers(1, &instances);
    instances = 0;
  }
};

// Scales and lifts a generated mesh; normals follow the inverse scale.
void Place(MeshData& mesh, const Vector3& scale, const Vector3& offset) {
  for (auto& p : mesh.positions) p = Vector3::Scale(p, scale) + offset;
  for (auto& n : mesh.normals) n = Vector3(n.x / scale.x, n.y / scale.y, n.z / scale.z).Normalized();
}

// The inverse transpose of the upper 3x3, column-major, for normals under non-uniform scale.
void NormalMatrix(const Matrix4x4& m, float out[9]) {
  const float a = m(0, 0), b = m(0, 1), c = m(0, 2), d = m(1, 0), e = m(1, 1), f = m(1, 2), g = m(2, 0),
              h = m(2, 1), i = m(2, 2);
  const float A = e * i - f * h, B = -(d * i - f * g), C = d * h - e * g;
  float det = a * A + b * B + c * C;
  if (std::fabs(det) < 1e-12f) det = 1e-12f;
  const float inv = 1 / det;
  // inverse(M)^T = cofactor(M) / det; stored column-major.
  const float cof[3][3] = {{A, B, C},
                           {-(b * i - c * h), a * i - c * g, -(a * h - b * g)},
                           {b * f - c * e, -(a * f - c * d), a * e - b * d}};
  // For a scale of (2, 1, 1) the determinant is 2 and the diagonal cofactors are 1, 2, 2, so the
  // result is 0.5, 1, 1 and normals shrink along the stretched axis.
  for (int col = 0; col < 3; ++col)
    for (int row = 0; row < 3; ++row) out[col * 3 + row] = cof[row][col] * inv;
}

}  // namespace

struct SceneRenderer::Gpu {
  GLuint lit = 0, sky = 0, skyVao = 0;
  GLint uModel = -1, uNormal = -1, uViewProjection = -1, uColor = -1, uLightDirection = -1, uLightColor = -1,
        uAmbient = -1, uCamera = -1, uFogColor = -1, uFogDensity = -1;
  GLint uSkyInverse = -1, uSkyCamera = -1, uSkyTint = -1, uSkyHorizon = -1;
  // Entries are not removed before the destructor, and an unordered_map keeps element addresses
  // when it grows, so the pointers from Mesh stay valid.
  std::unordered_map<std::string, GpuMesh> meshes;
  std::set<std::string> missing;
  std::unordered_map<const TerrainRenderer*, TerrainGpu> terrains;
  long long triangles = 0;

  ~Gpu() {
    for (auto& [name, mesh] : meshes) mesh.Release();
    for (auto& [owner, terrain] : terrains) terrain.Release();
    if (lit) glDeleteProgram(lit);
    if (sky) glDeleteProgram(sky);
    if (skyVao) glDeleteVertexArrays(1, &skyVao);
  }

  // Builds a mesh on first request. An unknown name is tried again on each call, but the missing
  // set lets it be logged just once; the caller gets null and skips the object.
  const GpuMesh* Mesh(const std::string& name) {
    if (auto it = meshes.find(name); it != meshes.end()) return &it->second;
    MeshData data;
    if (!PrimitiveMesh::Build(name, data)) {
      if (missing.insert(name).second)
        Log::Error(Cat("Mesh '", name, "' is not a primitive the renderer knows"));
      return nullptr;
    }
    GpuMesh& mesh = meshes[name];
    mesh.Upload(data);
    return &mesh;
  }

  // Brings one terrain's buffers up to date in three steps: ground, tree shapes, tree instances.
  // The order matters, since new tree shapes have new vertex arrays that the last step must
  // connect to the instance buffer.
  void SyncTerrain(const TerrainRenderer& renderer, TerrainGpu& gpu) {
    const TerrainSource& source = renderer.Source();
    // The source's address is compared too, because two sources may report the same version
    // number. The colours count as well, since the ground mesh is built from them.
    const bool heightsChanged = gpu.source != &source || gpu.heightsVersion != source.HeightsVersion() ||
                                gpu.grass != renderer.GrassColor || gpu.rock != renderer.RockColor;
    if (heightsChanged) {
      gpu.ground.Upload(PrimitiveMesh::Terrain(source, renderer.GrassColor, renderer.RockColor));
      gpu.grass = renderer.GrassColor;
      gpu.rock = renderer.RockColor;
    }
    if (gpu.treeHeight != renderer.TreeHeight || gpu.treeRadius != renderer.TreeRadius || !gpu.trunk.vao) {
      const float h = renderer.TreeHeight, r = renderer.TreeRadius;
      // Seen from above and from afar: a few sides, no hidden caps.
      MeshData trunk = PrimitiveMesh::Cylinder(5, false);
      // With height 7 and radius 1.8 the trunk is scaled by 1.4 in y and raised by 1.4, so a mesh
      // point at y = -1 lands at 0. The crown is scaled by 5.46 and raised by 1.54, so y = 1 lands
      // at 7, the full height.
      Place(trunk, {r * 0.22f, h * 0.2f, r * 0.22f}, {0, h * 0.2f, 0});
      MeshData crown = PrimitiveMesh::Cone(7, false);
      Place(crown, {r * 2, h * 0.78f, r * 2}, {0, h * 0.22f, 0});
      gpu.trunk.Upload(trunk);
      gpu.crown.Upload(crown);
      gpu.treeHeight = h;
      gpu.treeRadius = r;
      gpu.treesVersion = 0;  // new vertex arrays need the instances bound again
    }
    // Trees stand on the ground, so a change of heights moves them even when the tree list is the
    // same.
    if (heightsChanged || gpu.treesVersion != source.TreesVersion()) {
      const Vector3 size = source.Size(), origin = source.Origin();
      std::vector<float> data;
      data.reserve(source.Trees().size() * 5);
      for (const auto& tree : source.Trees()) {
        // Turns normalised positions into world ones: with origin -128 and size 256, a position of
        // 0.25 becomes -64.
        const float x = origin.x + tree.position.x * size.x, z = origin.z + tree.position.z * size.z;
        data.insert(data.end(), {x, origin.y + source.HeightAt(x, z), z, tree.widthScale, tree.heightScale});
      }
      if (!gpu.instances) glGenBuffers(1, &gpu.instances);
      glBindBuffer(GL_ARRAY_BUFFER, gpu.instances);
      glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(data.size() * sizeof(float)), data.data(),
                   GL_STATIC_DRAW);
      gpu.trunk.UseInstances(gpu.instances);
      gpu.crown.UseInstances(gpu.instances);
      gpu.treeCount = static_cast<GLsizei>(source.Trees().size());
    }
    gpu.source = &source;
    gpu.heightsVersion = source.HeightsVersion();
    gpu.treesVersion = source.TreesVersion();
  }

  void SetModel(const Matrix4x4& model) {
    float normal[9];
    NormalMatrix(model, normal);
    glUniformMatrix4fv(uModel, 1, GL_FALSE, model.m);
    glUniformMatrix3fv(uNormal, 1, GL_FALSE, normal);
  }

  // Zero instances means one ordinary draw, not an empty batch, so a caller with no trees has to
  // skip the call. The triangle count multiplies by the instances: 36 indices drawn 100 times add
  // 1200.
  void Draw(const GpuMesh& mesh, const Color& color, GLsizei instances = 0) {
    glUniform4f(uColor, color.r, color.g, color.b, color.a);
    glBindVertexArray(mesh.vao);
    if (!mesh.hasColors) glVertexAttrib4f(2, 1, 1, 1, 1);
    if (instances > 0) {
      glDrawElementsInstanced(GL_TRIANGLES, mesh.count, GL_UNSIGNED_INT, nullptr, instances);
      triangles += static_cast<long long>(mesh.count / 3) * instances;
    } else {
      // These constants stand in for the disabled instance arrays: offset 0 and scale 1 leave the
      // mesh where its model matrix puts it. They belong to the context, not the vertex array, and
      // so are set on each such draw.
      glVertexAttrib3f(3, 0, 0, 0);
      glVertexAttrib2f(4, 1, 1);
      glDrawElements(GL_TRIANGLES, mesh.count, GL_UNSIGNED_INT, nullptr);
      triangles += mesh.count / 3;
    }
  }
};

SceneRenderer::SceneRenderer() : gpu_(std::make_unique<Gpu>()) {
  Gpu& g = *gpu_;
  g.lit = Link(kLitVertex, kLitFragment);
  g.uModel = glGetUniformLocation(g.lit, "uModel");
  g.uNormal = glGetUniformLocation(g.lit, "uNormalMatrix");
  g.uViewProjection = glGetUniformLocation(g.lit, "uViewProjection");
  g.uColor = glGetUniformLocation(g.lit, "uColor");
  g.uLightDirection = glGetUniformLocation(g.lit, "uLightDirection");
  g.uLightColor = glGetUniformLocation(g.lit, "uLightColor");
  g.uAmbient = glGetUniformLocation(g.lit, "uAmbient");
  g.uCamera = glGetUniformLocation(g.lit, "uCamera");
  g.uFogColor = glGetUniformLocation(g.lit, "uFogColor");
  g.uFogDensity = glGetUniformLocation(g.lit, "uFogDensity");
  g.sky = Link(kSkyVertex, kSkyFragment);
  g.uSkyInverse = glGetUniformLocation(g.sky, "uInverseViewProjection");
  g.uSkyCamera = glGetUniformLocation(g.sky, "uCamera");
  g.uSkyTint = glGetUniformLocation(g.sky, "uTint");
  g.uSkyHorizon = glGetUniformLocation(g.sky, "uHorizon");
  // The core profile needs a vertex array bound for a draw, even though the sky shader reads no
  // attributes.
  glGenVertexArrays(1, &g.skyVao);
}

SceneRenderer::~SceneRenderer() = default;

// Sums over the cameras, so a mesh drawn for two of them counts twice; the sky triangle is left
// out.
long long SceneRenderer::LastTriangleCount() const { return gpu_->triangles; }

void SceneRenderer::Render(const RenderSystem& scene, const RenderSettings& settings, Vector2 framebuffer) {
  Gpu& g = *gpu_;
  g.triangles = 0;
  const Vector2 screen = scene.ScreenSize();
  // Converts camera rectangles from screen units to framebuffer pixels: a screen 800 wide on a
  // framebuffer of 1600 gives 2. An empty screen falls back to 1 instead of dividing by 0.
  const float toPixelsX = screen.x > 0 ? framebuffer.x / screen.x : 1,
              toPixelsY = screen.y > 0 ? framebuffer.y / screen.y : 1;

  // Drop buffers of terrains that left the scene.
  for (auto it = g.terrains.begin(); it != g.terrains.end();) {
    const auto& list = scene.Terrains();
    if (std::find(list.begin(), list.end(), it->first) == list.end()) {
      it->second.Release();
      it = g.terrains.erase(it);
    } else {
      ++it;
    }
  }

  glViewport(0, 0, static_cast<GLsizei>(framebuffer.x), static_cast<GLsizei>(framebuffer.y));
  // glClear obeys the scissor rectangle and the depth mask, so both are reset before the clears
  // below.
  glDisable(GL_SCISSOR_TEST);
  glDepthMask(GL_TRUE);
  const auto cameras = scene.CamerasByDepth();
  if (cameras.empty()) {
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    return;
  }

  const Light* sun = scene.Sun();
  const Vector3 lightDirection = sun ? sun->Transform().Forward() : Vector3::Down();
  const Color lightColor = sun ? sun->Color * sun->Intensity : Color::Black();
  const Color tint = settings.SkyTint();
  // With fog on, the sky's horizon takes the fog colour that distant objects fade to. With fog
  // off, the tint moves a quarter of the way to white: a channel of 0.4 becomes 0.55.
  const Color horizon = settings.FogEnabled ? settings.FogColor : Color::Lerp(tint, Color::White(), 0.25f);

  for (const Camera* camera : cameras) {
    const Rect pixels = camera->PixelRect();
    const GLint x = static_cast<GLint>(pixels.x * toPixelsX), y = static_cast<GLint>(pixels.y * toPixelsY);
    const GLsizei w = static_cast<GLsizei>(pixels.width * toPixelsX),
                  h = static_cast<GLsizei>(pixels.height * toPixelsY);
    if (w <= 0 || h <= 0) continue;
    glViewport(x, y, w, h);
    // The viewport does not limit glClear; the scissor keeps this camera's clear from wiping what
    // earlier cameras drew outside its rectangle.
    glEnable(GL_SCISSOR_TEST);
    glScissor(x, y, w, h);
    const Matrix4x4 viewProjection = camera->ProjectionMatrix() * camera->WorldToCameraMatrix();
    const Vector3 eye = camera->Transform().Position();
    switch (camera->Clear) {
      case CameraClear::Sky:
        glClear(GL_DEPTH_BUFFER_BIT);
        // Depth test and depth writes are off so that the sky stays behind everything drawn after
        // it.
        glDisable(GL_DEPTH_TEST);
        glDepthMask(GL_FALSE);
        glUseProgram(g.sky);
        glUniformMatrix4fv(g.uSkyInverse, 1, GL_FALSE, viewProjection.Inverse().m);
        glUniform3f(g.uSkyCamera, eye.x, eye.y, eye.z);
        glUniform3f(g.uSkyTint, tint.r, tint.g, tint.b);
        glUniform3f(g.uSkyHorizon, horizon.r, horizon.g, horizon.b);
        glBindVertexArray(g.skyVao);
        glDrawArrays(GL_TRIANGLES, 0, 3);
        glDepthMask(GL_TRUE);
        break;
      case CameraClear::SolidColor: {
        const Color c = camera->BackgroundColor;
        glClearColor(c.r, c.g, c.b, c.a);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        break;
      }
      // Keeps the colours of earlier cameras and lets this one draw over them, whatever their
      // depth.
      case CameraClear::DepthOnly:
        glClear(GL_DEPTH_BUFFER_BIT);
        break;
      // Depth stays too, so this camera's objects can be hidden by what earlier cameras drew.
      case CameraClear::Nothing:
        break;
    }

    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LESS);
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    // Cross(b - a, c - a) points out of our triangles, which the left-handed view shows clockwise.
    glFrontFace(GL_CW);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glUseProgram(g.lit);
    glUniformMatrix4fv(g.uViewProjection, 1, GL_FALSE, viewProjection.m);
    glUniform3f(g.uLightDirection, lightDirection.x, lightDirection.y, lightDirection.z);
    glUniform3f(g.uLightColor, lightColor.r, lightColor.g, lightColor.b);
    glUniform3f(g.uAmbient, settings.AmbientColor.r, settings.AmbientColor.g, settings.AmbientColor.b);
    glUniform3f(g.uCamera, eye.x, eye.y, eye.z);
    glUniform3f(g.uFogColor, settings.FogColor.r, settings.FogColor.g, settings.FogColor.b);
    glUniform1f(g.uFogDensity, settings.FogEnabled ? settings.FogDensity : 0.0f);
    // Tests one bit of the mask: mask 8 shows layer 3, since 8 >> 3 is 1, and hides layer 2, since
    // 8 >> 2 is 2 and its lowest bit is 0.
    auto visible = [&](const Component& c) { return (camera->CullingMask >> c.Object().Layer()) & 1; };

    for (const TerrainRenderer* terrain : scene.Terrains()) {
      if (!visible(*terrain)) continue;
      TerrainGpu& gpu = g.terrains[terrain];
      // Must run before the draws: it fills the buffers and sets gpu.source, which is null in a
      // new entry.
      g.SyncTerrain(*terrain, gpu);
      const Vector3 origin = gpu.source->Origin();
      g.SetModel(Matrix4x4::Translate(origin));
      g.Draw(gpu.ground, Color::White());
      if (gpu.treeCount > 0) {
        // The instances already hold world positions, while the ground mesh is placed by the
        // terrain's origin.
        g.SetModel(Matrix4x4::Identity());
        g.Draw(gpu.trunk, terrain->TrunkColor, gpu.treeCount);
        g.Draw(gpu.crown, terrain->LeafColor, gpu.treeCount);
      }
    }

    for (const MeshRenderer* renderer : scene.Renderers()) {
      if (!visible(*renderer)) continue;
      const GpuMesh* mesh = g.Mesh(renderer->Mesh.path);
      if (!mesh) continue;
      Matrix4x4 model = renderer->Transform().LocalToWorld();
      if (const AnimationController* controller = renderer->PoseController()) {
        if (const SceneObject* limb = renderer->PoseLimb()) {
          const Quaternion turn = ProceduralPose::LimbRotation(controller->Pose(), limb->Name());
          const Matrix4x4 joint = limb->Transform().LocalToWorld();
          // Read right to left: the model goes from world space into the limb's space, turns about
          // the limb's origin, and goes back. Only the drawn matrix changes; the scene's
          // transforms keep their values.
          model = joint * Matrix4x4::Rotate(turn) * joint.Inverse() * model;
        }
      }
      g.SetModel(model);
      g.Draw(*mesh, renderer->Material.MainColor);
    }
    glBindVertexArray(0);
    glDisable(GL_SCISSOR_TEST);
  }
  glDisable(GL_CULL_FACE);
  glDisable(GL_DEPTH_TEST);
}

}  // namespace platform

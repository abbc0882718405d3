// Renderer components: their designer fields, the particle simulation, the camera's
// projections and the animation parameters.
#include "stage/render.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <iterator>

#include <glm/gtc/matrix_transform.hpp>

#include "stage/engine.h"
#include "stage/fields.h"
#include "stage/random.h"
#include "stage/time.h"

namespace stage {

// ---- fields ---------------------------------------------------------------------------------

void Material::Fields(FieldSet& f) {
  f("name", name);
  f("color", color);
  f("emission", emission);
}

void MeshRenderer::Fields(FieldSet& f) {
  f("mesh", mesh);
  f("material", material);
  f("castShadow", castShadow);
}

void SpriteRenderer::Fields(FieldSet& f) {
  f("sprite", sprite);
  f("color", color);
  f("size", size);
}

void TextMesh::Fields(FieldSet& f) {
  f("text", text);
  f("color", color);
  f("fontSize", fontSize);
  f("alignment", alignment);
  f("bold", bold);
}

void Light::Fields(FieldSet& f) {
  f("color", color);
  f("intensity", intensity);
  f("ambient", ambient);
}

// ---- ParticleSystem -------------------------------------------------------------------------

void ParticleSystem::Fields(FieldSet& f) {
  // The live particles, the playing flag and the burst clock are not listed, so nothing that works
  // through a FieldSet sees them.
  f("burstCount", burstCount);
  f("lifetime", lifetime);
  f("speed", speed);
  f("size", size);
  f("gravity", gravity);
  f("spreadDegrees", spreadDegrees);
  f("startColor", startColor);
  f("endColor", endColor);
  f("playOnAwake", playOnAwake);
  f("loop", loop);
  f("worldSpace", worldSpace);
}

void ParticleSystem::Awake() {
  // A looping system can have the previous burst still alive when the next one starts.
  particles_.reserve(static_cast<std::size_t>(std::max(burstCount, 0)) * (loop ? 2 : 1));
  if (playOnAwake) Play();
}

// Particles still alive are kept, so calling this again adds a second burst to the first.
void ParticleSystem::Play() {
  sinceBurst_ = 0;
  playing_ = loop;  // a single burst is over once its particles are
  Burst();
}

// Without `clear` the live particles age out in Update, and isPlaying() stays true until the last
// is gone.
void ParticleSystem::Stop(bool clear) {
  playing_ = false;
  if (clear) particles_.clear();
}

void ParticleSystem::Burst() {
  Random& random = engine().random();
  const float spread = glm::radians(std::clamp(spreadDegrees, 0.0f, 180.0f));
  const Quat rotation = worldSpace ? transform().rotation() : Quat(1, 0, 0, 0);
  const Vec3 origin = worldSpace ? transform().position() : Vec3(0);
  const float life = std::max(lifetime, 1e-3f);
  const float cosSpread = std::cos(spread);
  // One growth at most for the whole burst, and still doubling for a looping system.
  const std::size_t needed = particles_.size() + std::size_t(std::max(burstCount, 0));
  if (needed > particles_.capacity()) particles_.reserve(std::max(needed, 2 * particles_.capacity()));
  // A particle's four draws in their order: cos(theta), uniform in [cos(spread), 1] so that the
  // directions are uniform over the cap of the cone; phi; its speed's share; its life's share.
  // Drawn in one loop, so that the frame that bursts runs one copy of the generator's code.
  const float lows[4] = {cosSpread, 0.0f, 0.7f, 0.75f}, highs[4] = {1.0f, glm::two_pi<float>(), 1.0f, 1.0f};
  for (int i = 0; i < burstCount; ++i) {
    float u[4];
    for (int k = 0; k < 4; ++k) u[k] = random.Range(lows[k], highs[k]);
    const float cosTheta = u[0], phi = u[1];
    const float sinTheta = std::sqrt(std::max(0.0f, 1 - cosTheta * cosTheta));
    const Vec3 dir(sinTheta * std::cos(phi), cosTheta, sinTheta * std::sin(phi));
    particles_.push_back({origin, rotation * dir * (speed * u[2]), 0.0f, life * u[3]});
  }
}

void ParticleSystem::Update() {
  const float dt = time().deltaTime;
  for (Particle& p : particles_) {
    p.age += dt;
    // Velocity changes before position, so this frame's gravity already counts in the move. It
    // pulls along y of the space the particles live in.
    p.velocity.y += gravity * dt;
    p.position += p.velocity * dt;
  }
  std::erase_if(particles_, [](const Particle& p) { return p.age >= p.life; });
  if (playing_ && loop) {
    sinceBurst_ += dt;
    if (sinceBurst_ >= lifetime) {
      // Subtracting keeps the overshoot, so the rhythm does not drift: at lifetime 0.8, a clock of
      // 0.9 restarts at 0.1. A long frame still emits one burst at most.
      sinceBurst_ -= lifetime;
      Burst();
    }
  }
}

// ---- Camera ---------------------------------------------------------------------------------

void Camera::Fields(FieldSet& f) {
  f("fieldOfView", fieldOfView);
  f("minAspect", minAspect);
  f("nearClip", nearClip);
  f("farClip", farClip);
  f("background", background);
}

// The scene calls OnDestroy only on behaviours that have awoken, so each removal follows an
// AddCamera. Disabling a camera does not remove it.
void Camera::Awake() { engine().AddCamera(this); }
void Camera::OnDestroy() { engine().RemoveCamera(this); }

Mat4 Camera::viewMatrix() const {
  // Scale of the camera's object does not distort the view.
  Mat4 world = glm::translate(Mat4(1), transform().position()) * glm::mat4_cast(transform().rotation());
  return glm::inverse(world);
}

float Camera::VerticalFieldOfView(float aspect) const {
  if (minAspect <= 0 || aspect <= 0 || aspect >= minAspect) return fieldOfView;
  const float halfTan = std::tan(glm::radians(fieldOfView) * 0.5f) * minAspect / aspect;
  return glm::degrees(2 * std::atan(halfTan));
}

Mat4 Camera::projectionMatrix(float aspect) const {
  return glm::perspectiveLH_NO(glm::radians(VerticalFieldOfView(aspect)), aspect, nearClip, farClip);
}

const Mat4& Camera::ProjectionFor(float aspect) const {
  const std::uint32_t inputs[5] = {FloatBits(fieldOfView), FloatBits(minAspect), FloatBits(nearClip),
                                   FloatBits(farClip), FloatBits(aspect)};
  if (!kept_.made || !std::equal(std::begin(inputs), std::end(inputs), std::begin(kept_.inputs))) {
    std::copy(std::begin(inputs), std::end(inputs), std::begin(kept_.inputs));
    kept_.matrix = projectionMatrix(aspect);
    kept_.made = true;
  }
  return kept_.matrix;
}

Vec3 Camera::WorldToScreenPoint(const Vec3& world) const {
  const float w = static_cast<float>(engine().screenWidth());
  const float h = static_cast<float>(engine().screenHeight());
  Vec4 view = viewMatrix() * Vec4(world, 1);
  Vec4 clip = ProjectionFor(w / h) * view;
  float cw = std::abs(clip.w) < 1e-6f ? 1e-6f : clip.w;
  Vec2 ndc(clip.x / cw, clip.y / cw);
  return {(ndc.x * 0.5f + 0.5f) * w, (ndc.y * 0.5f + 0.5f) * h, view.z};
}

void Camera::ScreenPointToRay(const Vec2& px, Vec3& origin, Vec3& direction) const {
  const float w = static_cast<float>(engine().screenWidth());
  const float h = static_cast<float>(engine().screenHeight());
  float tanHalf = std::tan(glm::radians(VerticalFieldOfView(w / h)) * 0.5f);
  Vec2 ndc(px.x / w * 2 - 1, px.y / h * 2 - 1);
  Vec3 local(ndc.x * tanHalf * (w / h), ndc.y * tanHalf, 1);  // on the plane one unit ahead
  Quat r = transform().rotation();
  origin = transform().position() + r * (local * nearClip);
  direction = glm::normalize(r * local);
}

}  // namespace stage

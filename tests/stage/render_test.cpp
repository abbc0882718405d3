#include "stage/render.h"

#include <gtest/gtest.h>

#include <cmath>

#include "stage/engine.h"
#include "stage/scene.h"

namespace {

using stage::Camera;
using stage::Object;
using stage::ParticleSystem;
using stage::Vec2;
using stage::Vec3;

class RenderTest : public ::testing::Test {
 protected:
  stage::Engine engine{stage::EngineOptions::Headless()};  // 540 × 960
};

TEST_F(RenderTest, WorldToScreenPointCentresWhatIsAheadAndKeepsSides) {
  Object* o = engine.scene().CreateObject("Camera");
  auto* camera = o->AddBehaviour<Camera>();
  o->transform().SetPosition({0, 2, -5});

  // The camera stands at z -5 and looks along +z, so this point is 5 - (-5) = 10 units ahead and
  // lands on the screen centre, 540 / 2 by 960 / 2.
  Vec3 ahead = camera->WorldToScreenPoint({0, 2, 5});
  EXPECT_NEAR(ahead.x, 270, 1e-3f);
  EXPECT_NEAR(ahead.y, 480, 1e-3f);
  EXPECT_NEAR(ahead.z, 10, 1e-4f);

  Vec3 right = camera->WorldToScreenPoint({1, 2, 5});
  Vec3 up = camera->WorldToScreenPoint({0, 3, 5});
  EXPECT_GT(right.x, 270);
  EXPECT_NEAR(right.y, 480, 1e-3f);
  // Screen y grows upwards: the higher point gets the larger y.
  EXPECT_GT(up.y, 480);
  // At a vertical field of view of 60°, a point tan(30°)·d above the axis is the top edge.
  Vec3 top = camera->WorldToScreenPoint({0, 2 + 10 * std::tan(glm::radians(30.0f)), 5});
  EXPECT_NEAR(top.y, 960, 1e-2f);

  // Turned to look along +x, right of the view is -z.
  o->transform().SetEulerAngles({0, 90, 0});
  Vec3 turned = camera->WorldToScreenPoint({10, 2, -5});
  EXPECT_NEAR(turned.x, 270, 1e-3f);
  EXPECT_NEAR(turned.z, 10, 1e-4f);
  EXPECT_GT(camera->WorldToScreenPoint({10, 2, -6}).x, 270);
  EXPECT_LT(camera->WorldToScreenPoint({-10, 2, -5}).z, 0);  // behind

  // A ray through a pixel comes back to that pixel.
  Vec3 origin, direction;
  camera->ScreenPointToRay({100, 700}, origin, direction);
  EXPECT_NEAR(glm::length(direction), 1, 1e-5f);
  // The distance of 7 is arbitrary, since every point in front of the camera on one ray projects
  // to the same pixel.
  Vec3 back = camera->WorldToScreenPoint(origin + direction * 7.0f);
  EXPECT_NEAR(back.x, 100, 1e-2f);
  EXPECT_NEAR(back.y, 700, 1e-2f);
  // The centre pixel's ray is the view axis, which is +x after the 90° turn.
  camera->ScreenPointToRay({270, 480}, origin, direction);
  EXPECT_NEAR(direction.x, 1, 1e-5f);
}

// A camera with a narrowest aspect keeps what a screen of that shape shows across, and shows
// more above and below on a taller one; wider screens keep the vertical field.
TEST_F(RenderTest, ATallerScreenWidensTheViewInsteadOfCroppingIt) {
  Object* o = engine.scene().CreateObject("Camera");
  auto* camera = o->AddBehaviour<Camera>();
  camera->minAspect = 9.0f / 16;
  const float halfWidth = 10 * std::tan(glm::radians(30.0f)) * 9 / 16;  // at 10 units ahead
  struct Case {
    int width, height;
    float verticalDegrees;
  };
  // 1080 pixels wide show what 9:16 does across, so the height decides the vertical field.
  auto tall = [](float height) {
    return 2 * glm::degrees(std::atan(std::tan(glm::radians(30.0f)) * (9.0f / 16) * height / 1080));
  };
  for (const Case c : {Case{1080, 1920, 60}, Case{1080, 2340, tall(2340)}, Case{1080, 2520, tall(2520)},
                       Case{1920, 1080, 60}}) {
    SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
    engine.SetScreenSize(c.width, c.height);
    const float aspect = float(c.width) / float(c.height);
    EXPECT_NEAR(camera->VerticalFieldOfView(aspect), c.verticalDegrees, 1e-3f);
    const Vec3 edge = camera->WorldToScreenPoint({halfWidth, 0, 10});
    if (aspect <= 9.0f / 16 + 1e-6f) {
      EXPECT_NEAR(edge.x, float(c.width), 0.05f) << "the same width in view";
    }
    // Pixels and rays agree at every shape.
    Vec3 origin, direction;
    camera->ScreenPointToRay({float(c.width) * 0.9f, float(c.height) * 0.2f}, origin, direction);
    const Vec3 back = camera->WorldToScreenPoint(origin + direction * 7.0f);
    EXPECT_NEAR(back.x, float(c.width) * 0.9f, 0.05f);
    EXPECT_NEAR(back.y, float(c.height) * 0.2f, 0.05f);
  }
}

// The projection a camera keeps between calls follows every change of its field, its clips and
// the screen's shape: each answer is the one worked out from the matrices then and there.
TEST_F(RenderTest, WorldToScreenPointFollowsTheFieldTheClipsAndTheScreen) {
  Object* o = engine.scene().CreateObject("Camera");
  auto* camera = o->AddBehaviour<Camera>();
  o->transform().SetPosition({0.5f, 2, -5});
  const Vec3 point{1.2f, 2.7f, 6};
  auto expected = [&] {
    const float w = static_cast<float>(engine.screenWidth()), h = static_cast<float>(engine.screenHeight());
    const stage::Vec4 view = camera->viewMatrix() * stage::Vec4(point, 1);
    const stage::Vec4 clip = camera->projectionMatrix(w / h) * view;
    return Vec3((clip.x / clip.w * 0.5f + 0.5f) * w, (clip.y / clip.w * 0.5f + 0.5f) * h, view.z);
  };
  auto same = [&](const char* after) {
    const Vec3 got = camera->WorldToScreenPoint(point), want = expected();
    EXPECT_EQ(got.x, want.x) << after;
    EXPECT_EQ(got.y, want.y) << after;
    EXPECT_EQ(got.z, want.z) << after;
  };
  same("the first call");
  const float x = camera->WorldToScreenPoint(point).x;
  camera->fieldOfView = 40;
  same("a narrower field");
  EXPECT_GT(std::abs(camera->WorldToScreenPoint(point).x - x), 1.0f);
  camera->minAspect = 0.8f;  // wider than the screen: the view widens
  same("a minimum aspect");
  camera->nearClip = 0.5f;
  camera->farClip = 80;
  same("other clips");
  engine.SetScreenSize(1080, 1920);
  same("a larger screen of the same shape");
  engine.SetScreenSize(900, 1000);
  same("another shape");
}

TEST_F(RenderTest, ParticlesBurstFallAgeAndDie) {
  Object* o = engine.scene().CreateObject("Sparks");
  o->transform().SetPosition({1, 2, 3});
  auto* ps = o->AddBehaviour<ParticleSystem>();
  ps->burstCount = 12;
  ps->lifetime = 0.5f;
  ps->speed = 4;
  ps->spreadDegrees = 30;
  EXPECT_FALSE(ps->isPlaying());

  ps->Play();
  ASSERT_EQ(ps->particles().size(), 12u);
  EXPECT_TRUE(ps->isPlaying());
  for (const auto& p : ps->particles()) {
    EXPECT_EQ(p.position, Vec3(1, 2, 3));
    // Within the 30° cone around +y.
    EXPECT_GE(p.velocity.y, glm::length(p.velocity) * std::cos(glm::radians(30.0f)) - 1e-4f);
    EXPECT_LE(p.life, 0.5f);
  }
  engine.Step(0.1f);
  for (const auto& p : ps->particles()) {
    EXPECT_NEAR(p.age, 0.1f, 1e-5f);
    EXPECT_GT(p.position.y, 2);
  }
  // With the step above this makes 0.6 s, past the longest possible life of 0.5 s.
  for (int i = 0; i < 5; ++i) engine.Step(0.1f);
  EXPECT_TRUE(ps->particles().empty());
  EXPECT_FALSE(ps->isPlaying());

  // Looping keeps bursting every lifetime until stopped; the storage stops growing.
  ps->loop = true;
  ps->Play();
  int bursts = 0;
  std::size_t capacity = 0;
  // Twenty steps cover 2 s. A burst every 5 frames gives 4, and one every 6 frames, if rounding
  // delays it, gives 3. The burst made by Play is not counted, because the first step has aged it
  // before the list is read.
  for (int i = 0; i < 20; ++i) {
    engine.Step(0.1f);
    bool fresh = false;  // born in this frame's burst
    for (const auto& p : ps->particles()) fresh |= p.age == 0;
    bursts += fresh;
    if (i == 10) capacity = ps->particles().capacity();
  }
  EXPECT_GE(bursts, 3);
  EXPECT_LE(bursts, 4);
  EXPECT_EQ(ps->particles().capacity(), capacity);
  ps->Play();
  // Without the clear flag, Stop ends further bursts although loop is still true, and lets living
  // particles run out their time.
  ps->Stop();
  EXPECT_TRUE(ps->isPlaying());  // the last particles still fly
  for (int i = 0; i < 6; ++i) engine.Step(0.1f);
  EXPECT_FALSE(ps->isPlaying());
  ps->Play();
  ps->Stop(/*clear*/ true);
  EXPECT_TRUE(ps->particles().empty());
}

TEST_F(RenderTest, AnimatorParametersAndTriggers) {
  auto* a = engine.scene().CreateObject("Walker")->AddBehaviour<stage::Animator>();
  EXPECT_FLOAT_EQ(a->GetFloat("Blend"), 0);
  a->SetFloat("Blend", 0.5f);
  a->SetFloat("Blend", 1.5f);
  EXPECT_FLOAT_EQ(a->GetFloat("Blend"), 1.5f);
  a->SetBool("Carry", true);
  EXPECT_TRUE(a->GetBool("Carry"));
  EXPECT_FALSE(a->ConsumeTrigger("Jump"));
  // A trigger is a latch and not a counter: set twice, it is still consumed once.
  a->SetTrigger("Jump");
  a->SetTrigger("Jump");
  EXPECT_TRUE(a->ConsumeTrigger("Jump"));
  EXPECT_FALSE(a->ConsumeTrigger("Jump"));
}

}  // namespace

// The animator's parameters and its procedural walk.
#include "stage/animator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "stage/engine.h"
#include "stage/scene.h"

namespace {

constexpr float kDt = 1.0f / 60;

// Swing of a part about its local X axis relative to its rest rotation, in degrees.
float SwingAngle(const stage::Quat& rest, const stage::Quat& now) {
  // inverse(rest) * now leaves only the turn made since rest, in the part's own frame. A turn of
  // angle a about X has x = sin(a/2) and w = cos(a/2), so twice their atan2 gives a back with its
  // sign: 40 degrees has x = 0.342 and w = 0.940.
  const stage::Quat d = glm::inverse(rest) * now;
  return glm::degrees(2.0f * std::atan2(d.x, d.w));
}

TEST(Animator, TheWalkSwingsPartsByTheBlendAndSettlesBackToRest) {
  stage::Engine engine(stage::EngineOptions::Headless());
  stage::Scene& scene = engine.scene();
  stage::Object* body = scene.CreateObject("Walker");
  stage::Object* left = scene.CreateObject("LeftLeg", body);
  stage::Object* right = scene.CreateObject("RightLeg", body);
  // A rest rotation other than identity shows whether the swing is added to the rest pose or
  // replaces it.
  right->transform().SetLocalEulerAngles({0, 30, 0});
  // Taken before the animator exists, so these are the true rest poses.
  const stage::Quat leftRest = left->transform().localRotation();
  const stage::Quat rightRest = right->transform().localRotation();
  auto* animator = body->AddBehaviour<stage::Animator>();
  // Each entry is the part, its amplitude in degrees and its phase as a fraction of a cycle; 0.5
  // puts the right leg opposite the left.
  animator->swingParts = {{left, 40, 0}, {right, 40, 0.5f}};

  animator->SetFloat("Blend", 0);
  for (int i = 0; i < 60; ++i) engine.Step(kDt);
  EXPECT_FLOAT_EQ(animator->walkWeight(), 0);
  EXPECT_NEAR(SwingAngle(leftRest, left->transform().localRotation()), 0, 1e-3f);
  EXPECT_NEAR(SwingAngle(rightRest, right->transform().localRotation()), 0, 1e-3f);

  // Walking: the weight eases in, then each part swings with its amplitude, half a stride
  // apart, about its own X axis.
  animator->SetFloat("Blend", 0.5f);
  engine.Step(kDt);
  EXPECT_GT(animator->walkWeight(), 0);
  EXPECT_LT(animator->walkWeight(), 1);
  // Thirteen frames in all, about 0.22 s, must be enough for the weight to reach 1.
  for (int i = 0; i < 12; ++i) engine.Step(kDt);
  EXPECT_FLOAT_EQ(animator->walkWeight(), 1);
  float peak = 0;
  // One frame advances the cycle by 9 degrees, so some sample falls within 4.5 degrees of the top
  // and reads at least 40 * cos(4.5) = 39.9, inside the 0.5 tolerance.
  for (int i = 0; i < 60; ++i) {  // 1.5 strides at 1.5 cycles per second
    engine.Step(kDt);
    const float a = SwingAngle(leftRest, left->transform().localRotation());
    const float b = SwingAngle(rightRest, right->transform().localRotation());
    EXPECT_NEAR(a, -b, 1e-2f) << "opposite phase";
    peak = std::max(peak, std::abs(a));
  }
  EXPECT_NEAR(peak, 40, 0.5f);
  const stage::Vec3 e = right->transform().localEulerAngles();
  EXPECT_NEAR(e.y, 30, 1e-2f) << "the swing keeps the rest rotation";

  // Carrying: 1 is idle again, 1.5 walks.
  animator->SetFloat("Blend", 1.5f);
  engine.Step(kDt);
  // 0.5 and 1.5 share the fraction that means walking, so switching between them must not dip the
  // weight.
  EXPECT_FLOAT_EQ(animator->walkWeight(), 1);
  animator->SetFloat("Blend", 1.0f);
  for (int i = 0; i < 12; ++i) engine.Step(kDt);
  EXPECT_FLOAT_EQ(animator->walkWeight(), 0);

  animator->SetFloat("Blend", 0.5f);
  for (int i = 0; i < 30; ++i) engine.Step(kDt);
  animator->SetFloat("Blend", 0);
  engine.Step(kDt);
  EXPECT_GT(animator->walkWeight(), 0) << "settles, does not snap";
  for (int i = 0; i < 12; ++i) engine.Step(kDt);
  EXPECT_NEAR(SwingAngle(leftRest, left->transform().localRotation()), 0, 1e-3f);
  EXPECT_NEAR(SwingAngle(rightRest, right->transform().localRotation()), 0, 1e-3f);
}

TEST(Animator, ParametersAreFoundByNameAndDefaultToZero) {
  stage::Engine engine(stage::EngineOptions::Headless());
  auto* a = engine.scene().CreateObject("Walker")->AddBehaviour<stage::Animator>();
  EXPECT_FLOAT_EQ(a->GetFloat("Blend"), 0);
  a->SetFloat("Blend", 0.5f);
  a->SetFloat("Speed", 2);
  a->SetFloat("Blend", 1.5f);
  EXPECT_FLOAT_EQ(a->GetFloat("Blend"), 1.5f);
  EXPECT_FLOAT_EQ(a->GetFloat("Speed"), 2);
  a->blendParameter = "Speed";  // the walk follows the named parameter: frac(2) = idle
  // "Blend" still holds 1.5, which would walk, so a weight of 0 shows that it is no longer the
  // parameter being read.
  engine.Step(kDt);
  EXPECT_FLOAT_EQ(a->walkWeight(), 0);
}

}  // namespace

// A steady frame of the showroom (the walker walking a small circle, touching nothing) and of
// the collection (the wall being dragged) allocates nothing.
#include <gtest/gtest.h>

#include <memory>

#include "alloc_counter.h"
#include "play/meta_scene.h"
#include "stage/audio.h"

namespace kicks::test {
namespace {

using namespace kicks::meta_scene;

template <class Driver>
long CountAllocations(stage::Engine& engine, Driver& driver) {
  for (int i = 0; i < 120; ++i) {  // warm up: every list reaches its size
    driver.BeforeStep();
    engine.Step(kFrame);
  }
  kicks_test_alloc::AllocationCount count;
  for (int i = 0; i < 60; ++i) {
    driver.BeforeStep();
    engine.Step(kFrame);
  }
  return count.count();
}

stage::EngineOptions Options() {
  DVR::ResetForTests();
  stage::EngineOptions options = stage::EngineOptions::Headless();
  options.audio = std::make_shared<stage::RecordingAudio>();
  return options;
}

TEST(MetaFrameAllocations, ShowRoomFrameAllocatesNothing) {
  stage::Engine engine(Options());
  ASSERT_TRUE(OpenShowRoom(engine));
  Circler stick(engine);
  const stage::Vec3 start = CharacterMovement::instance->transform().position();
  EXPECT_EQ(CountAllocations(engine, stick), 0);
  EXPECT_EQ(UIController::instance->metaPlace, UIController::MetaPlace::ShowRoom) << "still in the room";
  EXPECT_GT(glm::distance(CharacterMovement::instance->transform().position(), start), 0.1f) << "it walked";
  EXPECT_EQ(CharacterMovement::instance->roomItem, nullptr) << "it touched no pad";
}

TEST(MetaFrameAllocations, CollectionFrameAllocatesNothing) {
  stage::Engine engine(Options());
  ASSERT_TRUE(OpenCollection(engine));
  Scroller finger(engine);
  EXPECT_EQ(CountAllocations(engine, finger), 0);
}

}  // namespace
}  // namespace kicks::test

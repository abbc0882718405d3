// The engine's own behaviours by name, so content can say "type": "MeshRenderer".
#include "stage/activation_calls.h"
#include "stage/animator.h"
#include "stage/audio.h"
#include "stage/physics.h"
#include "stage/registry.h"
#include "stage/render.h"
#include "stage/ui.h"

namespace stage {

// Has to run before content that uses these types is loaded: Loader::AddComponents asks
// BehaviourRegistry for the type a file names and fails that file with "unknown component type"
// when there is none. CopyPrototypeTree likewise needs the type of each behaviour it copies.
void RegisterBuiltins() {
  STAGE_REGISTER(BoxVolume);
  STAGE_REGISTER(SphereVolume);
  STAGE_REGISTER(CharacterMover);

  STAGE_REGISTER(MeshRenderer);
  STAGE_REGISTER(SpriteRenderer);
  STAGE_REGISTER(TextMesh);
  STAGE_REGISTER(ParticleSystem);
  STAGE_REGISTER(Camera);
  STAGE_REGISTER(Light);
  STAGE_REGISTER(Animator);

  STAGE_REGISTER(Canvas);
  STAGE_REGISTER(UiRect);
  STAGE_REGISTER(Text);
  STAGE_REGISTER(Image);
  STAGE_REGISTER(Button);
  STAGE_REGISTER(FloatingJoystick);
  STAGE_REGISTER(Gallery);
  STAGE_REGISTER(ActivationCalls);

  STAGE_REGISTER(AudioSource);
}

}  // namespace stage

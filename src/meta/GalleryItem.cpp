#include "meta/GalleryItem.h"

#include "core/Instance.h"
#include "meta/GalleryController.h"
#include "services/SoundManager.h"
#include "stage/fields.h"

namespace kicks {

void GalleryItem::Fields(stage::FieldSet& f) { f("text_Wheel", text_Wheel); }

void GalleryItem::UpdateProgress(float /*value*/, float linearValue) {
  // The Gallery places the entries itself; GalleryEntry has no update of its own to run first.
  GalleryController* controller = GalleryController::instance;
  if (linearValue > kCentredAt || !controller) return;
  if (!controller->text_Input || !text_Wheel) return;
  if (controller->text_Input->text != text_Wheel->text) Send(&SoundManager::PlaySound, "Gear");
  controller->text_Input->text = text_Wheel->text;
}

}  // namespace kicks

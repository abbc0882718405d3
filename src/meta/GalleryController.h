// The shoe size panel: a wheel of sizes in the US or the UK table, two buttons to switch
// tables, and the label of the size at the centre. Saving stores the size and asks for the
// rewarded advertisement that shows it on the runner's shoe.
#pragma once

#include <string>
#include <vector>

#include "stage/behaviour.h"

namespace stage {
class Image;
class Text;
}  // namespace stage

namespace kicks {

class GalleryController : public stage::Behaviour {
 public:
  // ---- designer fields ----
  /// The size at the centre of the wheel.
  stage::Text* text_Input = nullptr;
  /// The wheel entries; each entry's first child carries its text.
  std::vector<stage::Object*> sizes_Current;
  /// One size per wheel entry, in wheel order.
  std::vector<float> sizes_US, sizes_UK;
  stage::Image* us_Button = nullptr;
  stage::Image* uk_Button = nullptr;
  /// Sprite names of the active and the inactive table button.
  std::string selected, unselected;

  static inline GalleryController* instance = nullptr;

  void Fields(stage::FieldSet& f) override;
  bool Validate(std::string& why) const override;
  void Awake() override;
  void Start() override;
  void OnDestroy() override;

  void ChangeToUS();
  void ChangeToUK();
  /// Stores the size in text_Input and asks for the advertisement. A label that is not a
  /// plain decimal number stores nothing and asks for nothing.
  void Save();

  /// Reads a size written as a plain decimal ("9", "42.5", "-1", "1E-05"), independent of the
  /// locale; the whole text must be the number and it must be finite.
  static bool ParseSize(const std::string& text, float& size);
  /// The text a size shows on the wheel: no trailing zeros ("9", "9.5", "42").
  static std::string SizeText(float size);

 private:
  void CheckSizeType();
};

}  // namespace kicks

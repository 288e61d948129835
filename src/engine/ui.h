#pragma once
#include <functional>
#include <string>
#include <vector>

#include "engine/event_system.h"
#include "engine/image.h"
#include "engine/object.h"

namespace eng {

// Placement of a user-interface object: a rectangle in canvas pixels
// relative to the parent RectTransform's top-left corner (y down). The
// object's localScale scales it about its own centre.
class RectTransform : public Component {
 public:
  Rect rect;
  // The rectangle in screen pixels, after every parent's placement and scale.
  Rect ScreenRect() const;
};

// Root of a widget tree. A screen canvas covers the logical screen; a world
// canvas is centred on its object's world position, `pixelsPerUnit` canvas
// pixels to a world unit, and drawn after the world's sprites.
class Canvas : public Component {
 public:
  bool worldSpace = false;
  float pixelsPerUnit = 100.0f;
  int sortingOrder = 0;  // among canvases of the same kind
};

// A picture or a plain colour rectangle. Tints `image` by `color`.
class UiImage : public Component {
 public:
  ImagePtr image;  // none: a solid rectangle of `color`
  // A picture that a closed panel may never need: made, in place of
  // `image`, on the first frame it is drawn or when picture() asks for it.
  std::function<ImagePtr()> makeImage;
  const ImagePtr& picture() {
    if (makeImage) {
      image = makeImage();
      makeImage = nullptr;
    }
    return image;
  }
  Color color{1, 1, 1, 1};
  bool raycastTarget = true;
};

// At most kMaxLabelBytes of `text`, cut on a character boundary with an
// ellipsis: what layout measures and the renderer draws of a label, so that
// no text from outside reaches the font renderer unbounded.
inline constexpr size_t kMaxLabelBytes = 16 * 1024;
std::string BoundedLabelText(const std::string& text);

class Label : public Component {
 public:
  enum class Align { Left, Center, Right };
  enum class VAlign { Top, Middle, Bottom };
  std::string text;
  float fontSize = 28;  // canvas pixels
  Color color{0.1f, 0.08f, 0.06f, 1};
  Align align = Align::Center;
  VAlign valign = VAlign::Middle;
  bool wrap = true;  // wrap at the rectangle's width (Chinese wraps anywhere)
  // Above 0 (with wrap): a text too tall for the rectangle is drawn smaller,
  // down to this size, and cut with "…" if it still does not fit, so that it
  // never leaves its rectangle (FitWrapped).
  float minFontSize = 0;
  bool bold = false;
  bool serif = false;
  bool raycastTarget = false;
  // Soft dark halo so light text reads on a busy background.
  bool shadow = false;
};

class Button : public Component, public PointerHandler {
 public:
  bool interactable = true;
  void AddListener(std::function<void()> f) { listeners_.push_back(std::move(f)); }
  void RemoveAllListeners() { listeners_.clear(); }
  void Click();  // what a tap does: runs every listener in order
  bool pressed() const { return pressed_; }

  bool HandlesTap() const override { return true; }
  void OnTapPress() override { pressed_ = interactable; }
  void OnTapEnd() override { pressed_ = false; }
  void OnTap() override {
    if (interactable) Click();
  }

 private:
  std::vector<std::function<void()>> listeners_;
  bool pressed_ = false;
};

// A checkbox. A tap flips isOn, shows or hides `checkmark`, then tells the
// listeners the new value.
class Toggle : public Component, public PointerHandler {
 public:
  bool isOn = false;
  ObjectHandle checkmark;
  bool interactable = true;
  void AddListener(std::function<void(bool)> f) { listeners_.push_back(std::move(f)); }
  void Click();
  void SetIsOnWithoutNotify(bool on);

  bool HandlesTap() const override { return true; }
  void OnTap() override {
    if (interactable) Click();
  }

 private:
  std::vector<std::function<void(bool)>> listeners_;
};

// Clips its children to its rectangle; the pointer (drag) or the wheel
// scrolls `content` vertically between its top and bottom.
class ScrollView : public Component, public PointerHandler {
 public:
  ObjectHandle content;  // a child whose RectTransform height is the full text height
  float scrollY = 0;     // pixels scrolled down
  void ScrollBy(float dy);
  float MaxScroll() const;

  bool HandlesScroll() const override { return true; }
  void OnScroll(float dy) override { ScrollBy(dy); }
};

}  // namespace eng

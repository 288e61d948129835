#pragma once
#include <string>

#include "assets/art.h"
#include "assets/palette.h"
#include "engine/engine.h"
#include "engine/ui.h"

// Styled widgets in the game's one look. Rectangles are in canvas pixels of
// the 540 x 960 portrait screen, relative to the parent widget.
namespace zorvat::ui {

namespace palette = ::zorvat::palette;  // the one palette, under the widgets' name

// A screen canvas filling the screen, child of `parent`.
eng::GameObject* MakeCanvas(eng::GameObject* parent, const std::string& name = "Canvas");
// A plain UI node with only a RectTransform (a group).
eng::GameObject* MakeGroup(eng::GameObject* parent, const std::string& name, eng::Rect rect);
eng::GameObject* MakePanel(eng::GameObject* parent, const std::string& name, eng::Rect rect,
                           art::PanelStyle style = art::PanelStyle::Paper);
eng::UiImage* MakeImage(eng::GameObject* parent, const std::string& name, eng::Rect rect,
                        eng::ImagePtr image, eng::Color color = {1, 1, 1, 1});
eng::Label* MakeLabel(eng::GameObject* parent, const std::string& name, eng::Rect rect,
                      const std::string& text, float size = 26,
                      eng::Color color = palette::kInk,
                      eng::Label::Align align = eng::Label::Align::Center);
// A button with its caption as a child "Text".
eng::Button* MakeButton(eng::GameObject* parent, const std::string& name, eng::Rect rect,
                        const std::string& text,
                        art::ButtonStyle style = art::ButtonStyle::Primary, float textSize = 26);
// A checkbox with a child "Checkmark" and a caption to its right.
eng::Toggle* MakeToggle(eng::GameObject* parent, const std::string& name, eng::Rect rect,
                        const std::string& caption, float textSize = 20);
// A scrolling text view: panel, title, clipped wrapping text, close button
// named "BTN_Close". Returns the view's object.
eng::GameObject* MakeTextView(eng::GameObject* parent, const std::string& name, eng::Rect rect,
                              const std::string& title, const std::string& body);

// Makes its object (a text view's content) as tall as the wrapping label
// under it, and no less than its own height, when it first shows: a long
// closed text costs no measuring at start (a legal text takes tens of
// milliseconds).
class FitToText : public eng::Component {
 public:
  float padding = 16;
  void Start() override;
};

// Keeps the lines of a wrapping label on its object even: whenever the text
// changes, the label narrows about its centre to the least width that still
// takes no more lines than its full width, so no line is left with a lone
// character.
class BalancedLines : public eng::Component {
 public:
  void LateUpdate() override;

 private:
  std::string laidOut_;
  bool hasFull_ = false;
  eng::Rect full_{};
};

}  // namespace zorvat::ui

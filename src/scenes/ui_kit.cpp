/*
 * Builds the widgets that the scenes are assembled from. Apart from the canvas, each builder makes
 * a child object with a rectangle in its parent's pixels, adds the components that draw or take
 * taps, and returns a pointer so that the caller can set further fields. Larger pieces are put
 * together from the smaller ones, down to a shared helper that makes the bare node. The two
 * components at the end adjust rectangles at run time from measured text: one once at its start,
 * the other whenever its label's text changes.
 */
#include "scenes/ui_kit.h"
#include "contract/child_paths.h"

#include <algorithm>

namespace zorvat::ui {

namespace {

eng::GameObject* Node(eng::GameObject* parent, const std::string& name, eng::Rect rect) {
  eng::GameObject* o = parent->CreateChild(name);
  o->AddComponent<eng::RectTransform>()->rect = rect;
  return o;
}

// Light text goes on the filled styles. A style not named here gets the dark ink colour.
eng::Color CaptionColor(art::ButtonStyle style) {
  switch (style) {
    case art::ButtonStyle::Primary:
    case art::ButtonStyle::Danger: return palette::kIvory;
    case art::ButtonStyle::Link: return palette::kRed;
    default: return palette::kInk;
  }
}

}  // namespace

eng::GameObject* MakeCanvas(eng::GameObject* parent, const std::string& name) {
  eng::GameObject* o = parent->CreateChild(name);
  o->AddComponent<eng::Canvas>();
  return o;
}

eng::GameObject* MakeGroup(eng::GameObject* parent, const std::string& name, eng::Rect rect) {
  return Node(parent, name, rect);
}

eng::GameObject* MakePanel(eng::GameObject* parent, const std::string& name, eng::Rect rect,
                           art::PanelStyle style) {
  // The drawing function keeps the size given here. Code that resizes the panel later must also
  // replace makeImage, as FitSetPanel does.
  eng::GameObject* o = Node(parent, name, rect);
  // Many panels start closed: each is drawn when first shown.
  o->AddComponent<eng::UiImage>()->makeImage = [w = int(rect.w), h = int(rect.h), style] {
    return art::Panel(w, h, style);
  };
  return o;
}

eng::UiImage* MakeImage(eng::GameObject* parent, const std::string& name, eng::Rect rect, eng::ImagePtr image,
                        eng::Color color) {
  eng::GameObject* o = Node(parent, name, rect);
  auto* img = o->AddComponent<eng::UiImage>();
  // May be null: callers pass none for a plain coloured rectangle, or to set the picture later.
  img->image = std::move(image);
  img->color = color;
  return img;
}

eng::Label* MakeLabel(eng::GameObject* parent, const std::string& name, eng::Rect rect, const std::string& text,
                      float size, eng::Color color, eng::Label::Align align) {
  eng::GameObject* o = Node(parent, name, rect);
  auto* l = o->AddComponent<eng::Label>();
  l->text = text;
  l->fontSize = size;
  l->color = color;
  l->align = align;
  return l;
}

eng::Button* MakeButton(eng::GameObject* parent, const std::string& name, eng::Rect rect, const std::string& text,
                        art::ButtonStyle style, float textSize) {
  eng::GameObject* o = Node(parent, name, rect);
  auto* img = o->AddComponent<eng::UiImage>();
  if (style == art::ButtonStyle::Link)
    img->color = {1, 1, 1, 0};  // still a tap target, nothing drawn
  else
    img->image = art::ButtonImage(int(rect.w), int(rect.h), style);
  auto* b = o->AddComponent<eng::Button>();
  // An empty text creates no caption child, so code that looks one up must have passed a text.
  if (!text.empty()) {
    auto* l = MakeLabel(o, child::kButtonCaption, {0, 0, rect.w, rect.h}, text, textSize, CaptionColor(style));
    l->bold = style == art::ButtonStyle::Primary || style == art::ButtonStyle::Danger;
    l->wrap = false;
  }
  return b;
}

eng::Toggle* MakeToggle(eng::GameObject* parent, const std::string& name, eng::Rect rect, const std::string& caption,
                        float textSize) {
  eng::GameObject* o = Node(parent, name, rect);
  auto* hit = o->AddComponent<eng::UiImage>();
  hit->color = {1, 1, 1, 0};  // the whole row is the tap target
  // The box is square and at most 40: a row 60 high gets a box of 40 placed 10 down, a row 30 high
  // gets one of 30 at the top.
  float box = std::min(rect.h, 40.0f);
  float top = (rect.h - box) / 2;
  MakeImage(o, "Background", {0, top, box, box}, art::Checkbox(int(box), false));
  eng::UiImage* mark = MakeImage(o, "Checkmark", {0, top, box, box}, art::Checkbox(int(box), true));
  mark->raycastTarget = false;
  auto* t = o->AddComponent<eng::Toggle>();
  t->checkmark = eng::ObjectHandle(mark->gameObject());
  t->SetIsOnWithoutNotify(false);
  if (!caption.empty()) {
    auto* l = MakeLabel(o, "Label", {box + 10, 0, rect.w - box - 10, rect.h}, caption, textSize, palette::kInk,
                        eng::Label::Align::Left);
    l->wrap = false;
  }
  return t;
}

eng::GameObject* MakeTextView(eng::GameObject* parent, const std::string& name, eng::Rect rect,
                              const std::string& title, const std::string& body) {
  eng::GameObject* view = MakePanel(parent, name, rect, art::PanelStyle::Paper);
  auto* head = MakeLabel(view, "Title", {20, 18, rect.w - 40, 48}, title, 30, palette::kRed);
  head->bold = true;

  // kBottom holds the close button: 18 above it, its height of 56 and 18 below make 92.
  constexpr float kPad = 28, kTop = 76, kBottom = 92, kTextSize = 22;
  // A 500 by 600 view leaves a text area of 444 by 432 at (28, 76).
  eng::Rect scrollRect{kPad, kTop, rect.w - 2 * kPad, rect.h - kTop - kBottom};
  eng::GameObject* scroll = Node(view, "Scroll", scrollRect);
  auto* sv = scroll->AddComponent<eng::ScrollView>();
  // Transparent backing so a drag anywhere in the text scrolls it.
  scroll->AddComponent<eng::UiImage>()->color = {1, 1, 1, 0};
  // Starts as large as the visible area; FitToText then makes it taller for a longer text. The
  // label has to be a child of it, since FitToText searches from this object.
  eng::GameObject* content = Node(scroll, "Content", {0, 0, scrollRect.w, scrollRect.h});
  auto* text = MakeLabel(content, "Text", {0, 0, scrollRect.w, scrollRect.h}, body, kTextSize, palette::kInk,
                         eng::Label::Align::Left);
  text->valign = eng::Label::VAlign::Top;
  content->AddComponent<FitToText>();
  sv->content = eng::ObjectHandle(content);

  // No listener is attached here. The shared child name lets the owner of the view find the
  // button.
  MakeButton(view, child::kCloseButton, {rect.w / 2 - 90, rect.h - kBottom + 18, 180, 56}, "关闭",
             art::ButtonStyle::Primary, 24);
  return view;
}

// Runs once and only ever grows the rectangle, so a short text keeps the full visible height. A
// text set after the start is not measured again. The label gets the same height as its container.
void FitToText::Start() {
  auto* rt = gameObject()->GetComponent<eng::RectTransform>();
  auto* label = gameObject()->GetComponentInChildren<eng::Label>();
  if (!rt || !label) return;
  const float textH =
      eng::Engine::Get().textMetrics().WrappedHeight(label->text, label->fontSize, rt->rect.w, label->bold);
  rt->rect.h = std::max(rt->rect.h, textH + padding);
  if (auto* lt = label->gameObject()->GetComponent<eng::RectTransform>()) lt->rect.h = rt->rect.h;
}

// Narrows a centred label to the smallest width that needs no more height than the full width did,
// so that the last line is not left much shorter than the others.
void BalancedLines::LateUpdate() {
  auto* label = gameObject()->GetComponent<eng::Label>();
  auto* rt = gameObject()->GetComponent<eng::RectTransform>();
  if (!label || !rt) return;
  // The original rectangle is kept because rt->rect is overwritten below; measuring from the
  // narrowed one would lose the room a longer text needs. The first pass always lays out, even for
  // an empty text.
  if (!hasFull_) {
    full_ = rt->rect;
    hasFull_ = true;
  } else if (label->text == laidOut_) {
    return;
  }
  laidOut_ = label->text;
  const eng::TextMetrics& m = eng::Engine::Get().textMetrics();
  // A height, not a count of lines; it is the limit that the search must not exceed.
  const float lines = m.WrappedHeight(label->text, label->fontSize, full_.w, label->bold);
  // Whole pixels, as the renderer breaks the lines.
  int lo = 1, hi = std::max(1, int(full_.w));
  // Binary search where hi is a width taken to fit and widths below lo do not. If a text needs two
  // lines at 300 and still two at 170, but three at 169, it ends at 170 and the label moves right
  // by (300 - 170) / 2 = 65.
  while (lo < hi) {
    const int mid = (lo + hi) / 2;
    if (m.WrappedHeight(label->text, label->fontSize, float(mid), label->bold) <= lines)
      hi = mid;
    else
      lo = mid + 1;
  }
  // hi is at least 1, so the minimum keeps a rectangle narrower than one pixel from being widened.
  const float w = std::min(full_.w, float(hi));
  rt->rect = {full_.x + (full_.w - w) / 2, full_.y, w, full_.h};
}

}  // namespace zorvat::ui

#pragma once
#include <string>
#include <vector>

#include "engine/engine.h"

#include "engine/object.h"
#include "engine/ui.h"

namespace zorvat::testing {

// Every label's text under `o`, depth first, one per line.
inline std::string AllText(eng::GameObject* o) {
  std::string all;
  if (!o) return all;
  if (auto* l = o->GetComponent<eng::Label>()) all += l->text + "\n";
  for (auto& c : o->children()) all += AllText(c.get());
  return all;
}

// The labels shown under `o` that leave their rectangle: a one-line text
// wider than it, a wrapping one taller; one that may shrink, when even its
// smallest size must cut it. "name: text" each.
inline std::vector<std::string> Spilling(eng::GameObject* o, const eng::TextMetrics& m) {
  std::vector<std::string> out;
  if (!o || !o->activeSelf()) return out;
  auto* l = o->GetComponent<eng::Label>();
  auto* rt = o->GetComponent<eng::RectTransform>();
  if (l && rt && !l->text.empty()) {
    const bool fits = l->wrap && l->minFontSize > 0
                          ? eng::FitWrapped(l->text, l->fontSize, l->minFontSize, rt->rect.w, rt->rect.h, l->bold, m)
                                    .text == l->text
                      : l->wrap ? m.WrappedHeight(l->text, l->fontSize, rt->rect.w, l->bold) <= rt->rect.h
                                : m.LineWidth(l->text, l->fontSize, l->bold) <= rt->rect.w;
    const bool spills = !fits;
    if (spills) out.push_back(o->name + ": " + l->text);
  }
  for (auto& c : o->children())
    for (std::string& s : Spilling(c.get(), m)) out.push_back(std::move(s));
  return out;
}

}  // namespace zorvat::testing

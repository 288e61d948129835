#pragma once
#include <string>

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

}  // namespace zorvat::testing

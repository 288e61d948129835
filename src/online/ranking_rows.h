#pragma once
#include <string>
#include <vector>

#include "engine/engine.h"
#include "engine/ui.h"

// Row helpers the two ranking screens share: a row is an object whose
// children "Order", "Nickname", "Score", "Time" carry labels.
namespace zorvat::online {

inline constexpr const char* kLoadingText = "加载中…";

// The label on `row`'s child `child`, or null when the row has none.
eng::Label* RowLabel(eng::GameObject* row, const char* child);
// Writes `text` into that label; a row without it is skipped.
void SetRowText(eng::GameObject* row, const char* child, const std::string& text);
// Same, cut with an ellipsis to what fits on one line of the label.
void SetRowTextFitted(eng::GameObject* row, const char* child, const std::string& text);

// `text` as it fits on one line `width` pixels wide at `fontSize`: itself,
// or its longest prefix (whole code points) followed by "…".
std::string FitOneLine(const std::string& text, float fontSize, float width, bool bold);

// Shows 加载中… in the Nickname labels of `rows` while a load is away,
// and can give the rows back the texts they had before.
class LoadingRows {
 public:
  // The first call while nothing is away remembers the texts.
  void Begin(const std::vector<eng::ObjectHandle>& rows);
  // One load came back; true when none is away any more.
  bool End();
  // Puts back the remembered Nickname texts.
  void Restore(const std::vector<eng::ObjectHandle>& rows) const;
  int away() const { return away_; }

 private:
  int away_ = 0;
  std::vector<std::string> saved_;
};

}  // namespace zorvat::online

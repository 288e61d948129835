#pragma once
#include <string>
#include <vector>

#include "engine/engine.h"
#include "engine/ui.h"

// Row helpers the two ranking screens share: a row is an object whose
// children (child::kRankOrder and the others) carry labels.
namespace zorvat::online {

inline constexpr const char* kLoadingText = "加载中…";

// The label on `row`'s child `child`, or null when the row has none.
eng::Label* RowLabel(eng::GameObject* row, const char* child);
// Writes `text` into that label; a row without it is skipped.
void SetRowText(eng::GameObject* row, const char* child, const std::string& text);
// Same, fitted to one line of the label by eng::FitOneLine (control
// characters become spaces, what does not fit ends in "…"), as every line
// of outside text in the game is.
void SetRowTextFitted(eng::GameObject* row, const char* child, const std::string& text);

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

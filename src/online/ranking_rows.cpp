/*
 * Finds the labels of ranking rows by child path and writes text into them, skipping a row, child
 * or label that is missing. LoadingRows brackets a load: Begin swaps the nicknames for the waiting
 * text, End counts the answer, and Restore puts the saved texts back by position. LoadStatus
 * drives the card that speaks when the rows cannot.
 */
#include "online/ranking_rows.h"

#include <limits>

#include "contract/child_paths.h"

namespace zorvat::online {

eng::Label* RowLabel(eng::GameObject* row, const char* child) {
  if (!row) return nullptr;
  eng::GameObject* o = row->Find(child);
  return o ? o->GetComponent<eng::Label>() : nullptr;
}

void SetRowText(eng::GameObject* row, const char* child, const std::string& text) {
  if (eng::Label* l = RowLabel(row, child)) l->text = text;
}

void SetRowTextFitted(eng::GameObject* row, const char* child, const std::string& text) {
  eng::Label* l = RowLabel(row, child);
  if (!l) return;
  auto* rt = l->gameObject()->GetComponent<eng::RectTransform>();
  const float width = rt ? rt->rect.w : std::numeric_limits<float>::infinity();
  l->text = eng::FitOneLine(text, l->fontSize, width, l->bold, eng::Engine::Get().textMetrics());
}

void LoadStatus::Say(const std::string& line, bool offerRetry) {
  if (eng::GameObject* p = panel.get()) p->SetActive(true);
  eng::Button* b = retry.get();
  if (b) b->gameObject()->SetActive(offerRetry);
  eng::Label* l = text.get();
  if (!l) return;
  l->text = line;
  // Without 重试 the line takes the whole card, down to where the button was.
  auto* rt = l->gameObject()->GetComponent<eng::RectTransform>();
  auto* brt = b ? b->gameObject()->GetComponent<eng::RectTransform>() : nullptr;
  if (!rt || !brt) return;
  // Taken once, before the first stretch, because rect.h is overwritten below; 0 means not taken
  // yet.
  if (textHeight_ == 0) textHeight_ = rt->rect.h;
  // With the text at y 100 and the button at y 200, 50 high, the stretched line is 200 + 50 - 100
  // = 150 high.
  rt->rect.h = offerRetry ? textHeight_ : brt->rect.y + brt->rect.h - rt->rect.y;
}

void LoadStatus::Clear() const {
  if (eng::GameObject* p = panel.get()) p->SetActive(false);
}

bool LoadStatus::shown() const {
  eng::GameObject* p = panel.get();
  return p && p->activeSelf();
}

void LoadingRows::Begin(const std::vector<eng::ObjectHandle>& rows) {
  // Loads may overlap. Saving again for a second one would store the waiting text as if it were a
  // nickname.
  if (away_++ > 0) return;
  saved_.clear();
  for (const auto& row : rows) {
    eng::Label* l = RowLabel(row.get(), child::kRankNickname);
    // A row without a label still gets an entry, so that saved_ keeps the same indexes as the
    // rows.
    saved_.push_back(l ? l->text : "");
    if (l) l->text = kLoadingText;
  }
}

bool LoadingRows::End() {
  if (away_ > 0) --away_;
  return away_ == 0;
}

void LoadingRows::Restore(const std::vector<eng::ObjectHandle>& rows) const {
  for (size_t i = 0; i < rows.size() && i < saved_.size(); ++i) SetRowText(rows[i].get(), child::kRankNickname, saved_[i]);
}

}  // namespace zorvat::online

#include "online/ranking_rows.h"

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
  l->text = rt ? FitOneLine(text, l->fontSize, rt->rect.w, l->bold) : text;
}

namespace {
// Byte length of the longest prefix of `s` made of at most `n` code points.
size_t PrefixBytes(const std::string& s, size_t n) {
  size_t i = 0;
  while (i < s.size() && n > 0) {
    ++i;
    while (i < s.size() && (static_cast<unsigned char>(s[i]) & 0xC0) == 0x80) ++i;
    --n;
  }
  return i;
}

size_t CodePoints(const std::string& s) {
  size_t n = 0;
  for (unsigned char c : s)
    if ((c & 0xC0) != 0x80) ++n;
  return n;
}
}  // namespace

std::string FitOneLine(const std::string& text, float fontSize, float width, bool bold) {
  const eng::TextMetrics& m = eng::Engine::Get().textMetrics();
  // One line is as tall as the ellipsis alone; anything taller has wrapped.
  const float line = m.WrappedHeight("…", fontSize, width, bold);
  auto fits = [&](const std::string& s) { return m.WrappedHeight(s, fontSize, width, bold) <= line + 0.5f; };
  if (fits(text)) return text;
  // Longest prefix that still fits with the ellipsis after it.
  size_t lo = 0, hi = CodePoints(text);
  while (lo < hi) {
    size_t mid = (lo + hi + 1) / 2;
    if (fits(text.substr(0, PrefixBytes(text, mid)) + "…"))
      lo = mid;
    else
      hi = mid - 1;
  }
  return text.substr(0, PrefixBytes(text, lo)) + "…";
}

void LoadingRows::Begin(const std::vector<eng::ObjectHandle>& rows) {
  if (away_++ > 0) return;
  saved_.clear();
  for (const auto& row : rows) {
    eng::Label* l = RowLabel(row.get(), "Nickname");
    saved_.push_back(l ? l->text : "");
    if (l) l->text = kLoadingText;
  }
}

bool LoadingRows::End() {
  if (away_ > 0) --away_;
  return away_ == 0;
}

void LoadingRows::Restore(const std::vector<eng::ObjectHandle>& rows) const {
  for (size_t i = 0; i < rows.size() && i < saved_.size(); ++i) SetRowText(rows[i].get(), "Nickname", saved_[i]);
}

}  // namespace zorvat::online

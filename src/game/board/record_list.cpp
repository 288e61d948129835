/*
 * Shows the stored records page by page on a fixed set of row widgets and passes the chosen one to
 * the replay functions. Start loads the records into records_ once; after that a page turn only
 * moves page_ and calls ShowPage, which refills the rows from that copy. Open and Copy take a row
 * of the page shown, and At turns it into a record or null. Lines for the player, such as why a
 * code won't open, go through Say.
 */
#include "game/board/record_list.h"

#include <algorithm>
#include <cstdio>

#include "contract/scene_names.h"
#include "game/board/modes.h"
#include "game/board/replay_control.h"
#include "game/records/daily.h"
#include "settings/sound_manager.h"

namespace zorvat {

std::string RecordSummary(const records::Record& r) {
  const ModeRow* row = FindMode(static_cast<int>(r.game.mode));
  std::string s = row ? row->title : "?";
  s += r.game.mode == solver::Mode::kEndless ? " · 积分 " + std::to_string(r.result)
                                             : " · 剩 " + std::to_string(r.result) + " 子";
  switch (r.ending) {
    case records::Ending::kOnePiece: s += " · 胜"; break;
    case records::Ending::kNoMove: s += " · 无子可走"; break;
    case records::Ending::kGivenUp: s += " · 中途放弃"; break;
  }
  return s;
}

std::string RecordTime(int64_t utc) {
  const records::Date d = records::ChinaDate(utc);
  // The minute of the day in the same time zone, also before 1970.
  const int64_t day = 24 * 3600;
  // The remainder of a negative number is negative in C++, so a day is added and the remainder
  // taken again. A sum of -1 gives -1, then 86399, which prints as 23:59.
  const int64_t inDay = ((utc + records::kChinaOffsetSeconds) % day + day) % day;
  char hm[8];
  std::snprintf(hm, sizeof hm, "%02d:%02d", int(inDay / 3600), int(inDay / 60 % 60));
  return records::DateText(d) + " " + hm;
}

void RecordList::Start() {
  records_ = records::LoadRecords(eng::Engine::Get().prefs());
  page_ = 0;
  ShowPage();
}

int RecordList::pages() const {
  // At least 1, so that the division below stays defined when there are no rows.
  const int per = std::max<int>(1, int(rows.size()));
  // Rounds up: 21 records on 10 rows make (21 + 9) / 10 = 3 pages. No records still make one page,
  // which keeps the range of the clamp in ShowPage valid.
  return std::max(1, (int(records_.size()) + per - 1) / per);
}

const records::Record* RecordList::At(int i) const {
  if (i < 0 || i >= int(rows.size())) return nullptr;
  const size_t k = size_t(page_) * rows.size() + size_t(i);
  // The last page may have more rows than records left; those rows get null and ShowPage hides
  // them.
  return k < records_.size() ? &records_[k] : nullptr;
}

void RecordList::ShowPage() {
  page_ = std::clamp(page_, 0, pages() - 1);
  for (int i = 0; i < int(rows.size()); ++i) {
    const records::Record* r = At(i);
    if (eng::GameObject* o = rows[size_t(i)].row.get()) o->SetActive(r != nullptr);
    if (!r) continue;
    if (eng::Label* l = rows[size_t(i)].summary.get()) l->text = RecordSummary(*r);
    if (eng::Label* l = rows[size_t(i)].time.get()) l->text = RecordTime(r->date);
  }
  if (eng::Label* l = emptyText.get()) l->gameObject()->SetActive(records_.empty());
  if (eng::Label* l = pageText.get())
    l->text = "第 " + std::to_string(page_ + 1) + " / " + std::to_string(pages()) + " 页";
  if (eng::Button* b = previousButton.get()) b->interactable = page_ > 0;
  if (eng::Button* b = nextButton.get()) b->interactable = page_ + 1 < pages();
}

void RecordList::Say(const std::string& line) {
  if (eng::Label* l = message.get()) l->text = line;
}

void RecordList::Open(int i) {
  const records::Record* r = At(i);
  if (!r) return;
  sound::Click();
  if (std::optional<std::string> why = replay::Open(r->game)) Say(*why);
}

void RecordList::Copy(int i) {
  const records::Record* r = At(i);
  if (!r) return;
  sound::Click();
  // The answer can come after this screen is gone, so the callback holds a handle and checks it
  // instead of keeping a bare `this`.
  replay::CopyCode(r->game, [self = eng::Handle<RecordList>(this)](const std::string& line) {
    if (self) self->Say(line);
  });
}

void RecordList::Paste() {
  sound::Click();
  eng::Handle<RecordList> self(this);
  eng::Engine::Get().clipboard().Read(kPasteQuestion, [self](std::optional<std::string> text) {
    if (!self) return;
    if (!text) {
      self->Say(kNoClipboardLine);
      return;
    }
    if (std::optional<std::string> why = replay::OpenCode(*text)) self->Say(*why);
  });
}

void RecordList::NextPage() {
  if (page_ + 1 >= pages()) return;
  sound::Click();
  ++page_;
  ShowPage();
}

void RecordList::PreviousPage() {
  if (page_ == 0) return;
  sound::Click();
  --page_;
  ShowPage();
}

void RecordList::GoBack() {
  sound::Click();
  eng::Engine::Get().LoadScene(scene::kMainPage);
}

}  // namespace zorvat

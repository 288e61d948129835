#pragma once
// The 棋谱 screen: the kept records, newest first, a page at a time; each
// opens its replay or copies its share code; a pasted code opens its own.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "engine/ui.h"
#include "game/records/game_log.h"

namespace zorvat {

// A row's texts: "象棋模式 · 剩 1 子 · 胜", and the time it ended in China
// Standard Time, "2026-12-25 21:03".
std::string RecordSummary(const records::Record& r);
std::string RecordTime(int64_t utcSeconds);

class RecordList : public eng::Component {
 public:
  struct Row {
    eng::ObjectHandle row;
    eng::Handle<eng::Label> summary, time;
  };
  std::vector<Row> rows;  // one page
  eng::Handle<eng::Label> emptyText, pageText, message;
  eng::Handle<eng::Button> previousButton, nextButton;

  static constexpr const char* kPasteQuestion = "请粘贴棋谱码";
  static constexpr const char* kNoClipboardLine = "无法读取剪贴板";

  void Start() override;

  // Row `i` of the page shown.
  void Open(int i);
  void Copy(int i);
  void Paste();
  void NextPage();
  void PreviousPage();
  void GoBack();

  int page() const { return page_; }  // from 0
  int pages() const;
  const std::vector<records::Record>& records() const { return records_; }

 private:
  const records::Record* At(int i) const;
  void ShowPage();
  void Say(const std::string& line);
  std::vector<records::Record> records_;
  int page_ = 0;
};

}  // namespace zorvat

#pragma once
#include <array>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "engine/ui.h"

namespace zorvat {

class Qizi;

// Runs one game scene: the 7 x 7 board, set-up per mode, score and the
// mode's stored best score, the endless refill and the token slots.
class GameController : public eng::Component {
 public:
  static eng::Handle<GameController> Instance;
  static GameController* Get() { return Instance.get(); }

  // The board, [x][y]; an empty handle is an empty cell.
  std::array<std::array<eng::ObjectHandle, 7>, 7> qiziLists{};
  std::array<eng::ObjectHandle, 3> dianjianglingLists{};

  eng::Template qiziPrefab;
  eng::Template xiangqizi1Prefab, xiangqizi2Prefab, xiangqizi3Prefab;
  eng::Template dianjianglingPrefab;
  eng::Template fireCirclePrefab;

  eng::Handle<eng::Label> scoreText;  // optional
  eng::Handle<eng::Label> bestScoreText;
  eng::Handle<eng::Label> tucaoText;
  eng::Handle<eng::Button> zorvatButton;
  eng::Handle<eng::Button> restetButton;
  eng::Handle<eng::Button> exitButton;
  eng::Handle<eng::Button> backButton;
  eng::Handle<eng::Button> recordRankingListButton;
  eng::ObjectHandle canvas;
  eng::ObjectHandle adController;

  int score = 0;
  int mode = 0;
  std::string scorePrefix = "积分：";
  std::string bestScorePrefix = "最高分：";

  // The promoted kinds' lines are in their rows (kinds.h); a soldier shows
  // one of its mode's lines.
  std::vector<std::string> tucaoMode3;
  std::vector<std::string> tucaoMode2;
  std::vector<std::string> tucaoMode1;

  GameController();

  void Awake() override;
  void Start() override;

  void Reset();
  void ResetCore();
  void GoBack();
  void Exit();
  void InitQizis();
  void ClearQizis();
  bool IsOutOfRange4InitQizis(int x, int y) const;
  bool IsOutOfRange4Luozi(int x, int y) const;
  void AddScore(int scoreToAdd);
  void SupplyQizis();
  int GetLeftQiziNumber() const;
  Qizi* GetLeftQizi() const;
  void ClearDianjiangling();
  void InitDianjianglings(int number);
  void InitTucao(int type);
  void ShowCongratuatePanel(const std::string& congratuateValue);
  void ClickRecordRankingListButton();

  int bestScoreValue() const { return bestScore; }
  // The piece in cell (x, y), or null (also off the grid).
  Qizi* At(int x, int y) const;

 private:
  void ShowBestScore();
  int bestScore = 0;
};

}  // namespace zorvat

/*
 * Drives the panel through which a player removes their own ranking data, and checks the commands
 * sent and the message shown. The fixture builds a game scene and opens its settings; each test
 * then scripts the replies with Serve and works the panel by taps or by calling Open and Confirm.
 * Confirming only queues the exchanges, so a test must call Pump before it reads the outcome.
 */
#include <gtest/gtest.h>

#include "online/cloud_fixture.h"
#include "online/data_deletion.h"
#include "scenes/scenes.h"
#include "contract/scene_names.h"

namespace zorvat::testing {
namespace {

const char* kPanel = "Canvas/SetController/DeleteDataPanel";

class DataDeletionTest : public CloudTest {
 protected:
  DataDeletionTest() {
    app.engine().RegisterScene(zorvat::scene::kNormalMode, [](eng::GameObject& r) { scenes::BuildGameScene(r, 1); });
    EXPECT_TRUE(app.Load("NormalModeScene"));
    EXPECT_TRUE(app.Tap("Canvas/SetController/SetButton"));
  }
  DataDeletion* dd() { return app.Find(kPanel)->GetComponent<DataDeletion>(); }
  std::string Message() { return app.Text(std::string(kPanel) + "/Text"); }
  bool CanConfirm() { return app.Visible(std::string(kPanel) + "/ConfirmButton"); }
};

TEST_F(DataDeletionTest, AsksThenRemovesThePlayersRecordsFromEveryCollection) {
  // The history gives 3 and the other two collections 1 each, so the 5 in the final message must
  // be a sum over the three replies.
  Serve([](const Sent& s) { return Ok({{"deleted", s.command.find("history") != std::string::npos ? 3 : 1}}); });
  ASSERT_TRUE(app.Tap("Canvas/SetController/SetPanel/UserInfo/DeleteDataButton"));
  EXPECT_TRUE(app.Visible(kPanel));
  EXPECT_EQ(Message(), DataDeletion::kAsk);
  EXPECT_TRUE(http->sent().empty()) << "nothing goes before the player confirms";

  ASSERT_TRUE(app.Tap(std::string(kPanel) + "/ConfirmButton"));
  EXPECT_EQ(Message(), DataDeletion::kBusy);
  EXPECT_FALSE(CanConfirm());
  Pump();
  auto ops = DbOps();
  ASSERT_EQ(ops.size(), 3u);
  EXPECT_EQ(ops[0].command, "db.collection(\"zorvat_ranking_list\").where({userid:\"u1\"}).remove()");
  EXPECT_EQ(ops[1].command, "db.collection(\"zorvat_rank_history\").where({userid:\"u1\"}).remove()");
  EXPECT_EQ(ops[2].command, "db.collection(\"zorvat_daily_ranking\").where({userid:\"u1\"}).remove()");
  EXPECT_EQ(Message(), "已删除，共 5 条记录。");
}

TEST_F(DataDeletionTest, ARefusedDeletionSaysItFailedAndMayBeTriedAgain) {
  // Only one of the collections refuses. A partial deletion must be reported as a failure, not as
  // a smaller number of records.
  Serve([](const Sent& s) {
    return s.command.find("history") != std::string::npos ? Reply(R"({"errcode":-502003,"errmsg":"no permission"})")
                                                          : Ok({{"deleted", 1}});
  });
  dd()->Open();
  dd()->Confirm();
  Pump();
  EXPECT_EQ(Message(), DataDeletion::kFailed);
  EXPECT_TRUE(CanConfirm());
  EXPECT_TRUE(log.Contains("deleting the ranking data failed"));
}

TEST_F(DataDeletionTest, NobodyLoggedInSendsNothing) {
  Serve([](const Sent&) { return Ok({{"deleted", 0}}); });
  LoginIdentity::isLogin = false;
  LoginIdentity::userId.clear();
  dd()->Open();
  EXPECT_EQ(Message(), DataDeletion::kNotLoggedIn);
  // Called directly, past the button: even then no request may go out, not even the one for a
  // token.
  dd()->Confirm();
  Pump();
  EXPECT_TRUE(http->sent().empty());
}

}  // namespace
}  // namespace zorvat::testing

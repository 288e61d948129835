/*
 * Runs the confirm-then-delete dialogue for a player's ranking data. Opening the panel picks the
 * text that fits the login and any running job; confirming queues one deletion on the cloud
 * worker, and its callback writes the outcome into the same panel. busy_ joins the steps: while it
 * is set, opening shows progress and confirming does nothing.
 */
#include "online/data_deletion.h"

#include <cstdio>

#include "engine/log.h"
#include "platform/identity.h"
#include "online/cloud_queue.h"
#include "online/score_submission.h"

namespace zorvat {

void DataDeletion::Show(const std::string& text, bool canConfirm) {
  if (messageText) messageText->text = text;
  if (confirmButton) confirmButton->gameObject()->SetActive(canConfirm);
}

void DataDeletion::Open() {
  gameObject()->SetActive(true);
  if (busy_) return Show(kBusy, false);
  if (!LoginIdentity::isLogin || LoginIdentity::userId.empty()) return Show(kNotLoggedIn, false);
  Show(kAsk, true);
}

void DataDeletion::Confirm() {
  if (busy_) return;
  // Copied before queueing, so the records deleted are those of the player who confirmed, even if
  // the login changes meanwhile.
  const std::string userid = LoginIdentity::userId;
  if (!LoginIdentity::isLogin || userid.empty()) return Show(kNotLoggedIn, false);
  busy_ = true;
  Show(kBusy, false);
  online::RunCloud<int>(
      this, [userid] { return online::DeletePlayerData(userid); },
      [this](online::CloudResult<int> r) {
        busy_ = false;
        if (r.ok()) {
          char buf[128];
          std::snprintf(buf, sizeof buf, kDone, *r.value);
          eng::log::Info("ranking data of the player deleted: " + std::to_string(*r.value) + " records");
          Show(buf, false);
        } else {
          eng::log::Error("deleting the ranking data failed: " + r.error);
          // The confirm button stays active here, so a failed deletion can be repeated without
          // reopening the panel.
          Show(kFailed, true);
        }
      });
}

// Also while a deletion runs: its outcome is written here all the same and
// shows when the panel is opened again.
void DataDeletion::Close() { gameObject()->SetActive(false); }

}  // namespace zorvat

/*
 * Plays the part of the platform's account service on this machine, with one local account kept in
 * a JSON file. The service loads State when it is built; a login puts an authorisation sheet on
 * the scene, and its buttons change State, save it and answer the caller. Logging out clears the
 * signed-in flag but keeps the account, so a later login returns the same user. State is shared
 * with the sheet's button through a weak pointer, because the sheet belongs to the scene and can
 * outlive the service.
 */
#include "platform/account_desktop.h"

#include <fcntl.h>
#include <pwd.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <random>
#include <sstream>

#include "engine/engine.h"
#include "engine/files.h"
#include "engine/log.h"
#include "engine/modal.h"
#include "engine/ui.h"

namespace zorvat::platform {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// Exactly 24 lower-case hex digits, the form NewObjectId makes; upper-case digits are refused.
bool IsObjectId(const std::string& s) {
  if (s.size() != 24) return false;
  for (char c : s)
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  return true;
}

std::string NewObjectId() {
  std::random_device rd;
  static const char* hex = "0123456789abcdef";
  std::string id;
  // The mask keeps four random bits, an index from 0 to 15, so 24 digits carry 96 bits.
  for (int i = 0; i < 24; ++i) id += hex[rd() & 15];
  return id;
}

std::string SystemUserName() {
#ifndef __EMSCRIPTEN__
  // (The browser has no user of its own: its passwd names everyone "web_user".)
  if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_name && *pw->pw_name) return pw->pw_name;
  // Reached when the user database has no entry or an empty name for this user id.
  if (const char* u = std::getenv("USER"); u && *u) return u;
#endif
  return "玩家";
}

// What the platform remembers: the account of this machine and whether it is
// signed in. The client token is never part of it.
struct State {
  // A record is a few hundred bytes; anything far larger is not one of ours.
  static constexpr size_t kMaxFileBytes = 64 * 1024;

  std::string file;  // empty: memory only
  std::string nickname;
  std::optional<AccountUser> account;
  // Separate from account, which stays set after a log-out; Current needs both.
  bool loggedIn = false;
  std::string clientId;
  std::function<void()> onSaved;

  std::optional<AccountUser> Current() const {
    if (loggedIn && account) return account;
    return std::nullopt;
  }

  void Load() {
    if (file.empty()) return;
    eng::files::ReadResult r = eng::files::ReadSmall(file, kMaxFileBytes);
    // The normal first run: nothing is logged or moved, and the state stays signed out.
    if (r.status == eng::files::ReadStatus::Missing) return;
    // Holds the reader's reason for a file that could not be read; a parsing failure replaces it
    // below.
    std::string why = r.error;
    if (r.status == eng::files::ReadStatus::Ok) {
      try {
        json j = json::parse(r.text);
        // at() throws on a missing key and get() on a wrong type, so a damaged record ends in the
        // catch below.
        std::string id = j.at("objectId").get<std::string>();
        // A log-out before any account was made writes an empty record.
        if (id.empty() && !j.at("loggedIn").get<bool>()) return;
        if (!IsObjectId(id)) throw std::runtime_error("bad objectId");
        account = AccountUser{id, BoundedNickname(j.at("nickname").get<std::string>())};
        loggedIn = j.at("loggedIn").get<bool>();
        return;
      } catch (const std::exception& e) {
        why = e.what();
      }
    }
    // Needed because account is set before loggedIn is read: a record with a good objectId but no
    // loggedIn would otherwise leave half a state behind.
    account.reset();
    loggedIn = false;
    // Keep the unreadable file for inspection instead of overwriting it later,
    // beside any copy kept before.
    std::string error;
    auto aside = eng::files::MoveAside(file, ".corrupt", error);
    eng::log::Error("平台账号记录无法读取，按未登录处理：" + file + " (" + why + ")" +
                    (aside ? "，已移至 " + *aside : "，也无法移开 (" + error + ")"));
  }

  // Writes the whole record to a temporary file and renames it over the old one, so a failure on
  // the way leaves the previous record in place.
  void Save() const {
    if (file.empty()) return;
    json j = json::object();
    if (account) {
      j["objectId"] = account->objectId;
      j["nickname"] = account->nickname;
    } else {
      j["objectId"] = "";
      j["nickname"] = "";
    }
    // Without an account this is false, which gives the one form with an empty objectId that Load
    // accepts.
    j["loggedIn"] = loggedIn && account.has_value();
    std::string tmp = file + ".tmp";
    std::error_code ec;
    eng::files::CreatePrivateDirectories(fs::path(file).parent_path().string(), ec);
    // The account is the player's alone.
    fs::remove(tmp, ec);
    // O_EXCL fails if the name exists, hence the removal of any leftover just before. The mode is
    // given at creation, so the file is at no moment open to other users.
    const int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    FILE* f = fd >= 0 ? ::fdopen(fd, "wb") : nullptr;
    // Once fdopen succeeds the stream owns the descriptor and fclose closes it; only when it fails
    // must the descriptor be closed here.
    if (fd >= 0 && !f) ::close(fd);
    bool ok = f != nullptr;
    if (ok) {
      std::string text = j.dump(2) + "\n";
      ok = std::fwrite(text.data(), 1, text.size(), f) == text.size();
      // The call stands left of && so that it runs even after an earlier failure; fclose below has
      // to run in every case to release the stream.
      ok = std::fflush(f) == 0 && ok;
      // The data is flushed to disk before the rename, lest a crash leave the final name on an
      // incomplete record.
      ok = fsync(fileno(f)) == 0 && ok;
      ok = std::fclose(f) == 0 && ok;
    }
    if (ok) {
      // The temporary file lies in the same directory, so this is a replacement within one file
      // system and not a copy.
      fs::rename(tmp, file, ec);
      ok = !ec;
    }
    if (!ok) {
      fs::remove(tmp, ec);
      eng::log::Error("平台账号记录写入失败：" + file);
      return;
    }
    if (onSaved) onSaved();
  }
};

eng::GameObject* Widget(eng::GameObject* parent, const std::string& name, eng::Rect rect) {
  eng::GameObject* o = parent->CreateChild(name);
  o->AddComponent<eng::RectTransform>()->rect = rect;
  return o;
}

eng::Label* Text(eng::GameObject* parent, const std::string& name, eng::Rect rect,
                 const std::string& text, float size, eng::Color color, bool bold = false) {
  eng::Label* l = Widget(parent, name, rect)->AddComponent<eng::Label>();
  l->text = text;
  l->fontSize = size;
  l->color = color;
  l->bold = bold;
  return l;
}

eng::Button* SheetButton(eng::GameObject* parent, const std::string& name, eng::Rect rect,
                         const std::string& caption, eng::Color fill, eng::Color ink) {
  eng::GameObject* o = Widget(parent, name, rect);
  o->AddComponent<eng::UiImage>()->color = fill;
  eng::Button* b = o->AddComponent<eng::Button>();
  Text(o, "Text", {0, 0, rect.w, rect.h}, caption, 28, ink, true);
  return b;
}

class DesktopAccountService : public AccountService {
 public:
  DesktopAccountService(const zorvat::Config& config, std::function<void()> onSaved)
      : state_(std::make_shared<State>()) {
    state_->onSaved = std::move(onSaved);
    if (!config.dataDir.empty()) state_->file = (fs::path(config.dataDir) / "account.json").string();
    // The fallback name for a machine without an account; once there is one, the login sheet shows
    // the account's own nickname instead.
    state_->nickname = BoundedNickname(config.nickname.empty() ? SystemUserName() : config.nickname);
    // Must come last: it needs the file path, and without one it returns at once.
    state_->Load();
  }

  void Initialize(const AccountConfig& config) override {
    // Only the public part is kept; the client token stays with the caller.
    state_->clientId = config.clientId;
  }

  void GetCurrentUser(UserCallback done) override {
    // Read now and not at delivery, so a login or log-out in between does not alter this answer.
    auto user = state_->Current();
    DeliverLater([done = std::move(done), user] { done(user); });
  }

  void LoginWithPlatformAccount(LoginCallback done) override {
    eng::GameObject* root = eng::Engine::Get().sceneRoot();
    if (!root) {
      DeliverLater([done = std::move(done)] {
        done(std::nullopt, AccountError{80001, "没有可显示授权界面的场景"});
      });
      return;
    }
    std::string nickname = state_->account ? state_->account->nickname : state_->nickname;
    ShowOverlay(root, nickname, std::move(done));
  }

  void Logout(std::function<void()> done) override {
    state_->loggedIn = false;
    // Saved before the callback is queued. A failed write is only logged, and the caller still
    // gets its answer.
    state_->Save();
    if (done) DeliverLater(std::move(done));
  }

 private:
  void ShowOverlay(eng::GameObject* root, const std::string& nickname, LoginCallback done) {
    eng::GameObject* overlay = root->CreateChild(kAuthOverlayName);
    overlay->AddComponent<eng::RectTransform>()->rect = {0, 0, 540, 960};
    overlay->AddComponent<eng::Canvas>()->sortingOrder = 1000;
    // Swallows taps meant for the scene underneath.
    Widget(overlay, "Dim", {0, 0, 540, 960})->AddComponent<eng::UiImage>()->color = {0, 0, 0, 0.55f};

    // 600 + 360 = 960, so the sheet ends at the lower edge of the overlay.
    eng::GameObject* sheet = Widget(overlay, "Sheet", {0, 600, 540, 360});
    sheet->AddComponent<eng::UiImage>()->color = eng::Color::Rgb(247, 247, 247);
    const eng::Color ink = eng::Color::Rgb(30, 30, 30);
    const eng::Color grey = eng::Color::Rgb(110, 110, 110);
    Text(sheet, "Title", {30, 24, 480, 44}, "使用游戏平台账号登录", 30, ink, true);
    Text(sheet, "App", {30, 76, 480, 32}, "Zorvat 申请获取你的昵称和账号标识", 21, grey);
    eng::Label* name = Text(sheet, "Nickname", {30, 120, 480, 44}, "", 26, ink);
    name->wrap = false;
    name->text = eng::FitOneLine("昵称：" + nickname, name->fontSize, 480, false, eng::Engine::Get().textMetrics());

    // Both buttons hold copies of finish; sharing the flag and the callback makes them act as one,
    // and the first answer wins.
    auto answered = std::make_shared<bool>(false);
    auto shared = std::make_shared<LoginCallback>(std::move(done));
    std::weak_ptr<State> weak = state_;
    eng::ObjectHandle self(overlay);

    // Ends the login: removes the overlay if it still exists and queues the answer. The queued
    // function holds its own copies, so it does not depend on the overlay being alive.
    auto finish = [answered, shared, self](std::optional<AccountUser> user, std::optional<AccountError> err) {
      if (*answered) return;
      *answered = true;
      if (auto* o = self.get()) eng::Engine::Get().Destroy(o);
      DeliverLater([shared, user, err] { (*shared)(user, err); });
    };

    SheetButton(sheet, "BTN_Authorize", {40, 190, 460, 70}, "授权登录", eng::Color::Rgb(7, 193, 96),
                {1, 1, 1, 1})
        ->AddListener([finish, weak, nickname] {
          // The lock also keeps State alive until this handler returns, even if the service goes
          // meanwhile.
          auto st = weak.lock();
          if (!st) {
            finish(std::nullopt, AccountError{80001, "平台账号服务已关闭"});
            return;
          }
          // An id is made only at the first authorisation; later logins reuse the account and its
          // objectId.
          if (!st->account) st->account = AccountUser{NewObjectId(), nickname};
          st->loggedIn = true;
          // Written before the answer goes out. If the write fails, the login still holds for this
          // run.
          st->Save();
          finish(st->account, std::nullopt);
        });
    eng::Button* cancel =
        SheetButton(sheet, "BTN_Cancel", {40, 276, 460, 64}, "取消", eng::Color::Rgb(230, 230, 230), ink);
    cancel->AddListener([finish] {
      finish(std::nullopt, AccountError{kCodeUserCancelled, "用户取消了授权"});
    });
    // The back key cancels, as the cancel button does.
    overlay->AddComponent<eng::ModalPanel>()->closeButton = cancel;
  }

  std::shared_ptr<State> state_;
};

}  // namespace

std::unique_ptr<AccountService> MakeDesktopAccountService(const zorvat::Config& config,
                                                          std::function<void()> onSaved) {
  return std::make_unique<DesktopAccountService>(config, std::move(onSaved));
}

}  // namespace zorvat::platform

// The readers of the game's files under hostile bytes. Each input must be
// taken or refused with a reason, never crash, throw or hang; a refused
// player's file is set aside with one error line, a kept game that is taken
// writes back as itself, and no secret from settings.json reaches the log.
#include "files_fuzz.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string_view>

#include <nlohmann/json.hpp>

#include "engine/backend/sdl/font_cache.h"
#include "engine/log.h"
#include "game/board/game_record.h"
#include "game/board/rules.h"
#include "platform/account.h"
#include "platform/account_desktop.h"
#include "platform/config.h"

namespace fs = std::filesystem;

namespace zorvat::fuzz {
namespace {

[[noreturn]] void Broken(const std::string& what, std::string_view input) {
  std::fprintf(stderr, "files fuzz: %s\ninput (%zu bytes): %.*s\n", what.c_str(), input.size(), int(input.size()),
               input.data());
  std::abort();
}

void Expect(bool ok, const std::string& what, std::string_view input) {
  if (!ok) Broken(what, input);
}

// One directory for the files of this process; face files at a fixed place
// with fixed sizes and times, so a cache seed written once stays valid.
struct Place {
  fs::path dir;
  std::string faces[3];
  Place() {
    std::string tmpl = (fs::temp_directory_path() / "zorvat-files-fuzz-XXXXXX").string();
    if (!mkdtemp(tmpl.data())) std::abort();
    dir = tmpl;
    const fs::path faceDir = fs::temp_directory_path() / "zorvat-files-fuzz-faces";
    std::error_code ec;
    fs::create_directories(faceDir, ec);
    const char* names[3] = {"sans.ttf", "sans-bold.ttf", "serif.otf"};
    for (int i = 0; i < 3; ++i) {
      faces[i] = (faceDir / names[i]).string();
      if (!fs::exists(faces[i])) std::ofstream(faces[i], std::ios::binary) << std::string(100 + i, 'f');
      const timespec times[2] = {{1700000000, 0}, {1700000000 + i, 500}};
      utimensat(AT_FDCWD, faces[i].c_str(), times, 0);
    }
    eng::log::SetStderr(false);
    unsetenv("ZORVAT_ACCOUNT_CLIENT_TOKEN");
    unsetenv("ZORVAT_CLOUD_APP_SECRET");
  }
  ~Place() {
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
  std::string Write(const char* name, std::string_view text) const {
    const std::string path = (dir / name).string();
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
    return path;
  }
  // Clears what a refused file left behind (the files set aside).
  void Clear() const {
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(dir, ec)) fs::remove(e.path(), ec);
  }
};

const Place& Here() {
  static Place place;
  return place;
}

int Errors(const eng::log::Capture& cap) {
  int n = 0;
  for (const auto& l : cap.lines()) n += l.level == eng::log::Level::Error;
  return n;
}

void Kept(std::string_view text, std::string_view input) {
  for (int mode = 1; mode <= 3; ++mode) {
    std::string why;
    std::optional<GameRecord> r = DecodeKept(text, mode, &why);
    if (!r) {
      Expect(!why.empty(), "a kept game refused without a reason", input);
      continue;
    }
    IsFinished(*r);
    std::string again;
    std::optional<GameRecord> back = DecodeKept(EncodeKept(*r, mode), mode, &again);
    Expect(back && *back == *r, "a kept game that was taken does not read back as itself (" + again + ")", input);
  }
}

void Settings(std::string_view text, std::string_view input) {
  const Place& p = Here();
  const std::string path = p.Write("settings.json", text);
  eng::log::Capture cap;
  const Config c = LoadConfig(path, p.dir.string());
  const nlohmann::json j = nlohmann::json::parse(text, nullptr, false);
  if (j.is_discarded() || !j.is_object())
    Expect(Errors(cap) == 1, "settings.json refused without exactly one error line", input);
  // The secrets taken, and the secret members' values as written, whether
  // taken or refused; only long ones, which no line holds by chance.
  std::vector<std::string> secrets = {c.cloudAppSecret, c.accountClientToken};
  if (j.is_object())
    for (const char* key : {"cloudAppSecret", "accountClientToken"})
      if (auto it = j.find(key); it != j.end()) secrets.push_back(it->is_string() ? it->get<std::string>() : it->dump());
  for (const std::string& secret : secrets) {
    if (secret.size() < 16 || path.find(secret) != std::string::npos) continue;
    for (const auto& l : cap.lines())
      Expect(l.text.find(secret) == std::string::npos, "a secret from settings.json reached the log", input);
  }
  for (const std::string* name : {&c.nickname, &c.testNickname})
    Expect(platform::BoundedNickname(*name) == *name, "a nickname longer than the bound was taken", input);
  for (const auto& l : cap.lines())
    Expect(l.text.find(path) != std::string::npos, "an error about settings.json that does not name it", input);
}

void Account(std::string_view text, std::string_view input) {
  const Place& p = Here();
  p.Clear();
  const std::string path = p.Write("account.json", text);
  Config cfg;
  cfg.dataDir = p.dir.string();
  cfg.nickname = "玩家";
  eng::log::Capture cap;
  platform::MakeDesktopAccountService(cfg);
  const int errors = Errors(cap);
  const bool kept = fs::exists(path);
  // Taken: left as it is, no word. Refused: one line, and kept aside for a look.
  Expect(errors <= 1, "one refused account.json gave more than one error line", input);
  Expect(kept == (errors == 0), kept ? "account.json refused but left in place" : "account.json moved without a word",
         input);
  if (!kept) Expect(cap.lines().back().text.find(path) != std::string::npos, "the error does not name the file", input);
}

void Fonts(std::string_view text, std::string_view input) {
  const Place& p = Here();
  const std::string path = p.Write("fonts.cache", text);
  eng::log::Capture cap;
  std::optional<eng::sdl::FaceChoice> faces = eng::sdl::LoadFontCache(path, eng::sdl::FontCacheKey({}, "", ""));
  Expect(cap.lines().size() <= 1, "one fonts.cache gave more than one line", input);
  if (faces)
    for (const eng::sdl::FontFace& f : *faces)
      Expect(f.index >= 0 && !f.path.empty() && fs::is_regular_file(f.path), "a cached face that is no file", input);
}

}  // namespace

std::vector<std::string> Seeds() {
  const Place& p = Here();
  std::vector<std::string> s;
  // Kept games as the game writes them: the opening, a chess set-up, an
  // endless board with levels, kills and tokens.
  GameRecord normal;
  normal.board = solver::Position::FromKinds(rules::StartBoard());
  normal.score = 17;
  GameRecord chess = normal;
  chess.board.cells[3][0].kind = rules::kJu;
  chess.board.cells[0][3].kind = rules::kMa;
  chess.board.cells[6][4].kind = rules::kPao;
  chess.board.cells[3][1] = {};
  GameRecord endless;
  endless.board.cells[3][3] = {rules::kPao, 4, 33};
  endless.board.cells[2][3] = {rules::kZu, 1, 2};
  endless.board.cells[6][2] = {rules::kMa, 5, 41};
  endless.score = 1234;
  endless.tokens = 3;
  s.push_back("k" + EncodeKept(normal, 1));
  s.push_back("k" + EncodeKept(chess, 2));
  s.push_back("k" + EncodeKept(endless, 3));
  s.push_back(R"(s{"cloudApiHost": "https://127.0.0.1:8443", "cloudAppSecret": "S3CRET-0123456789abcdef",)"
              R"( "nickname": "主公", "testNickname": null, "fontPath": "", "joinUsContact": "a@b.c"})");
  s.push_back(R"(s{"accountClientToken": "TOKEN-0123456789abcdef", "cloudCaFile": "cert.pem", "adStandInMode": 3})");
  s.push_back(R"(s{"cloudAppSecret": ["S3CRET-0123456789abcdef"], "accountClientToken": 12345678901234567890})");
  s.push_back(R"(s[1, 2, "cloudAppSecret"])");
  s.push_back(R"(a{"objectId": "0123456789abcdef01234567", "nickname": "主公", "loggedIn": true})");
  s.push_back(R"(a{"objectId": "", "nickname": "", "loggedIn": false})");
  s.push_back(R"(a{"objectId": "0123456789abcdef01234567", "nickname": "甲乙丙丁", "loggedIn": false, "x": [1]})");
  // A cache written by the game itself, for the faces above.
  eng::sdl::FaceChoice faces{{{p.faces[0], 0, false}, {p.faces[1], 0, true}, {p.faces[2], 2, false}}};
  const std::string cache = (p.dir / "seed.cache").string();
  if (eng::sdl::SaveFontCache(cache, eng::sdl::FontCacheKey({}, "", ""), faces)) {
    std::ifstream in(cache, std::ios::binary);
    s.push_back("f" + std::string(std::istreambuf_iterator<char>(in), {}));
  }
  s.push_back("fzorvat-font-cache 1\nkey other\t\nface 0 0 1 2 /nowhere\n");
  return s;
}

const std::vector<std::string>& Tokens() {
  static const std::vector<std::string> t = {
      "zorvat-game 1", ";", ",", ".", "-", "mode=", "score=", "tokens=", "1.0.0", "4.5.99", "9", "0", "-1",
      "2147483647", "99999999999", "1e400", "{", "}", "[", "]", ":", "\"", "\\u0000", "\\ud800", "\xff", "\xe4\xb8",
      "null", "true", "false", "\"cloudAppSecret\":", "\"nickname\":", "\"objectId\":", "\"loggedIn\":",
      "zorvat-font-cache 1\n", "key ", "face ", " 0 ", " 1 ", "\n", "\t", "%", "/", "\r\n", std::string(1, '\0'),
      std::string(40, '0'), std::string(300, 'x'),
  };
  return t;
}

}  // namespace zorvat::fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace zorvat::fuzz;
  if (size == 0) return 0;
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::string_view file = input.substr(1);
  try {
    // Any other first byte picks one too, so that no input is wasted.
    static const char kReaders[] = "ksaf";
    const char* r = static_cast<const char*>(std::memchr(kReaders, input[0], 4));
    switch (r ? *r : kReaders[uint8_t(input[0]) % 4]) {
      case 'k': Kept(file, input); break;
      case 's': Settings(file, input); break;
      case 'a': Account(file, input); break;
      default: Fonts(file, input); break;
    }
  } catch (const std::exception& e) {
    Broken(std::string("a reader threw: ") + e.what(), input);
  }
  return 0;
}

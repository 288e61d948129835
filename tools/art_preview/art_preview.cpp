// Writes every procedural image (and a mock game screen) as PNG, and every
// sound as WAV, to look at and listen to by hand. Built with the game:
//   build/zorvat_art_preview /tmp/art   (run from the repository root)
#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "assets/generate.h"

namespace {

// Most significant byte first, the order PNG wants for its numbers: 540 is appended as 0, 0, 2,
// 28.
void Put32(std::vector<unsigned char>& v, uint32_t x) {
  for (int s = 24; s >= 0; s -= 8) v.push_back((x >> s) & 0xff);
}

// One PNG chunk: length, four-letter type, data, checksum. The length counts the data alone, while
// the checksum runs over type and data, so the two must not be taken from the same span.
void Chunk(FILE* f, const char* type, const std::vector<unsigned char>& data) {
  std::vector<unsigned char> head;
  Put32(head, uint32_t(data.size()));
  fwrite(head.data(), 1, 4, f);
  uLong crc = crc32(0, reinterpret_cast<const Bytef*>(type), 4);
  // An empty vector may hand out a null pointer, and zlib's crc32 answers null with its start
  // value, which would lose the checksum of the type. IEND, which has no data, depends on this
  // test.
  if (!data.empty()) crc = crc32(crc, data.data(), uInt(data.size()));
  fwrite(type, 1, 4, f);
  fwrite(data.data(), 1, data.size(), f);
  std::vector<unsigned char> tail;
  Put32(tail, uint32_t(crc));
  fwrite(tail.data(), 1, 4, f);
}

// Straight-alpha RGBA8 as a PNG; `matte` >= 0 flattens onto a grey backdrop.
void WritePng(const std::string& path, const eng::Image& img, int matte = -1) {
  std::vector<unsigned char> raw;
  raw.reserve(size_t(img.height) * (img.width * 4 + 1));
  for (int y = 0; y < img.height; ++y) {
    // Each row starts with its filter byte; 0 means the pixels follow unfiltered. It is the + 1 in
    // the reserve above.
    raw.push_back(0);
    for (int x = 0; x < img.width; ++x) {
      uint32_t p = img.at(x, y);
      // The pixel word holds red in its lowest byte and alpha in its highest, so taking it apart
      // from the bottom gives PNG's RGBA order on any machine.
      unsigned char c[4] = {(unsigned char)(p & 0xff), (unsigned char)(p >> 8), (unsigned char)(p >> 16),
                            (unsigned char)(p >> 24)};
      if (matte >= 0) {
        // Checker so transparency is visible.
        int bg = ((x / 8 + y / 8) & 1) ? matte : matte + 30;
        // Source over an opaque backdrop: red 255 at alpha 128 on a backdrop of 60 gives (255 *
        // 128 + 60 * 127) / 255 = 157.
        for (int i = 0; i < 3; ++i) c[i] = (unsigned char)((c[i] * c[3] + bg * (255 - c[3])) / 255);
        // Only after the loop, which still weighs the colours by the old alpha.
        c[3] = 255;
      }
      raw.insert(raw.end(), c, c + 4);
    }
  }
  // The worst-case size for the buffer; compress2 then sets zlen to the bytes it really wrote, and
  // the resize drops the rest so that IDAT carries no padding.
  uLongf zlen = compressBound(uLong(raw.size()));
  std::vector<unsigned char> z(zlen);
  compress2(z.data(), &zlen, raw.data(), uLong(raw.size()), 6);
  z.resize(zlen);
  FILE* f = fopen(path.c_str(), "wb");
  // A file that cannot be opened is skipped without a message, and the run goes on with the next.
  if (!f) return;
  const unsigned char sig[8] = {137, 80, 78, 71, 13, 10, 26, 10};
  fwrite(sig, 1, 8, f);
  std::vector<unsigned char> ihdr;
  Put32(ihdr, uint32_t(img.width));
  Put32(ihdr, uint32_t(img.height));
  // Eight bits a channel, colour type 6 (RGB with alpha), then the standard compression and filter
  // methods and no interlacing. The rows built above must keep to this layout.
  ihdr.insert(ihdr.end(), {8, 6, 0, 0, 0});
  Chunk(f, "IHDR", ihdr);
  Chunk(f, "IDAT", z);
  Chunk(f, "IEND", {});
  fclose(f);
}

void WriteWav(const std::string& path, const eng::AudioClip& clip) {
  FILE* f = fopen(path.c_str(), "wb");
  if (!f) return;
  // Samples are 16-bit, two bytes each; the same width stands behind the byte rate, the block size
  // and the 16 bits written below.
  uint32_t bytes = uint32_t(clip.samples.size() * 2);
  auto w32 = [&](uint32_t v) { fwrite(&v, 4, 1, f); };
  auto w16 = [&](uint16_t v) { fwrite(&v, 2, 1, f); };
  fwrite("RIFF", 1, 4, f);
  // The RIFF size leaves out its own first 8 bytes: 4 for WAVE, 24 for the fmt chunk and 8 for the
  // data header make 36.
  w32(36 + bytes);
  fwrite("WAVEfmt ", 1, 8, f);
  w32(16);
  // Format 1 is plain PCM.
  w16(1);
  w16(uint16_t(clip.channels));
  w32(uint32_t(clip.sampleRate));
  w32(uint32_t(clip.sampleRate * clip.channels * 2));
  w16(uint16_t(clip.channels * 2));
  w16(16);
  fwrite("data", 1, 4, f);
  w32(bytes);
  fwrite(clip.samples.data(), 2, clip.samples.size(), f);
  fclose(f);
}

// Scaled source-over of `src` into `dst` at dest rect (nearest-ish bilinear).
void Draw(eng::Image& dst, const eng::Image& src, float x0, float y0, float w, float h) {
  // The loops cover only the part of the rectangle inside `dst`, so a sprite may hang over an
  // edge.
  for (int y = std::max(0, int(y0)); y < std::min(dst.height, int(y0 + h)); ++y)
    for (int x = std::max(0, int(x0)); x < std::min(dst.width, int(x0 + w)); ++x) {
      // Maps pixel centre to pixel centre. At 1:1 on whole coordinates u is just x - x0 and the
      // image is copied unblended; at double size the first pixel gives u = -0.25, which the
      // clamps below turn into the edge pixel itself.
      float u = (x + 0.5f - x0) / w * src.width - 0.5f, v = (y + 0.5f - y0) / h * src.height - 0.5f;
      int iu = std::clamp(int(std::floor(u)), 0, src.width - 1), iv = std::clamp(int(std::floor(v)), 0, src.height - 1);
      int iu1 = std::min(iu + 1, src.width - 1), iv1 = std::min(iv + 1, src.height - 1);
      float fu = std::clamp(u - iu, 0.0f, 1.0f), fv = std::clamp(v - iv, 0.0f, 1.0f);
      eng::Color a = eng::Image::Unpack(src.at(iu, iv)), b = eng::Image::Unpack(src.at(iu1, iv));
      eng::Color c = eng::Image::Unpack(src.at(iu, iv1)), d = eng::Image::Unpack(src.at(iu1, iv1));
      // Takes straight colours and returns a premultiplied one, so the colour stored in a fully
      // transparent pixel does not bleed into the edges of a shape.
      auto lerp = [](eng::Color p, eng::Color q, float t) {
        // premultiplied lerp
        eng::Color o{p.r * p.a + (q.r * q.a - p.r * p.a) * t, p.g * p.a + (q.g * q.a - p.g * p.a) * t,
                     p.b * p.a + (q.b * q.a - p.b * p.a) * t, p.a + (q.a - p.a) * t};
        return o;
      };
      // Already premultiplied, so the vertical step mixes them plainly and must not go through
      // lerp again.
      eng::Color top = lerp(a, b, fu), bot = lerp(c, d, fu);
      eng::Color o{top.r + (bot.r - top.r) * fv, top.g + (bot.g - top.g) * fv, top.b + (bot.b - top.b) * fv,
                   top.a + (bot.a - top.a) * fv};
      // Nothing to draw, and the division that makes the colour straight again would be by zero.
      if (o.a <= 0) continue;
      dst.Blend(x, y, {o.r / o.a, o.g / o.a, o.b / o.a, 1}, o.a);
    }
}

}  // namespace

// Images come first, then the sheets composed from them, then the sounds and their waveforms.
// Files of the same name in the output directory are overwritten.
int main(int argc, char** argv) {
  namespace art = zorvat::art;
  namespace gen = zorvat::art::gen;
  std::string dir = argc > 1 ? argv[1] : "/tmp/art";
  std::filesystem::create_directories(dir);
  auto t0 = std::chrono::steady_clock::now();
  struct Item { std::string name; eng::ImagePtr img; };
  // The generators run while this list is built, so the time printed below covers them and the
  // badges but no file writing.
  std::vector<Item> items = {
      {"background", gen::Background(540, 960)}, {"board", gen::Board()},
      {"piece_zu", gen::PieceDisc(0)}, {"piece_ju", gen::PieceDisc(1)},
      {"own_marker", gen::OwnHoleMarker()}, {"landing", gen::LandingMarker()},
      {"token", gen::TokenTablet()}, {"fire", gen::FireCircle()}, {"glow", gen::LevelGlow()},
      {"panel_paper", gen::Panel(460, 300, art::PanelStyle::Paper)},
      {"panel_dark", gen::Panel(460, 120, art::PanelStyle::Dark)},
      {"panel_lacquer", gen::Panel(300, 120, art::PanelStyle::Lacquer)},
      {"panel_glass", gen::Panel(300, 120, art::PanelStyle::Glass)},
      {"btn_primary", gen::ButtonImage(220, 72, art::ButtonStyle::Primary)},
      {"btn_secondary", gen::ButtonImage(220, 72, art::ButtonStyle::Secondary)},
      {"btn_danger", gen::ButtonImage(220, 72, art::ButtonStyle::Danger)},
      {"btn_icon", gen::ButtonImage(60, 60, art::ButtonStyle::Icon)},
      {"check_off", gen::Checkbox(40, false)}, {"check_on", gen::Checkbox(40, true)},
      {"switch_off", gen::SwitchImage(90, 44, false)}, {"switch_on", gen::SwitchImage(90, 44, true)},
      {"earned", gen::EarnedMark(64)},
  };
  for (int i = 1; i <= 12; ++i) items.push_back({"badge" + std::to_string(i), gen::AchievementBadge(i, 120)});
  auto t1 = std::chrono::steady_clock::now();
  std::printf("art: %.1f ms\n", std::chrono::duration<double, std::milli>(t1 - t0).count());
  for (auto& it : items) WritePng(dir + "/" + it.name + ".png", *it.img, 60);

  // Everything small on one sheet, at 1:1, on a mid-dark and a light strip.
  {
    eng::Image sheet(1000, 1250);
    for (int y = 0; y < sheet.height; ++y)
      for (int x = 0; x < sheet.width; ++x)
        sheet.at(x, y) = y < 900 ? 0xff1c2430u : 0xffe8e8e8u;
    float x = 10, y = 10, rowH = 0;
    for (auto& it : items) {
      if (it.name == "background" || it.name == "board") continue;
      const eng::Image& im = *it.img;
      // Starts a new row when the image would pass the right margin; the row just ended sets the
      // step by its tallest image.
      if (x + im.width > sheet.width - 10) x = 10, y += rowH + 10, rowH = 0;
      Draw(sheet, im, x, y, float(im.width), float(im.height));
      x += im.width + 10;
      rowH = std::max(rowH, float(im.height));
    }
    // The same widgets on the light strip.
    x = 10, y = 910;
    for (auto& it : items) {
      // rfind at position 0 gives 0 only when the name starts with the prefix, so an item is
      // skipped when no prefix matches. "badge1" also lets through badge10 to badge12.
      if (it.name.rfind("btn", 0) && it.name.rfind("check", 0) && it.name.rfind("switch", 0) &&
          it.name.rfind("earned", 0) && it.name.rfind("panel_glass", 0) && it.name.rfind("badge1", 0))
        continue;
      const eng::Image& im = *it.img;
      // A fixed step is enough here: the images let through were asked for at 120 pixels high or
      // less.
      if (x + im.width > sheet.width - 10) x = 10, y += 130;
      Draw(sheet, im, x, y, float(im.width), float(im.height));
      x += im.width + 10;
    }
    WritePng(dir + "/sheet.png", sheet);
  }

  // The achievement wall: badges on paper, every other one stamped.
  {
    eng::Image wall = *gen::Panel(540, 420, art::PanelStyle::Paper);
    for (int i = 0; i < 12; ++i) {
      // Four to a row: i = 5 is the second badge of the second row, at 150, 150.
      float x = 20 + (i % 4) * 130, y = 15 + (i / 4) * 135;
      Draw(wall, *gen::AchievementBadge(i + 1, 120), x, y, 120, 120);
      if (i % 2 == 0) Draw(wall, *gen::EarnedMark(56), x + 70, y + 70, 56, 56);
    }
    WritePng(dir + "/badges.png", wall);
  }

  // A mock game screen: backdrop, board, some pieces and markers.
  eng::Image screen = *gen::Background(540, 960);
  // Board units to pixels: 64 to the unit, the centre hole at 270, 512, and y turned round because
  // it grows upwards on the board. 0, 1 lands at 270, 448.
  auto toScreen = [](float wx, float wy) { return std::pair<float, float>{270 + 64 * wx, 512 - 64 * wy}; };
  auto sprite = [&](const eng::ImagePtr& img, float wx, float wy, float sw, float sh) {
    auto [sx, sy] = toScreen(wx, wy);
    // Half of the 64-pixel scale, so the sprite is centred on its point.
    Draw(screen, *img, sx - sw * 32, sy - sh * 32, sw * 64, sh * 64);
  };
  sprite(gen::Board(), 0, 0, 7.6f, 7.6f);
  for (int x = 0; x < 7; ++x)
    for (int y = 0; y < 7; ++y) {
      // The cross of 33 holes: the 7 by 7 square without its four 2 by 2 corners. The two holes
      // left empty below are where the landing markers go.
      bool hole = (x >= 2 && x <= 4) || (y >= 2 && y <= 4);
      if (!hole || (x == 3 && y == 3) || (x == 3 && y == 5)) continue;
      bool red = (x == 1 && y == 3) || (x == 5 && y == 2) || (x == 3 && y == 0);
      // Before the disc, so that the glow lies beneath it.
      if (red) sprite(gen::LevelGlow(), x - 3, y - 3, 1.4f, 1.4f);
      sprite(gen::PieceDisc(red ? 1 : 0), x - 3, y - 3, 0.9f, 0.9f);
    }
  sprite(gen::OwnHoleMarker(), 0, 1, 1, 1);
  sprite(gen::LandingMarker(), 0, 0, 1, 1);
  sprite(gen::LandingMarker(), 0, 2, 1, 1);
  sprite(gen::FireCircle(), 2, -1, 2, 2);
  sprite(gen::TokenTablet(), -1, 4.3f - 0.5f, 0.6f, 0.8f);
  sprite(gen::TokenTablet(), 0, 4.3f - 0.5f, 0.6f, 0.8f);
  Draw(screen, *gen::Panel(520, 50, art::PanelStyle::Dark), 10, 75, 520, 50);
  Draw(screen, *gen::Panel(520, 75, art::PanelStyle::Paper), 10, 130, 520, 75);
  Draw(screen, *gen::ButtonImage(60, 60, art::ButtonStyle::Icon), 10, 10, 60, 60);
  Draw(screen, *gen::ButtonImage(60, 60, art::ButtonStyle::Icon), 470, 10, 60, 60);
  Draw(screen, *gen::ButtonImage(220, 72, art::ButtonStyle::Primary), 30, 800, 220, 72);
  Draw(screen, *gen::ButtonImage(220, 72, art::ButtonStyle::Secondary), 290, 800, 220, 72);
  Draw(screen, *gen::ButtonImage(220, 60, art::ButtonStyle::Danger), 160, 885, 220, 60);
  WritePng(dir + "/screen.png", screen);

  auto s0 = std::chrono::steady_clock::now();
  namespace sg = zorvat::sounds::gen;
  std::vector<std::pair<std::string, eng::ClipPtr>> clips = {
      {"luozi", sg::Luozi()}, {"huizi", sg::Huizi()}, {"bianshen", sg::Bianshen()},
      {"click", sg::Click()}, {"congratulate", sg::Congratulate()}, {"bgmusic", sg::BgMusic()}};
  auto s1 = std::chrono::steady_clock::now();
  std::printf("sounds: %.1f ms\n", std::chrono::duration<double, std::milli>(s1 - s0).count());
  for (auto& [n, c] : clips) WriteWav(dir + "/" + n + ".wav", *c);

  // Waveforms, one strip per clip (left channel), min/max per column.
  {
    const int W = 1000, H = 100;
    eng::Image wave(W, H * int(clips.size()));
    for (uint32_t& p : wave.pixels) p = 0xff202020u;
    for (size_t k = 0; k < clips.size(); ++k) {
      const auto& smp = clips[k].second->samples;
      size_t frames = smp.size() / 2;
      for (int x = 0; x < W; ++x) {
        // At least one frame per column, even when the clip has fewer frames than the strip has
        // columns. With 44100 frames, column 10 covers 441 to 484.
        size_t a = frames * x / W, b = std::max(a + 1, frames * (x + 1) / W);
        int lo = 0, hi = 0;
        // Steps by two through interleaved stereo samples. As lo and hi start at 0, each bar
        // touches the centre line, and silence draws just that line.
        for (size_t i = a; i < b && i < frames; ++i) lo = std::min<int>(lo, smp[i * 2]), hi = std::max<int>(hi, smp[i * 2]);
        // Full scale is half a strip: a peak of 16384 rises 25 pixels above the centre.
        int y0 = int(k) * H + H / 2 - hi * (H / 2) / 32768, y1 = int(k) * H + H / 2 - lo * (H / 2) / 32768;
        for (int y = y0; y <= y1; ++y) wave.at(x, y) = 0xff60d0a0u;
      }
      for (int x = 0; x < W; ++x) wave.at(x, int(k) * H) = 0xff808080u;
    }
    WritePng(dir + "/waves.png", wave);
  }
  return 0;
}

/*
 * Small value types for points, colours and rectangles, whose operators work component by
 * component and return new values. Equality is exact, without tolerance, so computed values can
 * differ by rounding.
 */
#pragma once
#include <cmath>

namespace eng {

struct Vec2 {
  float x = 0, y = 0;
  friend Vec2 operator+(Vec2 a, Vec2 b) { return {a.x + b.x, a.y + b.y}; }
  friend Vec2 operator-(Vec2 a, Vec2 b) { return {a.x - b.x, a.y - b.y}; }
  friend Vec2 operator*(Vec2 a, float s) { return {a.x * s, a.y * s}; }
  friend bool operator==(Vec2, Vec2) = default;
};

struct Vec3 {
  float x = 0, y = 0, z = 0;
  friend Vec3 operator+(Vec3 a, Vec3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
  friend Vec3 operator-(Vec3 a, Vec3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
  friend Vec3 operator*(Vec3 a, float s) { return {a.x * s, a.y * s, a.z * s}; }
  friend bool operator==(Vec3, Vec3) = default;
};

// Straight (non-premultiplied) RGBA, each 0..1.
struct Color {
  // Opaque white unless set.
  float r = 1, g = 1, b = 1, a = 1;
  friend bool operator==(Color, Color) = default;
  // Channels run 0..255 but alpha 0..1: Rgb(255, 0, 0, 0.5f) is half-transparent red. Nothing is
  // clamped.
  static constexpr Color Rgb(int r, int g, int b, float a = 1.0f) {
    return {r / 255.0f, g / 255.0f, b / 255.0f, a};
  }
};

// Screen or canvas rectangle in pixels, origin top-left, y down.
struct Rect {
  float x = 0, y = 0, w = 0, h = 0;
  // Right and bottom edges are outside, so touching rectangles share no point: x 0, w 10 holds 9.5
  // but not 10.
  bool Contains(Vec2 p) const { return p.x >= x && p.x < x + w && p.y >= y && p.y < y + h; }
  Vec2 Center() const { return {x + w / 2, y + h / 2}; }
  friend bool operator==(Rect, Rect) = default;
};

}  // namespace eng

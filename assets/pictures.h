#pragma once
// The game's pictures, drawn with QPainter. Every result is an opaque RGB32 picture whose
// transparent parts are the key colour the game expects: pure black, or pure red for the
// jumper; the key colour appears nowhere else.
#include <QImage>
#include <QString>

inline constexpr QRgb BlackKey = 0xFF000000;
inline constexpr QRgb RedKey = 0xFFFF0000;

// A picture drawn with alpha becomes opaque: alpha below one half turns into the key,
// the rest keeps its colour, nudged off the key where it would meet it.
QImage KeyTransparent(const QImage& drawn, QRgb key);

QImage DrawBarrel(int width, int height);
// Faces right; the left-facing one is its mirror.
QImage DrawJumper(int width, int height);
QImage DrawApple();

enum class Banner { Title, Logo, Miss, Right, Wrong, Clear, GameOver, Passed10, Passed20 };
QImage DrawBanner(Banner which);

// The 560 × 432 background (opaque).
QImage DrawBackground();
// 32 × 32, with alpha; the finger tip lies at (HandHotX, HandHotY).
QImage DrawHandCursor();
inline constexpr int HandLeft = 1, HandTop = 1;
inline constexpr int HandHotX = HandLeft + 5, HandHotY = HandTop;

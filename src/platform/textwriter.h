#pragma once
// Text into textures: white glyphs whose alpha is their coverage.
#include "ansi.h"
#include "font.h"

class TDGTexture;

class TSXTextWriter {
public:
    TFont Font;

    // Width and height of s (code page 932) in the writer's font, in pixels.
    int TextWidth(const AnsiString& s) const;
    int TextHeight(const AnsiString& s) const;
    // The start of s that, drawn with the pen at 0, gives the same pixels as s in the
    // columns 0 to width - 1: what lies further right could never show there, and a text
    // from a file may be megabytes long.
    AnsiString VisiblePart(const AnsiString& s, int width) const;
    // Draws s with the pen starting at (x, y): each glyph's box is overwritten with white
    // pixels whose alpha is the coverage; the rest of the texture is left as it was;
    // nothing is drawn outside Width × Height.
    void TextOut(int x, int y, const AnsiString& s, TDGTexture& tex) const;
};

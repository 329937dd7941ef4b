// Stub: the glyph rasteriser is being written.
#include "textwriter.h"

#include "texture.h"

#include <QFontMetrics>

int TSXTextWriter::TextWidth(const AnsiString& s) const { return QFontMetrics(Font.ToQFont()).horizontalAdvance(FromAnsi(s)); }
int TSXTextWriter::TextHeight(const AnsiString&) const { return QFontMetrics(Font.ToQFont()).height(); }
void TSXTextWriter::TextOut(int, int, const AnsiString&, TDGTexture&) const {}

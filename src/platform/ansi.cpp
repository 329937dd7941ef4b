/*
 * Converts text between UTF-16 strings and code page 932 bytes, one character at a time, through a
 * pair of iconv descriptors shared by all calls. Both directions look a character up in a small
 * table of single bytes first and ask iconv only when it is not there. A character that iconv
 * refuses is replaced and the loop goes on with the next. When the system offers no such
 * converter, the whole text goes through Latin-1 instead.
 */
#include "ansi.h"

#include <algorithm>
#include <cerrno>
#include <iconv.h>
#include <iterator>

namespace {

// One converter per direction for the whole run; the game has one thread.
iconv_t Converter(bool toAnsi)
{
    // Both descriptors are opened at the first call and stay open. A failed open leaves
    // iconv_t(-1) here for good, so callers test for it each time.
    static iconv_t to = iconv_open("CP932", "UTF-16LE");
    static iconv_t from = iconv_open("UTF-16LE", "CP932");
    return toAnsi ? to : from;
}

// Single bytes that Windows gives characters of their own, both ways, and glibc's table
// leaves out; without them an unchanged file would come back with '?' in their place.
struct SingleByte {
    unsigned char byte;
    char16_t unit;
};
constexpr SingleByte kWindowsSingles[] = {
    {0x80, 0x0080}, {0xA0, 0xF8F0}, {0xFD, 0xF8F1}, {0xFE, 0xF8F2}, {0xFF, 0xF8F3}};

const SingleByte* SingleOfUnit(char16_t u)
{
    auto it = std::find_if(std::begin(kWindowsSingles), std::end(kWindowsSingles),
                           [u](const SingleByte& s) { return s.unit == u; });
    return it == std::end(kWindowsSingles) ? nullptr : it;
}

const SingleByte* SingleOfByte(unsigned char b)
{
    auto it = std::find_if(std::begin(kWindowsSingles), std::end(kWindowsSingles),
                           [b](const SingleByte& s) { return s.byte == b; });
    return it == std::end(kWindowsSingles) ? nullptr : it;
}

} // namespace

AnsiString ToAnsi(const QString& s)
{
    AnsiString out;
    iconv_t cd = Converter(true);
    if (cd == iconv_t(-1))
        return s.toLatin1().toStdString();
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    // Character by character, so that one the code page lacks becomes '?' and the rest stay.
    for (qsizetype i = 0; i < s.size(); ++i) {
        char16_t unit[2] = {s[i].unicode(), 0};
        size_t units = 1;
        // Both halves of a surrogate pair must reach iconv in one call. A lone half goes in by
        // itself, is refused and becomes '?'.
        if (QChar::isHighSurrogate(unit[0]) && i + 1 < s.size() && s[i + 1].isLowSurrogate()) {
            unit[1] = s[i + 1].unicode();
            units = 2;
            ++i;
        }
        if (const SingleByte* single = units == 1 ? SingleOfUnit(unit[0]) : nullptr) {
            out.push_back(char(single->byte));
            continue;
        }
        char* in = reinterpret_cast<char*>(unit);
        size_t inLeft = units * 2;
        char buf[8];
        char* o = buf;
        size_t outLeft = sizeof buf;
        if (iconv(cd, &in, &inLeft, &o, &outLeft) == size_t(-1)) {
            // A failed call can leave the shared descriptor in a state that would spoil the next
            // character.
            iconv(cd, nullptr, nullptr, nullptr, nullptr);
            out.push_back('?');
        } else {
            out.append(buf, o);
        }
    }
    return out;
}

size_t AnsiCharLength(std::string_view s, size_t i)
{
    const unsigned char b = static_cast<unsigned char>(s[i]);
    // A lead byte that ends the text counts as one byte, so i plus the result never passes the
    // end. 0x82 0xA0 gives 2, a final 0x82 gives 1.
    return ((b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC)) && i + 1 < s.size() ? 2 : 1;
}

QString FromAnsi(const AnsiString& s)
{
    QString out;
    iconv_t cd = Converter(false);
    if (cd == iconv_t(-1))
        return QString::fromLatin1(s.data(), qsizetype(s.size()));
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    out.reserve(qsizetype(s.size()));
    size_t i = 0;
    while (i < s.size()) {
        unsigned char b = static_cast<unsigned char>(s[i]);
        if (const SingleByte* single = SingleOfByte(b)) {
            out.append(QChar(single->unit));
            ++i;
            continue;
        }
        const size_t len = AnsiCharLength(s, i);
        char* in = const_cast<char*>(s.data() + i);
        size_t inLeft = len;
        char16_t buf[4];
        char* o = reinterpret_cast<char*>(buf);
        size_t outLeft = sizeof buf;
        if (iconv(cd, &in, &inLeft, &o, &outLeft) == size_t(-1)) {
            iconv(cd, nullptr, nullptr, nullptr, nullptr);
            out.append(QChar(0xFFFD));
        } else {
            // iconv moves o on in bytes; the cast back to char16_t makes the difference a count of
            // UTF-16 units.
            out.append(reinterpret_cast<const QChar*>(buf), reinterpret_cast<char16_t*>(o) - buf);
        }
        // A refused pair is skipped whole, so two bad bytes give one U+FFFD.
        i += len;
    }
    return out;
}

/*
 * Makes file paths and error numbers readable for the player. A path is split at its slashes and
 * each part is decoded by itself, as UTF-8 if it is valid and as code page 932 otherwise, so one
 * path may mix both. Error numbers become Japanese sentences, with the system's own text for those
 * not listed.
 */
#include "filetext.h"

#include "ansi.h"

#include <cerrno>
#include <cstring>

namespace {

// The lead byte gives n, the count of bytes that follow, and the first bits of the code point;
// each following byte adds six. E3 81 82 runs 0x3, 0xC1, 0x3042.
bool ValidUtf8(const std::string& s)
{
    size_t i = 0;
    while (i < s.size()) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        size_t n;
        char32_t cp;
        if (c < 0x80) {
            ++i;
            // 0xC0 and 0xC1 could only start overlong forms. Leaving them out here is why the
            // check after the loop has no case for n == 1.
            continue;
        } else if (c >= 0xC2 && c <= 0xDF) {
            n = 1;
            cp = c & 0x1F;
        } else if (c >= 0xE0 && c <= 0xEF) {
            n = 2;
            cp = c & 0x0F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            n = 3;
            cp = c & 0x07;
        } else {
            return false;
        }
        // i + n is the index of the sequence's last byte, so a sequence cut off by the end of the
        // string is refused before it is read.
        if (i + n >= s.size())
            return false;
        for (size_t k = 1; k <= n; ++k) {
            const unsigned char t = static_cast<unsigned char>(s[i + k]);
            if ((t & 0xC0) != 0x80)
                return false;
            cp = cp << 6 | (t & 0x3F);
        }
        // Overlong forms, surrogates and code points past U+10FFFF are not UTF-8.
        if ((n == 2 && cp < 0x800) || (n == 3 && cp < 0x10000) || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
            return false;
        i += n + 1;
    }
    return true;
}

QString PartForDisplay(const std::string& part)
{
    // UTF-8 has to be tried first: FromAnsi accepts any bytes and would turn UTF-8 names into
    // wrong characters.
    if (ValidUtf8(part))
        return QString::fromUtf8(part.data(), qsizetype(part.size()));
    return FromAnsi(part);
}

} // namespace

QString PathForDisplay(const std::string& path)
{
    QString shown;
    size_t start = 0;
    for (;;) {
        // The byte '/' is never part of a longer character in either encoding, so the split cannot
        // cut one in two.
        const size_t slash = path.find('/', start);
        // Empty parts add nothing, so leading, doubled and trailing slashes come out as they were.
        shown += PartForDisplay(path.substr(start, slash == std::string::npos ? std::string::npos : slash - start));
        if (slash == std::string::npos)
            break;
        shown += QChar('/');
        start = slash + 1;
    }
    return shown;
}

// Takes an errno value or kNotRegularFile, which must differ from every errno listed, or the
// switch would not compile.
QString SystemReason(int error)
{
    switch (error) {
    case kNotRegularFile:
        return QStringLiteral("通常のファイルではありません。");
    case ENOENT:
        return QStringLiteral("ファイルまたはフォルダーが見つかりません。");
    case EACCES:
    case EPERM:
        return QStringLiteral("アクセスが拒否されました。");
    case EROFS:
        return QStringLiteral("読み取り専用のファイルシステムです。");
    case ENOSPC:
        return QStringLiteral("ディスクの空き領域が足りません。");
    case EDQUOT:
        return QStringLiteral("ディスクの使用量の上限を超えました。");
    case EFBIG:
        return QStringLiteral("ファイルが大きすぎます。");
    case EISDIR:
        return QStringLiteral("フォルダーです。");
    case ENOTDIR:
        return QStringLiteral("パスの途中がフォルダーではありません。");
    case ENAMETOOLONG:
        return QStringLiteral("ファイル名が長すぎます。");
    case ELOOP:
        return QStringLiteral("シンボリックリンクが多すぎます。");
    case EMFILE:
    case ENFILE:
        return QStringLiteral("開いているファイルが多すぎます。");
    case ENOMEM:
        return QStringLiteral("メモリが足りません。");
    case EIO:
        return QStringLiteral("入出力エラーが発生しました。");
    case EBUSY:
    case ETXTBSY:
        return QStringLiteral("ファイルは使用中です。");
    case EEXIST:
        return QStringLiteral("ファイルが既にあります。");
    case EINVAL:
        return QStringLiteral("引数が正しくありません。");
    default:
        // Anything rarer: the system's own words, with its number.
        return QStringLiteral("システムエラー %1 (%2)").arg(error).arg(QString::fromLocal8Bit(std::strerror(error)));
    }
}

#include "inifile.h"

#include "filetext.h"
#include "readfile.h"
#include "replacefile.h"

#include <cerrno>
#include <cstdio>
#include <optional>
#include <string_view>
#include <vector>

namespace {

bool IsLeadByte(unsigned char b) { return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC); }
bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view Trim(std::string_view s)
{
    while (!s.empty() && IsBlank(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && IsBlank(s.back()))
        s.remove_suffix(1);
    return s;
}

char FoldAscii(char c) { return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c; }

// Trail bytes of double-byte characters fall in the ASCII letter range, so they are
// compared as they are: "ア" (83 41) and "ヂ" (83 61) must stay different names.
bool SameName(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (IsLeadByte(static_cast<unsigned char>(a[i])) && i + 1 < a.size()) {
            if (a[i] != b[i] || a[i + 1] != b[i + 1])
                return false;
            ++i;
        } else if (FoldAscii(a[i]) != FoldAscii(b[i])) {
            return false;
        }
    }
    return true;
}

bool IsQuote(char c) { return c == '"' || c == '\''; }
bool QuotedPair(std::string_view s) { return s.size() >= 2 && IsQuote(s.front()) && s.back() == s.front(); }

enum class LineKind { Other, Section, Key };

struct Line {
    size_t begin = 0; // first byte of the line
    size_t end = 0;   // end of the text, before CR LF or LF
    size_t next = 0;  // first byte of the following line
    LineKind kind = LineKind::Other;
    std::string_view name;  // section or key name, trimmed
    std::string_view value; // key value, trimmed
};

// The position of the last "]" that is a character of its own, not a trail byte.
std::optional<size_t> LastCloseBracket(std::string_view s)
{
    std::optional<size_t> found;
    for (size_t i = 0; i < s.size(); ++i) {
        if (IsLeadByte(static_cast<unsigned char>(s[i])))
            ++i;
        else if (s[i] == ']')
            found = i;
    }
    return found;
}

// The line that starts at pos. Lines are taken one at a time and only the few that matter
// are kept, so that a file of many short lines costs no more than its bytes.
Line LineAt(std::string_view text, size_t pos)
{
    Line l;
    l.begin = pos;
    size_t lf = text.find('\n', pos);
    l.next = lf == std::string_view::npos ? text.size() : lf + 1;
    l.end = lf == std::string_view::npos ? text.size() : lf;
    if (l.end > l.begin && text[l.end - 1] == '\r')
        --l.end;
    std::string_view body = Trim(text.substr(l.begin, l.end - l.begin));
    if (!body.empty() && body.front() == '[') {
        if (auto close = LastCloseBracket(body.substr(1))) {
            l.kind = LineKind::Section;
            l.name = Trim(body.substr(1, *close));
        }
    } else if (!body.empty() && body.front() != ';') {
        // '=' is below the trail-byte range, so the first one always ends the key.
        size_t eq = body.find('=');
        if (eq != std::string_view::npos) {
            l.kind = LineKind::Key;
            l.name = Trim(body.substr(0, eq));
            l.value = Trim(body.substr(eq + 1));
        }
    }
    return l;
}

struct Location {
    std::optional<Line> section;
    std::optional<Line> key;
    Line lastKey; // last key line of the section, or the section line
};

// The first section of that name counts, and in it the first key of that name.
Location Find(std::string_view text, std::string_view section, std::string_view key)
{
    Location loc;
    for (size_t pos = 0; pos < text.size();) {
        const Line l = LineAt(text, pos);
        pos = l.next;
        if (!loc.section) {
            if (l.kind == LineKind::Section && SameName(l.name, section)) {
                loc.section = l;
                loc.lastKey = l;
            }
            continue;
        }
        if (l.kind == LineKind::Section)
            break;
        if (l.kind == LineKind::Key) {
            loc.lastKey = l;
            if (SameName(l.name, key)) {
                // Where the key is, the end of its section no longer matters.
                loc.key = l;
                break;
            }
        }
    }
    return loc;
}

// Ends the text's last line when it has no line end yet.
void EndLastLine(std::string& text)
{
    if (text.empty() || text.back() == '\n')
        return;
    text += text.back() == '\r' ? "\n" : "\r\n";
}

// Windows reads back a value only up to its line end, so nothing past one is stored.
// Blanks at either end, or a pair of quotes around it, would be lost on reading: such a
// value gets quotes of its own.
std::string EncodeValue(std::string_view value)
{
    size_t cut = value.find_first_of("\r\n");
    if (cut != std::string_view::npos)
        value = value.substr(0, cut);
    if (!value.empty() && (IsBlank(value.front()) || IsBlank(value.back()) || QuotedPair(value)))
        return "\"" + std::string(value) + "\"";
    return std::string(value);
}

// A whole number: decimal with an optional sign, or hexadecimal after "0x" or "$", which
// fills all 32 bits, so "0xFFFFFFFF" is -1. Anything else counts as missing.
std::optional<int32_t> ParseInteger(std::string_view s)
{
    s = Trim(s);
    size_t i = 0;
    bool negative = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
        negative = s[i] == '-';
        ++i;
    }
    unsigned base = 10;
    if (i < s.size() && s[i] == '$') {
        base = 16;
        ++i;
    } else if (i + 1 < s.size() && s[i] == '0' && (s[i + 1] == 'x' || s[i + 1] == 'X')) {
        base = 16;
        i += 2;
    }
    if (i == s.size())
        return std::nullopt;
    const uint64_t limit = base == 16 ? 0xFFFFFFFFull : negative ? 2147483648ull : 2147483647ull;
    uint64_t v = 0;
    for (; i < s.size(); ++i) {
        char c = s[i];
        unsigned d;
        if (c >= '0' && c <= '9')
            d = unsigned(c - '0');
        else if (base == 16 && c >= 'a' && c <= 'f')
            d = unsigned(c - 'a' + 10);
        else if (base == 16 && c >= 'A' && c <= 'F')
            d = unsigned(c - 'A' + 10);
        else
            return std::nullopt;
        v = v * base + d;
        if (v > limit)
            return std::nullopt;
    }
    uint32_t bits = static_cast<uint32_t>(v);
    if (negative)
        bits = 0u - bits;
    return static_cast<int32_t>(bits);
}

// The text with the key set: replaced in place, or appended to its section, or in a new
// section at the end.
std::string WithValue(const std::string& text, const std::string& section, const std::string& key,
                      const std::string& value)
{
    std::string_view sec = Trim(section), name = Trim(key);
    const std::string_view all = text;
    const Location loc = Find(all, sec, name);
    std::string out;
    out.reserve(text.size() + sec.size() + name.size() + value.size() + 16);
    if (loc.key) {
        // The key keeps the spelling the file gave it.
        out.append(all.substr(0, loc.key->begin));
        out.append(loc.key->name);
        out += "=" + EncodeValue(value);
        out.append(all.substr(loc.key->end));
    } else if (loc.section) {
        out.append(all.substr(0, loc.lastKey.next));
        EndLastLine(out);
        out.append(name);
        out += "=" + EncodeValue(value) + "\r\n";
        out.append(all.substr(loc.lastKey.next));
    } else {
        out = text;
        EndLastLine(out);
        out += "[" + std::string(sec) + "]\r\n" + std::string(name) + "=" + EncodeValue(value) + "\r\n";
    }
    return out;
}

} // namespace

std::string WriteFailure(const std::string& path, int error)
{
    return (PathForDisplay(path) + QStringLiteral(" に書き込めません。") + SystemReason(error)).toStdString();
}

TIniFile::TIniFile(std::string fileName) : fileName_(std::move(fileName)) {}

TIniFile::TIniFile(std::string fileName, std::string bytes)
    : fileName_(std::move(fileName)), bytes_(std::move(bytes))
{
}

std::string TIniFile::ReadString(const std::string& section, const std::string& key,
                                 const std::string& def) const
{
    std::string read;
    int error;
    if (!bytes_ && !ReadFileBytes(fileName_, read, error))
        return def;
    const std::string& text = bytes_ ? *bytes_ : read;
    const Location loc = Find(text, Trim(section), Trim(key));
    if (!loc.key)
        return def;
    std::string_view v = loc.key->value;
    if (QuotedPair(v))
        v = v.substr(1, v.size() - 2);
    return std::string(v);
}

int32_t TIniFile::ReadInteger(const std::string& section, const std::string& key, int32_t def) const
{
    return ParseInteger(ReadString(section, key, std::string())).value_or(def);
}

bool TIniFile::ReadBool(const std::string& section, const std::string& key, bool def) const
{
    return ReadInteger(section, key, def ? 1 : 0) != 0;
}

void TIniFile::WriteString(const std::string& section, const std::string& key, const std::string& value)
{
    WriteValues({{section, key, value}});
}

void TIniFile::WriteValues(const std::vector<TIniValue>& values)
{
    std::string text;
    int error;
    // A file that exists but cannot be read must not be replaced by one holding a single key.
    if (!ReadFileBytes(fileName_, text, error) && error != ENOENT)
        throw EIniFileException(WriteFailure(fileName_, error), error);
    for (const TIniValue& v : values)
        text = WithValue(text, v.section, v.key, v.value);
    if (!ReplaceFile(fileName_, text, &error))
        throw EIniFileException(WriteFailure(fileName_, error), error);
}

void TIniFile::WriteInteger(const std::string& section, const std::string& key, int32_t value)
{
    WriteString(section, key, std::to_string(value));
}

void TIniFile::WriteBool(const std::string& section, const std::string& key, bool value)
{
    WriteString(section, key, value ? "1" : "0");
}

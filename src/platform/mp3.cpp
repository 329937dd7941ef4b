// Stub: the music player is being written.
#include "mp3.h"

namespace {
std::function<void(const std::string&)> g_observer;
void Note(const std::string& s)
{
    if (g_observer)
        g_observer(s);
}
} // namespace
void SetMp3Observer(std::function<void(const std::string&)> observer) { g_observer = std::move(observer); }
int vbmp3_init() { Note("init"); return 1; }
int vbmp3_open(const char* fileName, void*) { Note(std::string("open ") + fileName); return 1; }
int vbmp3_play() { Note("play"); return 1; }
int vbmp3_close() { Note("close"); return 1; }
int vbmp3_free() { Note("free"); return 1; }

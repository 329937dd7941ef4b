#pragma once
// The one SDL audio device, shared by the sound channels and the music: opened by the
// first user, closed when the last one lets go.

// True when the device is open; only then is the matching ReleaseMixer due.
bool AcquireMixer();
void ReleaseMixer();

#pragma once
// The application as the program entry sets it up, before it creates the windows.

// The program's name and title, and Qt's own texts in Japanese.
void SetUpApplication();

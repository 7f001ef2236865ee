// The process-wide preparation the application makes before its main window,
// kept apart from the application object so that tests run the same code.
#pragma once
#include "framework/framework.h"

// Starts the skin library, loads the skin file beside the executable and
// puts the skin's message-box bracket around every box a widget shows (the
// hyperlink's failure box), as around the program's own boxes.
void StartSkin(HINSTANCE instance);

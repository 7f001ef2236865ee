// The help file's overview topic, shown through HTML Help: the main window's
// Help button and F1, and the burn dialog's card link.
#pragma once

void ShowHelpTopic();

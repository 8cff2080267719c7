// Reading and placing controls and dialogs in pixels: the bridge between the
// windows and the portable box fitting of ui/dialog_layout.h.
#pragma once

#include "platform/win32/win32_api.h"
#include "ui/dialog_layout.h"

// A control's rectangle in its dialog's client coordinates.
Box ControlBox(HWND dialog, int controlId);
void PlaceControl(HWND dialog, int controlId, const Box& box);

// The height of the whole window, frame included.
int WindowHeight(HWND window);
// Changes the height of the whole window, keeping its top-left corner.
void SetWindowHeight(HWND window, int height);

// Centres a window over its owner, or on the screen's work area when it has
// none, keeping it within the work area.
void CenterWindow(HWND window);

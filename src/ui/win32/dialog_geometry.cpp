// Pixel geometry of dialogs and their controls.
#include "ui/win32/dialog_geometry.h"

#include <algorithm>

Box ControlBox(HWND dialog, int controlId) {
  RECT rect{};
  ::GetWindowRect(::GetDlgItem(dialog, controlId), &rect);
  ::MapWindowPoints(HWND_DESKTOP, dialog, reinterpret_cast<POINT*>(&rect), 2);
  // The screen rectangle was mapped into the dialog's client coordinates, the ones SetWindowPos
  // takes for a child, so PlaceControl can put back a Box read here.
  return Box{rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top};
}

void PlaceControl(HWND dialog, int controlId, const Box& box) {
  ::SetWindowPos(::GetDlgItem(dialog, controlId), nullptr, box.left, box.top, box.width, box.height,
                 SWP_NOZORDER | SWP_NOACTIVATE);
}

int WindowHeight(HWND window) {
  RECT rect{};
  ::GetWindowRect(window, &rect);
  // The outer height, frame and caption included, the same measure SetWindowHeight sets.
  return rect.bottom - rect.top;
}

void SetWindowHeight(HWND window, int height) {
  RECT rect{};
  ::GetWindowRect(window, &rect);
  ::SetWindowPos(window, nullptr, 0, 0, rect.right - rect.left, height, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void CenterWindow(HWND window) {
  RECT workArea{};
  // Without a work area the whole primary screen is used.
  if (!::SystemParametersInfoA(SPI_GETWORKAREA, 0, &workArea, 0)) {
    workArea = RECT{0, 0, ::GetSystemMetrics(SM_CXSCREEN), ::GetSystemMetrics(SM_CYSCREEN)};
  }
  RECT over = workArea;
  const HWND owner = ::GetWindow(window, GW_OWNER);
  // A visible, not minimized owner is centered over; otherwise the work area.
  if (owner != nullptr && ::IsWindowVisible(owner) && !::IsIconic(owner)) ::GetWindowRect(owner, &over);

  RECT rect{};
  ::GetWindowRect(window, &rect);
  const int width = rect.right - rect.left;
  const int height = rect.bottom - rect.top;
  int left = (over.left + over.right - width) / 2;
  int top = (over.top + over.bottom - height) / 2;
  // Kept inside the work area, the top-left edge winning: a 1100-pixel window in a work area 0 to
  // 1024 wide gets min(left, -76), then 0.
  left = std::max<int>(workArea.left, std::min<int>(left, workArea.right - width));
  top = std::max<int>(workArea.top, std::min<int>(top, workArea.bottom - height));
  ::SetWindowPos(window, nullptr, left, top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

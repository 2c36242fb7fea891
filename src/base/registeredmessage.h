#pragma once
// Messages registered by name: the same name always gives the same number
// within the process, and the numbers are valid custom QEvent types.

// Number of the message called `name`; registers it on first use. Thread-safe.
int RegisterMessageName(const char* name);

// The extended list control's messages, registered before the program starts.
extern const int WM_XCOMBOLIST_VK_RETURN;
extern const int WM_XCOMBOLIST_VK_ESCAPE;
extern const int WM_XCOMBOLIST_KEYDOWN;
extern const int WM_XCOMBOLIST_LBUTTONUP;
extern const int WM_XLISTCTRL_COMBO_SELECTION;
extern const int WM_XLISTCTRL_CHECKBOX_CLICKED;

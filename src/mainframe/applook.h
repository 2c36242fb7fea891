#pragma once
// The look of the windows, kept as "ApplicationLook" in the window-layout
// settings ("BCGP AppWizard-Generated Applications" of "my Application2").
constexpr int kDefaultApplicationLook = 32830;

// The stored look id, or the default when none is stored. Any stored number is
// returned as it is, also one that names no look.
int LoadApplicationLook();
void SaveApplicationLook(int id);
// True for the ids that name a look (32826 to 32830).
bool IsApplicationLook(int id);

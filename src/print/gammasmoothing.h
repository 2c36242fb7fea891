#pragma once
// The preview's smoothing of the gamma print set: the counts through the
// zero-phase FIR, the raw set kept to be restored by the next press.
class CKoraApp;

// Turns the smoothing on or off. False when the set is too short to smooth:
// the counts stay as they are, but the state turns all the same, so that the
// next press restores what the raw copy holds.
bool ToggleGammaSmoothing(CKoraApp& app);

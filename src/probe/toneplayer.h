#pragma once
// Plays short tones without holding up the caller: Play returns at once and
// a tone asked for while one sounds replaces it.
class ITonePlayer {
public:
    virtual ~ITonePlayer() = default;
    virtual void Play(int hz, int ms) = 0;
};

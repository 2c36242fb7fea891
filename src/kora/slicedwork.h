#pragma once
// Work on the window's thread that is too long for one go (rows into the gamma
// table, whose connection lives on that thread): it runs a slice at a time, the
// event loop turning between slices, and can be stopped between them.
#include "store/readprogress.h"

class SlicedWork {
public:
    virtual ~SlicedWork() = default;
    // Does the next slice, telling `progress` how far the whole got; false once
    // nothing is left to do (the work finished or failed, and said so).
    virtual bool Next(const ReadProgress& progress) = 0;
    // Stops the work before it finished: what it did is taken back.
    virtual void Cancel() = 0;
    // Whether the work finished and changed what it was to change.
    virtual bool Changed() const = 0;
};

// Runs every slice now: for work too small to be worth a bar, and for callers without a window.
inline bool RunAllSlices(SlicedWork& work)
{
    while (work.Next(ReadProgress()))
        ;
    return work.Changed();
}

#pragma once
// Vertical depth gained between two points of the well path, by minimum curvature.

// Angles in degrees (inc1, azi1 at the upper point), dMD the measured-depth
// distance (m); returns the vertical-depth increment in the unit of dMD.
float CalcVerticalDepthStep(float inc1, float inc2, float azi1, float azi2, float dMD);

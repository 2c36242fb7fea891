#pragma once
// The job file sections whose fields are separate members of the application,
// taken together as their section records.
#include "store/jobfile.h"

class CKoraApp;

GammaParams GammaParamsOf(const CKoraApp& app);
DepthInitParams DepthInitParamsOf(const CKoraApp& app);

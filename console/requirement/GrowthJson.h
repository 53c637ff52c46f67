#pragma once
// Kept for callers not yet moved to console/app/GrowthJson.h.
#include "console/app/GrowthJson.h"

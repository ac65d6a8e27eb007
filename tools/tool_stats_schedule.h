// stats --schedule: what the review log's schedule makes due.
#pragma once

#include "tool_common.h"

// stats --schedule on the loaded file (Lektion set from --lesson, or "-").
int tool_stats_schedule(const ToolArgs& a);

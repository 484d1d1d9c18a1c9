// Wide scans of text: where the next byte below 32 stands, and where the
// next break falls among bytes that take a column, each in a portable
// form over 64-bit words and, where the processor has SSE2, in one that
// looks at sixteen bytes a step; both forms give the same results. The
// front door of the scans' folder, the one place that tests for the
// processor.
#pragma once

#include "scans/control_scan.h"
#include "scans/utf8_columns.h"
#include "scans/cluster_scan.h"

#pragma once
// What only the tests and the benchmarks reach of the report's runner.

#include "htmlreport_p.h"
#include "reportjob.h"

// The hooks of the runner's jobs to come.
ReportHooks &reportRunnerHooks(ReportRunner &runner);

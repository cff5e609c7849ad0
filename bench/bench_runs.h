// Whole runs of a program for the benchmarks: its exit status and wall time, and the
// median of a set of timings.
#pragma once

#include <string>
#include <vector>

// Runs a program (a path, or a name looked up on the PATH) with standard output and
// error thrown away; its exit status (128 when it did not exit) and, when asked, its
// wall time in milliseconds.
int runProgram(const std::vector<std::string>& args, double* milliseconds = nullptr);

// The median of the values, 0 for none.
double median(std::vector<double> values);

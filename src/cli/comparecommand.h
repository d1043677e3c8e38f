// SPDX-License-Identifier: MIT
#pragma once
// "kazoemi-cli compare STUDY REFERENCE": the keyness of every character between two saved surveys.

// argv[0] is the program, argv[1] "compare"; returns the exit status.
int RunCompare(int argc, char** argv);

// SPDX-License-Identifier: MIT
#pragma once
// The subcommands that read the files again to say where characters stand: `where` (the
// concordance) and `check` (the characters that break elsewhere). Each takes the arguments after
// its name, with argv[0] the program's name, and returns the exit status.
namespace kazoemi::cli {

int RunWhere(int argc, char** argv);
int RunCheck(int argc, char** argv);

}  // namespace kazoemi::cli

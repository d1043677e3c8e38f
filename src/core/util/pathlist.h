// SPDX-License-Identifier: MIT
#pragma once
// Lists of input paths too long for a command line: a list file read in pieces, and folders that
// stand for every file below them. Paths stay the file system's bytes (normally UTF-8); nothing is
// converted, so a name that is not valid UTF-8 still opens.
#include <string>
#include <vector>

namespace kazoemi {

// How the entries of a list file are separated: one path per line (a carriage return before the
// line feed stays part of the name, as tar and rsync read it), or NUL bytes, as
// `find -print0` writes them and `xargs -0` reads them; only the latter can carry every name.
enum class PathListSeparator { LineFeed, Nul };

// Appends the paths listed in the file `listPath` ("-": standard input) to `paths`, in list
// order. Empty entries are passed over, since no file has an empty name; the last entry needs no
// separator after it. The list is read in pieces, so memory grows with the paths alone. Returns 0,
// or the error number of the open or read that failed (the paths read before it stay appended).
int ReadPathList(const std::string& listPath, PathListSeparator separator, std::vector<std::string>& paths);

// `paths` in order, except that each folder among them stands for every file below it, in byte
// order of their whole paths (the order of `find DIR -type f | LC_ALL=C sort`), so the same tree
// always gives the same run whatever order the file system lists it in.
//
// Below a folder:
// - a regular file, or a symbolic link to one, is listed (by the link's own path);
// - a folder is entered; a symbolic link to a folder is not followed, so a link can never make a
//   loop, and a folder reached twice (a bind mount) is entered once;
// - an entry whose type cannot be found (a dangling link, a link to itself) and a folder that
//   cannot be read are listed as they are, so the survey shows each as a file that cannot be
//   opened instead of passing it over in silence;
// - FIFOs, sockets and devices are passed over, as they are no files to survey.
// A path that is not a folder, or cannot be looked at, stays as it is. A folder named in `paths`
// is entered also when it is given as a symbolic link, since the user named it.
std::vector<std::string> ExpandFolders(std::vector<std::string> paths);

// As above, but of the files found below a folder only those whose name (the part after the last
// "/") matches one of `patterns` are kept: shell wildcards ("*.txt", "read?e*", "[ab]*") compared
// without regard to letter case, as the file types of an open dialog are. No patterns, or "*"
// among them, keep every file. The paths named in `paths` themselves are kept whatever their
// names, since the user named them, and so is a folder below that could not be read.
std::vector<std::string> ExpandFolders(std::vector<std::string> paths, const std::vector<std::string>& patterns);

}  // namespace kazoemi

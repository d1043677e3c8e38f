// SPDX-License-Identifier: MIT
#pragma once
// Inputs named one by one on the command line may be streams: "-" is standard input, and a pipe
// or a process substitution (`kazoemi-cli <(zcat a.gz)`, whose name is /dev/fd/63) is read as it
// comes, to its end, waiting for a FIFO's writer as cat does. Everything else (devices, whose
// reads may never end) and every path not named so (the files below a folder of --recursive, a
// list's paths) is opened by the default opener, which reads regular files only.
#include <set>
#include <string>

#include "engine/fileopener.h"

namespace kazoemi {

class StreamOpener : public FileOpener {
public:
    // `streamable`: the paths that may be read as streams.
    explicit StreamOpener(std::set<std::string> streamable, FileOpener& files = DefaultFileOpener())
        : m_streamable(std::move(streamable)), m_files(files)
    {
    }

    OpenResult open(const std::string& path) override;

private:
    std::set<std::string> m_streamable;
    FileOpener& m_files;
};

}  // namespace kazoemi

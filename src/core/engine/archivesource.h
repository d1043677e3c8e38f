// SPDX-License-Identifier: MIT
#pragma once
// Archives among the inputs: a ZIP or tar file (plain or compressed with gzip, bzip2, xz or
// zstd), or a single file compressed so, stands for the files it holds. Each member is a file of
// the survey named "ARCHIVE/MEMBER", read straight out of the archive through libarchive, never
// extracted to disk.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/fileopener.h"

namespace kazoemi {

// Whether a name ends as an archive's or a compressed file's usually does (.zip, .tar, .tgz,
// .gz, .bz2, .xz, .zst and the like, in either case). Only files so named are looked into: the
// bytes then decide, so a text file named .zip stays a text file.
bool HasArchiveName(std::string_view path);

// Opens the members of the archives that Expand() has listed; every other path goes to `files`.
//
// Members are named by the archive's path, "/", and the member's path inside it as the archive
// stores it (a leading "./" or "/" dropped); a ZIP member name without the UTF-8 flag that is not
// UTF-8 is read as CP932, as Japanese Windows writes it. A single compressed file's member is its
// own name without the compression's ending ("a.txt.gz/a.txt"). Folders and other entries that
// are no regular files (links, devices) are passed over.
//
// An archive held in an archive is read too, one level deep only: its members are
// "OUTER/INNER/MEMBER". An archive one level further in is a member like any other file, so the
// scan turns it away as no text by its first bytes (every such format starts with control bytes
// or NULs).
//
// Members of one archive are read one after another in the archive's order, as decompression
// allows no other: a member asked for while another is being read waits for it. A member of up to
// a few megabytes is taken out whole and the archive let go at once, so that the scans of small
// members go on at the same time on other threads while the next member is decompressed.
// A member asked for out of turn (an earlier one, or after one was passed over) is reached by
// reading the archive again from its start: slower, never wrong.
//
// A damaged archive or member is a file that cannot be opened, with libarchive's words for the
// damage as its reason: a member whose data fails (a bad CRC, a truncated stream) when it is
// read, and the archive's own path, after the members listed before it, when its listing fails.
// An archive whose size or modification time differ from those it had when it was listed, or
// whose member is not found where it was, gives ChangedWhileReadText() for its members.
class ArchiveOpener : public FileOpener {
public:
    explicit ArchiveOpener(FileOpener& files = DefaultFileOpener());
    ~ArchiveOpener() override;
    ArchiveOpener(const ArchiveOpener&) = delete;
    ArchiveOpener& operator=(const ArchiveOpener&) = delete;

    // `paths` in order, with each archive among them (a path with HasArchiveName() whose bytes
    // are such an archive) replaced by its members, in the archive's order. Listing a compressed
    // tar file decompresses it whole once; a ZIP's or plain tar's listing reads its headers only,
    // a single compressed file's its first bytes.
    // A path that names a member itself ("ARCHIVE/MEMBER", as a saved survey holds it) stays as
    // it is, and its archive is listed so that it opens. The members listed before stay known
    // until the next call, which forgets them; so it is not called while a run reads through
    // this opener.
    std::vector<std::string> Expand(std::vector<std::string> paths);

    // A name the archive holds more than once (tar's appended members, a ZIP written twice) is as
    // many files of the list: openListed() opens the one at that place of Expand()'s list, and
    // open() without a place each of them in turn.
    OpenResult open(const std::string& path) override;
    OpenResult openListed(const std::string& path, std::size_t position) override;
    bool sharesAStream(const std::string& path) const override;

private:
    struct Members;
    FileOpener& m_files;
    std::unique_ptr<Members> m_members;
};

}  // namespace kazoemi

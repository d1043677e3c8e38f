// SPDX-License-Identifier: MIT
#pragma once
// The one way the program writes a file: an export, a saved survey, the progress log, the settings.
//
// A file is never written in place while its new content is being made. FileReplacement writes
// the new content to a temporary file beside the target, syncs it and renames it over the target,
// so at every instant the target is the old file whole or the new one complete. A symbolic link
// is followed (the link stays a link and its target is replaced); a folder, a FIFO or a device is
// refused before anything is made, so no device node is ever replaced by a regular file and no
// FIFO is waited on. Standard output is where streams go, never through here.
//
// Where the target's folder may not be written but the target may, the new content is made
// complete in a temporary file in $TMPDIR (else /tmp) first, and only then written over the
// target in place; that last write cannot be atomic, but the space for it is reserved first.
//
// Temporary files are named ".NAME.kazoemi-PID-XXXXXX". They are removed on every failure, by the
// handler RemoveTemporariesOnSignals() installs when the program is stopped by SIGINT, SIGTERM,
// SIGHUP or SIGPIPE (a reader of standard output gone, as `| head` goes), and, when a run was
// killed outright, by the next replacement of the same target.
//
// Every failure is thrown as OutputError: CP932 text for the user with the error number behind it.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "util/systemerror.h"

namespace kazoemi {

class OutputError : public SystemError {
public:
    // The system's text of `errnum`.
    explicit OutputError(int errnum);
    // A text of the program's own, standing for `errnum`.
    OutputError(const std::string& sjisText, int errnum) : SystemError(sjisText), m_errnum(errnum)
    {
    }
    int errnum() const { return m_errnum; }

private:
    int m_errnum;
};

// The new content of the file at `path`, put in its place by commit(). Until then `path` is left
// as it was; a FileReplacement destroyed without commit() removes its temporary file.
class FileReplacement {
public:
    // Follows `path` to the file it names, refuses what is no regular file (NotRegularFileText(),
    // a folder with the system's text) and one this process may not write (EACCES), removes
    // temporaries left by killed runs, and makes the temporary file: with the permission bits of
    // the file it replaces, or those a new file gets.
    explicit FileReplacement(const std::string& path);
    ~FileReplacement();
    FileReplacement(const FileReplacement&) = delete;
    FileReplacement& operator=(const FileReplacement&) = delete;

    // Where the new content is made, for a writer that opens a file by its name (SQLite). It
    // holds what write() wrote.
    const std::string& temporaryPath() const { return m_tempPath; }
    // The file that commit() replaces: `path` with its links followed.
    const std::string& targetPath() const { return m_target; }
    // Appends to the new content. Unbuffered, so a full disk is seen at the write that meets it.
    void write(std::string_view bytes);
    // Syncs the new content and puts it in the target's place.
    void commit();

private:
    void discard() noexcept;

    std::string m_target;
    std::string m_tempPath;
    int m_fd = -1;
    int m_slot = -1;         // in the list the signal handler removes
    bool m_inPlace = false;  // the temporary is elsewhere; commit() writes over the target
};

// Replaces the file at `path` by `bytes`, as FileReplacement does.
void ReplaceFile(const std::string& path, std::string_view bytes);

// Appends `block` to the file at `path` (created when missing; links followed; anything but a
// regular file refused) in one write. A write that fails or is cut short (a full disk) is undone:
// the file is truncated back to its old end, so it never holds a torn block.
void AppendToFile(const std::string& path, std::string_view block);

// The first of `outputs` that is the same file (device and inode) as one of `inputs`, links
// followed; names that do not exist are none. Outputs that are empty names are skipped.
std::optional<std::size_t> OutputAmongInputs(const std::vector<std::string>& outputs,
                                             const std::vector<std::string>& inputs);

// Makes SIGINT, SIGTERM, SIGHUP and SIGPIPE remove every temporary file of a FileReplacement not
// yet committed before the program dies of the signal as it would have. A signal the program was
// started ignoring (nohup) stays ignored. For a program's main(), once.
void RemoveTemporariesOnSignals();

// For tests: `hook` is called before each write, sync and rename a replacement or an append makes
// (a test kills its process there); nullptr for none.
void SetOutputStepHook(void (*hook)());

// "通常のファイルではありません" (CP932): why a FIFO or a device is refused as an output.
const std::string& NotRegularFileText();
// "入力ファイルには出力できません" (CP932): why an output that is one of the inputs is
// refused.
const std::string& OutputIsInputText();

}  // namespace kazoemi

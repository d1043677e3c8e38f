#pragma once
// A file the program writes (an export, the progress log): opened, written and closed with every
// failure thrown as SystemError with the system's text. Unbuffered, so a failing write (a full
// disk) is seen at the write itself and the close reports what is left. Closed on every path.
#include <string>

namespace kazoemi {

class OutputFile {
public:
    enum class Mode {
        Truncate,  // created, or emptied and written anew
        Append,    // created when missing, written at its end
    };

    enum class Accept {
        // Whatever the path names: a pipe or a device too, waiting for it as long as it takes
        // (the command line, whose user may well write to a FIFO or /dev/stdout).
        AnyFile,
        // A regular file or a new name only, never waiting: a name picked in a dialog may be a
        // FIFO, whose opening would wait for a reader and freeze the window. Anything else is
        // refused with NotRegularFileText() (a folder with the system's own text).
        RegularFileOnly,
    };

    OutputFile(const std::string& path, Mode mode, Accept accept = Accept::AnyFile);
    ~OutputFile();
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    void write(const std::string& bytes);
    void close();

private:
    int m_fd;
};

// "通常のファイルではありません" (CP932): why a FIFO or a device is refused as an output.
const std::string& NotRegularFileText();

}  // namespace kazoemi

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

    OutputFile(const std::string& path, Mode mode);
    ~OutputFile();
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    void write(const std::string& bytes);
    void close();

private:
    int m_fd;
};

}  // namespace kazoemi

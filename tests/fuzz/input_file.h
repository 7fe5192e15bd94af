// The fuzz input as a file: a file loader for the XML parser that answers the input held here
// for every name it is asked for. Targets that read a file format through the file layer set
// InputFile() and install AnswerInputFile.
#pragma once
#include <string>

namespace fuzz_input {

inline std::string& InputFile() {
    static std::string file;
    return file;
}

inline bool AnswerInputFile(const char*, std::string& out) {
    out = InputFile();
    return true;
}

}  // namespace fuzz_input

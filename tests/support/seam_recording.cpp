// The log and the answers of the seams' recording doubles.
#include "tests/support/seam_recording.h"

namespace seam_test {

std::vector<SeamCall>& SeamCalls() {
    static std::vector<SeamCall> calls;
    return calls;
}

std::vector<SeamCall> SeamCallsOf(const std::string& name) {
    std::vector<SeamCall> calls;
    for (const SeamCall& c : SeamCalls())
        if (c.name == name) calls.push_back(c);
    return calls;
}

std::map<std::string, int>& SeamAnswers() {
    static std::map<std::string, int> answers;
    return answers;
}

}  // namespace seam_test

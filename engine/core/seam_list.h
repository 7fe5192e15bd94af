// The one form of the client's upward seams. A seam is a list of rows
//   OP(result, name, (parameters), (arguments), neutral answer)
// in a .def file of the lower library; an includer defines OP and includes the list. The seam's
// interface takes each row as a virtual answering the neutral value (an expression over the
// parameters), so the interface itself is the seam's null answer and an implementation
// overrides the rows it carries out; the tests' recording doubles take the same rows
// (tests/support/seam_recording.h). Every operation stands in one list only
// (tests/client/stage/seam_lists_test.cpp).
#pragma once

#define SEAM_VIRTUAL(R, name, params, args, neutral) \
    virtual R name params { return neutral; }

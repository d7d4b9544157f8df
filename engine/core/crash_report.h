#pragma once
// The fatal end of the program: the message for whatever reached the entry
// function, and the "Debug Data" block of the crash dialog.

#include <exception>
#include <string>

namespace IEX {

// "Unhandled Exception: %s" for exception objects, "Unhandled Exception
// (char *): %s" for text exceptions, "Unhandled Exception (int): %d" for
// integers, "Unknown Unhandled Exception" for anything else.
std::string DescribeUnhandled(std::exception_ptr error);

// The crash report: a fixed layout of random hexadecimal digits drawn from
// the shared generator. It carries no information about the failure.
std::string MakeDebugData();

}  // namespace IEX

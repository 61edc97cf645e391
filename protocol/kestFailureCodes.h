#pragma once
// What stops an exchange, as the result code its port reports. The request
// port, the admin port and the vault-tree reader each have their own codes
// for the framework's failures; the catching lives here once.

#include <functional>

struct kestFailureCodes
{
    int memory;  // a memory exception or a failed allocation
    int archive; // an archive exception
    int file;    // a file exception
    int other;   // any other framework exception
    int xml;     // a broken XML store
    int zero;    // a thrown 0
};

// Runs step and gives 0, or the code of what it threw: a thrown int other
// than 0 is the code itself, a request exception or error its own code.
int RunForFailureCode(const std::function<void()>& step, const kestFailureCodes& codes);

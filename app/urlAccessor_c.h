#pragma once
// Whether the maker's web help can be reached from here: the address must be
// a well-formed web address, some network interface must be up, and a worker
// must get an answer from the address within the caller's bound. The caller
// waits once, without dispatching anything; a worker that has not answered
// by then is told to stop and ends within a slice, so nothing outlives the
// check.

#include <QString>

class urlAccessor_c
{
public:
    static constexpr int kWaitMs = 9000;
    // What the request tells the web server it comes from.
    static constexpr const char* kAgentName = "Ambrel PDM Help Viewer";

    // The maker's web help address the check opens by default.
    static QString WebHelpAddress();

    // True when a web server answered at the address within waitMs (any
    // answer: only the reach is asked, not the page).
    bool IsReachable(const QString& address = WebHelpAddress(), int waitMs = kWaitMs) const;

    // The address as it would be opened: a web address with a host, else empty.
    static QString CanonicalAddress(const QString& address);
};

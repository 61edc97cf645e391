#pragma once
// Which request and response classes carry each operation whose body travels
// in the positional value stream, and how their bodies begin. The classes
// themselves decide their bytes; this table is what a reader of the wire (or
// a test of a class) checks them against.

#include <QList>

enum class ErrorForm
{
    errorFirst,      // the response begins with int "Err" and string "Message"
    noError,         // the response carries no error at all
    ownError,        // the response carries an error of its own under "Error"
    callersResponse, // the caller hands in the response object
};

enum class RequestPort
{
    requestPort,
    adminPort,
    bothPorts,
};

struct RequestClassRow
{
    int code;
    const char* requestClass;
    bool codeGiven; // the request class takes its code in its constructor
    bool codeFirst; // the request body begins with int "Request"
    const char* responseClass; // empty when the caller supplies the response
    ErrorForm errorForm;
};

// Every row, by request code; a class that serves several codes has a row for each.
const QList<RequestClassRow>& RequestClassTable();
// The row of a code, or null for a code without positional body classes.
const RequestClassRow* FindRequestClass(int code);
// Codes from 1000 travel on the admin port; 64 and 73 on both.
RequestPort PortOfRequest(int code);

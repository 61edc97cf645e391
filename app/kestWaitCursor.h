#pragma once
// The wait cursor while a page talks to the server.

class kestWaitCursor
{
public:
    kestWaitCursor();
    ~kestWaitCursor();
    kestWaitCursor(const kestWaitCursor&) = delete;
    kestWaitCursor& operator=(const kestWaitCursor&) = delete;
};

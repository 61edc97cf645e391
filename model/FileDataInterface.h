#pragma once
// Carries a file-data flag down the nesting of document records and gives
// every list a hook that runs before each read access. The flag is only
// kept; the hook loads nothing and answers a constant.

#include <QtGlobal>

class FileDataInterface
{
public:
    virtual ~FileDataInterface() = default;
    // The low byte of mode becomes the flag.
    virtual int SetFileDataMode(int mode) = 0;
    virtual int EnsureLoaded() = 0;
};

// The usual implementation: the flag is kept, the hook answers 1.
class FileDataFlag : public FileDataInterface
{
public:
    int SetFileDataMode(int mode) override
    {
        m_fileData = quint8(mode & 0xFF);
        return 1;
    }
    int EnsureLoaded() override { return 1; }
    quint8 GetFileDataMode() const { return m_fileData; }

protected:
    quint8 m_fileData = 0;
};

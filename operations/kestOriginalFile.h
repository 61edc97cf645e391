#pragma once
// Keeps a user's file as it was while the bulk check-in writes the vault's
// values into it, so that a check-in that fails leaves the file exactly as
// the user had it. The original is kept as a hard link beside the file (the
// writers replace a document whole, so the link keeps the old bytes), or,
// where no link can be made, as a copy in the temporary folder.

#include <QString>

class kestOriginalFile
{
public:
    explicit kestOriginalFile(const QString& path) : m_strPath(path) {}
    // The kept original goes unless it was put back.
    ~kestOriginalFile();
    kestOriginalFile(const kestOriginalFile&) = delete;
    kestOriginalFile& operator=(const kestOriginalFile&) = delete;

    // False when the original cannot be kept: the file must not be changed.
    bool Keep();
    // Puts the original back over whatever the file holds now.
    bool Restore();

private:
    QString m_strPath;
    QString m_strKept;
};

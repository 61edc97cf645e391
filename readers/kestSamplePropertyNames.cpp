#include "readers/kestSamplePropertyNames.h"

#include "readers/kestStorageFile.h"

bool ReadSamplePropertyNames(const QString& path, QStringList& names)
{
    kestStorageFile storage;
    // A sample is only looked at: opened for reading and shared, so a
    // document the user has open stays untouched.
    if (!storage.Open(path, STGM_READ | STGM_SHARE_DENY_WRITE))
        return false;
    storage.GetPropertyNames(names);
    storage.Close();
    return true;
}

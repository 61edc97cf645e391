#pragma once
// Names each volume by its device, in place of the marks the system reads of
// it, for as long as the object lives: a folder found on the device it was
// noted on is then known to be on the volume noted. The disks tests run on
// may give no marks at all (an image made with the null UUID and its times
// at 0), and then a start tells every copy not at its place as not found.
// The looking processes are forks of the test's, so they name volumes so
// too.

#include "platform/VolumeMarks.h"

#include <cstdio>
#include <sys/stat.h>

class VolumesByDevice
{
public:
    VolumesByDevice() { VolumeMarks::SetLook(&byDevice); }
    ~VolumesByDevice() { VolumeMarks::SetLook(nullptr); }
    VolumesByDevice(const VolumesByDevice&) = delete;
    VolumesByDevice& operator=(const VolumesByDevice&) = delete;

private:
    static void byDevice(const char* folder, VolumeMarks::Marks& marks)
    {
        struct stat status = {};
        if (::stat(folder, &status) == 0)
            std::snprintf(marks.uuid, sizeof marks.uuid, "device %llu",
                          static_cast<unsigned long long>(status.st_dev));
    }
};

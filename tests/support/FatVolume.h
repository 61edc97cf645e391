#pragma once
// A folder on a FAT file system, as on a USB stick: the test script mounts
// an image of one for the run where the machine lets it, and names the
// folder in KEST_VFAT_DIR. FAT keeps no owners: the image is mounted as the
// test's user, who owns every file on it.

#include <QString>
#include <QTemporaryDir>

#include <memory>

// A fresh folder of the test's own on the FAT volume, removed with it (the
// test checks that it was made); null, with why, where the run has no such
// volume.
inline std::unique_ptr<QTemporaryDir> FatVolumeFolder(QString* whyNot)
{
    const QString volume = qEnvironmentVariable("KEST_VFAT_DIR");
    if (volume.isEmpty()) {
        *whyNot = QStringLiteral("KEST_VFAT_DIR is not set: a FAT volume needs root to mount an image "
                                 "and a kernel that knows vfat (scripts/test mounts one where it can)");
        return nullptr;
    }
    return std::make_unique<QTemporaryDir>(volume + QStringLiteral("/kest-XXXXXX"));
}

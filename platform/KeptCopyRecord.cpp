#include "platform/KeptCopyRecord.h"

#include "platform/DetachedLook.h"
#include "platform/MountTable.h"
#include "platform/WholeFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <mutex>
#include <optional>
#include <poll.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <tuple>
#include <unistd.h>
#include <utility>
#include <vector>

namespace keptcopy {

// The note, line by line: the mark, the phase (of fixed length, so it is
// changed by one small write), the kind, the file and its copy as the
// system names them, percent-encoded so any byte of a name survives, and
// the volumes of their folders: the two devices, the two file systems' own
// identities, the two UUIDs (percent-encoded) and the two birth times of
// the folders their mounts show, as seconds.nanoseconds ("-" for one that
// could not be looked at, or that the file system does not give).
const QByteArray kMark = QByteArrayLiteral("kestBrenlow kept copy\n");
// Notes of earlier versions, which kept only the old content of writes in
// place and had no kind line.
const QByteArray kOldMark = QByteArrayLiteral("kestBrenlow write in place\n");
const QByteArray kCopying = QByteArrayLiteral("copying\n");
const QByteArray kTouched = QByteArrayLiteral("touched\n");
const QByteArray kOldTouched = QByteArrayLiteral("writing\n");
const QByteArray kKindKey = QByteArrayLiteral("kind ");
const QByteArray kFileKey = QByteArrayLiteral("file ");
const QByteArray kCopyKey = QByteArrayLiteral("copy ");
// Notes of earlier versions have no places line, or only the two devices,
// or the devices and the file systems: no folder of theirs is known to be
// on the volume noted.
const QByteArray kPlacesKey = QByteArrayLiteral("places ");
const QByteArray kNotKnown = QByteArrayLiteral("-");
// The notes of one run of scripts/run's own files go with that run.
const QString kRunStateFolder = QStringLiteral("kestBrenlow-state");
const QString kPrefix = QStringLiteral("in-place-");
const QString kSuffix = QStringLiteral(".record");
// No note of ours comes near it: two paths, each at most three bytes a byte.
constexpr qint64 kMostNoteBytes = 64 * 1024;

const std::pair<KeptCopyRecord::Kind, QByteArray> kKinds[] = {
    {KeptCopyRecord::Kind::OldContent, QByteArrayLiteral("old-content")},
    {KeptCopyRecord::Kind::Original, QByteArrayLiteral("original")},
    {KeptCopyRecord::Kind::NewCopy, QByteArrayLiteral("new-copy")},
};

thread_local QString stateFolderError;

std::mutex lookMutex;
KeptCopyRecord::StatusLook statusLook;
std::atomic<int> lookBoundMs{KeptCopyRecord::kLookBoundMs};

QByteArray native(const QString& path)
{
    return QFile::encodeName(path);
}

// The path of a line, decoded; false for one that holds a NUL, which no
// path can: the system would read the name only as far as it, another
// file's.
bool decoded(const QByteArray& line, const QByteArray& key, QString& path)
{
    const QByteArray bytes = QByteArray::fromPercentEncoding(line.mid(key.size()));
    if (line.contains('\0') || bytes.contains('\0'))
        return false;
    path = QFile::decodeName(bytes);
    return true;
}

// The volume a folder was on: its device and its file system's own
// identity, which name the looks it shares (another volume on the device
// has them too), and what no other volume on the device shares.
struct Volume
{
    std::optional<dev_t> device;
    quint64 fileSystem = 0;
    VolumeMarks::Marks marks;

    // Whether a folder seen on this volume now is known to lie on the one
    // noted.
    bool knownToHold(const KeptCopyRecord::VolumeSeen& seen) const
    {
        return VolumeMarks::KnownSame(marks, seen.marks);
    }

    bool operator==(const Volume&) const = default;
};

quint64 fileSystemOf(const struct statfs& status)
{
    quint32 halves[2];
    static_assert(sizeof halves == sizeof status.f_fsid);
    std::memcpy(halves, &status.f_fsid, sizeof halves);
    return (quint64(halves[0]) << 32) | halves[1];
}

QByteArray numberText(const std::optional<quint64>& number)
{
    return number ? QByteArray::number(*number) : kNotKnown;
}

bool parseNumber(const QByteArray& text, std::optional<quint64>& number)
{
    number.reset();
    if (text == kNotKnown)
        return true;
    bool ok = false;
    number = text.toULongLong(&ok);
    return ok;
}

QByteArray uuidText(const VolumeMarks::Marks& marks)
{
    return marks.uuid[0] != 0 ? QByteArray(marks.uuid).toPercentEncoding() : kNotKnown;
}

QByteArray birthText(const VolumeMarks::Marks& marks)
{
    return marks.born
               ? QByteArray::number(marks.bornSeconds) + '.' + QByteArray::number(marks.bornNanoseconds)
               : kNotKnown;
}

bool parseUuid(const QByteArray& text, VolumeMarks::Marks& marks)
{
    if (text == kNotKnown)
        return true;
    const QByteArray uuid = QByteArray::fromPercentEncoding(text);
    if (uuid.isEmpty() || uuid.contains('\0') || size_t(uuid.size()) >= sizeof marks.uuid)
        return false;
    std::memcpy(marks.uuid, uuid.constData(), size_t(uuid.size()) + 1);
    return true;
}

bool parseBirth(const QByteArray& text, VolumeMarks::Marks& marks)
{
    if (text == kNotKnown)
        return true;
    const QList<QByteArray> parts = text.split('.');
    bool secondsRead = false;
    bool nanosecondsRead = false;
    if (parts.size() != 2)
        return false;
    marks.bornSeconds = parts[0].toLongLong(&secondsRead);
    const uint nanoseconds = parts[1].toUInt(&nanosecondsRead);
    if (!secondsRead || !nanosecondsRead || nanoseconds >= 1000000000U)
        return false;
    marks.bornNanoseconds = nanoseconds;
    marks.born = true;
    return true;
}

// The devices, the file systems, the UUIDs and the birth times of the
// places line; the later ones missing from the notes of earlier versions.
bool parseVolumes(const QList<QByteArray>& fields, Volume& file, Volume& copy)
{
    if (fields.size() != 2 && fields.size() != 4 && fields.size() != 8)
        return false;
    Volume* const volumes[2] = {&file, &copy};
    for (qsizetype index = 0; index < fields.size(); ++index) {
        Volume& volume = *volumes[index % 2];
        if (index >= 6) {
            if (!parseBirth(fields[index], volume.marks))
                return false;
            continue;
        }
        if (index >= 4) {
            if (!parseUuid(fields[index], volume.marks))
                return false;
            continue;
        }
        std::optional<quint64> number;
        if (!parseNumber(fields[index], number))
            return false;
        if (index >= 2) {
            volume.fileSystem = number.value_or(0);
            continue;
        }
        if (number && quint64(dev_t(*number)) != *number)
            return false;
        volume.device = number ? std::optional<dev_t>(dev_t(*number)) : std::nullopt;
    }
    return true;
}

// A note as read: what is told of it, and where its folders were.
struct ReadNote
{
    KeptCopyRecord::Leftover leftover;
    Volume fileVolume;
    Volume copyVolume;
};

// The note's fields, each checked as it is read; false for anything that
// is not a note this program wrote whole.
bool parseNote(const QByteArray& bytes, ReadNote& read)
{
    KeptCopyRecord::Leftover& note = read.leftover;
    const bool old = bytes.startsWith(kOldMark);
    if (!old && !bytes.startsWith(kMark))
        return false;
    QList<QByteArray> lines = bytes.mid(old ? kOldMark.size() : kMark.size()).split('\n');
    if (old)
        lines.insert(1, kKindKey + kKinds[0].second);
    if (lines.size() == 6 && !old) {
        if (!lines[4].startsWith(kPlacesKey) ||
            !parseVolumes(lines[4].mid(kPlacesKey.size()).split(' '), read.fileVolume, read.copyVolume))
            return false;
        lines.removeAt(4);
    }
    // The last line ends with a line break: an empty piece follows it.
    if (lines.size() != 5 || !lines[4].isEmpty())
        return false;
    const QByteArray phase = lines[0] + '\n';
    note.touched = phase == (old ? kOldTouched : kTouched);
    if (!note.touched && phase != kCopying)
        return false;
    const auto kind = std::find_if(std::begin(kKinds), std::end(kKinds),
                                   [&](const auto& known) { return lines[1] == kKindKey + known.second; });
    if (kind == std::end(kKinds) || !lines[2].startsWith(kFileKey) || !lines[3].startsWith(kCopyKey))
        return false;
    note.kind = kind->first;
    return decoded(lines[2], kFileKey, note.file) && decoded(lines[3], kCopyKey, note.copy) &&
           QDir::isAbsolutePath(note.file) && QDir::isAbsolutePath(note.copy);
}

// Whether the bytes are a note cut short while it was written: its maker
// was killed before the note was whole, so before any copy was made under
// it (a note moved keeps the old one until the new is whole).
bool cutShort(const QByteArray& bytes)
{
    for (const QByteArray& mark : {kMark, kOldMark}) {
        if (mark.startsWith(bytes))
            return true;
        if (!bytes.startsWith(mark))
            continue;
        if (!bytes.endsWith('\n'))
            return true;
        const QList<QByteArray> lines = bytes.mid(mark.size()).split('\n');
        return std::none_of(lines.cbegin(), lines.cend(),
                            [](const QByteArray& line) { return line.startsWith(kCopyKey); });
    }
    return false;
}

// The note's bytes, read whole through the descriptor; false when it is
// larger than any note of ours or cannot be read.
bool readNote(int fd, QByteArray& bytes)
{
    QFile note;
    if (!note.open(fd, QIODevice::ReadOnly, QFileDevice::DontCloseHandle))
        return false;
    bytes = note.read(kMostNoteBytes + 1);
    return note.error() == QFileDevice::NoError && bytes.size() <= kMostNoteBytes;
}

// The volumes of the folders of file and copy, as the places line holds
// them.
QByteArray folderVolumes(const QString& file, const QString& copy)
{
    std::optional<quint64> devices[2];
    std::optional<quint64> fileSystems[2];
    VolumeMarks::Marks marks[2];
    const QByteArray folders[2] = {native(QFileInfo(file).absolutePath()),
                                   native(QFileInfo(copy).absolutePath())};
    for (int index = 0; index < 2; ++index) {
        // A copy beside its file: one look tells both.
        if (index == 1 && folders[1] == folders[0]) {
            devices[1] = devices[0];
            fileSystems[1] = fileSystems[0];
            marks[1] = marks[0];
            break;
        }
        struct stat status = {};
        KeptCopyRecord::VolumeSeen seen;
        if (KeptCopyRecord::SystemStatus(folders[index], status, seen, true) != 0)
            continue;
        devices[index] = status.st_dev;
        if (seen.fileSystem != 0)
            fileSystems[index] = seen.fileSystem;
        marks[index] = seen.marks;
    }
    return numberText(devices[0]) + ' ' + numberText(devices[1]) + ' ' + numberText(fileSystems[0]) + ' ' +
           numberText(fileSystems[1]) + ' ' + uuidText(marks[0]) + ' ' + uuidText(marks[1]) + ' ' +
           birthText(marks[0]) + ' ' + birthText(marks[1]);
}

// The name a copy has when this program made it: only such a file is
// removed with a note whose copy was never made whole.
bool looksLikeCopy(const KeptCopyRecord::Leftover& note)
{
    const QString name = QFileInfo(note.copy).fileName();
    return (name.endsWith(QLatin1String(".old")) || name.endsWith(QLatin1String(".original"))) &&
           name.contains(QFileInfo(note.file).fileName());
}

QByteArray noteBytes(KeptCopyRecord::Kind kind, bool touched, const QString& file, const QString& copy)
{
    const auto known = std::find_if(std::begin(kKinds), std::end(kKinds),
                                    [kind](const auto& entry) { return entry.first == kind; });
    return kMark + (touched ? kTouched : kCopying) + kKindKey + known->second + '\n' + kFileKey +
           native(file).toPercentEncoding() + '\n' + kCopyKey + native(copy).toPercentEncoding() + '\n' +
           kPlacesKey + folderVolumes(file, copy) + '\n';
}

QStringList notesIn(const QString& folder)
{
    return QDir(folder).entryList({kPrefix + QLatin1Char('*') + kSuffix}, QDir::Files | QDir::Hidden,
                                  QDir::Name);
}

// A new, empty note of a fresh name in the folder, locked: its descriptor
// and name, or -1 with errno.
int makeNote(int folder, QByteArray& name)
{
    for (int attempt = 0; attempt < 16; ++attempt) {
        name = QFile::encodeName(kPrefix + QString::number(QRandomGenerator::global()->generate64(), 16) +
                                 kSuffix);
        const int fd =
            ::openat(folder, name.constData(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0 && errno == EEXIST)
            continue;
        if (fd < 0)
            return -1;
        // Until it is locked, a start takes the empty note for one whose
        // maker was killed and removes it: a note whose name no longer
        // leads to it once locked is made anew.
        struct stat held = {};
        struct stat named = {};
        errno = 0;
        if (::flock(fd, LOCK_EX) == 0 && ::fstat(fd, &held) == 0 &&
            ::fstatat(folder, name.constData(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
            held.st_dev == named.st_dev && held.st_ino == named.st_ino)
            return fd;
        const int error = errno;
        ::close(fd);
        if (error != ENOENT && error != 0) {
            errno = error;
            return -1;
        }
    }
    errno = EEXIST;
    return -1;
}

// Whether a file of this status is this user's and nobody else may write it.
bool ownedAlone(const struct stat& status)
{
    return status.st_uid == ::geteuid() && (status.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

// The state folder, opened and checked to be this user's own; -1 with the
// reason in stateFolderError when it is not, or cannot be opened (or made,
// when make is set).
int openStateFolder(const QString& folder, bool make)
{
    stateFolderError.clear();
    const auto refuse = [&folder](const QString& why) {
        stateFolderError = QStringLiteral("the state folder \"%1\" %2").arg(folder, why);
        return -1;
    };
    if (make) {
        const QString parent = QFileInfo(folder).absolutePath();
        errno = 0;
        const QFileInfo above(parent);
        if (above.exists() && !above.isDir())
            return refuse(QStringLiteral("could not be made: %1.").arg(qt_error_string(ENOTDIR)));
        if (!above.isDir() && !QDir().mkpath(parent))
            return refuse(
                QStringLiteral("could not be made: %1.").arg(qt_error_string(errno ? errno : EACCES)));
        if (::mkdir(native(folder).constData(), 0700) != 0 && errno != EEXIST)
            return refuse(QStringLiteral("could not be made: %1.").arg(qt_error_string(errno)));
    }
    const int fd = ::open(native(folder).constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ELOOP || errno == ENOTDIR)
            return refuse(QStringLiteral("is not a folder of this user's but a link or a file."));
        return refuse(QStringLiteral("could not be opened: %1.").arg(qt_error_string(errno)));
    }
    struct stat status = {};
    if (::fstat(fd, &status) != 0 || status.st_uid != ::geteuid()) {
        ::close(fd);
        return refuse(QStringLiteral("belongs to another user, so this program keeps nothing there."));
    }
    if (!ownedAlone(status)) {
        ::close(fd);
        return refuse(QStringLiteral("may be written by other users, so this program keeps nothing there."));
    }
    return fd;
}

// What a start judged of a note's places.
enum class Verdict : std::int32_t
{
    // Not looked at: the look did not answer in time, or failed.
    Unknown,
    // Nothing is left for the user: the note goes.
    Goes,
    Told,
    Missing,
    // Something other than a file lies at the copy's place.
    NotAFile,
};

// The place a look failed at.
enum class Spot : std::int32_t
{
    None,
    FileFolder,
    CopyFolder,
    Copy,
};

// Begins each record a look writes: bytes other than the look's, among
// them, are not taken for one.
constexpr std::uint32_t kJudgedMark = 0x6b63726a;

// What the looking process found of one note, as it writes it: of fixed
// size, so the program reads it without trusting any length of the child's.
struct Judged
{
    std::uint32_t mark = kJudgedMark;
    // The note's place among those of the look.
    std::uint32_t index = 0;
    Verdict verdict = Verdict::Unknown;
    // The system's reason the look at spot failed, with Unknown.
    std::int32_t error = 0;
    Spot spot = Spot::None;

    bool valid() const
    {
        return mark == kJudgedMark && verdict >= Verdict::Unknown && verdict <= Verdict::NotAFile &&
               spot >= Spot::None && spot <= Spot::Copy &&
               (verdict != Verdict::Unknown || spot != Spot::None);
    }
};

// What a start makes of one note: what its look judged, or why nothing
// (with an answer that held bytes not the look's: its size, and where the
// first of them lies).
struct Judgement
{
    Judged judged;
    KeptCopyRecord::Unlooked unlooked = KeptCopyRecord::Unlooked::NoAnswer;
    qint64 answerBytes = 0;
    qint64 strangeAt = 0;
};

// The look at the places of the notes of one pair of volumes, run in a
// process of its own that the start leaves behind when it does not answer
// in time (a file system that never answers holds whoever asks it for
// good). The process is a fork of a threaded program: all it uses is made
// before, as the system names it, and it makes system calls only.
//
// The pair is the volumes noted and the mounts the mount table puts the
// folders' paths on now: a device number noted is given again to another
// volume, which may not answer where the one noted would.
struct Looking
{
    struct Place
    {
        QByteArray fileFolder;
        QByteArray copyFolder;
        QByteArray copy;
        Volume fileVolume;
        Volume copyVolume;
        // The copy was being made, the file untouched.
        bool copying = false;
        // A file there is one this program made as the copy.
        bool copyNamed = false;
        // The note's place among all the start's notes.
        qsizetype note = 0;

        Place(const ReadNote& read, qsizetype at)
            : fileFolder(native(QFileInfo(read.leftover.file).absolutePath())),
              copyFolder(native(QFileInfo(read.leftover.copy).absolutePath())),
              copy(native(read.leftover.copy)), fileVolume(read.fileVolume), copyVolume(read.copyVolume),
              copying(!read.leftover.touched && read.leftover.kind != KeptCopyRecord::Kind::NewCopy),
              copyNamed(looksLikeCopy(read.leftover)), note(at)
        {
        }
    };
    // What the look at a copy's own place found.
    struct CopySeen
    {
        // The system's reason the look failed; none when something is there.
        int error = 0;
        bool regular = false;
    };
    // The volumes every place's folders were on, as noted, and the mounts
    // their paths lie on now; a note that names no volume looks alone.
    Volume fileVolume;
    Volume copyVolume;
    QByteArray fileMount;
    QByteArray copyMount;
    bool alone = false;
    std::vector<Place> places;
    // One for each place, made before the look begins.
    std::vector<CopySeen> seen;
    // The test's, or empty for the system's.
    KeptCopyRecord::StatusLook look;

    int status(const QByteArray& path, struct stat& found, KeptCopyRecord::VolumeSeen& volume,
               bool follow) const
    {
        if (look)
            return look(path, found, volume, follow);
        return KeptCopyRecord::SystemStatus(path, found, volume, follow);
    }

    // Whether the program still reads what is found: a part-made copy is
    // removed on its behalf only while it does.
    static bool stillRead(int out)
    {
        pollfd end{out, 0, 0};
        return ::poll(&end, 1, 0) == 0;
    }

    // What is judged of a note whose folder is not known to be there on
    // its volume, or could not be looked at; nothing while it is there.
    std::optional<Judged> folderOn(const QByteArray& folder, const Volume& volume, Spot spot) const
    {
        struct stat found = {};
        KeptCopyRecord::VolumeSeen seen;
        if (status(folder, found, seen, true) != 0) {
            // Not there: a volume not mounted below its mount point's
            // folder, a folder renamed. Any other failure tells nothing.
            if (errno == ENOENT || errno == ENOTDIR)
                return Judged{.verdict = Verdict::Missing};
            return Judged{.verdict = Verdict::Unknown, .error = errno, .spot = spot};
        }
        // A volume not mounted leaves its mount point behind, on the
        // volume above it; another may lie there in its stead, on its
        // device.
        if (!S_ISDIR(found.st_mode) || !volume.knownToHold(seen))
            return Judged{.verdict = Verdict::Missing};
        return std::nullopt;
    }

    CopySeen copyAt(const Place& place) const
    {
        struct stat found = {};
        KeptCopyRecord::VolumeSeen unused;
        if (status(place.copy, found, unused, false) != 0)
            return {.error = errno};
        return {.regular = S_ISREG(found.st_mode)};
    }

    // A copy whole at its place is told, whatever volume holds it now: its
    // folders need no look.
    static bool toldAsFound(const Place& place, const CopySeen& copy)
    {
        return copy.regular && !place.copying;
    }

    // What is judged of a note whose copy is not at its place whole.
    Judged judge(const Place& place, const CopySeen& copy, int out) const
    {
        if (copy.error != 0 && copy.error != ENOENT && copy.error != ENOTDIR) {
            // The copy may still be there: only the system's word that it
            // is not lets its note go. A folder that refuses the look is
            // where it failed.
            for (const auto& [folder, volume, spot] :
                 {std::tuple{&place.fileFolder, &place.fileVolume, Spot::FileFolder},
                  std::tuple{&place.copyFolder, &place.copyVolume, Spot::CopyFolder}}) {
                const std::optional<Judged> refused = folderOn(*folder, *volume, spot);
                if (refused && refused->verdict == Verdict::Unknown)
                    return *refused;
            }
            return {.verdict = Verdict::Unknown, .error = copy.error, .spot = Spot::Copy};
        }
        // A folder, or a link (to the copy renamed, say): the copy is not
        // there as a file, and its note goes only once the user saw it.
        if (copy.error == 0 && !copy.regular && !place.copying)
            return {.verdict = Verdict::NotAFile};
        std::optional<Judged> folders = folderOn(place.fileFolder, place.fileVolume, Spot::FileFolder);
        if (!folders)
            folders = folderOn(place.copyFolder, place.copyVolume, Spot::CopyFolder);
        if (copy.regular) {
            // Cut short while the copy was being made: the file is as it
            // was, and the copy a part of it. Only with its folders known
            // to be as they were is the file known untouched: else the copy
            // is told.
            if (folders)
                return {.verdict = Verdict::Told};
            if (place.copyNamed && stillRead(out))
                ::unlink(place.copy.constData());
            return {.verdict = Verdict::Goes};
        }
        if (folders)
            return *folders;
        if (copy.error == ENOTDIR)
            return {.verdict = Verdict::Unknown, .error = copy.error, .spot = Spot::Copy};
        // A copy gone from its folder, known as it was, was put in place
        // or removed once it was not needed; one being made leaves nothing
        // of the file's.
        return {.verdict = Verdict::Goes};
    }

    static void put(int out, size_t index, Judged judged)
    {
        judged.index = std::uint32_t(index);
        DetachedLook::Put(out, &judged, sizeof judged);
    }

    // The looking process's work: a record a place, as each is judged. The
    // copies are looked at first, so a copy found is told even where the
    // look at its folders then never returns.
    void run(int out)
    {
        for (size_t index = 0; index < places.size(); ++index) {
            seen[index] = copyAt(places[index]);
            if (toldAsFound(places[index], seen[index]))
                put(out, index, {.verdict = Verdict::Told});
        }
        for (size_t index = 0; index < places.size(); ++index) {
            if (!toldAsFound(places[index], seen[index]))
                put(out, index, judge(places[index], seen[index], out));
        }
    }

    // What the look told of its notes into judged, and why it told
    // nothing of the others.
    void take(const DetachedLook& process, DetachedLook::Outcome outcome,
              std::vector<Judgement>& judged) const
    {
        using Unlooked = KeptCopyRecord::Unlooked;
        // A look that wrote more than any answer can be is not believed in
        // anything it wrote.
        const bool tooMuch = outcome == DetachedLook::Outcome::Failed && process.error() == EFBIG;
        const QByteArray& bytes = tooMuch ? QByteArray() : process.Bytes();
        // Each place is told once, in a whole record. Bytes that are none
        // (a record cut, records shifted by bytes written among them) leave
        // every record doubtful, one that lets a note go too: nothing the
        // look wrote is believed.
        std::vector<std::optional<Judged>> told(places.size());
        std::optional<qint64> strangeAt;
        for (qsizetype at = 0; at < bytes.size() && !strangeAt; at += qsizetype(sizeof(Judged))) {
            Judged one;
            if (bytes.size() - at < qsizetype(sizeof one)) {
                strangeAt = at;
                break;
            }
            std::memcpy(&one, bytes.constData() + at, sizeof one);
            if (!one.valid() || one.index >= places.size() || told[one.index])
                strangeAt = at;
            else
                told[one.index] = one;
        }
        if (strangeAt) {
            for (const Place& place : places)
                judged[size_t(place.note)] = {{}, Unlooked::Unread, bytes.size(), *strangeAt};
            return;
        }
        Unlooked why = Unlooked::NoAnswer;
        if (outcome == DetachedLook::Outcome::Done)
            why = Unlooked::Ended;
        else if (outcome == DetachedLook::Outcome::Failed)
            why = tooMuch ? Unlooked::TooMuch : Unlooked::Unread;
        for (size_t index = 0; index < places.size(); ++index) {
            if (told[index])
                judged[size_t(places[index].note)] = {*told[index], Unlooked::Refused};
            else
                judged[size_t(places[index].note)] = {{.error = process.error()}, why};
        }
    }
};

// The mount the folder of path lies on now, as the mount table names it
// (by the path's text: a link on the way may lead elsewhere, which the
// volume noted then tells); empty where the table does not say.
QByteArray mountOf(const QByteArray& table, const QString& path)
{
    QByteArray type;
    QByteArray source;
    QByteArray folder;
    MountTable::MountHolding(table, native(QFileInfo(path).absolutePath()), &type, &source, &folder);
    return folder;
}

// The looks of the notes: one for each pair of volumes, and one for each
// note that names none.
std::vector<Looking> lookingsFor(const QList<ReadNote>& notes, const KeptCopyRecord::StatusLook& seam)
{
    // Read here, where no volume is asked: the kernel keeps the table.
    const QByteArray table = MountTable::Read(MountTable::TablePath());
    std::vector<Looking> lookings;
    for (qsizetype index = 0; index < notes.size(); ++index) {
        const ReadNote& note = notes[index];
        const QByteArray fileMount = mountOf(table, note.leftover.file);
        const QByteArray copyMount = mountOf(table, note.leftover.copy);
        const bool alone = !note.fileVolume.device || !note.copyVolume.device;
        const auto same = std::find_if(lookings.begin(), lookings.end(), [&](const Looking& looking) {
            return !alone && !looking.alone && looking.fileVolume == note.fileVolume &&
                   looking.copyVolume == note.copyVolume && looking.fileMount == fileMount &&
                   looking.copyMount == copyMount;
        });
        if (same != lookings.end()) {
            same->places.emplace_back(note, index);
            continue;
        }
        Looking& looking = lookings.emplace_back();
        looking.fileVolume = note.fileVolume;
        looking.copyVolume = note.copyVolume;
        looking.fileMount = fileMount;
        looking.copyMount = copyMount;
        looking.alone = alone;
        looking.look = seam;
        looking.places.emplace_back(note, index);
    }
    return lookings;
}

// Reads every look as it writes, until each is over or the bound passes:
// none waits behind another, not even on a pipe it filled. What each
// answered, or that it did not, goes by its place.
std::vector<DetachedLook::Outcome> awaitLooks(const std::vector<std::unique_ptr<DetachedLook>>& processes,
                                              std::chrono::steady_clock::time_point end)
{
    std::vector<std::optional<DetachedLook::Outcome>> outcomes(processes.size());
    for (;;) {
        std::vector<pollfd> waiting;
        std::vector<size_t> which;
        for (size_t at = 0; at < processes.size(); ++at) {
            if (processes[at] && !outcomes[at]) {
                waiting.push_back({processes[at]->Descriptor(), POLLIN, 0});
                which.push_back(at);
            }
        }
        const auto left =
            std::chrono::ceil<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
        if (waiting.empty() || left.count() <= 0)
            break;
        const int waitMs = int(std::min<qint64>(left.count(), INT_MAX));
        if (::poll(waiting.data(), nfds_t(waiting.size()), waitMs) < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        for (size_t index = 0; index < waiting.size(); ++index) {
            DetachedLook& process = *processes[which[index]];
            if (waiting[index].revents != 0 && process.ReadAvailable())
                outcomes[which[index]] =
                    process.IsDone() ? DetachedLook::Outcome::Done : DetachedLook::Outcome::Failed;
        }
    }
    // Past the bound, or where the system would not wait on them all: each
    // of the others is waited for in turn, within what is left.
    std::vector<DetachedLook::Outcome> over(processes.size(), DetachedLook::Outcome::Failed);
    for (size_t at = 0; at < processes.size(); ++at) {
        if (!processes[at])
            continue;
        const auto left =
            std::chrono::ceil<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
        over[at] = outcomes[at] ? *outcomes[at]
                                : processes[at]->Wait(int(std::clamp<qint64>(left.count(), 0, INT_MAX)));
    }
    return over;
}

// What is judged of each note, in other processes for at most the bound
// together, so a volume that does not answer keeps back no note of
// another. Until each process has closed what it was forked with, the
// notes' locks are its too: another start meanwhile leaves the notes, as
// it would notes being written.
std::vector<Judgement> judgeInTime(const QList<ReadNote>& notes)
{
    KeptCopyRecord::StatusLook seam;
    {
        const std::lock_guard lock(lookMutex);
        seam = statusLook;
    }
    std::vector<Looking> lookings = lookingsFor(notes, seam);
    std::vector<Judgement> judged(size_t(notes.size()));
    std::vector<std::unique_ptr<DetachedLook>> processes;
    for (Looking& looking : lookings) {
        looking.seen.resize(looking.places.size());
        auto process = std::make_unique<DetachedLook>();
        if (!process->Start([&looking](int out) { looking.run(out); })) {
            // No process to look with: nothing is looked at, and every note
            // stays.
            for (const Looking::Place& place : looking.places)
                judged[size_t(place.note)] = {{.error = process->error()},
                                              KeptCopyRecord::Unlooked::NoProcess};
            process.reset();
        }
        processes.push_back(std::move(process));
    }
    const std::vector<DetachedLook::Outcome> outcomes = awaitLooks(
        processes, std::chrono::steady_clock::now() + std::chrono::milliseconds(lookBoundMs.load()));
    for (size_t at = 0; at < lookings.size(); ++at) {
        if (processes[at])
            lookings[at].take(*processes[at], outcomes[at], judged);
    }
    return judged;
}

} // namespace keptcopy

struct KeptCopyRecord::Found::Held
{
    int folder = -1;
    // The notes told, locked, each with whether it stays when the user
    // lets the copies that cannot be found go.
    struct Note
    {
        int fd;
        QByteArray name;
        bool missing;
        bool notLookedAt;
    };
    QList<Note> notes;

    ~Held()
    {
        for (const Note& note : std::as_const(notes))
            ::close(note.fd);
        if (folder >= 0)
            ::close(folder);
    }
};

KeptCopyRecord::Found::Found() = default;
KeptCopyRecord::Found::~Found() = default;
KeptCopyRecord::Found::Found(Found&&) noexcept = default;
KeptCopyRecord::Found& KeptCopyRecord::Found::operator=(Found&&) noexcept = default;

void KeptCopyRecord::Found::Forget(bool forgetMissing)
{
    if (!m_held)
        return;
    for (const Held::Note& note : std::as_const(m_held->notes)) {
        if (!note.notLookedAt && (!note.missing || forgetMissing))
            ::unlinkat(m_held->folder, note.name.constData(), 0);
    }
    m_held.reset();
    m_leftovers.clear();
}

QString KeptCopyRecord::StateFolder()
{
    const QString overridden = qEnvironmentVariable("KEST_STATE_FOLDER");
    if (!overridden.isEmpty())
        return QDir::cleanPath(overridden);
    // A relative state home counts as unset, as the desktop's folder rules say.
    QString base = qEnvironmentVariable("XDG_STATE_HOME");
    if (base.isEmpty() || QDir::isRelativePath(base))
        base = QDir::homePath() + QStringLiteral("/.local/state");
    return QDir::cleanPath(base + QStringLiteral("/kestBrenlow"));
}

QString KeptCopyRecord::StateFolderFor(const QString& file)
{
    const QString run = qEnvironmentVariable("KEST_RUN_FOLDER");
    if (!run.isEmpty() && QDir::isAbsolutePath(run)) {
        const QString path = QDir::cleanPath(file);
        for (const QString& folder : {QDir::cleanPath(run), QDir(run).canonicalPath()}) {
            if (!folder.isEmpty() && path.startsWith(folder + QLatin1Char('/')))
                return folder + QLatin1Char('/') + keptcopy::kRunStateFolder;
        }
    }
    return StateFolder();
}

QString KeptCopyRecord::MadeStateFolder()
{
    const QString folder = StateFolder();
    const int fd = keptcopy::openStateFolder(folder, true);
    if (fd < 0)
        return QString();
    ::close(fd);
    return folder;
}

QString KeptCopyRecord::StateFolderError()
{
    return keptcopy::stateFolderError;
}

KeptCopyRecord::~KeptCopyRecord()
{
    close();
}

void KeptCopyRecord::close()
{
    if (m_fd >= 0)
        ::close(m_fd);
    if (m_folder >= 0)
        ::close(m_folder);
    m_fd = -1;
    m_folder = -1;
    m_name.clear();
}

bool KeptCopyRecord::writeNote(int fd, const QString& copy)
{
    // Locked (as made) before it holds anything: a start that finds it
    // meanwhile leaves it to its writer.
    const QByteArray note = keptcopy::noteBytes(m_kind, m_touched, m_file, copy);
    return WriteWhole(fd, note.constData(), note.size()) && ::fsync(fd) == 0 && ::fsync(m_folder) == 0;
}

bool KeptCopyRecord::Begin(Kind kind, const QString& file, const QString& copy)
{
    close();
    m_error.clear();
    m_kind = kind;
    m_file = file;
    m_copy.clear();
    m_touched = false;
    const QString folder = StateFolderFor(file);
    m_folderPath = folder;
    m_folder = keptcopy::openStateFolder(folder, true);
    if (m_folder < 0) {
        m_error = keptcopy::stateFolderError;
        errno = EACCES;
        return false;
    }
    QByteArray name;
    const int fd = keptcopy::makeNote(m_folder, name);
    if (fd >= 0 && writeNote(fd, copy)) {
        m_fd = fd;
        m_name = name;
        m_copy = copy;
        return true;
    }
    const int error = errno;
    if (fd >= 0) {
        ::unlinkat(m_folder, name.constData(), 0);
        ::close(fd);
    }
    close();
    m_error =
        QStringLiteral("the note that lets the next start find this copy could not be made in the state "
                       "folder \"%1\": %2.")
            .arg(folder, qt_error_string(error));
    errno = error;
    return false;
}

bool KeptCopyRecord::Touching()
{
    if (m_fd < 0) {
        errno = EBADF;
        return false;
    }
    m_touched = true;
    return ::pwrite(m_fd, keptcopy::kTouched.constData(), size_t(keptcopy::kTouched.size()),
                    off_t(keptcopy::kMark.size())) == ssize_t(keptcopy::kTouched.size()) &&
           ::fsync(m_fd) == 0;
}

bool KeptCopyRecord::Moved(const QString& copy)
{
    if (m_fd < 0) {
        errno = EBADF;
        return false;
    }
    // A new note first, then the old one goes: a start in between finds
    // one of them naming where the copy lies.
    m_touched = true;
    QByteArray name;
    const int fd = keptcopy::makeNote(m_folder, name);
    if (fd < 0)
        return false;
    if (!writeNote(fd, copy)) {
        const int error = errno;
        ::unlinkat(m_folder, name.constData(), 0);
        ::close(fd);
        errno = error;
        return false;
    }
    ::unlinkat(m_folder, m_name.constData(), 0);
    ::close(m_fd);
    m_fd = fd;
    m_name = name;
    m_copy = copy;
    return true;
}

QString KeptCopyRecord::CopyErrorString(int error) const
{
    if (m_copy.isEmpty() || m_touched)
        return QString();
    const QString folder = QFileInfo(m_copy).absolutePath();
    if (folder != m_folderPath && folder != StateFolder())
        return QString();
    // The note fitted where the copy did not: the system's reason alone
    // would not say which disk is full.
    return QStringLiteral("its copy could not be made whole in the state folder \"%1\": %2.")
        .arg(folder, qt_error_string(error));
}

void KeptCopyRecord::End()
{
    // Removed while still locked: a start never takes a note of a copy that
    // went for one that outlived its writer.
    if (m_fd >= 0 && !m_name.isEmpty())
        ::unlinkat(m_folder, m_name.constData(), 0);
    close();
}

void KeptCopyRecord::Keep()
{
    close();
}

void KeptCopyRecord::SetStatusLook(StatusLook look)
{
    const std::lock_guard lock(keptcopy::lookMutex);
    keptcopy::statusLook = std::move(look);
}

int KeptCopyRecord::SystemStatus(const QByteArray& path, struct stat& status, VolumeSeen& volume, bool follow)
{
    volume = VolumeSeen();
    if (!follow)
        return ::lstat(path.constData(), &status);
    if (::stat(path.constData(), &status) != 0)
        return -1;
    struct statfs fileSystem = {};
    if (::statfs(path.constData(), &fileSystem) == 0)
        volume.fileSystem = keptcopy::fileSystemOf(fileSystem);
    VolumeMarks::Read(path.constData(), volume.marks);
    return 0;
}

void KeptCopyRecord::SetLookBound(int milliseconds)
{
    keptcopy::lookBoundMs = milliseconds;
}

int KeptCopyRecord::LookBound()
{
    return keptcopy::lookBoundMs;
}

KeptCopyRecord::Found KeptCopyRecord::TakeLeftovers()
{
    Found found;
    const QString folderPath = StateFolder();
    const int folder = keptcopy::openStateFolder(folderPath, false);
    if (folder < 0)
        return found;
    found.m_held = std::make_unique<Found::Held>();
    found.m_held->folder = folder;
    // The notes are read here, from this user's state folder; their places,
    // which may lie on a volume that does not answer, in another process.
    QList<keptcopy::ReadNote> places;
    QList<Found::Held::Note> held;
    for (const QString& name : keptcopy::notesIn(folderPath)) {
        const QByteArray encoded = QFile::encodeName(name);
        const int fd = ::openat(folder, encoded.constData(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            continue;
        struct stat status = {};
        struct stat named = {};
        keptcopy::ReadNote note;
        QByteArray bytes;
        // Only a note of this user's that nobody else may change is read; a
        // note that is locked is a write going on; one removed or made anew
        // between the listing and the lock is not the one read.
        const bool ours =
            ::fstat(fd, &status) == 0 && S_ISREG(status.st_mode) && keptcopy::ownedAlone(status);
        const bool abandoned = ours && ::flock(fd, LOCK_EX | LOCK_NB) == 0 &&
                               ::fstatat(folder, encoded.constData(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
                               status.st_dev == named.st_dev && status.st_ino == named.st_ino &&
                               keptcopy::readNote(fd, bytes);
        // One whose maker was killed before it was whole keeps nothing.
        if (abandoned && keptcopy::cutShort(bytes)) {
            ::unlinkat(folder, encoded.constData(), 0);
            ::close(fd);
            continue;
        }
        // A note this program did not write whole is left as it is, and
        // nothing is done on its say-so.
        if (!abandoned || !keptcopy::parseNote(bytes, note)) {
            ::close(fd);
            continue;
        }
        places.append(note);
        held.append({fd, encoded, false, false});
    }
    if (places.isEmpty())
        return found;
    const std::vector<keptcopy::Judgement> judged = keptcopy::judgeInTime(places);
    struct Told
    {
        Leftover leftover;
        Found::Held::Note note;
    };
    QList<Told> told;
    for (qsizetype index = 0; index < places.size(); ++index) {
        Told entry{places[index].leftover, held[index]};
        const keptcopy::Judged& one = judged[size_t(index)].judged;
        switch (one.verdict) {
        case keptcopy::Verdict::Goes:
            ::unlinkat(folder, entry.note.name.constData(), 0);
            ::close(entry.note.fd);
            continue;
        case keptcopy::Verdict::Unknown:
            entry.leftover.notLookedAt = entry.note.notLookedAt = true;
            entry.leftover.unlooked = judged[size_t(index)].unlooked;
            entry.leftover.lookError = one.error;
            entry.leftover.answerBytes = judged[size_t(index)].answerBytes;
            entry.leftover.strangeAt = judged[size_t(index)].strangeAt;
            if (one.spot == keptcopy::Spot::FileFolder)
                entry.leftover.lookFailedAt = QFileInfo(entry.leftover.file).absolutePath();
            else if (one.spot == keptcopy::Spot::CopyFolder)
                entry.leftover.lookFailedAt = QFileInfo(entry.leftover.copy).absolutePath();
            else if (one.spot == keptcopy::Spot::Copy)
                entry.leftover.lookFailedAt = entry.leftover.copy;
            break;
        case keptcopy::Verdict::NotAFile:
            entry.leftover.notAFile = true;
            [[fallthrough]];
        case keptcopy::Verdict::Missing:
            entry.leftover.missing = entry.note.missing = true;
            break;
        case keptcopy::Verdict::Told:
            break;
        }
        told.append(entry);
    }
    std::stable_sort(told.begin(), told.end(),
                     [](const Told& a, const Told& b) { return a.leftover.file < b.leftover.file; });
    for (const Told& entry : std::as_const(told)) {
        found.m_leftovers.append(entry.leftover);
        found.m_held->notes.append(entry.note);
    }
    return found;
}

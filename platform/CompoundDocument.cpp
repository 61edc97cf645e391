#include "platform/CompoundDocument.h"

#include "platform/DebugOutput.h"
#include "platform/FileClock.h"
#include "platform/UserFile.h"
#include "platform/UserFileReplacement.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtEndian>

#include <gsf/gsf-infile-msole.h>
#include <gsf/gsf-infile.h>
#include <gsf/gsf-input-memory.h>
#include <gsf/gsf-input-stdio.h>
#include <gsf/gsf-input.h>
#include <gsf/gsf-outfile-msole.h>
#include <gsf/gsf-outfile.h>
#include <gsf/gsf-output-stdio.h>
#include <gsf/gsf-output.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

struct GObjectUnref
{
    void operator()(gpointer object) const
    {
        if (object)
            g_object_unref(object);
    }
};
using InfilePtr = std::unique_ptr<GsfInfile, GObjectUnref>;
using InputPtr = std::unique_ptr<GsfInput, GObjectUnref>;
using OutputPtr = std::unique_ptr<GsfOutput, GObjectUnref>;

constexpr qsizetype kClassIdBytes = 16;
constexpr gsf_off_t kCopyChunk = 64 * 1024;
constexpr qint64 kHeaderBytes = 512;

// libgsf trusts some header fields further than a file from elsewhere
// deserves; what it cannot take is refused here, before it sees the file:
// the signature, byte order and sector sizes, and every sector the header
// names lying in a file of that size.
bool HeaderBytesLookSound(const uchar* raw, qint64 size)
{
    static const uchar kSignature[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
    if (std::memcmp(raw, kSignature, sizeof kSignature) != 0)
        return false;
    if (qFromLittleEndian<quint16>(raw + 28) != 0xFFFE)
        return false;
    const quint16 sectorShift = qFromLittleEndian<quint16>(raw + 30);
    const quint16 miniShift = qFromLittleEndian<quint16>(raw + 32);
    if ((sectorShift != 9 && sectorShift != 12) || miniShift != 6)
        return false;
    // Every sector the header names lies in the file, or is an end mark.
    const quint64 sectors = quint64(size) >> sectorShift;
    const auto inFile = [sectors](quint32 sector) { return sector < sectors || sector >= 0xFFFFFFFAu; };
    if (qFromLittleEndian<quint32>(raw + 44) > sectors || !inFile(qFromLittleEndian<quint32>(raw + 48)) ||
        !inFile(qFromLittleEndian<quint32>(raw + 60)) || !inFile(qFromLittleEndian<quint32>(raw + 68)))
        return false;
    for (int entry = 0; entry < 109; ++entry) {
        if (!inFile(qFromLittleEndian<quint32>(raw + 76 + 4 * entry)))
            return false;
    }
    return true;
}

// Reads count bytes at offset whole; false when fewer arrive.
bool ReadAt(int fd, void* buffer, qint64 count, qint64 offset)
{
    auto* out = static_cast<char*>(buffer);
    while (count > 0) {
        const ssize_t got = ::pread(fd, out, size_t(count), off_t(offset));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return false;
        out += got;
        count -= got;
        offset += got;
    }
    return true;
}

// Asked of every file a bulk load meets, most of which are no compound
// documents: one plain read of the header, without a buffered file object
// that would read ahead. Only a regular file is read (never blocking on a
// pipe).
bool HeaderLooksSound(const QString& path)
{
    struct stat info = {};
    const int fd = OpenUserFile(path, nullptr, 0, &info);
    if (fd < 0)
        return false;
    uchar raw[kHeaderBytes];
    const bool whole = info.st_size >= kHeaderBytes && ReadAt(fd, raw, kHeaderBytes, 0);
    ::close(fd);
    return whole && HeaderBytesLookSound(raw, qint64(info.st_size));
}

// libgsf reports damaged documents on the standard error; they are the
// readers' ordinary failures here and go to the debug output instead.
void RouteLibraryMessages()
{
    static std::once_flag once;
    std::call_once(once, [] {
        for (const char* domain : {"libgsf", "libgsf:msole"}) {
            g_log_set_handler(
                domain, GLogLevelFlags(G_LOG_LEVEL_MASK & ~G_LOG_LEVEL_ERROR),
                [](const gchar* logDomain, GLogLevelFlags, const gchar* message, gpointer) {
                    qCDebug(lcKest) << logDomain << message;
                },
                nullptr);
        }
    });
}

// A document no larger than this is read whole in one call and handed to
// libgsf from memory: a document's property sets are read from a few small
// documents at a time by the thousand, and each further open, stat or
// buffered read of the same file cost more than the reading itself.
constexpr qint64 kReadWholeUpTo = qint64(1) << 20;

// A document file opened once: its descriptor, its size from that
// descriptor, and libgsf reading the same file, either from the bytes read
// whole or through a duplicate of the descriptor that libgsf closes itself.
struct OpenedFile
{
    int fd = -1;
    qint64 size = 0;
    InfilePtr root;

    OpenedFile() = default;
    OpenedFile(const OpenedFile&) = delete;
    OpenedFile& operator=(const OpenedFile&) = delete;
    ~OpenedFile()
    {
        if (fd >= 0)
            ::close(fd);
    }
    int Release()
    {
        const int taken = fd;
        fd = -1;
        return taken;
    }
};

// The missing file, the directory or other non-file, the unreadable file:
// each told apart as the document's own open tells them.
HRESULT OpenDocumentFile(const QString& path, OpenedFile& file, UserFileState* state = nullptr)
{
    UserFileState found = UserFileState::Missing;
    struct stat info = {};
    file.fd = OpenUserFile(path, &found, 0, &info);
    if (state)
        *state = found;
    if (file.fd < 0)
        return found == UserFileState::Missing ? STG_E_FILENOTFOUND : STG_E_ACCESSDENIED;
    file.size = qint64(info.st_size);
    return S_OK;
}

// Checks the header of the open file, then lets libgsf read it.
HRESULT ReadDocumentFile(const QByteArray& name, OpenedFile& file)
{
    if (file.size < kHeaderBytes)
        return STG_E_INVALIDHEADER;
    InputPtr input;
    if (file.size <= kReadWholeUpTo) {
        auto* bytes = static_cast<guint8*>(g_try_malloc(gsize(file.size)));
        if (!bytes)
            return STG_E_INSUFFICIENTMEMORY;
        if (!ReadAt(file.fd, bytes, file.size, 0) || !HeaderBytesLookSound(bytes, file.size)) {
            g_free(bytes);
            return STG_E_INVALIDHEADER;
        }
        // The input owns the bytes from here and frees them with itself.
        input.reset(gsf_input_memory_new(bytes, file.size, TRUE));
        if (!input) {
            g_free(bytes);
            return STG_E_INVALIDHEADER;
        }
    } else {
        uchar raw[kHeaderBytes];
        if (!ReadAt(file.fd, raw, kHeaderBytes, 0) || !HeaderBytesLookSound(raw, file.size))
            return STG_E_INVALIDHEADER;
        const int copy = ::fcntl(file.fd, F_DUPFD_CLOEXEC, 0);
        FILE* stream = copy >= 0 ? ::fdopen(copy, "rb") : nullptr;
        if (!stream) {
            if (copy >= 0)
                ::close(copy);
            return STG_E_INVALIDHEADER;
        }
        input.reset(gsf_input_stdio_new_FILE(name.constData(), stream, FALSE));
        if (!input) {
            ::fclose(stream);
            return STG_E_INVALIDHEADER;
        }
    }
    GError* error = nullptr;
    file.root.reset(gsf_infile_msole_new(input.get(), &error));
    if (error)
        g_error_free(error);
    return file.root ? S_OK : STG_E_INVALIDHEADER;
}

bool IsStorageNode(GsfInput* node)
{
    return GSF_IS_INFILE(node) && gsf_infile_num_children(GSF_INFILE(node)) >= 0;
}

// The child of that name, compared without regard to case; a new reference.
InputPtr Child(GsfInfile* storage, const QString& name)
{
    const int count = gsf_infile_num_children(storage);
    for (int i = 0; i < count; ++i) {
        const char* childName = gsf_infile_name_by_index(storage, i);
        if (childName && QString::fromUtf8(childName).compare(name, Qt::CaseInsensitive) == 0)
            return InputPtr(gsf_infile_child_by_index(storage, i));
    }
    return nullptr;
}

bool SamePath(const QStringList& a, const QStringList& b)
{
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        if (a[i].compare(b[i], Qt::CaseInsensitive) != 0)
            return false;
    }
    return true;
}

bool StartsWith(const QStringList& path, const QStringList& prefix)
{
    return path.size() > prefix.size() && SamePath(path.mid(0, prefix.size()), prefix);
}

// The document as it will be written: the original's nodes, read from it
// while writing, with the pending streams and class ids put in.
struct Node
{
    QString name;
    bool storage = false;
    InputPtr source;
    std::optional<QByteArray> data;
    QByteArray clsid;
    std::vector<Node> children;

    Node* Find(const QString& childName)
    {
        for (Node& child : children) {
            if (child.name.compare(childName, Qt::CaseInsensitive) == 0)
                return &child;
        }
        return nullptr;
    }
};

void LoadChildren(GsfInfile* storage, Node& node)
{
    QByteArray clsid(kClassIdBytes, '\0');
    if (GSF_IS_INFILE_MSOLE(storage))
        gsf_infile_msole_get_class_id(GSF_INFILE_MSOLE(storage), reinterpret_cast<guint8*>(clsid.data()));
    node.clsid = clsid;
    const int count = gsf_infile_num_children(storage);
    for (int i = 0; i < count; ++i) {
        InputPtr child(gsf_infile_child_by_index(storage, i));
        const char* name = gsf_infile_name_by_index(storage, i);
        if (!child || !name)
            continue;
        Node entry;
        entry.name = QString::fromUtf8(name);
        entry.storage = IsStorageNode(child.get());
        if (entry.storage)
            LoadChildren(GSF_INFILE(child.get()), entry);
        entry.source = std::move(child);
        node.children.push_back(std::move(entry));
    }
}

bool CopyInput(GsfInput* source, GsfOutput* target)
{
    if (gsf_input_seek(source, 0, G_SEEK_SET))
        return false;
    gsf_off_t left = gsf_input_size(source);
    while (left > 0) {
        const gsf_off_t chunk = std::min(left, kCopyChunk);
        const guint8* bytes = gsf_input_read(source, size_t(chunk), nullptr);
        if (!bytes || !gsf_output_write(target, size_t(chunk), bytes))
            return false;
        left -= chunk;
    }
    return true;
}

bool WriteChildren(const Node& node, GsfOutfile* out)
{
    if (node.clsid.size() == kClassIdBytes && node.clsid.count('\0') != kClassIdBytes)
        gsf_outfile_msole_set_class_id(GSF_OUTFILE_MSOLE(out),
                                       reinterpret_cast<const guint8*>(node.clsid.constData()));
    for (const Node& child : node.children) {
        OutputPtr output(gsf_outfile_new_child(out, child.name.toUtf8().constData(), child.storage));
        if (!output)
            return false;
        bool ok = true;
        if (child.storage)
            ok = WriteChildren(child, GSF_OUTFILE(output.get()));
        else if (child.data)
            ok = child.data->isEmpty() ||
                 gsf_output_write(output.get(), size_t(child.data->size()),
                                  reinterpret_cast<const guint8*>(child.data->constData()));
        else if (child.source)
            ok = CopyInput(child.source.get(), output.get());
        if (!gsf_output_close(output.get()) || !ok)
            return false;
    }
    return true;
}

// Whether the file, of this status now, is the one a commit left (its
// status then): nobody wrote into it, nor changed it otherwise, since.
bool AsWritten(const struct stat& now, const struct stat& written)
{
    return now.st_dev == written.st_dev && now.st_ino == written.st_ino && now.st_size == written.st_size &&
           FileClock::SameTime(now.st_mtim, written.st_mtim) &&
           FileClock::SameTime(now.st_ctim, written.st_ctim);
}

HRESULT ReplacementResult(const UserFileReplacement& replacement)
{
    switch (replacement.GetStatus()) {
    case UserFileReplacement::Ready:
    case UserFileReplacement::Replaced:
        return S_OK;
    case UserFileReplacement::Gone:
    case UserFileReplacement::Loop:
        return STG_E_FILENOTFOUND;
    case UserFileReplacement::Moved:
    // Another program's change came out of the file's place: the new
    // content may be there, and nothing more is written over that change.
    case UserFileReplacement::ReplacedOverChange:
        return STG_E_NOTCURRENT;
    case UserFileReplacement::NotRegular:
        return STG_E_ACCESSDENIED;
    // As the system the documents come from answers for a file another
    // program has open for writing.
    case UserFileReplacement::OpenElsewhere:
        return STG_E_SHAREVIOLATION;
    case UserFileReplacement::NotPutBack:
    case UserFileReplacement::Failed:
        break;
    }
    return STG_E_WRITEFAULT;
}

struct PendingStream
{
    QStringList path;
    QByteArray bytes;
};
struct PendingClassId
{
    QStringList path;
    QByteArray clsid;
};

// The temporary file as libgsf's output writes it: a stream of the C
// library over the descriptor whose every call goes to the system here, so
// the first one the system refuses is known by its own error number.
struct SinkFile
{
    int fd = -1;
    int firstError = 0;

    FILE* Open()
    {
        const cookie_io_functions_t calls = {nullptr, &SinkFile::write, &SinkFile::seek, &SinkFile::close};
        return ::fopencookie(this, "wb", calls);
    }

private:
    void note(int error)
    {
        if (firstError == 0)
            firstError = error;
    }
    static ssize_t write(void* cookie, const char* buffer, size_t size)
    {
        auto* self = static_cast<SinkFile*>(cookie);
        size_t done = 0;
        while (done < size) {
            const ssize_t n = ::write(self->fd, buffer + done, size - done);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0) {
                // A write that took nothing and said nothing is a full disk.
                self->note(n < 0 ? errno : ENOSPC);
                // Fewer bytes than asked is the stream's word for a failure.
                return ssize_t(done);
            }
            done += size_t(n);
        }
        return ssize_t(done);
    }
    static int seek(void* cookie, off64_t* offset, int whence)
    {
        auto* self = static_cast<SinkFile*>(cookie);
        const off64_t at = ::lseek64(self->fd, *offset, whence);
        if (at < 0) {
            self->note(errno);
            return -1;
        }
        *offset = at;
        return 0;
    }
    static int close(void* cookie)
    {
        auto* self = static_cast<SinkFile*>(cookie);
        const int result = ::close(self->fd);
        if (result != 0 && errno != EINTR)
            self->note(errno);
        self->fd = -1;
        return result == 0 || errno == EINTR ? 0 : -1;
    }
};

} // namespace

struct CompoundDocument::Private
{
    QString path;
    bool writable = false;
    bool created = false;
    int lockFd = -1;
    // The file's size when it was read; no stream of it is longer.
    qint64 fileSize = 0;
    InfilePtr root;
    QList<PendingStream> streams;
    QList<PendingClassId> classIds;
    ReplaceFunction replace;
    // The file a commit may replace, found when the document was read.
    std::unique_ptr<UserFileReplacement> replacement;

    // The node at the path in the original document; a new reference.
    InputPtr Resolve(const QStringList& names) const
    {
        if (!root)
            return nullptr;
        InputPtr node(GSF_INPUT(g_object_ref(root.get())));
        for (const QString& name : names) {
            if (!IsStorageNode(node.get()))
                return nullptr;
            node = Child(GSF_INFILE(node.get()), name);
            if (!node)
                return nullptr;
        }
        return node;
    }

    const PendingStream* Pending(const QStringList& names) const
    {
        for (const PendingStream& stream : streams) {
            if (SamePath(stream.path, names))
                return &stream;
        }
        return nullptr;
    }

    void Unlock()
    {
        if (lockFd >= 0)
            ::close(lockFd);
        lockFd = -1;
    }
};

CompoundDocument::CompoundDocument() : d(std::make_unique<Private>())
{
    RouteLibraryMessages();
}

CompoundDocument::~CompoundDocument()
{
    Close();
}

bool CompoundDocument::HasStorageHeader(const QString& path)
{
    return !path.isEmpty() && HeaderLooksSound(path);
}

bool CompoundDocument::IsStorageFile(const QString& path)
{
    RouteLibraryMessages();
    if (path.isEmpty())
        return false;
    OpenedFile file;
    return SUCCEEDED(OpenDocumentFile(path, file)) &&
           SUCCEEDED(ReadDocumentFile(QFile::encodeName(path), file));
}

HRESULT CompoundDocument::Open(const QString& path, int mode)
{
    Close();
    if (path.isEmpty())
        return STG_E_INVALIDFUNCTION;
    const bool writable = (mode & 3) != STGM_READ;
    int lockKind = LOCK_SH;
    const int share = mode & 0x70;
    if (writable || share == STGM_SHARE_EXCLUSIVE || share == STGM_SHARE_DENY_READ)
        lockKind = LOCK_EX;
    else if (share == STGM_SHARE_DENY_NONE)
        lockKind = 0;

    // One descriptor serves the checks, the lock and the reading, so the
    // file is found, judged and read once, and what is read is the file
    // that was locked.
    const QByteArray name = QFile::encodeName(path);
    OpenedFile file;
    UserFileState state = UserFileState::Missing;
    if (const HRESULT hr = OpenDocumentFile(path, file, &state); FAILED(hr)) {
        // Without a lock to take, an unreadable file is only a document
        // whose header could not be read.
        return hr == STG_E_ACCESSDENIED && lockKind == 0 && state == UserFileState::Unreadable
                   ? STG_E_INVALIDHEADER
                   : hr;
    }
    std::unique_ptr<UserFileReplacement> replacement;
    if (writable) {
        // The file read is the one a commit replaces, in the folder it
        // really lies in; a file this user may write is written, in place
        // where its folder takes no new file.
        // Looked at before it is read, so a save another program makes
        // from here on is not taken for the document read.
        struct stat read = {};
        if (!FileClock::SettledLook(file.fd, &read))
            return STG_E_READFAULT;
        file.size = qint64(read.st_size);
        replacement = std::make_unique<UserFileReplacement>(path, file.fd, &read);
        if (!replacement->IsReady())
            return ReplacementResult(*replacement);
        if (!replacement->MayWrite())
            return STG_E_ACCESSDENIED;
    }
    if (lockKind != 0 && ::flock(file.fd, lockKind | LOCK_NB) != 0)
        return STG_E_SHAREVIOLATION;
    if (const HRESULT hr = ReadDocumentFile(name, file); FAILED(hr))
        return hr;
    d->root = std::move(file.root);
    d->fileSize = file.size;
    if (lockKind != 0)
        d->lockFd = file.Release();
    d->path = path;
    d->writable = writable;
    d->replacement = std::move(replacement);
    return S_OK;
}

HRESULT CompoundDocument::Create(const QString& path)
{
    Close();
    if (path.isEmpty())
        return STG_E_INVALIDFUNCTION;
    if (!QFileInfo(QFileInfo(path).absolutePath()).isWritable())
        return STG_E_ACCESSDENIED;
    d->path = path;
    d->writable = true;
    d->created = true;
    return S_OK;
}

void CompoundDocument::Close()
{
    d->root.reset();
    d->streams.clear();
    d->classIds.clear();
    d->path.clear();
    d->fileSize = 0;
    d->writable = false;
    d->created = false;
    d->replacement.reset();
    d->Unlock();
}

bool CompoundDocument::IsOpen() const
{
    return d->root || d->created;
}

bool CompoundDocument::IsWritable() const
{
    return IsOpen() && d->writable;
}

QString CompoundDocument::Path() const
{
    return d->path;
}

std::optional<QByteArray> CompoundDocument::ReadStream(const QStringList& path, qint64 maxBytes) const
{
    if (path.isEmpty())
        return std::nullopt;
    if (const PendingStream* pending = d->Pending(path))
        return pending->bytes;
    const InputPtr node = d->Resolve(path);
    if (!node || IsStorageNode(node.get()))
        return std::nullopt;
    const gsf_off_t size = gsf_input_size(node.get());
    // A stream cannot hold more than the file; a forged size is refused
    // before anything is allocated for it.
    if (size < 0 || size > maxBytes || size > d->fileSize)
        return std::nullopt;
    QByteArray bytes(qsizetype(size), Qt::Uninitialized);
    if (size > 0 && (gsf_input_seek(node.get(), 0, G_SEEK_SET) ||
                     !gsf_input_read(node.get(), size_t(size), reinterpret_cast<guint8*>(bytes.data()))))
        return std::nullopt;
    return bytes;
}

bool CompoundDocument::HasStream(const QStringList& path) const
{
    if (path.isEmpty())
        return false;
    if (d->Pending(path))
        return true;
    const InputPtr node = d->Resolve(path);
    return node && !IsStorageNode(node.get());
}

bool CompoundDocument::HasStorage(const QStringList& path) const
{
    for (const PendingStream& stream : d->streams) {
        if (StartsWith(stream.path, path))
            return true;
    }
    const InputPtr node = d->Resolve(path);
    return node && IsStorageNode(node.get());
}

QStringList CompoundDocument::ChildNames(const QStringList& storage) const
{
    QStringList names;
    const InputPtr node = d->Resolve(storage);
    if (node && IsStorageNode(node.get())) {
        GsfInfile* infile = GSF_INFILE(node.get());
        const int count = gsf_infile_num_children(infile);
        for (int i = 0; i < count; ++i) {
            if (const char* name = gsf_infile_name_by_index(infile, i))
                names.append(QString::fromUtf8(name));
        }
    }
    for (const PendingStream& stream : d->streams) {
        if (StartsWith(stream.path, storage)) {
            const QString name = stream.path.at(storage.size());
            if (!names.contains(name, Qt::CaseInsensitive))
                names.append(name);
        }
    }
    return names;
}

QByteArray CompoundDocument::ClassId(const QStringList& storage) const
{
    for (const PendingClassId& pending : d->classIds) {
        if (SamePath(pending.path, storage))
            return pending.clsid;
    }
    QByteArray clsid(kClassIdBytes, '\0');
    const InputPtr node = d->Resolve(storage);
    if (node && GSF_IS_INFILE_MSOLE(node.get()))
        gsf_infile_msole_get_class_id(GSF_INFILE_MSOLE(node.get()), reinterpret_cast<guint8*>(clsid.data()));
    return clsid;
}

bool CompoundDocument::WriteStream(const QStringList& path, const QByteArray& bytes)
{
    if (!IsWritable() || path.isEmpty())
        return false;
    // The container's directory holds names of 1 to 31 characters without
    // the separators it reserves.
    for (const QString& name : path) {
        if (name.isEmpty() || name.size() > 31 || name.contains(QLatin1Char('/')) ||
            name.contains(QLatin1Char('\\')) || name.contains(QLatin1Char(':')) ||
            name.contains(QLatin1Char('!')))
            return false;
    }
    // Every name on the way must be a storage, or become one.
    for (qsizetype depth = 1; depth < path.size(); ++depth) {
        if (HasStream(path.mid(0, depth)))
            return false;
    }
    if (HasStorage(path))
        return false;
    for (PendingStream& stream : d->streams) {
        if (SamePath(stream.path, path)) {
            stream.bytes = bytes;
            return true;
        }
    }
    d->streams.append(PendingStream{path, bytes});
    return true;
}

bool CompoundDocument::SetClassId(const QStringList& storage, const QByteArray& clsid)
{
    if (!IsWritable() || clsid.size() != kClassIdBytes)
        return false;
    d->classIds.removeIf([&](const PendingClassId& pending) { return SamePath(pending.path, storage); });
    d->classIds.append(PendingClassId{storage, clsid});
    return true;
}

bool CompoundDocument::HasPendingChanges() const
{
    return !d->streams.isEmpty() || !d->classIds.isEmpty();
}

void CompoundDocument::DiscardChanges()
{
    d->streams.clear();
    d->classIds.clear();
}

void CompoundDocument::SetReplaceFunction(ReplaceFunction replace)
{
    d->replace = std::move(replace);
}

HRESULT CompoundDocument::Commit()
{
    if (!IsOpen())
        return STG_E_REVERTED;
    if (!d->writable)
        return STG_E_ACCESSDENIED;
    if (!HasPendingChanges() && !d->created)
        return S_OK;

    Node root;
    root.storage = true;
    root.clsid = QByteArray(kClassIdBytes, '\0');
    if (d->root)
        LoadChildren(d->root.get(), root);
    for (const PendingStream& stream : d->streams) {
        Node* node = &root;
        for (qsizetype depth = 0; depth + 1 < stream.path.size(); ++depth) {
            Node* next = node->Find(stream.path[depth]);
            if (!next) {
                Node storage;
                storage.name = stream.path[depth];
                storage.storage = true;
                node->children.push_back(std::move(storage));
                next = &node->children.back();
            }
            node = next;
        }
        Node* target = node->Find(stream.path.last());
        if (!target) {
            node->children.push_back(Node{});
            target = &node->children.back();
            target->name = stream.path.last();
        }
        target->source.reset();
        target->data = stream.bytes;
    }
    for (const PendingClassId& pending : d->classIds) {
        Node* node = &root;
        for (const QString& name : pending.path) {
            node = node ? node->Find(name) : nullptr;
        }
        if (node && node->storage)
            node->clsid = pending.clsid;
    }

    // A document reached through a link is the file the link names: that
    // file is replaced and the link stays. A link leading nowhere names a
    // file that is gone, and nothing takes its place. A new document finds
    // its file now; one that was read replaces only the file read.
    if (!d->replacement)
        d->replacement = std::make_unique<UserFileReplacement>(d->path);
    UserFileReplacement& replacement = *d->replacement;
    const auto refused = [&](HRESULT hr) {
        replacement.DiscardTemporary();
        return hr;
    };
    // A commit the system refused before (a full disk) is tried again whole,
    // and says its own reason: only a refusal of the file itself stands.
    if (!replacement.IsReady() && replacement.GetStatus() != UserFileReplacement::Failed)
        return refused(ReplacementResult(replacement));
    const int temporary = replacement.OpenTemporary();
    if (temporary < 0)
        return refused(STG_E_ACCESSDENIED);
    // libgsf writes through a stream of the C library, whose failure it
    // keeps only as the last step's (a close failing after a full disk), and
    // errno is anybody's by the time it returns: the stream's own calls
    // note the system's first refusal, which is the reason given.
    SinkFile temporaryFile{::dup(temporary)};
    FILE* file = temporaryFile.fd >= 0 ? temporaryFile.Open() : nullptr;
    if (!file) {
        if (temporaryFile.fd >= 0)
            ::close(temporaryFile.fd);
        return refused(STG_E_WRITEFAULT);
    }
    const QByteArray temporaryName = QFile::encodeName(replacement.TemporaryPath());
    OutputPtr sink(gsf_output_stdio_new_FILE(temporaryName.constData(), file, FALSE));
    if (!sink) {
        ::fclose(file);
        return refused(STG_E_WRITEFAULT);
    }
    bool written = false;
    {
        OutputPtr out(GSF_OUTPUT(gsf_outfile_msole_new(sink.get())));
        written = out && WriteChildren(root, GSF_OUTFILE(out.get()));
        if (out && !gsf_output_close(out.get()))
            written = false;
    }
    // The container closes its sink itself; an error on the way stays recorded there.
    if (!gsf_output_is_closed(sink.get()) && !gsf_output_close(sink.get()))
        written = false;
    if (gsf_output_error(sink.get()))
        written = false;
    sink.reset();
    if (!written || temporaryFile.firstError != 0) {
        replacement.WriteFailed(temporaryFile.firstError);
        return refused(STG_E_WRITEFAULT);
    }
    // The sources still read the original; they are let go before it is replaced.
    root.children.clear();
    if (!replacement.Commit(d->replace))
        return refused(ReplacementResult(replacement));

    // The new content went in: the commit did what it was asked, whatever
    // lies there by now. The document is now the file written: read and
    // lock that one, through the folder the commit found, which the next
    // commit writes in turn; but only as the commit left it. A file another
    // program saved into since is that program's: the document lets it go
    // (it is open no more), and nothing of it is taken for this document's.
    const QString target = replacement.Target();
    const struct stat asLeft = replacement.Written();
    const bool hadLock = d->lockFd >= 0;
    d->streams.clear();
    d->classIds.clear();
    d->created = false;
    d->root.reset();
    OpenedFile reopened;
    reopened.fd = replacement.OpenWritten();
    d->replacement.reset();
    d->Unlock();
    struct stat status = {};
    if (reopened.fd < 0 || !FileClock::SettledLook(reopened.fd, &status) || !AsWritten(status, asLeft))
        return S_OK;
    reopened.size = qint64(status.st_size);
    // Found before the read, which asks whether a save is under way.
    auto next = std::make_unique<UserFileReplacement>(d->path, reopened.fd, &status);
    if (FAILED(ReadDocumentFile(QFile::encodeName(target), reopened)))
        return S_OK;
    d->root = std::move(reopened.root);
    d->fileSize = reopened.size;
    d->replacement = std::move(next);
    if (hadLock && ::flock(reopened.fd, LOCK_EX | LOCK_NB) == 0)
        d->lockFd = reopened.Release();
    return S_OK;
}

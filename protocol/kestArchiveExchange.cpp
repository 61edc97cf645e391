/*
 * Describes one archive-form request and runs it on a kestConnection. The builder calls record a
 * refusal code, a project, the frame and the callbacks that write parameters and read outputs. Run
 * takes the connection's request lock, connects, writes the parameters when the frame has them,
 * reads the result word and the outputs, and ends the socket with the abortive close.
 * RunRetryingBusy runs once more after a busy answer, and the Succeeds variants also require a
 * zero result. The kestArchiveValues helpers pass lists, records and ints through the archive's
 * own serialization and read raw byte runs of a checked length.
 */
#include "protocol/kestArchiveExchange.h"
#include "protocol/kestReplyCodes.h"

#include "platform/CException.h"
#include "platform/CObject.h"
#include "platform/CStringArray.h"
#include "protocol/HardCloseSocket.h"
#include "protocol/kestConnection.h"
#include "protocol/kestError.h"
#include "protocol/kestRawSocketFile.h"

#include <QtEndian>

#include <algorithm>

namespace {

// What one piece of a long answer may take before more has arrived.
constexpr qint64 kReadPiece = 64 * 1024;

} // namespace

kestArchiveExchange& kestArchiveExchange::RefuseUnless(bool argumentsFit, int refusalCode)
{
    // Only the first failed check counts; a later one does not replace its code.
    if (!argumentsFit && m_refusal == 0)
        m_refusal = refusalCode;
    return *this;
}

kestArchiveExchange& kestArchiveExchange::Project(const QString& project)
{
    m_project = project;
    return *this;
}

kestArchiveExchange& kestArchiveExchange::WithFrame(Frame frame)
{
    m_frame = frame;
    return *this;
}

kestArchiveExchange& kestArchiveExchange::Sends(Send send)
{
    m_send = std::move(send);
    return *this;
}

kestArchiveExchange& kestArchiveExchange::Reads(Read read)
{
    m_read = std::move(read);
    return *this;
}

kestArchiveExchange& kestArchiveExchange::ReadsOnSuccess(ReadOnSuccess read)
{
    // Outputs are read only after a zero result; after any other result nothing more is read from
    // the answer.
    m_read = [read = std::move(read)](CArchive& ar, int& code) {
        if (code == 0)
            read(ar);
    };
    return *this;
}

bool kestArchiveExchange::Run(kestConnection& connection, int& code) const
{
    // A refused exchange takes no lock and opens no socket.
    if (m_refusal != 0) {
        code = m_refusal;
        return false;
    }
    // Taking the lock before SetProject keeps the project and the request that uses it together,
    // with no other request on this connection between them.
    auto lock = connection.LockRequests();
    if (m_project)
        connection.SetProject(*m_project);

    SOCKET socket = INVALID_SOCKET;
    HardCloseGuard guard(socket);
    bool connected = false;
    int result = 0;
    const int failure = kestConnection::RunGuarded([&] {
        // A request that the restricted mode refuses opens no socket and
        // reports this, as a refused positional request does.
        kestError error(kestReplyCodes::kInvalidRequest);
        if (!connection.Connect(m_requestCode, socket, error)) {
            result = error.GetErrorCode();
            return;
        }
        connected = true;
        // Only the header block goes out; no result word is read, so result stays 0.
        if (m_frame == headerOnly)
            return;
        // Nothing reads this socket after the archive, so it may receive ahead.
        kestRawSocketFile file(socket, kestRawSocketFile::buffered);
        if (m_frame == storeAndLoad) {
            CArchive out(&file, CArchive::store);
            if (m_send)
                m_send(out);
            // Closing the store archive flushes the parameters before the answer is read.
            out.Close();
        }
        CArchive in(&file, CArchive::load);
        in >> result;
        if (m_read)
            m_read(in, result);
        in.Close();
    });
    // This runs after RunGuarded returns, so the abortive close happens both after a finished
    // exchange and after a failure.
    guard.Close();
    // A framework failure wins over the server's result. The return is true for any server result
    // once connected, so callers check code themselves.
    code = failure != 0 ? failure : result;
    return connected && failure == 0;
}

bool kestArchiveExchange::RunRetryingBusy(kestConnection& connection, int& code) const
{
    auto lock = connection.LockRequests();
    const bool ran = Run(connection, code);
    // Only the busy code leads to the second run, and only once.
    if (code != kestReplyCodes::kBusy)
        return ran;
    code = 0;
    // The copy drops the project: the first run has already set it, and the lock held across both
    // runs keeps it in place.
    kestArchiveExchange again = *this;
    again.m_project.reset();
    return again.Run(connection, code);
}

bool kestArchiveExchange::Succeeds(kestConnection& connection, int& code) const
{
    const bool ran = Run(connection, code);
    return ran && code == 0;
}

bool kestArchiveExchange::SucceedsRetryingBusy(kestConnection& connection, int& code) const
{
    const bool ran = RunRetryingBusy(connection, code);
    return ran && code == 0;
}

namespace kestArchiveValues {

CArchive& operator<<(CArchive& ar, const List& list)
{
    CStringArray array(list.strings);
    array.Serialize(ar);
    return ar;
}

CArchive& operator>>(CArchive& ar, const ListIn& list)
{
    CStringArray array;
    array.Serialize(ar);
    // The ListIn is const, yet the strings reach the caller's list through it.
    list.strings = std::move(array.m_strings);
    return ar;
}

CArchive& operator<<(CArchive& ar, const Record& record)
{
    record.record.Serialize(ar);
    return ar;
}

CArchive& operator>>(CArchive& ar, const Record& record)
{
    // The same Serialize handles both directions; the archive's load or store mode decides which.
    record.record.Serialize(ar);
    return ar;
}

CArchive& operator<<(CArchive& ar, const Int& value)
{
    return ar << value.value;
}

void ReadRawTimes(CArchive& ar, qsizetype count, QList<qint64>& times)
{
    // Count and limit are equal, so only a negative count is refused; three times read 24 bytes,
    // each 8 of them a little-endian value.
    const QByteArray bytes = ReadBytes(ar, qint64(count) * 8, qint64(count) * 8);
    QList<qint64> values(count);
    for (qsizetype i = 0; i < count; ++i)
        values[i] = qFromLittleEndian<qint64>(bytes.constData() + 8 * i);
    times = std::move(values);
}

QByteArray ReadBytes(CArchive& ar, qint64 count, qint64 limit)
{
    // The length is checked before anything is allocated, and a bad one ends the read as end of
    // file.
    if (count < 0 || count > limit)
        AfxThrowArchiveException(CArchiveException::endOfFile);
    QByteArray bytes;
    while (bytes.size() < count) {
        const qint64 have = bytes.size();
        const qint64 piece = std::min(kReadPiece, count - have);
        bytes.resize(qsizetype(have + piece));
        // The buffer grows one piece at a time as data arrives, and a short read throws end of
        // file.
        if (ar.Read(bytes.data() + have, quint32(piece)) != quint32(piece))
            AfxThrowArchiveException(CArchiveException::endOfFile);
    }
    return bytes;
}

} // namespace kestArchiveValues

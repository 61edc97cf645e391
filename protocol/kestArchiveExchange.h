#pragma once
// One request-port exchange whose body travels as framework archives: the
// argument check, the current project, the header round trip, a storing
// archive with the request's values, a loading archive with the int32 result
// and whatever follows it, and the abortive close. The operations of the
// connection describe only their own values; this runs them.
//
// No exception leaves Run: the framework's memory failure gives 1, its
// archive and file failures (a closed connection, a short answer) give 40.

#include "platform/CArchive.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class CObject;
class kestConnection;

class kestArchiveExchange
{
public:
    // Which archives the exchange opens after the header round trip.
    enum Frame
    {
        headerOnly,   // the header exchange alone
        loadOnly,     // nothing to send: the result and the answer only
        storeAndLoad, // the request's values, then the result and the answer
    };

    using Send = std::function<void(CArchive&)>;
    // Called after the result has been read into code, whatever it is; may
    // change the code (a reply found wanting).
    using Read = std::function<void(CArchive&, int& code)>;
    using ReadOnSuccess = std::function<void(CArchive&)>;

    explicit kestArchiveExchange(int requestCode) : m_requestCode(requestCode) {}

    // A refused call sets the code and sends nothing.
    kestArchiveExchange& RefuseUnless(bool argumentsFit, int refusalCode);
    // Becomes the connection's current project before the header goes out.
    kestArchiveExchange& Project(const QString& project);
    kestArchiveExchange& WithFrame(Frame frame);
    kestArchiveExchange& Sends(Send send);
    kestArchiveExchange& Reads(Read read);
    // Read only when the result is 0.
    kestArchiveExchange& ReadsOnSuccess(ReadOnSuccess read);

    // True when the exchange ran to its end, whatever the server's result;
    // the code is the result, or the code of the refusal or failure.
    bool Run(kestConnection& connection, int& code) const;
    // Runs it, and once more without setting the project again when the
    // server answers 48; the second answer is final.
    bool RunRetryingBusy(kestConnection& connection, int& code) const;
    // Runs it; true when it ran to its end with the code 0.
    bool Succeeds(kestConnection& connection, int& code) const;
    bool SucceedsRetryingBusy(kestConnection& connection, int& code) const;

private:
    int m_requestCode;
    int m_refusal = 0;
    std::optional<QString> m_project;
    Frame m_frame = storeAndLoad;
    Send m_send;
    Read m_read;
};

// Values in the archive forms the request port uses, so the operations read
// as lists of what they send and receive.
namespace kestArchiveValues {

// A string list as the framework's string array writes and reads it; reading
// replaces the list.
struct List
{
    const QStringList& strings;
};
struct ListIn
{
    QStringList& strings;
};
// A record by its own Serialize.
struct Record
{
    CObject& record;
};
// A flag or a byte argument as an int.
struct Int
{
    qint32 value;
};

CArchive& operator<<(CArchive& ar, const List& list);
CArchive& operator>>(CArchive& ar, const ListIn& list);
CArchive& operator<<(CArchive& ar, const Record& record);
CArchive& operator>>(CArchive& ar, const Record& record);
CArchive& operator<<(CArchive& ar, const Int& value);

// n 64-bit times as one block of 8n bytes, n being the count the caller's
// request announced; the values replace the list only when all arrived, else
// the archive's end-of-file failure is raised.
void ReadRawTimes(CArchive& ar, qsizetype count, QList<qint64>& times);

// Exactly count bytes, taken in pieces as they arrive, so a count that
// claims more than the peer sends costs only what really came. A count
// above the limit, or an answer that ends early, raises the archive's
// end-of-file failure.
QByteArray ReadBytes(CArchive& ar, qint64 count, qint64 limit);

// count records of one class, each by its own Serialize, made as they
// arrive; the container is replaced only when all of them were read.
template <typename T>
void ReadRecords(CArchive& ar, qsizetype count, std::vector<std::unique_ptr<T>>& records)
{
    std::vector<std::unique_ptr<T>> read;
    for (qsizetype i = 0; i < count; ++i) {
        auto record = std::make_unique<T>();
        record->Serialize(ar);
        read.push_back(std::move(record));
    }
    records = std::move(read);
}

} // namespace kestArchiveValues

// The readers of the request port's archive answers: one operation of the
// connection reads the fuzz bytes as the server's reply to its request.
//
// Input: byte 0 chooses the operation, the rest is what the server sends
// after the header exchange (the int32 result and what follows it).

#include "model/kestDocumentSummary.h"
#include "model/kestFileData.h"
#include "model/kestProjectInfo.h"
#include "platform/CTime.h"
#include "protocol/kestConnection.h"
#include "protocol/kestError.h"
#include "protocol/kestPreviewInfo.h"

#include "ReplayConnection.h"

#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <functional>

namespace {

// Reads into whatever the answer brings.
struct Outs
{
    kestFileData fileData;
    kestProjectInfo first;
    kestProjectInfo second;
    QStringList list1;
    QStringList list2;
    QString text;
    int value = 0;
    QList<qint64> times;
    CTime time;
    std::vector<std::unique_ptr<kestDocumentSummary>> summaries;
    std::vector<std::unique_ptr<kestPropertyData>> properties;
    std::vector<std::unique_ptr<kestConfigData>> configs;
    QList<QStringList> lists;
    kestPreviewInfo preview;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // More than a socket buffer could hold tells nothing new.
    if (size < 1 || size > 200000)
        return 0;
    ReplayConnection c(QByteArray(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1)));
    Outs o;
    int k = 0;
    const QStringList two{"a", "b"};
    const std::function<void()> operations[] = {
        [&] { c.DeleteDocument("d", "P", o.fileData, k); },
        [&] { c.Request5("t", "P", o.first, k); },
        [&] { c.ValidateRevision("d", "B", "", o.list1, o.text, k); },
        [&] { c.GetDocumentRevisions("d", "", o.list1, k); },
        [&] { c.GetProjectInfo("P", o.first, k); },
        [&] { c.GetDocumentSummaries(two, {}, o.summaries, k); },
        [&] { c.GetPropertyData(two, two, o.properties, k); },
        [&] { c.GetConfigData(two, two, o.configs, k); },
        [&] { c.Request42(two, two, two, o.lists, k); },
        [&] { c.Request24("t", "P", true, o.list1, o.times, k); },
        [&] { c.GetDocumentModifiedTimes(true, two, o.times, k); },
        [&] { c.Request114(two, o.first, o.times, k); },
        [&] { c.Request58(two, o.list1, k); },
        [&] { c.Request46(o.value, k); },
        [&] { c.GetPreviewInfoAlt("d", "B", "c", "P", nullptr, 10, 10, o.preview, k); },
        [&] { c.Request119("a", "b", "c", "P", o.first, o.text, k); },
        [&] { c.Request38(two, o.list1, o.list2, k); },
        [&] { c.Request115(o.time, k); },
        [&] { c.Request125("t", o.first, o.second, o.fileData, k); },
        [&] { c.Request50("a", "b", k); },
    };
    operations[data[0] % std::size(operations)]();
    return 0;
}

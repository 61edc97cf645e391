// The request-port operations whose bodies travel as framework archives and
// that the program itself calls: documents, revisions, projects, summaries,
// modified times and previews. Each states its values; kestArchiveExchange
// runs the exchange they share.

#include "protocol/kestConnection.h"
#include "protocol/kestReplyCodes.h"

#include "model/kestDocumentSummary.h"
#include "model/kestFileData.h"
#include "model/kestProjectInfo.h"
#include "protocol/kestArchiveExchange.h"
#include "protocol/kestPreviewDrawer.h"
#include "protocol/kestPreviewInfo.h"

using namespace kestArchiveValues;

namespace {

// A preview is a picture of a few hundred pixels a side; a stated size far
// beyond any such picture is a broken answer, not something to make room for.
constexpr qint64 kMaxPreviewBytes = 64 * 1024 * 1024;

} // namespace

bool kestConnection::DeleteDocument(const QString& document, const QString& project, kestFileData& refusal,
                                    int& code)
{
    // Deletes the document under the given project. The reply body is read only when the result is
    // non-zero; it then carries a refusal record into refusal. On success, refusal is left as the
    // caller passed it.
    return kestArchiveExchange(3)
        .Project(project)
        .Sends([&](CArchive& ar) { ar << document; })
        .Reads([&](CArchive& ar, int& result) {
            if (result != 0)
                ar >> Record{refusal};
        })
        .Succeeds(*this, code);
}

// Runs the same exchange at most twice: again only when the first run leaves code at kBusy.
// Returns true only if the last run ran and left code at 0.
bool kestConnection::Request5(const QString& text, const QString& project, CObject& record, int& code)
{
    // The lock is taken once and held across both runs, so the retry happens under the same lock
    // as the first attempt.
    auto lock = LockRequests();
    // Built once and kept const, so the retry sends the same request number, project and text.
    const kestArchiveExchange exchange = kestArchiveExchange(5)
                                             .Project(project)
                                             .Sends([&](CArchive& ar) { ar << text; })
                                             .ReadsOnSuccess([&](CArchive& ar) { ar >> Record{record}; });
    bool ran = exchange.Run(*this, code);
    if (code == kestReplyCodes::kBusy)
        ran = exchange.Run(*this, code);
    return ran && code == 0;
}

// Same request shape as Request5 but with no reply body read; busy handling is left to
// SucceedsRetryingBusy.
bool kestConnection::Request7(const QString& text, const QString& project, int& code)
{
    return kestArchiveExchange(7)
        .Project(project)
        .Sends([&](CArchive& ar) { ar << text; })
        .SucceedsRetryingBusy(*this, code);
}

bool kestConnection::CheckNewDocumentName(const QString& name, const QString& project, int& code)
{
    // Nothing is read back, so the outcome of the name check is only in the return value and code.
    return kestArchiveExchange(8)
        .Project(project)
        .Sends([&](CArchive& ar) { ar << name; })
        .SucceedsRetryingBusy(*this, code);
}

bool kestConnection::Request10(int& code)
{
    // headerOnly frame with no Sends or Reads step, so request 10 carries no body in either
    // direction.
    return kestArchiveExchange(10).WithFrame(kestArchiveExchange::headerOnly).Succeeds(*this, code);
}

bool kestConnection::ValidateRevision(const QString& document, const QString& revision,
                                      const QString& project, QStringList& list, QString& text, int& code)
{
    // On success the list is read before the text; the archive must be read in that order.
    return kestArchiveExchange(11)
        .Project(project)
        .Sends([&](CArchive& ar) { ar << document << revision; })
        .ReadsOnSuccess([&](CArchive& ar) { ar >> ListIn{list} >> text; })
        .Succeeds(*this, code);
}

bool kestConnection::GetDocumentRevisions(const QString& document, const QString& project,
                                          QStringList& revisions, int& code)
{
    // revisions is written only on success. Unlike GetDocumentSummaries it is not cleared first,
    // so after a failure it keeps what the caller had.
    return kestArchiveExchange(14)
        .Project(project)
        .Sends([&](CArchive& ar) { ar << document; })
        .ReadsOnSuccess([&](CArchive& ar) { ar >> ListIn{revisions}; })
        .Succeeds(*this, code);
}

bool kestConnection::GetProjectInfo(const QString& projectName, kestProjectInfo& info, int& code)
{
    // No Project step here; the project is named inside the body instead.
    return kestArchiveExchange(32)
        .Sends([&](CArchive& ar) { ar << projectName; })
        .ReadsOnSuccess([&](CArchive& ar) { ar >> Record{info}; })
        .Succeeds(*this, code);
}

bool kestConnection::GetDocumentSummaries(const QStringList& names, const QStringList& second,
                                          std::vector<std::unique_ptr<kestDocumentSummary>>& summaries,
                                          int& code)
{
    // Cleared before the exchange, so a refusal or a failed run leaves the vector empty.
    summaries.clear();
    // An empty names list is refused with kNoArguments. On success, the number of names tells
    // ReadRecords how many summaries to read.
    return kestArchiveExchange(39)
        .RefuseUnless(!names.isEmpty(), kestReplyCodes::kNoArguments)
        .Sends([&](CArchive& ar) { ar << List{names} << List{second}; })
        .ReadsOnSuccess([&](CArchive& ar) { ReadRecords(ar, names.size(), summaries); })
        .Succeeds(*this, code);
}

bool kestConnection::GetDocumentModifiedTimes(bool flag, const QStringList& names, QList<qint64>& times,
                                              int& code)
{
    // flag goes out as an Int of 1 or 0 ahead of the names. The reply is read as raw times counted
    // by names.size().
    return kestArchiveExchange(53)
        .RefuseUnless(!names.isEmpty(), kestReplyCodes::kNoArguments)
        .Sends([&](CArchive& ar) { ar << Int{flag ? 1 : 0} << List{names}; })
        .ReadsOnSuccess([&](CArchive& ar) { ReadRawTimes(ar, names.size(), times); })
        .Succeeds(*this, code);
}

bool kestConnection::GetPreviewInfoAlt(const QString& document, const QString& revision,
                                       const QString& configuration, const QString& project,
                                       kestPreviewWindow* window, int width, int height,
                                       kestPreviewInfo& info, int& code)
{
    // The lock covers both the exchange and the preview fill that follows.
    auto lock = LockRequests();
    // info and code are reset first, so an early false return leaves no stale preview data.
    info.Reset();
    code = 0;
    // kind and size stay at none and 0 unless a successful reply sets them, and these are the
    // values fillPreviewHolder later sees.
    qint32 kind = kestPreviewKind::none;
    qint32 size = 0;
    QByteArray data;
    const bool ran = kestArchiveExchange(127)
                         .Project(project)
                         .Sends([&](CArchive& ar) { ar << document << revision << configuration; })
                         .Reads([&](CArchive& ar, int& result) {
                             if (result != 0)
                                 return;
                             ar >> kind;
                             // A kind outside packedDib..encoded stops reading here: no size or
                             // bytes are read, so data stays empty and size stays 0.
                             if (kind < kestPreviewKind::packedDib || kind > kestPreviewKind::encoded)
                                 return;
                             ar >> size;
                             // A stated size of 0 or less is treated as a bad reply: kind drops to
                             // none and the result becomes kNoArguments.
                             if (size < 1) {
                                 kind = kestPreviewKind::none;
                                 result = kestReplyCodes::kNoArguments;
                                 return;
                             }
                             // ReadBytes is given the stated size together with the ceiling of
                             // 67,108,864 bytes.
                             data = ReadBytes(ar, size, kMaxPreviewBytes);
                         })
                         .Run(*this, code);
    // Nothing is drawn if the exchange didn't run or the code isn't 0.
    if (!ran || code != 0)
        return false;
    info.m_nKind = kind;
    // An out-of-range kind still reaches fillPreviewHolder, and its result is what this method
    // returns.
    const bool drawn = fillPreviewHolder(kind, std::move(data), size, window, info, width, height, 0);
    // After filling, such a kind is recorded as kindNone, so m_nKind never keeps the raw
    // out-of-range value.
    if (kind < kestPreviewKind::packedDib || kind > kestPreviewKind::encoded)
        info.m_nKind = kestPreviewInfo::kindNone;
    return drawn;
}

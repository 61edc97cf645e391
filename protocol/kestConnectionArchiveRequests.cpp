// The further request-port operations whose bodies travel as framework
// archives. The server gives their meaning; the client fixes only what goes
// out and what comes back, so each is a list of values run by
// kestArchiveExchange. Records are the caller's.

#include "protocol/kestConnection.h"
#include "protocol/kestReplyCodes.h"

#include "model/kestFileData.h"
#include "platform/CTime.h"
#include "protocol/kestArchiveExchange.h"

#include <QtEndian>

using namespace kestArchiveValues;

namespace {


// Returns the value read only when the exchange ran and code is 0, and -1 otherwise. For example,
// ran true, code 3 and value 7 give -1. A server value of -1 can only be told apart from a failure
// by looking at code.
int valueOr(bool ran, int code, int value)
{
    return ran && code == 0 ? value : -1;
}

// True only for two lists of equal, non-zero size. Sizes 2 and 2 give true; 0 and 0 give false; 2
// and 3 give false.
bool sameNonEmptyCount(const QStringList& first, const QStringList& second)
{
    return !first.isEmpty() && first.size() == second.size();
}

} // namespace

bool kestConnection::Request16(const QString& text, const QString& project, CObject& first, CObject& second,
                               int& code)
{
    // On success two records are read in order, first then second.
    return kestArchiveExchange(16)
        .Project(project)
        .Sends([&](CArchive& ar) { ar << text; })
        .ReadsOnSuccess([&](CArchive& ar) { ar >> Record{first} >> Record{second}; })
        .Succeeds(*this, code);
}

bool kestConnection::Request17(const QString& first, const QString& second, int& code)
{
    // No Project step; both strings form the whole body.
    return kestArchiveExchange(17).Sends([&](CArchive& ar) { ar << first << second; }).Succeeds(*this, code);
}

bool kestConnection::Request18(const QString& first, const QString& project, const QString& third,
                               const QString& fourth, int& code)
{
    // The project is given to the exchange rather than written into the body, so the body holds
    // only first, third and fourth.
    return kestArchiveExchange(18)
        .Project(project)
        .Sends([&](CArchive& ar) { ar << first << third << fourth; })
        .Succeeds(*this, code);
}

bool kestConnection::Request19(const QString& first, const QString& second, CObject& record, int& code)
{
    // Uses GetSecondProject() instead of a caller-supplied project.
    return kestArchiveExchange(19)
        .Project(GetSecondProject())
        .Sends([&](CArchive& ar) { ar << first << second; })
        .ReadsOnSuccess([&](CArchive& ar) { ar >> Record{record}; })
        .Succeeds(*this, code);
}

bool kestConnection::Request21(const QString& first, const QString& second, int& code)
{
    // Same shape as Request17 under request number 21.
    return kestArchiveExchange(21).Sends([&](CArchive& ar) { ar << first << second; }).Succeeds(*this, code);
}

bool kestConnection::Request24(const QString& text, const QString& project, bool flag, QStringList& list,
                               QList<qint64>& values, int& code)
{
    // Both outputs are cleared first, so a refusal, a failed run or an early return in the reader
    // leaves them empty.
    list.clear();
    values.clear();
    return kestArchiveExchange(24)
        .Project(project)
        .Sends([&](CArchive& ar) { ar << text << Int{flag ? 1 : 0}; })
        .Reads([&](CArchive& ar, int& result) {
            if (result != 0)
                return;
            ar >> ListIn{list};
            // Without flag, or with an empty list, the reply holds no values and values stays
            // empty.
            if (!flag || list.isEmpty())
                return;
            // The list really arrived, so its count is bounded by
            // what the peer sent; the values still may not.
            QByteArray bytes(list.size() * 4, '\0');
            // A short read marks the result kShortValues and returns before values is touched, so
            // it stays cleared.
            if (ar.Read(bytes.data(), quint32(bytes.size())) != quint32(bytes.size())) {
                result = kestReplyCodes::kShortValues;
                return;
            }
            // Filled in a local list and moved in only after every value is decoded.
            QList<qint64> read(list.size());
            for (qsizetype i = 0; i < list.size(); ++i)
                read[i] = qFromLittleEndian<qint32>(bytes.constData() + 4 * i);
            values = std::move(read);
        })
        .Succeeds(*this, code);
}

bool kestConnection::Request25(const QString& first, const QString& project, const QString& third,
                               const QString& fourth, QString& answer, int& code)
{
    // On success a single string is read into answer; on failure answer is left untouched.
    return kestArchiveExchange(25)
        .Project(project)
        .Sends([&](CArchive& ar) { ar << first << third << fourth; })
        .ReadsOnSuccess([&](CArchive& ar) { ar >> answer; })
        .Succeeds(*this, code);
}

bool kestConnection::Request26(const QString& first, const QString& project, const QString& third,
                               const QString& fourth, const QString& fifth, int& code)
{
    // Body order is first, third, fourth, fifth; the project travels through the Project step.
    return kestArchiveExchange(26)
        .Project(project)
        .Sends([&](CArchive& ar) { ar << first << third << fourth << fifth; })
        .Succeeds(*this, code);
}

bool kestConnection::Request27(const QString& first, const QString& project, const QString& third,
                               QStringList& list, int& code)
{
    // Cleared first, so only a successful reply fills list.
    list.clear();
    return kestArchiveExchange(27)
        .Project(project)
        .Sends([&](CArchive& ar) { ar << first << third; })
        .ReadsOnSuccess([&](CArchive& ar) { ar >> ListIn{list}; })
        .Succeeds(*this, code);
}

bool kestConnection::Request28(const QString& first, const QString& project, const QString& third,
                               const QString& fourth, int& code)
{
    // Same body shape as Request18 under request number 28, with nothing read back.
    return kestArchiveExchange(28)
        .Project(project)
        .Sends([&](CArchive& ar) { ar << first << third << fourth; })
        .Succeeds(*this, code);
}

bool kestConnection::Request30(const QString& first, const QString& second, int& value, int& code)
{
    // value is written only on success and keeps the caller's value otherwise.
    return kestArchiveExchange(30)
        .Sends([&](CArchive& ar) { ar << first << second; })
        .ReadsOnSuccess([&](CArchive& ar) { ar >> value; })
        .Succeeds(*this, code);
}

bool kestConnection::Request31(const QString& text, CObject& record, int& code)
{
    // The record travels outward in the body after the text; nothing is read back.
    return kestArchiveExchange(31)
        .Sends([&](CArchive& ar) { ar << text << Record{record}; })
        .Succeeds(*this, code);
}

bool kestConnection::Request33(const QString& text, CObject& record, int& code)
{
    // Same shape as Request31 under request number 33.
    return kestArchiveExchange(33)
        .Sends([&](CArchive& ar) { ar << text << Record{record}; })
        .Succeeds(*this, code);
}

bool kestConnection::Request35(const QString& first, const QString& second, CObject& record, int& code)
{
    // Like Request19, but with no Project step.
    return kestArchiveExchange(35)
        .Sends([&](CArchive& ar) { ar << first << second; })
        .ReadsOnSuccess([&](CArchive& ar) { ar >> Record{record}; })
        .Succeeds(*this, code);
}

bool kestConnection::Request36(CObject& record, int& code)
{
    // The body is a single Int of 0; on success one record comes back.
    return kestArchiveExchange(36)
        .Sends([&](CArchive& ar) { ar << Int{0}; })
        .ReadsOnSuccess([&](CArchive& ar) { ar >> Record{record}; })
        .Succeeds(*this, code);
}

bool kestConnection::Request37(CObject& record, int& code)
{
    // Same shape as Request36 under request number 37.
    return kestArchiveExchange(37)
        .Sends([&](CArchive& ar) { ar << Int{0}; })
        .ReadsOnSuccess([&](CArchive& ar) { ar >> Record{record}; })
        .Succeeds(*this, code);
}

bool kestConnection::Request38(const QStringList& list, QStringList& first, QStringList& second, int& code)
{
    // Both lists are cleared first, so a refusal or failure leaves them empty.
    first.clear();
    second.clear();
    // An empty list is refused with kNoArguments. On success, the two lists are read in order.
    return kestArchiveExchange(38)
        .RefuseUnless(!list.isEmpty(), kestReplyCodes::kNoArguments)
        .Sends([&](CArchive& ar) { ar << List{list}; })
        .ReadsOnSuccess([&](CArchive& ar) { ar >> ListIn{first} >> ListIn{second}; })
        .Succeeds(*this, code);
}

bool kestConnection::GetPropertyData(const QStringList& first, const QStringList& second,
                                     std::vector<std::unique_ptr<kestPropertyData>>& data, int& code)
{
    // Cleared first, so a refused or failed call leaves no records.
    data.clear();
    // Refused with kNoArguments unless both lists have the same non-zero size. The record count
    // read equals first.size().
    return kestArchiveExchange(40)
        .RefuseUnless(sameNonEmptyCount(first, second), kestReplyCodes::kNoArguments)
        .Sends([&](CArchive& ar) { ar << List{first} << List{second}; })
        .ReadsOnSuccess([&](CArchive& ar) { ReadRecords(ar, first.size(), data); })
        .Succeeds(*this, code);
}

bool kestConnection::GetConfigData(const QStringList& first, const QStringList& second,
                                   std::vector<std::unique_ptr<kestConfigData>>& data, int& code)
{
    data.clear();
    // Same rules as GetPropertyData under request 41, filling config records instead.
    return kestArchiveExchange(41)
        .RefuseUnless(sameNonEmptyCount(first, second), kestReplyCodes::kNoArguments)
        .Sends([&](CArchive& ar) { ar << List{first} << List{second}; })
        .ReadsOnSuccess([&](CArchive& ar) { ReadRecords(ar, first.size(), data); })
        .Succeeds(*this, code);
}

bool kestConnection::Request42(const QStringList& first, const QStringList& second, const QStringList& third,
                               QList<QStringList>& lists, int& code)
{
    lists.clear();
    // Needs first and second of equal non-zero size and a non-empty third; otherwise it is refused
    // with kNoArguments.
    return kestArchiveExchange(42)
        .RefuseUnless(sameNonEmptyCount(first, second) && !third.isEmpty(), kestReplyCodes::kNoArguments)
        .Sends([&](CArchive& ar) { ar << List{first} << List{second} << List{third}; })
        .ReadsOnSuccess([&](CArchive& ar) {
            // One list is read per entry of first, into a local that is moved into lists only
            // after the loop ends.
            QList<QStringList> read(first.size());
            for (QStringList& list : read)
                ar >> ListIn{list};
            lists = std::move(read);
        })
        .Succeeds(*this, code);
}

bool kestConnection::Request43(CObject& record, int& code)
{
    // Returns Run's result as is, with no Succeeds step, so the caller has to inspect code.
    return kestArchiveExchange(43).Sends([&](CArchive& ar) { ar << Record{record}; }).Run(*this, code);
}

bool kestConnection::Request44(CObject& record, int& code)
{
    // Same shape as Request43 under request number 44.
    return kestArchiveExchange(44).Sends([&](CArchive& ar) { ar << Record{record}; }).Run(*this, code);
}

bool kestConnection::Request45(CObject& record, const QString& text, int& code)
{
    // The record is written before the text; the result comes from Run alone.
    return kestArchiveExchange(45)
        .Sends([&](CArchive& ar) { ar << Record{record} << text; })
        .Run(*this, code);
}

bool kestConnection::Request46(int& flag, int& code)
{
    // loadOnly frame, and the reader ignores the result and always reads flag.
    return kestArchiveExchange(46)
        .WithFrame(kestArchiveExchange::loadOnly)
        .Reads([&](CArchive& ar, int&) { ar >> flag; })
        .Succeeds(*this, code);
}

int kestConnection::Request50(const QString& first, const QString& second, int& code)
{
    // Starts at -1, so a failed or refused run returns -1 through valueOr.
    int value = -1;
    const bool ran = kestArchiveExchange(50)
                         .Sends([&](CArchive& ar) { ar << first << second; })
                         .ReadsOnSuccess([&](CArchive& ar) { ar >> value; })
                         .Run(*this, code);
    return valueOr(ran, code, value);
}

bool kestConnection::Request55(const QString& first, const QString& second, const QString& third,
                               const QString& fourth, const QStringList& firstList,
                               const QStringList& secondList, int& code)
{
    return kestArchiveExchange(55)
        .RefuseUnless(!first.isNull() && sameNonEmptyCount(firstList, secondList), kestReplyCodes::kInvalidRequest)
        .Sends([&](CArchive& ar) {
            // Body order is the four strings, then firstList, then secondList.
            ar << first << second << third << fourth << List{firstList} << List{secondList};
        })
        .Succeeds(*this, code);
}

bool kestConnection::Request56(const QString& first, const QString& second, const QString& third, int& code)
{
    // Only a null first is refused, with kInvalidRequest.
    return kestArchiveExchange(56)
        .RefuseUnless(!first.isNull(), kestReplyCodes::kInvalidRequest)
        .Sends([&](CArchive& ar) { ar << first << second << third; })
        .Succeeds(*this, code);
}

bool kestConnection::Request57(const QStringList& list, quint8 first, quint8 second, quint8 third,
                               const QString& text1, const QString& text2, int& code)
{
    // An empty list is refused with kInvalidRequest, not kNoArguments.
    return kestArchiveExchange(57)
        .RefuseUnless(!list.isEmpty(), kestReplyCodes::kInvalidRequest)
        .Sends([&](CArchive& ar) {
            // Each of the three bytes goes out widened through Int, between the list and the two
            // strings.
            ar << List{list} << Int{first} << Int{second} << Int{third} << text1 << text2;
        })
        .Succeeds(*this, code);
}

bool kestConnection::Request58(const QStringList& list, QStringList& answer, int& code)
{
    // The server's 6 brings the list as well as its 0 does.
    constexpr int kCodePartial = 6;
    return kestArchiveExchange(58)
        .RefuseUnless(!list.isEmpty(), kestReplyCodes::kInvalidRequest)
        .Sends([&](CArchive& ar) { ar << List{list}; })
        .Reads([&](CArchive& ar, int& result) {
            // The answer list is read for result 0 and for kCodePartial. For other results answer
            // is not read, and it is never cleared here.
            if (result == 0 || result == kCodePartial)
                ar >> ListIn{answer};
        })
        .Succeeds(*this, code);
}

bool kestConnection::Request87(const QString& text, QString& answer, int& code)
{
    // Like Request19, this uses GetSecondProject() and reads a single string on success.
    return kestArchiveExchange(87)
        .Project(GetSecondProject())
        .Sends([&](CArchive& ar) { ar << text; })
        .ReadsOnSuccess([&](CArchive& ar) { ar >> answer; })
        .Succeeds(*this, code);
}

bool kestConnection::Request88(const QString& first, const QString& second, const QString& project,
                               bool firstFlag, bool secondFlag, CObject& record, int& code)
{
    // Both flags go out as Ints of 1 or 0 after the two strings. The result comes from Run alone.
    return kestArchiveExchange(88)
        .Project(project)
        .Sends(
            [&](CArchive& ar) { ar << first << second << Int{firstFlag ? 1 : 0} << Int{secondFlag ? 1 : 0}; })
        .ReadsOnSuccess([&](CArchive& ar) { ar >> Record{record}; })
        .Run(*this, code);
}

bool kestConnection::Request89(const QString& first, const QString& second, const QString& project,
                               quint8 firstByte, quint8 secondByte, CObject& record, int& code)
{
    // Same shape as Request88, with the two bytes widened through Int instead of flags.
    return kestArchiveExchange(89)
        .Project(project)
        .Sends([&](CArchive& ar) { ar << first << second << Int{firstByte} << Int{secondByte}; })
        .ReadsOnSuccess([&](CArchive& ar) { ar >> Record{record}; })
        .Run(*this, code);
}

bool kestConnection::Request90(CObject& record, int& code)
{
    // Same shape as Request36 under request number 90.
    return kestArchiveExchange(90)
        .Sends([&](CArchive& ar) { ar << Int{0}; })
        .ReadsOnSuccess([&](CArchive& ar) { ar >> Record{record}; })
        .Succeeds(*this, code);
}

bool kestConnection::Request114(const QStringList& list, CObject& record, QList<qint64>& times, int& code)
{
    return kestArchiveExchange(114)
        .RefuseUnless(!list.isEmpty(), kestReplyCodes::kInvalidRequest)
        .Sends([&](CArchive& ar) { ar << List{list}; })
        .ReadsOnSuccess([&](CArchive& ar) {
            // The record comes before the times; the count of times read is list.size().
            ar >> Record{record};
            ReadRawTimes(ar, list.size(), times);
        })
        .Succeeds(*this, code);
}

bool kestConnection::Request115(CTime& time, int& code)
{
    // No body is sent; on success a CTime is read into time.
    return kestArchiveExchange(115).ReadsOnSuccess([&](CArchive& ar) { ar >> time; }).Succeeds(*this, code);
}

bool kestConnection::Request116(const QStringList& list, CObject& record, int& code)
{
    // An empty list is refused with kInvalidRequest; on success one record is read.
    return kestArchiveExchange(116)
        .RefuseUnless(!list.isEmpty(), kestReplyCodes::kInvalidRequest)
        .Sends([&](CArchive& ar) { ar << List{list}; })
        .ReadsOnSuccess([&](CArchive& ar) { ar >> Record{record}; })
        .Succeeds(*this, code);
}

bool kestConnection::Request119(const QString& first, const QString& second, const QString& third,
                                const QString& project, CObject& record, QString& answer, int& code)
{
    // On success the record is read before answer.
    return kestArchiveExchange(119)
        .Project(project)
        .Sends([&](CArchive& ar) { ar << first << second << third; })
        .ReadsOnSuccess([&](CArchive& ar) { ar >> Record{record} >> answer; })
        .Succeeds(*this, code);
}

bool kestConnection::Request120(QString& answer, int& code)
{
    // Cleared first, so a failed run leaves answer empty.
    answer.clear();
    return kestArchiveExchange(120).ReadsOnSuccess([&](CArchive& ar) { ar >> answer; }).Run(*this, code);
}

bool kestConnection::Request121(int value, const QStringList& first, const QStringList& second,
                                QList<qint64>& times, int& code)
{
    // Refused with kNoArguments unless the lists have the same non-zero size. value goes out first
    // as a qint32, and first.size() times are read back.
    return kestArchiveExchange(121)
        .RefuseUnless(sameNonEmptyCount(first, second), kestReplyCodes::kNoArguments)
        .Sends([&](CArchive& ar) { ar << qint32(value) << List{first} << List{second}; })
        .ReadsOnSuccess([&](CArchive& ar) { ReadRawTimes(ar, first.size(), times); })
        .Succeeds(*this, code);
}

bool kestConnection::Request122(int value, int& code)
{
    // The body is only value as a qint32; the result comes from Run alone.
    return kestArchiveExchange(122).Sends([&](CArchive& ar) { ar << qint32(value); }).Run(*this, code);
}

bool kestConnection::Request123(const QString& text, CObject& first, CObject& second, int& code)
{
    // Two records are read in order on success; the result comes from Run alone.
    return kestArchiveExchange(123)
        .Sends([&](CArchive& ar) { ar << text; })
        .ReadsOnSuccess([&](CArchive& ar) { ar >> Record{first} >> Record{second}; })
        .Run(*this, code);
}

bool kestConnection::Request124(const QString& text, int& value, int& code)
{
    // value is written only on success.
    return kestArchiveExchange(124)
        .Sends([&](CArchive& ar) { ar << text; })
        .ReadsOnSuccess([&](CArchive& ar) { ar >> value; })
        .Succeeds(*this, code);
}

bool kestConnection::Request125(const QString& text, CObject& first, CObject& second, CObject& third,
                                int& code)
{
    // Three records are read in order on success; the result comes from Run alone.
    return kestArchiveExchange(125)
        .Sends([&](CArchive& ar) { ar << text; })
        .ReadsOnSuccess([&](CArchive& ar) { ar >> Record{first} >> Record{second} >> Record{third}; })
        .Run(*this, code);
}

bool kestConnection::Request126(const QString& text, CObject& first, CObject& second, CObject& third,
                                int& code)
{
    // Same shape as Request125 under request number 126.
    return kestArchiveExchange(126)
        .Sends([&](CArchive& ar) { ar << text; })
        .ReadsOnSuccess([&](CArchive& ar) { ar >> Record{first} >> Record{second} >> Record{third}; })
        .Run(*this, code);
}

int kestConnection::Request130(const QString& first, const QString& second, const QString& third, int& code)
{
    // Starts at -1, so a failed run returns -1 through valueOr, as in Request50.
    int value = -1;
    const bool ran = kestArchiveExchange(130)
                         .Sends([&](CArchive& ar) { ar << first << second << third; })
                         .ReadsOnSuccess([&](CArchive& ar) { ar >> value; })
                         .Run(*this, code);
    return valueOr(ran, code, value);
}

bool kestConnection::Request132(const QString& first, const QString& second, CObject& r1, CObject& r2,
                                CObject& r3, CObject& r4, CObject& r5, CObject& r6, int& code)
{
    return kestArchiveExchange(132)
        .Sends([&](CArchive& ar) { ar << first << second; })
        .ReadsOnSuccess([&](CArchive& ar) {
            // Six records must be read in this exact order, r1 through r6.
            ar >> Record{r1} >> Record{r2} >> Record{r3} >> Record{r4} >> Record{r5} >> Record{r6};
        })
        .Run(*this, code);
}

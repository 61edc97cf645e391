/*
 * Checks that kestDocumentSummary carries the same values in two forms, positionally through an
 * XMLStore and through a CArchive, each in its own field order. The helpers store a summary into a
 * CMemFile with Serialize and load it back, turning an archive exception into its cause code.
 * Values read back from both forms must agree. Short input must raise each form's own kind of
 * exception.
 */
#include "model/kestDocumentSummary.h"
#include "model/kestRecordClasses.h"
#include "platform/CArchive.h"
#include "platform/CException.h"
#include "platform/CMemFile.h"
#include "protocol/XMLStoreException.h"
#include "support/StreamFixture.h"

#include "PositionalBytes.h"

#include <gtest/gtest.h>

namespace {

// A text in the archive's Unicode form: FF FE FF, a one-byte length, UTF-16LE.
QByteArray ArStr(const QString& text)
{
    // Str(text).mid(8) drops the positional string's first 8 bytes, leaving only the UTF-16LE
    // units to follow the archive's marker and one-byte length.
    QByteArray bytes = QByteArray::fromHex("fffeff");
    bytes.append(char(text.size()));
    return bytes + Str(text).mid(8);
}

QByteArray stored(kestDocumentSummary& summary)
{
    CMemFile file;
    {
        // The inner block ends the archive before the file's buffer is copied out.
        CArchive ar(&file, CArchive::store);
        summary.Serialize(ar);
    }
    return QByteArray(reinterpret_cast<const char*>(file.GetBuffer()), qsizetype(file.GetLength()));
}

// Loads a summary from the bytes; the archive error cause, or 0.
int loaded(const QByteArray& bytes, kestDocumentSummary& summary)
{
    // The non-const copy supplies the writable pointer that the CMemFile takes, leaving the
    // caller's bytes as they were.
    QByteArray copy = bytes;
    CMemFile file(reinterpret_cast<quint8*>(copy.data()), size_t(copy.size()));
    CArchive ar(&file, CArchive::load);
    try {
        summary.Serialize(ar);
    } catch (CArchiveException* e) {
        // The exception comes as a pointer, so its cause is read first and then it is released
        // with Delete.
        const int cause = e->m_cause;
        e->Delete();
        return cause;
    }
    return 0;
}

kestDocumentSummary filled()
{
    kestDocumentSummary s;
    s.m_Number = "N-1";
    s.m_DocName = "bracket.tvrprt";
    s.m_DefaultRev = "C";
    // Both times use more than 32 bits: the saved time has bit 32 set plus 5, and the created time
    // is 0xFFFFFFFF. Read back, only the low 32 bits survive, as 5 and -1.
    s.m_SavedTime = (qint64(1) << 32) | 5;
    s.m_CreatedTime = 0xFFFFFFFFll;
    s.m_StatusPropertyName = "Status";
    s.m_StatusPropertyValue = "Released";
    s.m_Access = 2;
    s.m_ItemType = 3;
    s.m_IsLatestRevObsolete = 1;
    return s;
}

} // namespace

TEST(kestDocumentSummary, TheTwoFormsCarryTheSameValuesInTheirOwnOrder)
{
    kestDocumentSummary source = filled();
    const QByteArray positional = WrittenBytes(source);
    const QByteArray archive = stored(source);

    // Thirteen texts lead both forms; then the orders part.
    QByteArray texts;
    QByteArray arTexts;
    // Of the thirteen texts, only the number, the document name and the default revision are
    // filled, and the other slots are written empty.
    const QString leading[] = {"N-1", "", "", "", "", "", "bracket.tvrprt", "", "", "", "", "", "C"};
    for (const QString& t : leading) {
        texts += Str(t);
        arTexts += ArStr(t);
    }
    // In the positional form the status texts come first, then saved time, created time, access,
    // item type and the obsolete flag. The archive form puts access before the two times, then
    // item type and the flag, and the status texts last.
    EXPECT_EQ(positional,
              texts + Str("Status") + Str("Released") + I32(5) + I32(-1) + I32(2) + I32(3) + I32(1));
    EXPECT_EQ(archive,
              arTexts + I32(2) + I32(5) + I32(-1) + I32(3) + I32(1) + ArStr("Status") + ArStr("Released"));

    for (int form = 0; form < 2; ++form) {
        kestDocumentSummary read;
        if (form == 0)
            ASSERT_EQ(read.Read(*ReadingStoreOver(positional)), 1);
        else
            ASSERT_EQ(loaded(archive, read), 0);
        EXPECT_EQ(read.m_DocName, "bracket.tvrprt") << form;
        EXPECT_EQ(read.m_SavedTime, 5) << form;
        EXPECT_EQ(read.m_CreatedTime, -1) << form;
        EXPECT_EQ(read.m_Access, 2) << form;
        EXPECT_EQ(read.m_ItemType, 3) << form;
        EXPECT_EQ(read.m_StatusPropertyValue, "Released") << form;

        // Clear must bring the summary back to a default one's state, compared through their
        // written bytes.
        read.Clear();
        EXPECT_EQ(WrittenBytes(read), WrittenBytes(kestDocumentSummary())) << form;
    }
}

TEST(kestDocumentSummary, ShortStreamsRaiseTheirOwnErrors)
{
    kestDocumentSummary source = filled();
    const QByteArray archive = stored(source);
    kestDocumentSummary read;
    // Cutting three bytes from the archive raises endOfFile. The obsolete flag, which comes before
    // the status texts, is already set by then.
    EXPECT_EQ(loaded(archive.left(archive.size() - 3), read), CArchiveException::endOfFile);
    EXPECT_EQ(read.m_IsLatestRevObsolete, 1); // read before the cut

    const QByteArray positional = WrittenBytes(source);
    try {
        // On a short stream the positional reader throws an XMLStoreException pointer rather than
        // returning a code, and that pointer is freed through XMLStoreException::Delete.
        read.Read(*ReadingStoreOver(positional.left(positional.size() - 2)));
        ADD_FAILURE() << "short stream accepted";
    } catch (XMLStoreException* e) {
        XMLStoreException::Delete(e);
    }

    XMLStore reading(XMLStore::modeRead);
    // Writing into a store opened for reading returns 0.
    EXPECT_EQ(source.Write(reading), 0);
    // RegisterRecordClasses makes the class findable by its name, and its runtime class carries
    // schema 1.
    RegisterRecordClasses();
    EXPECT_EQ(CRuntimeClass::FromName("kestDocumentSummary"), RUNTIME_CLASS(kestDocumentSummary));
    EXPECT_EQ(RUNTIME_CLASS(kestDocumentSummary)->m_wSchema, 1);
}

/*
 * Checks that kestRequestHeader carries user, password, project, request, build, body length and
 * client type in that order. It writes them both in a positional stream form, read back with Read,
 * and in the CArchive form of Serialize. A truncated archive must raise a CArchiveException with
 * cause endOfFile. kestException must fill its format string exactly once with its arguments.
 */
#include "platform/CException.h"
#include "protocol/kestException.h"
#include "protocol/kestRequestHeader.h"
#include "support/ArchiveFixture.h"
#include "support/StreamFixture.h"

#include <gtest/gtest.h>

namespace {

// The empty project covers the zero-length string case. m_build is left at its default, so both
// forms carry the build a new header starts with.
kestRequestHeader sampleHeader()
{
    kestRequestHeader header;
    header.m_user = "ab";
    header.m_password = "p";
    header.m_project = "";
    header.m_request = 29;
    header.m_bodyLength = 5;
    header.m_clientType = 2;
    return header;
}

// Compares all seven values, m_build included, so a form that dropped or reordered a field fails
// here.
void expectSameValues(const kestRequestHeader& a, const kestRequestHeader& b)
{
    EXPECT_EQ(a.m_user, b.m_user);
    EXPECT_EQ(a.m_password, b.m_password);
    EXPECT_EQ(a.m_project, b.m_project);
    EXPECT_EQ(a.m_request, b.m_request);
    EXPECT_EQ(a.m_build, b.m_build);
    EXPECT_EQ(a.m_bodyLength, b.m_bodyLength);
    EXPECT_EQ(a.m_clientType, b.m_clientType);
}

} // namespace

TEST(kestRequestHeader, FreshHeaderCarriesTheClientBuild)
{
    kestRequestHeader header;
    header.m_request = 10;
    header.m_clientType = 2;
    // Three empty strings, then Request, Build, BodyLength, ClientType: 40 bytes.
    EXPECT_EQ(WrittenBytes(header).toHex(), "0100000000000000"
                                            "0100000000000000"
                                            "0100000000000000"
                                            "0a000000"
                                            "83e14183"
                                            "00000000"
                                            "02000000");
    EXPECT_STREQ(RUNTIME_CLASS(kestRequestHeader)->m_lpszClassName, "kestRequestHeader");
    EXPECT_EQ(RUNTIME_CLASS(kestRequestHeader)->m_wSchema, 1);
}

TEST(kestRequestHeader, BothFormsCarryTheSevenValuesInOrder)
{
    const kestRequestHeader header = sampleHeader();
    const QByteArray positional = WrittenBytes(header);
    // The empty header is 40 bytes: three empty strings of eight bytes each plus four ints of four
    // bytes each. The three characters of "ab" and "p" add two bytes apiece, giving 40 + 6 = 46.
    EXPECT_EQ(positional.size(), 40 + 2 * 3);
    EXPECT_EQ(positional.toHex(), "0100000004000000" "61006200"
                                  "0100000002000000" "7000"
                                  "0100000000000000"
                                  "1d000000" "83e14183" "05000000" "02000000");

    // The const_cast is needed because Serialize is not const, even when it only stores.
    const QByteArray archived = ArchiveBytes([&](CArchive& ar) { const_cast<kestRequestHeader&>(header).Serialize(ar); });
    EXPECT_EQ(archived.toHex(), "fffeff02" "61006200"
                                "fffeff01" "7000"
                                "fffeff00"
                                "1d000000" "83e14183" "05000000" "02000000");

    kestRequestHeader fromStream;
    // Read returns 1 when every field was read.
    EXPECT_EQ(fromStream.Read(*ReadingStoreOver(positional)), 1);
    expectSameValues(fromStream, header);
    kestRequestHeader fromArchive;
    LoadArchive(archived, [&](CArchive& ar) { fromArchive.Serialize(ar); });
    expectSameValues(fromArchive, header);
}

TEST(kestRequestHeader, ShortArchiveIsAnArchiveError)
{
    const kestRequestHeader header = sampleHeader();
    QByteArray archived = ArchiveBytes([&](CArchive& ar) { const_cast<kestRequestHeader&>(header).Serialize(ar); });
    // Chopping two bytes cuts into the final int, so loading runs out of input partway through the
    // last field.
    archived.chop(2);
    kestRequestHeader loaded;
    int cause = 0;
    try {
        LoadArchive(archived, [&](CArchive& ar) { loaded.Serialize(ar); });
    } catch (CArchiveException* e) {
        cause = e->m_cause;
        e->Delete();
    }
    EXPECT_EQ(cause, CArchiveException::endOfFile);
}

TEST(kestException, FillsTheFormatOnceWithItsArguments)
{
    // The QString argument "%d" is substituted as text and never expanded again, which gives "%d
    // of 3: x".
    auto* e = new kestException(8, "%s of %d: %s", QString("%d"), 3, "x");
    EXPECT_EQ(e->GetCode(), 8);
    EXPECT_EQ(e->GetMessage(), "%d of 3: x");
    delete e;
    // With no format given, the message is empty.
    EXPECT_EQ(kestException(8).GetMessage(), "");
}

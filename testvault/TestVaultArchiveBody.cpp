#include "testvault/TestVaultArchiveBody.h"

#include "testvault/TestVaultError.h"
#include "testvault/TestVaultFileData.h"
#include "testvault/TestVaultReader.h"
#include "testvault/TestVaultWriter.h"

#include <QSet>

#include <cstring>

namespace {

constexpr quint16 kNullTag = 0;
constexpr quint16 kNewClassTag = 0xFFFF;
constexpr quint16 kBigTag = 0x7FFF;
constexpr quint16 kClassBit = 0x8000;
constexpr quint32 kBigClassBit = 0x80000000u;
const QByteArray kRowClass = QByteArrayLiteral("CStringArray");
// The longest class name the framework writes.
constexpr quint16 kMaxClassName = 64;

// Keeps every byte taken from the source, so a record can be answered later
// exactly as it arrived.
class CapturingSource : public TestVaultSource
{
public:
    explicit CapturingSource(TestVaultSource& inner) : m_inner(inner) {}
    void Take(char* out, qint64 count) override
    {
        m_inner.Take(out, count);
        m_bytes.append(out, count);
    }
    qint64 Remaining() const override { return m_inner.Remaining(); }
    const QByteArray& Bytes() const { return m_bytes; }

private:
    TestVaultSource& m_inner;
    QByteArray m_bytes;
};

// Refuses a count of elements that cannot all follow, each taking at least
// minBytes, before anything is reserved for them.
void requireElements(const TestVaultSource& source, qint64 count, qint64 minBytes, const char* what)
{
    const qint64 left = source.Remaining();
    if (left >= 0 ? count > left / minBytes : count > TestVaultReader::kMaxCount)
        throw TestVaultError(std::string(what) + " larger than the input: " + std::to_string(count));
}

// The framework's object references inside one archive: classes and objects
// share one index counter that starts at 1.
class ObjectIndex
{
public:
    // Reads one row written as an object of the string-array class.
    QStringList ReadRow(TestVaultReader& in)
    {
        const quint16 tag = in.Word();
        if (tag == kNullTag)
            throw TestVaultError("a row of the table is a null object");
        if (tag == kNewClassTag) {
            in.Word(); // schema: the framework's collections write 0
            const quint16 length = in.Word();
            if (length == 0 || length > kMaxClassName)
                throw TestVaultError("class name length " + std::to_string(length));
            const QByteArray name = in.Raw(length);
            if (name != kRowClass)
                throw TestVaultError("a row of class " + name.toStdString());
            m_classes.insert(++m_next);
            return newObject(in);
        }
        quint32 index = tag;
        bool classReference = (tag & kClassBit) != 0;
        if (tag == kBigTag) {
            const quint32 big = quint32(in.Int());
            classReference = (big & kBigClassBit) != 0;
            index = big & ~kBigClassBit;
        } else if (classReference) {
            index = tag & ~kClassBit;
        }
        if (classReference) {
            if (!m_classes.contains(index))
                throw TestVaultError("reference to unknown class " + std::to_string(index));
            return newObject(in);
        }
        // An object written before: its contents were read then.
        if (index == 0 || index > m_next || m_classes.contains(index))
            throw TestVaultError("reference to unknown object " + std::to_string(index));
        return m_rows.value(index);
    }

private:
    QStringList newObject(TestVaultReader& in)
    {
        const quint32 index = ++m_next;
        QStringList row = in.ArchiveStringArray();
        m_rows.insert(index, row);
        return row;
    }

    quint32 m_next = 0;
    QSet<quint32> m_classes;
    QHash<quint32, QStringList> m_rows;
};

} // namespace

namespace TestVaultArchiveBody {

QByteArray ReadFileData(TestVaultReader& outer, QList<QStringList>* rows)
{
    CapturingSource capture(outer.Source());
    TestVaultReader in(capture);
    const quint8 storeType = in.Byte();
    if (storeType == 1) {
        const qint32 size = in.Int();
        if (size < 0)
            throw TestVaultError("negative block size");
        in.Raw(size);
    } else if (storeType == 2) {
        const quint32 count = in.ArchiveCount();
        // Each row takes at least its two-byte tag.
        requireElements(capture, count, 2, "row count");
        ObjectIndex objects;
        for (quint32 i = 0; i < count; ++i) {
            QStringList row = objects.ReadRow(in);
            if (rows)
                rows->append(std::move(row));
        }
    }
    in.Int(); // ColumnCount
    in.Int(); // RowCount
    return capture.Bytes();
}

QByteArray EmptyFileData()
{
    TestVaultWriter out;
    TestVaultFileData::WriteRows(out, {});
    return out.Bytes();
}

TestVaultArchiveArgs Read(TestVaultReader& in, const char* kinds)
{
    TestVaultArchiveArgs args;
    for (const char* kind = kinds; *kind; ++kind) {
        switch (*kind) {
        case kString:
            args.Strings.append(in.ArchiveString());
            break;
        case kInt:
            args.Ints.append(in.Int());
            break;
        case kList:
            args.Lists.append(in.ArchiveStringArray());
            break;
        case kRecord:
            args.Records.append(ReadFileData(in));
            break;
        case kTime:
            args.Times.append(in.Int64());
            break;
        default:
            throw TestVaultError(std::string("unknown value kind ") + *kind);
        }
    }
    return args;
}

} // namespace TestVaultArchiveBody

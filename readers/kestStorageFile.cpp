#include "readers/kestStorageFile.h"

#include "platform/CodePageText.h"
#include "platform/FileTime.h"
#include "protocol/kestFileStatus.h"

#include <QDateTime>
#include <QFileInfo>

namespace {

constexpr quint32 PIDSI_CREATE_DTM = 12;
constexpr quint32 PIDSI_THUMBNAIL = 17;
constexpr qint32 kWindowsClipboardFormat = -1;
constexpr char CF_METAFILEPICT = 3;
// The clipboard format field, then the metafile-picture header.
constexpr qint64 kThumbnailHeaderBytes = 16;

// Narrow text in the set's code page; in code page 1200 the bytes are UTF-16.
QString NarrowToText(const QByteArray& bytes, int codePage)
{
    QString text;
    if (codePage == CodePageText::CP_WINUNICODE) {
        CodePageText::ToUnicode(codePage, bytes, text);
        const qsizetype end = text.indexOf(QChar(u'\0'));
        if (end >= 0)
            text.truncate(end);
        return text;
    }
    const qsizetype end = bytes.indexOf('\0');
    CodePageText::ToUnicode(codePage, QByteArrayView(bytes).first(end >= 0 ? end : bytes.size()), text);
    return text;
}

// Seconds since 1970 of a FILETIME, through the local calendar as the
// framework's time does: nothing past what it can hold, 0 before 1900.
std::optional<qint64> CalendarTime(qint64 seconds)
{
    const QDateTime local = QDateTime::fromSecsSinceEpoch(seconds, Qt::LocalTime);
    if (!local.isValid() || local.date().year() > 3000)
        return std::nullopt;
    if (local.date().year() < 1900)
        return 0;
    return seconds;
}

} // namespace

kestStorageFile::~kestStorageFile()
{
    Close();
}

const QString& kestStorageFile::DocumentSummaryStream()
{
    static const QString name = QStringLiteral("\005DocumentSummaryInformation");
    return name;
}

const QString& kestStorageFile::SummaryStream()
{
    static const QString name = QStringLiteral("\005SummaryInformation");
    return name;
}

bool kestStorageFile::Open(const QString& path, int mode)
{
    Close();
    if (path.isEmpty())
        return false;
    m_lastResult = m_document.Open(path, mode);
    if (FAILED(m_lastResult))
        return false;
    LoadSets();
    m_stringType = StringTypeUnknown;
    return true;
}

void kestStorageFile::LoadSets()
{
    m_docSummary.reset();
    m_summary.reset();
    m_docSummaryUnreadable = false;
    m_setsChanged = false;
    if (const auto bytes = m_document.ReadStream({DocumentSummaryStream()})) {
        m_docSummary = PropertySetStream::Parse(*bytes);
        m_docSummaryUnreadable = !m_docSummary;
    } else if (m_document.HasStream({DocumentSummaryStream()}) || m_document.HasStorage({DocumentSummaryStream()})) {
        m_docSummaryUnreadable = true;
    }
    if (const auto bytes = m_document.ReadStream({SummaryStream()}))
        m_summary = PropertySetStream::Parse(*bytes);
}

bool kestStorageFile::Close()
{
    if (m_setsChanged && m_document.IsWritable())
        Commit();
    m_document.Close();
    m_docSummary.reset();
    m_summary.reset();
    m_docSummaryUnreadable = false;
    m_setsChanged = false;
    m_stringType = StringTypeUnknown;
    return true;
}

PropertySection* kestStorageFile::UserSet()
{
    return m_docSummary ? m_docSummary->Section(PropertySetStream::FMTID_UserDefinedProperties()) : nullptr;
}

const PropertySection* kestStorageFile::UserSet() const
{
    return m_docSummary ? m_docSummary->Section(PropertySetStream::FMTID_UserDefinedProperties()) : nullptr;
}

const PropertySection* kestStorageFile::SummarySet() const
{
    return m_summary ? m_summary->Section(PropertySetStream::FMTID_SummaryInformation()) : nullptr;
}

bool kestStorageFile::GetProperty(const QString& name, QString& text)
{
    const PropertySection* set = UserSet();
    if (!set)
        return false;
    const auto id = set->IdOfName(name);
    const PropertyValue* value = id ? set->Find(*id) : nullptr;
    if (!value || value->type == VT_EMPTY) {
        text.clear();
        return false;
    }
    text.clear();
    switch (value->type) {
    case VT_I4:
        if (const auto number = value->Integer())
            text = QString::number(*number);
        break;
    case VT_LPSTR:
        if (const auto bytes = value->Narrow())
            text = NarrowToText(*bytes, GetCodePage());
        break;
    case VT_LPWSTR:
        if (const auto wide = value->Wide())
            text = *wide;
        if (m_stringType == StringTypeUnknown)
            m_stringType = VT_LPWSTR;
        break;
    default:
        break;
    }
    return true;
}

bool kestStorageFile::GetPropertyType(const QString& name, int& type)
{
    type = 0;
    const PropertySection* set = UserSet();
    if (!set)
        return false;
    const auto id = set->IdOfName(name);
    const PropertyValue* value = id ? set->Find(*id) : nullptr;
    if (!value || value->type == VT_EMPTY)
        return false;
    type = value->type;
    return true;
}

int kestStorageFile::GetCodePage() const
{
    const PropertySection* set = UserSet();
    return set ? set->CodePage() : CodePageText::CP_ACP;
}

bool kestStorageFile::CreateUserSet()
{
    if (m_docSummaryUnreadable)
        return false;
    if (!m_docSummary)
        m_docSummary.emplace(PropertySetStream::FMTID_DocSummaryInformation());
    if (m_docSummary->Sections().isEmpty())
        m_docSummary->AddSection(PropertySetStream::FMTID_DocSummaryInformation());
    // A new set is narrow, in the system's ANSI code page.
    PropertySection& set = m_docSummary->AddSection(PropertySetStream::FMTID_UserDefinedProperties());
    set.Set(PropertySection::PID_CODEPAGE, PropertyValue::FromInt16(VT_I2, qint16(CodePageText::CP_WINDOWS1252)));
    m_setsChanged = true;
    return true;
}

bool kestStorageFile::SetProperty(const QString& name, const QString& text)
{
    if (!m_document.IsWritable()) {
        m_lastResult = STG_E_ACCESSDENIED;
        return false;
    }
    if (!UserSet() && !CreateUserSet()) {
        m_lastResult = STG_E_INVALIDHEADER;
        return false;
    }
    if (m_stringType == StringTypeUnknown) {
        int type = 0;
        if (GetPropertyType(name, type) && (type == VT_LPSTR || type == VT_LPWSTR))
            m_stringType = type;
    }
    PropertyValue value;
    const int codePage = GetCodePage();
    if (m_stringType == VT_LPWSTR) {
        value = PropertyValue::FromWide(text);
    } else if (codePage == CodePageText::CP_WINUNICODE) {
        value = PropertyValue::FromNarrowUtf16(text);
    } else {
        QByteArray narrow;
        if (!CodePageText::FromUnicode(codePage, text, narrow)) {
            m_lastResult = STG_E_INVALIDFUNCTION;
            return false;
        }
        value = PropertyValue::FromNarrow(narrow);
    }
    if (!UserSet()->SetNamed(name, value)) {
        m_lastResult = STG_E_INVALIDFUNCTION;
        return false;
    }
    m_setsChanged = true;
    m_lastResult = S_OK;
    return true;
}

bool kestStorageFile::DeleteProperty(const QString& name)
{
    PropertySection* set = UserSet();
    if (!set)
        return false;
    if (!m_document.IsWritable()) {
        m_lastResult = STG_E_ACCESSDENIED;
        return false;
    }
    if (!set->RemoveNamed(name))
        return false;
    m_setsChanged = true;
    return true;
}

int kestStorageFile::GetPropertyNames(QStringList& names)
{
    const PropertySection* set = UserSet();
    if (!set)
        return 0;
    names = set->Names();
    return int(names.size());
}

QByteArray kestStorageFile::GetThumbnail()
{
    const PropertySection* set = SummarySet();
    const PropertyValue* value = set ? set->Find(PIDSI_THUMBNAIL) : nullptr;
    const auto clip = value ? value->ClipboardData() : std::nullopt;
    if (!clip || clip->format != kWindowsClipboardFormat || clip->data.isEmpty() || clip->data.at(0) != CF_METAFILEPICT)
        return QByteArray();
    // The declared size is checked against what the value holds: too small
    // for the picture header, or larger than the value, is no thumbnail.
    if (clip->size < kThumbnailHeaderBytes || qint64(clip->size) - 4 > clip->data.size())
        return QByteArray();
    return clip->data.mid(12, qsizetype(clip->size - kThumbnailHeaderBytes));
}

bool kestStorageFile::Commit()
{
    if (!m_document.IsOpen())
        return false;
    if (m_setsChanged && m_docSummary &&
        !m_document.WriteStream({DocumentSummaryStream()}, m_docSummary->Serialize())) {
        m_lastResult = STG_E_ACCESSDENIED;
        return false;
    }
    m_lastResult = m_document.Commit();
    if (FAILED(m_lastResult))
        return false;
    const int stringType = m_stringType;
    LoadSets();
    m_stringType = stringType;
    return true;
}

bool kestStorageFile::Revert()
{
    if (!m_document.IsOpen())
        return false;
    m_document.DiscardChanges();
    const int stringType = m_stringType;
    LoadSets();
    m_stringType = stringType;
    m_lastResult = S_OK;
    return true;
}

bool kestStorageFile::GetCreationTime(const QString& path, qint64& time)
{
    if (path.isEmpty())
        return false;
    CompoundDocument document;
    m_lastResult = document.Open(path, STGM_READ | STGM_SHARE_DENY_NONE | STGM_TRANSACTED);
    if (FAILED(m_lastResult))
        return false;
    const auto bytes = document.ReadStream({SummaryStream()});
    const auto summary = bytes ? PropertySetStream::Parse(*bytes) : std::nullopt;
    const PropertySection* set = summary ? summary->Section(PropertySetStream::FMTID_SummaryInformation()) : nullptr;
    if (!set)
        return false;

    std::optional<qint64> seconds;
    if (const PropertyValue* value = set->Find(PIDSI_CREATE_DTM); value && value->type != VT_EMPTY) {
        const auto ticks = value->FileTime();
        if (!ticks || *ticks == 0 || *ticks > quint64(std::numeric_limits<qint64>::max()))
            return false;
        seconds = UnixTimeFromFileTime(FILETIME{quint32(*ticks), quint32(*ticks >> 32)});
    } else {
        // The container keeps no creation time we can read; the file system's
        // birth time stands for it where it records one.
        const QDateTime born = QFileInfo(path).birthTime();
        if (!born.isValid())
            return false;
        seconds = born.toSecsSinceEpoch();
    }
    const auto calendar = CalendarTime(*seconds);
    if (!calendar)
        return false;
    time = *calendar;
    return true;
}

bool kestStorageFile::GetFileModifiedTime(const QString& path, qint64& time)
{
    time = kestFileStatus::GetFileStatus(path).GetModifiedTime();
    return time != -1;
}

QByteArray kestStorageFile::ReadContentsStream(const QString& streamName)
{
    if (!m_document.IsOpen())
        return QByteArray();
    return m_document.ReadStream({QStringLiteral("Contents"), streamName}).value_or(QByteArray());
}

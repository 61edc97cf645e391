/*
 * Wraps one compound document and its property sets. Open loads the sets, and property changes are
 * made in memory and marked. Commit stores the sets, commits the document and reloads; Close
 * commits any unrefused changes. The string type, learned from a wide string that was read or from
 * the type of the property being written, decides how text is encoded. m_lastResult keeps the
 * storage result of the latest call that sets it.
 */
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

// Seconds since 1970 of a FILETIME, through the local calendar as the
// framework's time does: nothing past what it can hold, 0 before 1900.
std::optional<qint64> CalendarTime(qint64 seconds)
{
    // Years past 3000 and times the local calendar cannot express give no value.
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
    // Closing here commits pending changes of a writable document when the object goes away.
    Close();
}

bool kestStorageFile::Open(const QString& path, int mode)
{
    // Closing first commits the previous document's changes and resets the state, even when the
    // new path is empty.
    Close();
    if (path.isEmpty())
        return false;
    m_lastResult = m_document.Open(path, mode);
    if (FAILED(m_lastResult))
        return false;
    m_sets.Load(m_document);
    m_stringType = StringTypeUnknown;
    m_commitRefused = false;
    return true;
}

bool kestStorageFile::Close()
{
    // Changes a commit was refused for are not tried again here: the caller
    // has that refusal and its reason, which a second try would answer over.
    if (m_sets.IsChanged() && m_document.IsWritable() && !m_commitRefused)
        Commit();
    m_document.Close();
    m_sets.Clear();
    m_stringType = StringTypeUnknown;
    m_commitRefused = false;
    return true;
}

bool kestStorageFile::GetProperty(const QString& name, QString& text)
{
    const PropertySection* set = m_sets.UserDefined();
    if (!set)
        return false;
    const auto id = set->IdOfName(name);
    const PropertyValue* value = id ? set->Find(*id) : nullptr;
    // A missing or empty property clears the text and returns false. When there is no user-defined
    // section at all, the text is left untouched.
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
            text = DocumentPropertySets::NarrowText(*bytes, GetCodePage());
        break;
    case VT_LPWSTR:
        if (const auto wide = value->Wide())
            text = *wide;
        // The first wide string read fixes wide encoding for later writes.
        if (m_stringType == StringTypeUnknown)
            m_stringType = VT_LPWSTR;
        break;
    // A found value of another type returns true with an empty text.
    default:
        break;
    }
    return true;
}

bool kestStorageFile::GetPropertyType(const QString& name, int& type)
{
    // The type is 0 whenever the call returns false.
    type = 0;
    const PropertySection* set = m_sets.UserDefined();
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
    const PropertySection* set = m_sets.UserDefined();
    return set ? set->CodePage() : CodePageText::CP_ACP;
}

bool kestStorageFile::SetProperty(const QString& name, const QString& text)
{
    if (!m_document.IsWritable()) {
        m_lastResult = STG_E_ACCESSDENIED;
        return false;
    }
    if (!m_sets.CreateUserDefined()) {
        m_lastResult = STG_E_INVALIDHEADER;
        return false;
    }
    // With no type known yet, a narrow or wide property of the same name decides the encoding.
    if (m_stringType == StringTypeUnknown) {
        int type = 0;
        if (GetPropertyType(name, type) && (type == VT_LPSTR || type == VT_LPWSTR))
            m_stringType = type;
    }
    PropertyValue value;
    const int codePage = GetCodePage();
    // Wide strings are written when they are known to be in use. A Unicode code page gets UTF-16
    // in the narrow slot. Any other code page needs the text to convert, or the write fails.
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
    if (!m_sets.UserDefined()->SetNamed(name, value)) {
        m_lastResult = STG_E_INVALIDFUNCTION;
        return false;
    }
    m_sets.MarkChanged();
    // A new change clears the earlier refusal, so Close tries to commit again.
    m_commitRefused = false;
    m_lastResult = S_OK;
    return true;
}

bool kestStorageFile::DeleteProperty(const QString& name)
{
    // A missing section returns false without touching m_lastResult, and so does a name that is
    // not there.
    PropertySection* set = m_sets.UserDefined();
    if (!set)
        return false;
    if (!m_document.IsWritable()) {
        m_lastResult = STG_E_ACCESSDENIED;
        return false;
    }
    if (!set->RemoveNamed(name))
        return false;
    m_sets.MarkChanged();
    m_commitRefused = false;
    return true;
}

int kestStorageFile::GetPropertyNames(QStringList& names)
{
    const PropertySection* set = m_sets.UserDefined();
    if (!set)
        return 0;
    // The list is replaced, not appended to; with no section it is left unchanged and 0 comes
    // back.
    names = set->Names();
    return int(names.size());
}

QByteArray kestStorageFile::GetThumbnail()
{
    const PropertySection* set = m_sets.Summary();
    const PropertyValue* value = set ? set->Find(PIDSI_THUMBNAIL) : nullptr;
    const auto clip = value ? value->ClipboardData() : std::nullopt;
    // Only a Windows clipboard thumbnail whose first data byte marks a metafile picture is
    // accepted.
    if (!clip || clip->format != kWindowsClipboardFormat || clip->data.isEmpty() ||
        clip->data.at(0) != CF_METAFILEPICT)
        return QByteArray();
    // The declared size is checked against what the value holds: too small
    // for the picture header, or larger than the value, is no thumbnail.
    if (clip->size < kThumbnailHeaderBytes || qint64(clip->size) - 4 > clip->data.size())
        return QByteArray();
    // The bytes start at offset 12 and run for the declared size less 16; a declared size of 100
    // gives 84 bytes.
    return clip->data.mid(12, qsizetype(clip->size - kThumbnailHeaderBytes));
}

bool kestStorageFile::Commit()
{
    if (!m_document.IsOpen())
        return false;
    if (!m_sets.Store(m_document)) {
        m_lastResult = STG_E_ACCESSDENIED;
        // A failed store leaves the changes marked and records the refusal, so Close does not
        // retry it.
        m_commitRefused = true;
        return false;
    }
    m_lastResult = m_document.Commit();
    m_commitRefused = FAILED(m_lastResult);
    if (m_commitRefused)
        return false;
    // The sets are reloaded from the committed document so memory reflects what was written.
    m_sets.Load(m_document);
    return true;
}

bool kestStorageFile::Revert()
{
    if (!m_document.IsOpen())
        return false;
    m_document.DiscardChanges();
    m_sets.Load(m_document);
    m_lastResult = S_OK;
    return true;
}

bool kestStorageFile::GetCreationTime(const QString& path, qint64& time)
{
    if (path.isEmpty())
        return false;
    // A separate read-only document is used, leaving the open one alone; only m_lastResult is
    // shared.
    CompoundDocument document;
    m_lastResult = document.Open(path, STGM_READ | STGM_SHARE_DENY_NONE | STGM_TRANSACTED);
    if (FAILED(m_lastResult))
        return false;
    DocumentPropertySets sets;
    sets.Load(document);
    const PropertySection* set = sets.Summary();
    if (!set)
        return false;

    std::optional<qint64> seconds;
    if (const PropertyValue* value = set->Find(PIDSI_CREATE_DTM); value && value->type != VT_EMPTY) {
        const auto ticks = value->FileTime();
        // Zero ticks and tick counts beyond the signed 64-bit range are refused. The rest is split
        // into the low and high 32-bit halves of a FILETIME.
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
    // A modified time of -1 means the file status could not be read.
    return time != -1;
}

QByteArray kestStorageFile::ReadContentsStream(const QString& streamName)
{
    if (!m_document.IsOpen())
        return QByteArray();
    // The stream is looked up under the Contents storage; a missing one gives an empty array.
    return m_document.ReadStream({QStringLiteral("Contents"), streamName}).value_or(QByteArray());
}

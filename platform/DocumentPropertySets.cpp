/*
 * Loads the document-summary and summary-information streams of a compound document into parsed
 * property-set streams, and writes the document-summary stream back only after a change. Load
 * clears any earlier state first, so it must come before the section getters and
 * CreateUserDefined; those read only what Load found. CreateUserDefined and MarkChanged set the
 * changed flag, and Store skips the write when nothing changed or there is no document-summary
 * stream.
 */
#include "platform/DocumentPropertySets.h"

#include "platform/CodePageText.h"

const QString& DocumentPropertySets::DocumentSummaryStream()
{
    static const QString name = QStringLiteral("\005DocumentSummaryInformation");
    return name;
}

const QString& DocumentPropertySets::SummaryStream()
{
    static const QString name = QStringLiteral("\005SummaryInformation");
    return name;
}

void DocumentPropertySets::Clear()
{
    m_docSummary.reset();
    m_summary.reset();
    m_docSummaryUnreadable = false;
    m_changed = false;
}

void DocumentPropertySets::Load(const CompoundDocument& document)
{
    Clear();
    const QStringList docSummary = {DocumentSummaryStream()};
    // A stream that is there but cannot be read or parsed is marked unreadable, so that
    // CreateUserDefined refuses it rather than overwrite it with a new set.
    if (const auto bytes = document.ReadStream(docSummary)) {
        m_docSummary = PropertySetStream::Parse(*bytes);
        m_docSummaryUnreadable = !m_docSummary;
    } else if (document.HasStream(docSummary) || document.HasStorage(docSummary)) {
        m_docSummaryUnreadable = true;
    }
    if (const auto bytes = document.ReadStream({SummaryStream()}))
        m_summary = PropertySetStream::Parse(*bytes);
}

PropertySection* DocumentPropertySets::UserDefined()
{
    return m_docSummary ? m_docSummary->Section(PropertySetStream::FMTID_UserDefinedProperties()) : nullptr;
}

const PropertySection* DocumentPropertySets::UserDefined() const
{
    return m_docSummary ? m_docSummary->Section(PropertySetStream::FMTID_UserDefinedProperties()) : nullptr;
}

const PropertySection* DocumentPropertySets::Summary() const
{
    return m_summary ? m_summary->Section(PropertySetStream::FMTID_SummaryInformation()) : nullptr;
}

bool DocumentPropertySets::CreateUserDefined()
{
    if (UserDefined())
        return true;
    if (m_docSummaryUnreadable)
        return false;
    if (!m_docSummary)
        m_docSummary.emplace(PropertySetStream::FMTID_DocSummaryInformation());
    // The user-defined set must be the second section, so an empty first section is placed before
    // it.
    if (m_docSummary->Sections().isEmpty())
        m_docSummary->AddSection(PropertySetStream::FMTID_DocSummaryInformation());
    PropertySection& set = m_docSummary->AddSection(PropertySetStream::FMTID_UserDefinedProperties());
    set.Set(PropertySection::PID_CODEPAGE,
            PropertyValue::FromInt16(VT_I2, qint16(CodePageText::CP_WINDOWS1252)));
    m_changed = true;
    return true;
}

bool DocumentPropertySets::Store(CompoundDocument& document)
{
    if (!m_changed || !m_docSummary)
        return true;
    return document.WriteStream({DocumentSummaryStream()}, m_docSummary->Serialize());
}

QString DocumentPropertySets::NarrowText(const QByteArray& bytes, int codePage)
{
    QString text;
    if (codePage == CodePageText::CP_WINUNICODE) {
        CodePageText::ToUnicode(codePage, bytes, text);
        // In UTF-16 a zero byte is no terminator, so the text is cut at the first NUL character
        // only after conversion.
        const qsizetype end = text.indexOf(QChar(u'\0'));
        if (end >= 0)
            text.truncate(end);
        return text;
    }
    // With no zero byte the whole array is converted.
    const qsizetype end = bytes.indexOf('\0');
    CodePageText::ToUnicode(codePage, QByteArrayView(bytes).first(end >= 0 ? end : bytes.size()), text);
    return text;
}

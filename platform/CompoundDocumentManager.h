#pragma once
// The document-manager stand-in over compound documents. A CAD document is a
// compound file; what the component serves comes from it as follows:
// - custom properties: the user-defined property set (texts are type 30,
//   yes/no values type 11, whole numbers type 3);
// - one configuration, "Default", whose custom properties are the
//   document's and whose preview stream is the root stream "Preview";
// - references, components, the file version and the toolbox indicator: the
//   root stream "DocumentManagerData" only. It is UTF-8 text, one record a
//   line, fields separated by a tab:
//       version <integer>
//       toolbox <integer>
//       reference <flag> <path>
//       external <flag> <path>
//       component <flag> <configuration> <path>
//       virtual <name>
//   An "external" line is a reference like the others that the document
//   also marks as external; documents written before it have none. Asked
//   with the search flags kExternalSearchFlags alone, the references are the
//   external ones only; asked with any other flags, all of them in their
//   order.
//   Empty lines are skipped; a line may end in CR LF. Any other line, a CR
//   inside a line, a field that is no integer or a
//   stream larger than kMaxDataBytes makes the document unreadable. Without
//   the stream the document has no references and no components, version -1
//   and toolbox indicator 0.
// Saving writes the property set through the document's atomic rewrite.
// Anything that is no compound document fails to open.

#include "platform/DocumentManager.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

struct DocumentManagerData
{
    struct Reference
    {
        int flag = 0;
        QString path;
        bool external = false;
        bool operator==(const Reference&) const = default;
    };
    struct Component
    {
        int flag = 0;
        QString configuration;
        QString path;
        bool operator==(const Component&) const = default;
    };

    static constexpr qint64 kMaxDataBytes = qint64(4) << 20;
    static const QString& StreamName();

    int version = -1;
    int toolboxIndicator = 0;
    QList<Reference> references;
    QList<Component> components;
    QStringList virtualComponents;

    // Nothing when the text breaks the layout above.
    static std::optional<DocumentManagerData> Parse(QByteArrayView bytes);
    QByteArray Write() const;
    bool operator==(const DocumentManagerData&) const = default;
};

class CompoundDocumentManager : public DmApplication
{
public:
    CompoundDocumentManager();
    ~CompoundDocumentManager() override;

    bool Offers(DmCapability capability) const override;
    HRESULT OpenDocument(const QString& path, int documentKind, bool readOnlyAllowed, int& error,
                         std::unique_ptr<DmDocument>& document) override;
    HRESULT GetSearchOptions(DmSearchOptions*& options) override;

    // The configuration every document has.
    static const QString& ConfigurationName();
    // The search for the references a document marks as external.
    static constexpr int kExternalSearchFlags = 32;

private:
    std::unique_ptr<DmSearchOptions> m_searchOptions;
};

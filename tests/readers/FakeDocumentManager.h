#pragma once
// An in-memory document-manager component for the CAD readers' tests: each
// document is a record the test fills; any call can be made to fail or to
// throw by its name, each optional capability can be withdrawn, and the
// opens, closes, saves and search options are recorded.

#include "platform/DocumentManager.h"

#include <QList>
#include <QMap>
#include <QSet>
#include <QStringList>

struct FakeProperty
{
    FakeProperty(QString name_ = {}, int type_ = dmTypeText, QString value_ = {}, QString link_ = {})
        : name(std::move(name_)), type(type_), value(std::move(value_)), link(std::move(link_))
    {
    }
    QString name;
    int type = dmTypeText;
    QString value;
    QString link;
};

struct FakeProperties
{
    QList<FakeProperty> list;
    FakeProperty* Find(const QString& name)
    {
        for (auto& property : list)
            if (property.name.compare(name, Qt::CaseInsensitive) == 0)
                return &property;
        return nullptr;
    }
    QStringList Names() const
    {
        QStringList names;
        for (const auto& property : list)
            names.append(property.name);
        return names;
    }
};

struct FakeConfigurationData
{
    FakeConfigurationData(QString name_ = {}, QString alternative_ = {}, QString description_ = {})
        : name(std::move(name_)), alternative(std::move(alternative_)), description(std::move(description_))
    {
    }
    QString name;
    QString alternative;
    QString description;
    QString previewStream;
    FakeProperties properties;
    // Component lists; a test may make them unequal.
    QStringList componentPaths;
    QStringList componentConfigurations;
    QList<qint32> componentFlags;
    QList<QPair<QString, bool>> componentObjects; // name, virtual
};

struct FakeDocumentData
{
    int openError = 0;
    bool writeProtected = false;
    int saveError = 0;
    int saves = 0;
    FakeProperties properties;
    QStringList references;
    QList<qint32> referenceFlags;
    // What a search with other flags answers, by its flags (no flags of
    // their own); a search with flags not here answers the references above.
    QMap<int, QStringList> referencesBySearch;
    int version = -1;
    int toolbox = 0;
    QString active = "Default";
    QList<FakeConfigurationData> configurations{FakeConfigurationData{"Default"}};
    FakeConfigurationData* Configuration(const QString& name)
    {
        for (auto& configuration : configurations)
            if (configuration.name.compare(name, Qt::CaseInsensitive) == 0)
                return &configuration;
        return nullptr;
    }
};

class FakeDocumentManager : public DmApplication
{
public:
    QMap<QString, FakeDocumentData> documents;
    QSet<DmCapability> withdrawn;
    QSet<QString> failing; // call names that answer a failure
    QString throwing;      // a call name that throws
    QStringList calls;
    int openDocuments = 0;
    int maxOpenDocuments = 0;
    QList<QPair<QString, bool>> opens; // path, read-only allowed

    // Search options.
    int searchFlags = 48;
    QStringList searchFolders;
    QList<int> flagsSeen;
    QStringList foldersSeen;

    HRESULT Call(const QString& name)
    {
        calls.append(name);
        if (name == throwing)
            throw DmException(name.toStdString());
        return failing.contains(name) ? DM_E_FAIL : S_OK;
    }

    bool Offers(DmCapability capability) const override { return !withdrawn.contains(capability); }
    HRESULT OpenDocument(const QString& path, int kind, bool readOnlyAllowed, int& error,
                         std::unique_ptr<DmDocument>& document) override;
    HRESULT GetSearchOptions(DmSearchOptions*& options) override;

private:
    struct Options;
    std::unique_ptr<DmSearchOptions> m_options;
};

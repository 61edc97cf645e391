#pragma once
// Vault values of DWG and DXF drawings, taken from the attributes of a title
// block through the DWG utility library. The title-block definitions are
// tried in order; the first whose block the drawing inserts gives the values.
// Drawings are never written.

#include "model/kestAcadDrawingData.h"
#include "readers/kestPropertyUtils.h"

#include "platform/DwgUtility.h"

#include <optional>

class kestAutoCADPropertyUtils : public kestPropertyUtils
{
public:
    // The definitions and options are copied; without options the space is 3
    // and the search 0.
    kestAutoCADPropertyUtils(const kestAcadDrawingDataMap* definitions,
                             const kestAcadTitleBlockOptions* options, const QStringList* propertyNames);
    kestAutoCADPropertyUtils(const kestAcadDrawingDataMap* definitions,
                             const kestAcadTitleBlockOptions* options);

    bool HasProperty(const QString& name) override;
    bool GetPropertyValues(QStringList* values) override;
    bool WritePropertiesWithStatus(const QString& number, const QString& description, const QString& revision,
                                   const QString& project, const QString& author, const QString& status,
                                   const QStringList* values) override;
    bool WriteProperties(const QString& number, const QString& description, const QString& revision,
                         const QString& project, const QString& author, const QStringList* values) override;
    bool GetAllProperties(QStringList* names, QStringList* values) override;
    virtual bool GetTitleBlockValue(const QString& name, QString& value);

    bool LoadTitleBlocks();

private:
    bool ReadTitleBlock(const kestAcadDrawingData& definition);
    void MapAttributes(const QList<DwgBlockAttributes>& records, const kestAcadDrawingData& definition);
    // The distinct non-empty values of the property's tag, in order of first
    // appearance, joined as the search option says; nothing when there is no
    // single value to give.
    std::optional<QString> CollectValue(const QString& name, const QList<DwgBlockAttributes>& records,
                                        const kestAcadDrawingData& definition) const;

    kestAcadTitleBlockOptions m_options;
    kestAcadDrawingDataMap m_definitions;
};

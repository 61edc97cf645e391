#pragma once
// The two-column mapping grid: column 1 a vault property (fixed), column 2
// the document property or title-block attribute that feeds it, typed
// freely or, once a sample file supplied names, chosen from them.

#include "app/controls/CGridWnd.h"

#include <QMap>
#include <QStringList>

class kestQvOleMappingInfo;

class kestAttributeMappingGridWnd : public CGridWnd
{
    Q_OBJECT
public:
    enum Mode : int
    {
        kCadFiles = 0,
        kOleFiles = 1,
        kTitleBlocks = 2,
    };
    static constexpr unsigned int kChoiceControl = 287;
    static constexpr unsigned int kEditControl = 317;

    explicit kestAttributeMappingGridWnd(QWidget* parent = nullptr);

    void SetMode(int mode) { m_nMode = mode; }
    int GetMode() const { return m_nMode; }

    void InitializeGrid();
    void SizeColumns();
    // The names to choose from in column 2; an empty list leaves free text.
    // Every column-2 value is emptied either way.
    void FillChoiceList(const QStringList& names);
    void ClearMappedValues();
    // Column 2 of the first row whose property equals the key ignoring case.
    bool SetMappedValue(const QString& key, const QString& value);
    // Every key's value, as SetMappedValue would set each, with the rows
    // found through one index of the properties.
    void SetMappedValues(const QMap<QString, QString>& values);
    // Column 2 of the current cell's row; an open editor of it shows the value.
    void SetCurrentRowValue(const QString& value);
    // Ends the editing of the current cell, dropping what is typed, and
    // removes every row.
    void RemoveAllRows();
    // Offers the mapped rows, in order, to the record; true when a row was mapped.
    bool CollectMappings(kestQvOleMappingInfo& mapping) const;
    // The mapped rows, a later row overwriting an earlier one's key; true.
    bool CollectMappingsToMap(QMap<QString, QString>& mapping) const;
    // A value that feeds a vault property: not empty and not the "not
    // mapped" text in any case.
    static bool IsMappedValue(const QString& value);
    // Column 1 of rows 1 to n.
    void SetPropertyNames(const QStringList& names);

    // No other row maps the row's value; unmapped values never conflict.
    bool IsUniqueValue(ROWCOL row) const;

protected:
    // A value another row maps already is refused and its cell emptied.
    bool OnEndEditing(ROWCOL row, ROWCOL col) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    int m_nMode = kCadFiles;
};

// The vault's property names as the mapping grids list them: System
// properties first, then the others, each in the vault's order; the reader's
// own System properties are left out when asked. False after a read failure,
// shown to the owner.
bool ReadMappablePropertyNames(QWidget* owner, bool leaveOutReaderOwn, QStringList& names);

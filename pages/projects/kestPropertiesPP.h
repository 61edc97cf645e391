#pragma once
// The custom properties page: the names of the vault's user-defined
// properties (the built-in ones are neither shown nor sent), with add,
// rename and delete, saved as one list, and the way to the property mapping.

#include "app/kestAdminPageBase.h"

#include <memory>

class QListWidget;
class QVariant;
class QListWidgetItem;
class kestCustPropDefsInfo;

class kestPropertiesPP : public kestAdminPageBase
{
    Q_OBJECT
public:
    static constexpr unsigned int IDD = 717;

    kestPropertiesPP();
    ~kestPropertiesPP() override;

    bool OnInitDialog() override;

    // Reads the page whole; a failed read leaves it offline.
    void LoadProperties() { LoadPage(); }
    bool SaveProperties();
    void OnAdd();
    // A name the add dialog accepted: refused (and reported) when the list
    // holds it in any case, else appended.
    bool AddName(const QString& name);
    void OnRename();
    void OnDelete();
    void OnMapping();
    void UpdateButtons();

    // The names in list order.
    QStringList Names() const;

protected:
    bool SavePage() override { return SaveProperties(); }
    void ReadPage() override;

private:
    // Control ids of the template.
    enum : int
    {
        kList = 1038,
        kAdd = 1056,
        kRename = 1039,
        kDelete = 1055,
        kMapping = 1195,
        kSave = 1053,
        kAdminName = 1231,
    };
    // The first line equal to name without regard to case, or empty.
    QString findLine(const QString& name) const;
    // Appends a line; entry is the position of the definition it came from
    // in the list as read (none for a new name).
    void addLine(const QString& name, const QVariant& entry);
    void removeLine(QListWidgetItem* item);

    QListWidget* m_pList = nullptr;
    // The definitions as last read, so a save keeps what the page does not edit.
    std::unique_ptr<kestCustPropDefsInfo> m_loaded;
    QString m_strAdminName;
};

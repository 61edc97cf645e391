#pragma once
// The revision table page: whether the vault fills in the revision table of
// documents, its number of rows, the four parts it shows and its row order.
// The page shows the application's cached global settings and saves by
// writing these four values into the server's current record.

#include "app/kestAdminPageBase.h"

class kestRevisionTablePP : public kestAdminPageBase
{
    Q_OBJECT
public:
    static constexpr unsigned int IDD = 728;
    static constexpr int kMinRows = 1;
    static constexpr int kMaxRows = 20;
    // Rows shown for a vault that has not set its table.
    static constexpr int kDefaultRows = 4;

    kestRevisionTablePP();

    bool OnInitDialog() override;

    // Fills the controls from the application's cached settings.
    // Reads the page whole; a failed read leaves it offline.
    void LoadSettings() { LoadPage(); }
    bool SaveSettings();
    bool IsLoading() const { return m_bLoading; }

protected:
    bool SavePage() override { return SaveSettings(); }
    void ReadPage() override;

private:
    // Control ids of the template.
    enum : int
    {
        kEnabled = 1436,
        kNewestFirst = 1456,
        kNewestLast = 1457,
        kRowsEdit = 1437,
        kRowsSpin = 1443,
        kServerName = 1435,
        kSave = 1440,
    };
    void enableSettings(bool enabled);
    void onChange();

    bool m_bLoading = false;
    QString m_strServerName;
};

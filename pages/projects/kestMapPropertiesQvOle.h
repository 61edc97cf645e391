#pragma once
// The CAD and OLE pages of the property mapping dialog: which property
// inside a document feeds each vault property. One class, two modes; the
// built-in vault properties map to their own names by default.

#include "platform/ui/CDialog.h"

#include <QStringList>

#include <functional>

class kestAttributeMappingGridWnd;

class kestMapPropertiesQvOle : public CDialog
{
    Q_OBJECT
public:
    static constexpr unsigned int kTemplateId = 142;
    enum : int
    {
        kGrid = 1021,
        kCaption = 1246,
        kSampleButton = 1259,
        kResetButton = 1371,
        kTestButton = 1124,
    };

    kestMapPropertiesQvOle(int mode, QWidget* parent = nullptr);
    ~kestMapPropertiesQvOle() override;

    bool OnInitDialog() override;
    // Sends the mapped rows; 1 when the vault holds what the page shows (sent,
    // or no row mapped, which leaves the vault's mapping as it is), 0 when it
    // does not: the send failed (already shown) or the page was never read.
    int SaveMappings();
    // The last SaveMappings sent a mapping that the vault took.
    bool HasSent() const { return m_bSent; }
    // The names and the mapping were read when the page was made.
    bool WasRead() const { return !m_bReadFailed; }
    void OnResetMappings();
    void OnSampleFile();
    // Answers that the page is alive; changes nothing.
    void OnTestButton();

    int GetMode() const { return m_nMode; }
    kestAttributeMappingGridWnd* GetGrid() const { return m_pGrid; }

    // The six built-in vault properties, compared with case.
    static bool IsBuiltInName(const QString& name);

    // The sample-file search: finds the property names of the file at path
    // (which it may change) for the mode; IDOK when it read one. The search
    // dialog registers itself here; tests put their own in place of it.
    using SampleSearch = std::function<int(int mode, QString& path, QStringList& names, QWidget* parent)>;
    static void SetSampleSearch(SampleSearch search);

private:
    bool loadPropertyNames();
    void loadMappings();
    // What the page shows is not the vault's: it is never sent and the
    // controls that would change it are greyed.
    void markReadFailed();

    int m_nMode;
    kestAttributeMappingGridWnd* m_pGrid = nullptr;
    QString m_strSamplePath;
    // The names or the mapping could not be read: the page sends nothing over them.
    bool m_bReadFailed = false;
    bool m_bSent = false;
};

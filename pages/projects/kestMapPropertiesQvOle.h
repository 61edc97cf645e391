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
    // Sends the mapped rows; 1 when saved or nothing needed sending, 0 after
    // a failure (already shown).
    int SaveMappings();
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

    int m_nMode;
    kestAttributeMappingGridWnd* m_pGrid = nullptr;
    QString m_strSamplePath;
    // The server held a mapping when the page loaded: emptying every row is
    // then a change to send, unless a sample file emptied them.
    bool m_bLoadedMappings = false;
    bool m_bEmptiedBySample = false;
    // The mapping could not be read: the page sends nothing over it.
    bool m_bReadFailed = false;
};

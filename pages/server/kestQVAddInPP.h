#pragma once
// The page of the CAD add-in's six settings. The sheet builds it with the
// other pages but gives it no tab: the six values are not part of the global
// settings' transfer, so the page keeps them in the application's cached copy.

#include "app/kestAdminPageBase.h"

class kestQVAddInPP : public kestAdminPageBase
{
    Q_OBJECT
public:
    static constexpr unsigned int kTemplateId = 727;

    kestQVAddInPP();

    bool OnInitDialog() override;
    // Reads the page whole; a failed read leaves it offline.
    void LoadSettings() { LoadPage(); }
    bool SaveSettings();

protected:
    bool SavePage() override { return SaveSettings(); }
    void ReadPage() override;

private:
    // Sets the controls for a mode from the cached values.
    void showMode(int mode, bool fromClick);
    void checkOne(const QList<int>& group, int id);
};

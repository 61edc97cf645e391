#pragma once
// The desktop's secret store (the Secret Service, through QtKeychain) as
// the home of remembered passwords. Built only where QtKeychain is present;
// elsewhere passwords are remembered for the run only.

#include "app/kestCredentialStore.h"

class kestKeychainCredentialStore : public kestCredentialStore
{
public:
    static const char* const kService;

    bool Read(const QString& key, QString* secret) override;
    void Write(const QString& key, const QString& secret) override;
    void Remove(const QString& key) override;
};

// Installs the desktop's store for the rest of the run; false when this
// build has none.
bool InstallDesktopCredentialStore();

#pragma once
// The desktop's secret store (the Secret Service, through QtKeychain) as
// the home of remembered passwords. Built only where QtKeychain is present;
// elsewhere it answers nothing and no password is remembered.

#include "app/kestCredentialStore.h"

class kestKeychainCredentialStore : public kestCredentialStore
{
public:
    static const char* const kService;
    // The reasons this store gives of its own for a password it did not keep.
    static constexpr unsigned int kNoAnswerText = 9472;
    static constexpr unsigned int kNoStoreInBuildText = 9473;

    // How long one question to the store may take before it counts as
    // unanswered; a secret service that hangs must not hang the program.
    int m_nAnswerTimeoutMs = 10000;

    bool Read(const QString& key, QString* secret) override;
    bool Write(const QString& key, const QString& secret) override;
    void Remove(const QString& key) override;
    // A secret service owns its name on the session bus, or the bus can start one.
    bool Answers() override;
};

// Installs the desktop's store for the rest of the run, as the program does
// when it starts; false when this build has none (no password is then
// remembered, neither on disk nor for the run).
bool InstallDesktopCredentialStore();

#pragma once
// Which language the interface speaks and where its resource sets lie.
//
// The language folder is "/lang/<language>" below the program's folder,
// chosen from the user's language (as a Windows language id) unless the CAD
// program's "Use English language" switch is set. Both the language suffix
// and the resource folder are worked out once and kept for the run.

#include <QString>

using LANGID = quint16;

constexpr LANGID MAKELANGID(int primary, int sub)
{
    return LANGID((sub << 10) | primary);
}

// The folder name of a language id ("english" for any the program lacks).
QString LanguageFolderName(LANGID language);
// The user's language as a Windows language id, from the default locale.
LANGID GetUserDefaultLangID();

// "/lang/<language>", computed on the first call.
const QString& GetLanguageFolder();
bool IsCadUseEnglishLanguage();
// The key path of the newest old CAD settings key that exists, or empty.
QString OpenCadSettingsKey();
bool GetClientModuleFolder(QString& folder);
// The resource folder beside the program: the language's folder, else the
// English one; empty (searched again next time) when neither exists.
const QString& GetResourceFolder(bool complain);
// The search itself, for a given program folder and language suffix.
QString FindResourceFolder(const QString& moduleFolder, const QString& languageSuffix, bool complain);
bool IsNonEnglishLanguage();
// The CAD program's own folder for this language, else the resource folder (false).
bool GetCadLanguageFolder(QString& folder);

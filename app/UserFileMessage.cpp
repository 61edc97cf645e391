/*
 * Picks one of three string ids by state, loads that string through
 * CKestServerAdminApp::LoadString and fills the path into its first placeholder. Every other
 * outcome is an empty QString, which callers can test with isEmpty.
 */
#include "app/UserFileMessage.h"

#include "app/CKestServerAdminApp.h"

namespace {

enum : unsigned int
{
    kVanishedString = 9760,
    kNotRegularString = 9761,
    kUnreadableString = 9762,
};

} // namespace

QString UserFileMessage(const QString& path, UserFileState state, bool unreadableToo)
{
    switch (state) {
    case UserFileState::Missing:
        return CKestServerAdminApp::LoadString(kVanishedString).arg(path);
    case UserFileState::NotRegular:
        return CKestServerAdminApp::LoadString(kNotRegularString).arg(path);
    case UserFileState::Unreadable:
        return unreadableToo ? CKestServerAdminApp::LoadString(kUnreadableString).arg(path) : QString();
    case UserFileState::Regular:
    case UserFileState::Folder:
        break;
    }
    return QString();
}

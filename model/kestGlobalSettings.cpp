/*
 * Moves the vault-wide settings record between memory, the framework archive and the tagged value
 * store, driving every copy and transfer from one table of member pointers. Each table entry names
 * one of the 43 serialised members, and the pointer it fills decides which helper handles it. The
 * tagged store walks the table as written, while the archive and assignment walk a reordered copy
 * that is built once on first use. The add-in values appear in neither table, so no copy or
 * transfer carries them.
 */
#include "model/kestGlobalSettings.h"

#include "model/kestRecordArchive.h"
#include "protocol/kestStringUtils.h"
#include "platform/CArchive.h"
#include "protocol/XMLStore.h"

#include <algorithm>
#include <vector>

IMPLEMENT_SERIAL(kestGlobalSettings, 1)

namespace {

using GS = kestGlobalSettings;

// One serialised value: exactly one of the three members is set. The tag is
// what the positional form passes along; it never reaches the bytes.
struct Field
{
    const char* tag;
    qint32 GS::*number = nullptr;
    QString GS::*text = nullptr;
    QStringList GS::*list = nullptr;
};

// Each maker fills just one pointer, which lets the loops below test number, then text, and treat
// anything else as a list.
constexpr Field I(const char* tag, qint32 GS::*member)
{
    return {tag, member, nullptr, nullptr};
}
constexpr Field S(const char* tag, QString GS::*member)
{
    return {tag, nullptr, member, nullptr};
}
constexpr Field L(const char* tag, QStringList GS::*member)
{
    return {tag, nullptr, nullptr, member};
}

// The two orders differ only where WindowsAuthenticationEnabled and
// BindOwnershipToQVAccess stand; the server reads each form in its own order.
const Field kPositionalOrder[] = {
    I("LatestFolder", &GS::m_LatestFolder),
    I("HideNoAccess", &GS::m_HideNoAccess),
    I("UserCreatedSubProjects", &GS::m_UserCreatedSubProjects),
    I("UserDeleteDoc", &GS::m_UserDeleteDoc),
    I("AllowNotifications", &GS::m_AllowNotifications),
    I("SetDocProperties", &GS::m_SetDocProperties),
    I("RevCheckInProperties", &GS::m_RevCheckInProperties),
    I("AllowBumpRev", &GS::m_AllowBumpRev),
    I("ForceUserLogin", &GS::m_ForceUserLogin),
    I("ToolboxAllowCheckIn", &GS::m_ToolboxAllowCheckIn),
    I("ToolboxAllowDeleteLocal", &GS::m_ToolboxAllowDeleteLocal),
    I("LifecycleEnabled", &GS::m_LifecycleEnabled),
    I("ReadOnlyUserOpenDocs", &GS::m_ReadOnlyUserOpenDocs),
    I("RecognizeShortExtensionsAsQV", &GS::m_RecognizeShortExtensionsAsQV),
    I("AllowReferencesToDocsOwnedByOthers", &GS::m_AllowReferencesToDocsOwnedByOthers),
    I("ForceDocsToReadOnlyWhenOwnedByOthers", &GS::m_ForceDocsToReadOnlyWhenOwnedByOthers),
    L("ToolboxFolders", &GS::m_ToolboxFolders),
    S("ArchiveDirectory", &GS::m_ArchiveDirectory),
    I("RenameEnabled", &GS::m_RenameEnabled),
    I("WindowsAuthenticationEnabled", &GS::m_WindowsAuthenticationEnabled),
    I("RevisionBlockRows", &GS::m_RevisionBlockRows),
    I("RevisionBlockRevLevel", &GS::m_RevisionBlockRevLevel),
    I("RevisionBlockEnabled", &GS::m_RevisionBlockEnabled),
    I("RevisionBlockOrder", &GS::m_RevisionBlockOrder),
    L("ToolboxProjects", &GS::m_ToolboxProjects),
    I("ToolboxShowLibraryDir", &GS::m_ToolboxShowLibraryDir),
    I("AllowStatusChangeOnCheckIn", &GS::m_AllowStatusChangeOnCheckIn),
    I("AllowSync", &GS::m_AllowSync),
    I("BindOwnershipToQVAccess", &GS::m_BindOwnershipToQVAccess),
    I("AllowViewMarkup", &GS::m_AllowViewMarkup),
    I("AllowViewMeasure", &GS::m_AllowViewMeasure),
    I("AllowViewSave", &GS::m_AllowViewSave),
    I("AdminsHaveRWAccessAllProjects", &GS::m_AdminsHaveRWAccessAllProjects),
    I("ValidateRevisionUsingSelectedStatusOnCheckIn", &GS::m_ValidateRevisionUsingSelectedStatusOnCheckIn),
    I("UpdateProjectsDataFiles", &GS::m_UpdateProjectsDataFiles),
    I("EnableMSSearch", &GS::m_EnableMSSearch),
    S("PdmiFolder", &GS::m_PdmiFolder),
    S("CatalogFolder", &GS::m_CatalogFolder),
    I("IndexNeedsRebuild", &GS::m_IndexNeedsRebuild),
    I("AllowSkipDrawings", &GS::m_AllowSkipDrawings),
    I("ForcePDFCheckin", &GS::m_ForcePDFCheckin),
    I("AllowDeleteUnusedNonRevisionManaged", &GS::m_AllowDeleteUnusedNonRevisionManaged),
    I("EnableAllowDeleteUnusedNonRevisionManaged", &GS::m_EnableAllowDeleteUnusedNonRevisionManaged),
};

// The archive order: the positional one with WindowsAuthenticationEnabled
// moved up behind ReadOnlyUserOpenDocs and BindOwnershipToQVAccess behind
// ForceDocsToReadOnlyWhenOwnedByOthers.
std::vector<Field> makeArchiveOrder()
{
    // Starts from a copy of the positional table, so the two orders hold the same entries and
    // differ only by the two moves below.
    std::vector<Field> order(std::begin(kPositionalOrder), std::end(kPositionalOrder));
    // Finds entries by their int member: only int entries have number set, so text and list
    // entries hold a null number and never match.
    auto moveBehind = [&order](qint32 GS::*moved, qint32 GS::*anchor) {
        auto from =
            std::find_if(order.begin(), order.end(), [&](const Field& f) { return f.number == moved; });
        const Field field = *from;
        order.erase(from);
        // The anchor is looked up only after the erase, because erasing invalidates iterators and
        // shifts the anchor when it stood behind the moved entry.
        auto to =
            std::find_if(order.begin(), order.end(), [&](const Field& f) { return f.number == anchor; });
        order.insert(to + 1, field);
    };
    // Traced: WindowsAuthenticationEnabled goes from index 19 to 13, just after
    // ReadOnlyUserOpenDocs at 12, and the six entries between shift up by one;
    // BindOwnershipToQVAccess, still at 28, then goes to 17, just after
    // ForceDocsToReadOnlyWhenOwnedByOthers, now at 16.
    moveBehind(&GS::m_WindowsAuthenticationEnabled, &GS::m_ReadOnlyUserOpenDocs);
    moveBehind(&GS::m_BindOwnershipToQVAccess, &GS::m_ForceDocsToReadOnlyWhenOwnedByOthers);
    return order;
}

const std::vector<Field>& archiveOrder()
{
    // Built on the first call only; a function-local static is initialised once, even when several
    // threads arrive together.
    static const std::vector<Field> order = makeArchiveOrder();
    return order;
}

// Fails the build when an entry is added or dropped, so any change to the serialised set must also
// update this count.
static_assert(std::size(kPositionalOrder) == 43);

} // namespace

// The bases are built fresh and every serialised value then comes through assignment, so a copy's
// add-in values keep their default of zero.
kestGlobalSettings::kestGlobalSettings(const kestGlobalSettings& other) : CObject(), XMLObj()
{
    *this = other;
}

kestGlobalSettings& kestGlobalSettings::operator=(const kestGlobalSettings& other)
{
    // Self-assignment returns early; otherwise the loop would copy each value onto itself.
    if (this == &other)
        return *this;
    // Any order copies the same 43 values; m_AddIn is in no entry, so this record keeps its own
    // add-in values.
    for (const Field& f : archiveOrder()) {
        if (f.number)
            this->*f.number = other.*f.number;
        else if (f.text)
            this->*f.text = other.*f.text;
        else
            this->*f.list = other.*f.list;
    }
    return *this;
}

void kestGlobalSettings::Serialize(CArchive& ar)
{
    // There is no IsStoring test here: the same walk in archive order runs for both storing and
    // loading, so any change to that order changes the byte layout in both directions.
    for (const Field& f : archiveOrder()) {
        if (f.number)
            kestRecordArchive::SerializeInt(ar, this->*f.number);
        else if (f.text)
            kestRecordArchive::SerializeString(ar, this->*f.text);
        else
            SerializeStringArray(this->*f.list, ar);
    }
}

int kestGlobalSettings::Write(XMLStore& store) const
{
    // A store in reading mode is refused with 0, and nothing is written.
    if (!store.IsWriting())
        return 0;
    // Uses the positional table, so each value goes out under its tag in the order the server
    // reads this form.
    for (const Field& f : kPositionalOrder) {
        if (f.number)
            store.WriteInt(f.tag, this->*f.number);
        else if (f.text)
            store.WriteString(f.tag, this->*f.text);
        else
            store.WriteArray(f.tag, this->*f.list);
    }
    return 1;
}

int kestGlobalSettings::Read(XMLStore& store)
{
    if (!store.IsReading())
        return 0;
    // Reads in the same positional order as Write, asking for each tag in turn; a list is filled
    // in place rather than returned.
    for (const Field& f : kPositionalOrder) {
        if (f.number)
            this->*f.number = store.ReadInt(f.tag);
        else if (f.text)
            this->*f.text = store.ReadString(f.tag);
        else
            store.ReadArray(f.tag, this->*f.list);
    }
    return 1;
}

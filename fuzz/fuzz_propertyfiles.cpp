// Whole document files through the property readers the bulk load and the
// toolbox use: the OLE property reader, the CAD property reader over the
// compound-document stand-in (properties, configurations, references) and
// the toolbox reader's marks. Only reads: a fuzzed file is never written.
//
// The bytes go to a temporary file first, as the readers only open paths.

#include "model/kestConfigInfo.h"
#include "model/kestPropertyInfo.h"
#include "model/kestQvOleMappingInfo.h"
#include "platform/CompoundDocumentManager.h"
#include "readers/kestOlePropertyUtils.h"
#include "readers/kestTavrinPropertyUtils.h"
#include "readers/kestToolboxUtils.h"

#include "FuzzGsfLeaks.h"
#include "FuzzInputFile.h"

#include <QDir>
#include <QFile>

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const QString path = FuzzInputPath("fuzz_propertyfiles", "tvrasm");
    if (!WriteFuzzInput(path, data, size))
        return 0;
    MorvanePropToCustPropMap map;
    map.insert(QStringLiteral("Number"), QStringLiteral("PartNo"));
    const QStringList names{QStringLiteral("Material"), QStringLiteral("Finish")};
    QStringList keys, values;
    QString text;
    qint64 time = 0;

    kestOlePropertyUtils ole(&map, &names);
    ole.SetFile(path);
    ole.GetAllProperties(&keys, &values);
    ole.GetPropertyValues(&values);
    ole.GetPropertyValue(QStringLiteral("Number"), &text);
    ole.ReadCheckInDate(time);
    kestPropertyInfo oleInfo;
    ole.ReadPropertyInfo(&oleInfo, &names);

    CompoundDocumentManager manager;
    kestTavrinPropertyUtils cad(&manager, &map, &names);
    cad.SetFile(path);
    cad.LoadProperties();
    cad.GetAllProperties(&keys, &values);
    cad.GetPropertyValue(QStringLiteral("Number"), &text);
    cad.GetDocumentPropertyText(QStringLiteral("Description"), text);
    kestPropertyInfo cadInfo;
    cad.ReadPropertyInfo(&cadInfo, &names);
    kestConfigInfo configurations;
    QList<std::shared_ptr<kestTavrinConfigReferences>> references;
    cad.ReadConfigurations(&configurations, &references);
    cad.GetConfigurationProperties(CompoundDocumentManager::ConfigurationName(), &keys, &values);
    cad.GetActiveConfigurationName(path);
    cad.CheckAssemblyComponents();

    const QStringList folders{QDir::tempPath().toLower()};
    kestToolboxUtils toolbox(&manager, &folders);
    int indicator = 0;
    bool library = false;
    toolbox.IsToolboxDocument(path, indicator, &library);
    toolbox.IsLibraryDocument(path);
    toolbox.ReadCheckInDate(path, time);
    QFile::remove(path);
    return 0;
}

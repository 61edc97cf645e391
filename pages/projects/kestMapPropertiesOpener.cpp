#include "pages/projects/kestMapPropertiesOpener.h"

namespace {

kestMapPropertiesOpener& registeredMapOpener()
{
    static kestMapPropertiesOpener registered;
    return registered;
}

} // namespace

void SetMapPropertiesOpener(kestMapPropertiesOpener value)
{
    registeredMapOpener() = std::move(value);
}

bool HasMapPropertiesOpener()
{
    return bool(registeredMapOpener());
}

int OpenMapProperties(QWidget* page)
{
    // A copy, so an opener that registers another while it runs stays alive.
    const kestMapPropertiesOpener run = registeredMapOpener();
    if (!run)
        return -1;
    return run(page);
}

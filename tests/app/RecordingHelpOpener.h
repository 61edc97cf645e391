#pragma once
// A help opener that opens nothing: it records each command it is given.

#include "app/kestHelpOpener.h"

#include <QList>

class RecordingHelpOpener : public kestHelpOpener
{
public:
    QList<kestHelpCommand> run;

protected:
    bool Run(const kestHelpCommand& command) override
    {
        run.append(command);
        return true;
    }
};
